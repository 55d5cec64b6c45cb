/*
 * Checks the car catalogue's getters and tyre geometry against numbers written out by hand. The
 * getters return optionals, so the range test settles which indices give a record, and later tests
 * dereference results for valid indices without asking again. Some tests pin single rows, while
 * loops up to carcount check the rules that hold for the whole catalogue. The look-alike and
 * body-rectangle tests compare values with each other, which exposes copying slips in rows that no
 * test spells out.
 */
#include "game/shell/cardata.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace {

using namespace game::cardata;

// EXPECT_DOUBLE_EQ allows a few units in the last place, needed because coordinates are products
// such as -0.42 * 480. The label says which car and field failed when the call sits in a loop.
void expectPoint(eng::Point actual, double x, double y, const std::string& what) {
    EXPECT_DOUBLE_EQ(actual.x, x) << what;
    EXPECT_DOUBLE_EQ(actual.y, y) << what;
}

// --- Getters: which numbers give a record ----------------------------------------------------------

TEST(CarData, GetterRanges) {
    // The getter call is wrapped in a function so that it runs inside the loop; the text beside it
    // only labels a failure.
    struct Case {
        const char* call;
        std::function<bool()> present;
        bool expected;
    };
    const Case cases[] = {
        {"getdata()", [] { return getdata().has_value(); }, true},
        {"getdata(1)", [] { return getdata(1).has_value(); }, true},
        {"getdata(21)", [] { return getdata(21).has_value(); }, true},
        {"getdata(0)", [] { return getdata(0).has_value(); }, false},
        {"getdata(22)", [] { return getdata(22).has_value(); }, false},
        {"getdata(-1)", [] { return getdata(-1).has_value(); }, false},
        {"getcharadata()", [] { return getcharadata().has_value(); }, true},
        {"getcharadata(0)", [] { return getcharadata(0).has_value(); }, false},
        {"getcharadata(21)", [] { return getcharadata(21).has_value(); }, true},
        {"getcharadata(22)", [] { return getcharadata(22).has_value(); }, false},
        {"getchardirtpos()", [] { return getchardirtpos().has_value(); }, true},
        {"getchardirtpos(21)", [] { return getchardirtpos(21).has_value(); }, true},
        {"getchardirtpos(0)", [] { return getchardirtpos(0).has_value(); }, false},
        {"getchardirtpos(22)", [] { return getchardirtpos(22).has_value(); }, false},
    };
    for (const Case& c : cases) EXPECT_EQ(c.present(), c.expected) << c.call;
}

TEST(CarData, MissingArgumentMeansOne) {
    EXPECT_EQ(getdata()->carimage, 1);
    EXPECT_EQ(getdata()->driverindex, 1);
    // The extra parentheses keep the commas inside the braces from being read as separate macro
    // arguments.
    EXPECT_EQ(*getcharadata(), (DriverPreset{3, 16, 1, 17, 1}));
    EXPECT_EQ(getchardirtpos()->spotframe, (std::array<int, 5>{1, 2, 3, 4, 5}));
}

TEST(CarData, DriverRow21ServesCar21) {
    // Pins the last valid row, one below the first rejected index 22. Car 21 also names this row
    // as its driver, so the two tables must stay in step.
    EXPECT_EQ(*getcharadata(21), (DriverPreset{21, 21, 21, 21, 3}));
    EXPECT_EQ(getdata(21)->driverindex, 21);
}

TEST(CarData, EveryCallReturnsAFreshCopy) {
    // The writes below touch a number, a size, a point and a dirt frame, so a getter that handed
    // out shared storage for one of these kinds would show the change in the second read.
    CarSpec car = *getdata(5);
    car.carimage = 99;
    car.lefttiresize = {1, 1};
    car.smokeoffset = {7, 7};
    car.dirtframe = DirtFrame::randomFrame();
    const CarSpec again = *getdata(5);
    EXPECT_EQ(again.carimage, 5);
    EXPECT_EQ(again.lefttiresize, (Size{90, 90}));
    expectPoint(again.smokeoffset, -0.42 * 480, 0.18 * 320, "car 5 smokeoffset");
    EXPECT_EQ(again.dirtframe, DirtFrame::number(13));

    DriverPreset driver = *getcharadata(4);
    driver.faceframe = 64;
    EXPECT_NE(driver, *getcharadata(4));
    EXPECT_EQ(getcharadata(4)->faceframe, 12);

    DirtSpotSet spots = *getchardirtpos(4);
    // The array index is zero-based while the labels count from one, so index 1 is reported as
    // spot 2.
    spots.spotpos[1] = {0, 0};
    spots.spotframe[1] = 64;
    expectPoint(getchardirtpos(4)->spotpos[1], -88, -60, "car 4 spot 2");
    EXPECT_EQ(getchardirtpos(4)->spotframe[1], 6);
}

// --- Fields shared by every car and fields worked out from the content area ------------------------

TEST(CarData, CommonFieldsOfEveryCar) {
    for (int i = 1; i <= carcount; ++i) {
        const CarSpec car = *getdata(i);
        const std::string what = "car " + std::to_string(i);
        EXPECT_EQ(car.carimage, i) << what;
        EXPECT_EQ(car.carsize, (Size{512, 256})) << what;
        expectPoint(car.carpos, 0, 0, what + " carpos");
        expectPoint(car.workerpos, 408, 224, what + " workerpos");
        // The frame range below is checked for a fixed frame, so the catalogue entry must not be a
        // random one.
        EXPECT_FALSE(car.dirtframe.random) << what;
        EXPECT_GE(car.dirtframe.frame, 1) << what;
        EXPECT_LE(car.dirtframe.frame, dirtframecount) << what;
        EXPECT_GE(car.smokevariant, 1) << what;
        EXPECT_LE(car.smokevariant, 3) << what;
        // A non-zero driver index must name a row that exists, or the wash scenes lose the driver.
        if (car.driverindex != 0) {
            EXPECT_TRUE(getcharadata(car.driverindex).has_value()) << what;
        }
    }
}

TEST(CarData, ExhaustOffsetInContentUnits) {
    struct Case {
        int car;
        double dx, dy;
    };
    // Offsets are fractions of a 480 by 320 area: car 1 has -0.38 * 480 = -182.4 across and 0.175
    // * 320 = 56 down.
    const Case cases[] = {
        {1, -182.4, 56},
        {7, -153.6, 6.4},
        {12, -187.2, -99.2},
        {13, -182.4, 0},
    };
    for (const Case& c : cases)
        expectPoint(getdata(c.car)->smokeoffset, c.dx, c.dy, "car " + std::to_string(c.car));
    // The one exhaust sitting exactly on the shadow's line.
    EXPECT_EQ(getdata(13)->smokeoffset.y, 0.0);
}

// --- Transcription cross-checks ---------------------------------------------------------------------

// Cars 15 to 21 are look-alikes of earlier cars; any slip while copying a row shows up here.
TEST(CarData, LateCarsRepeatTheirLookAlikes) {
    // Each pair is a late car and the earlier one it repeats. Car 4 serves twice, for cars 17 and
    // 21.
    const std::pair<int, int> pairs[] = {{15, 1}, {16, 3}, {17, 4}, {18, 8}, {19, 5}, {20, 7}, {21, 4}};
    for (const auto& [late, early] : pairs) {
        const std::string what = "car " + std::to_string(late) + " vs " + std::to_string(early);
        const CarSpec a = *getdata(late);
        const CarSpec b = *getdata(early);
        // Tyre sizes are compared but tyre image numbers are not, so a look-alike may use
        // different tyre pictures of the same size.
        EXPECT_EQ(a.lefttiresize, b.lefttiresize) << what;
        EXPECT_EQ(a.righttiresize, b.righttiresize) << what;
        expectPoint(a.lefttirepos, b.lefttirepos.x, b.lefttirepos.y, what + " lefttirepos");
        expectPoint(a.righttirepos, b.righttirepos.x, b.righttirepos.y, what + " righttirepos");
        EXPECT_EQ(a.smokevariant, b.smokevariant) << what;
        expectPoint(a.smokeoffset, b.smokeoffset.x, b.smokeoffset.y, what + " smokeoffset");
        expectPoint(a.driveroffset, b.driveroffset.x, b.driveroffset.y, what + " driveroffset");
        EXPECT_EQ(a.dirtframe, b.dirtframe) << what;

        const DirtSpotSet sa = *getchardirtpos(late);
        const DirtSpotSet sb = *getchardirtpos(early);
        for (int s = 0; s < 5; ++s) {
            expectPoint(sa.spotpos[s], sb.spotpos[s].x, sb.spotpos[s].y,
                        what + " spot " + std::to_string(s + 1));
            // Spot places must match the earlier car, but spot frames are only held to 9 to 16
            // here, the upper half of the range allowed for the whole catalogue.
            EXPECT_GE(sa.spotframe[s], 9) << what;
            EXPECT_LE(sa.spotframe[s], 16) << what;
        }
        // A random driver, except car 21 which has its own row.
        EXPECT_EQ(a.driverindex, late == 21 ? 21 : 0) << what;
    }
}

TEST(CarData, SpotFramesStayWithinTheUsedPartOfTheSheet) {
    for (int i = 1; i <= carcount; ++i) {
        const DirtSpotSet spots = *getchardirtpos(i);
        for (int f : spots.spotframe) {
            EXPECT_GE(f, 1) << "car " << i;
            EXPECT_LE(f, 16) << "car " << i;
        }
    }
}

TEST(CarData, Car20HasMismatchedTyres) {
    // The two sides differ in both picture and size, so code that reuses the left tyre's values
    // for the right would fail here.
    const CarSpec car = *getdata(20);
    EXPECT_EQ(car.lefttireimage, 16);
    EXPECT_EQ(car.lefttiresize, (Size{140, 140}));
    EXPECT_EQ(car.righttireimage, 17);
    EXPECT_EQ(car.righttiresize, (Size{120, 120}));
}

// --- Tyre placement ---------------------------------------------------------------------------------

TEST(CarData, TyreCentres) {
    struct Case {
        int car;
        double scale;
        double lx, ly, rx, ry;
    };
    // The expected values fit a tyre place given in multiples of the tyre's size, plus a quarter
    // of the body height downwards. Car 1's left tyre gives -1.33 * 90 = -119.7 and 0.1 * 90 + 256
    // / 4 = 73; scale 0.5 halves both.
    const Case cases[] = {
        {1, 1.0, -119.7, 73, 121.5, 73},
        {1, 0.5, -59.85, 36.5, 60.75, 36.5},
        {7, 1.0, -98, 50, 98.4, 58},
        {20, 1.0, -98, 50, 98.4, 58},
    };
    for (const Case& c : cases) {
        const CarSpec car = *getdata(c.car);
        const std::string what = "car " + std::to_string(c.car) + " at scale " + std::to_string(c.scale);
        expectPoint(leftTireCentre(car, c.scale), c.lx, c.ly, what + " left");
        expectPoint(rightTireCentre(car, c.scale), c.rx, c.ry, what + " right");
    }
    // Calls the formula without a car record: 45 is half of 90 and 128 half of 256, so the result
    // must equal car 1's left tyre at scale 0.5.
    expectPoint(tireCentre({-1.33, 0.1}, {45, 45}, 128), -59.85, 36.5, "free formula at half size");
}

// The body's 512 x 256 rectangle holds every car's tyres but car 14's, which pokes 0.8 units out of the
// bottom; a mistyped tyre place or size would usually break this.
TEST(CarData, TyresStayInsideTheBodyRectangle) {
    for (int i = 1; i <= carcount; ++i) {
        const CarSpec car = *getdata(i);
        // Tyres inside the body give negative values, so the maximum starts far below them and
        // ends as the worst edge of both tyres.
        double overshoot = -1e9;
        const auto check = [&](eng::Point c, Size s) {
            // Centres are measured from the middle of the body, hence the half extents 256 and
            // 128. For car 1's left tyre the terms are 119.7 + 45 - 256 = -91.3 and 73 + 45 - 128
            // = -10, so the bottom edge is the closest.
            overshoot =
                std::max({overshoot, std::abs(c.x) + s.width / 2 - 256, std::abs(c.y) + s.height / 2 - 128});
        };
        check(leftTireCentre(car), car.lefttiresize);
        check(rightTireCentre(car), car.righttiresize);
        if (i == 14) {
            // Car 14 is pinned to its known overshoot instead of being skipped, so a changed tyre
            // row still fails. The tolerance absorbs rounding in the subtraction.
            EXPECT_NEAR(overshoot, 0.8, 1e-9) << "car 14";
        } else {
            EXPECT_LE(overshoot, 0.0) << "car " << i;
        }
    }
    // Car 1's lower tyre edge lies at 73 + 45 = 118, 10 units above the body's bottom at 128.
    EXPECT_DOUBLE_EQ(leftTireCentre(*getdata(1)).y + 45, 118);
}

}  // namespace
