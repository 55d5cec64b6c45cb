// The car selection loader: the sky by month, each car's build, what a visit leaves in the view
// and the tables, the start-wash button and its masked hit test, the layout on several window
// shapes and the release of the car pictures with the scene.
#include <cmath>

#include "carselection_fixture.hpp"
#include "game/shell/cardata.hpp"

namespace {

using carseltest::CarSelFixture;

// The cases sit on both edges of the winter range: 10 and 11 on either side of its start, 1 and 2
// on either side of its end. Month 6 stands for the middle of the year.
TEST(CarSelectionSky, WinterSkyInJanuaryNovemberAndDecember) {
    struct Case {
        int month;
        const char* sky;
    };
    const Case cases[] = {{1, "images/carselection/sel_bg_xmas.png"}, {11, "images/carselection/sel_bg_xmas.png"},
                          {12, "images/carselection/sel_bg_xmas.png"}, {2, "images/carselection/sel_bg.png"},
                          {10, "images/carselection/sel_bg.png"},      {6, "images/carselection/sel_bg.png"}};
    for (const Case& c : cases) EXPECT_EQ(game::carselectionsky(c.month), c.sky) << "month " << c.month;
}

// Cars 7 and 20 carry a different tyre picture and size on each side, so swapped sides would show
// up there. Cars 1, 12 and 13 repeat one picture and differ only in where the two tyres sit.
TEST(CarSelectionBuild, TyresAndBodyAtHalfSize) {
    struct Piece {
        const char* picture;
        double w, h, x, y;
    };
    struct Case {
        int car;
        Piece left, right;
    };
    // Centres relative to the build's centre; the body is raised by 32 over every car.
    const Case cases[] = {
        {1, {"images/cars/tires/tire_1.jpg", 45, 45, -59.85, 4.5}, {"images/cars/tires/tire_1.jpg", 45, 45, 60.75, 4.5}},
        {7, {"images/cars/tires/tire_7.jpg", 70, 70, -49, -7}, {"images/cars/tires/tire_8.jpg", 60, 60, 49.2, -3}},
        {20, {"images/cars/tires/tire_16.jpg", 70, 70, -49, -7}, {"images/cars/tires/tire_17.jpg", 60, 60, 49.2, -3}},
        {12, {"images/cars/tires/tire_12.jpg", 60, 60, -75.6, -2.4}, {"images/cars/tires/tire_12.jpg", 60, 60, 13.2, -2.4}},
        {13, {"images/cars/tires/tire_13.jpg", 60, 60, -73.2, -2.4}, {"images/cars/tires/tire_13.jpg", 60, 60, 38.4, -2.4}},
    };
    // Offsets such as -59.85 have no exact binary form, so the numbers are compared within 1e-9,
    // while the picture path must match exactly. The car number goes into each message because one
    // loop runs this for several cars.
    auto expectPiece = [](const game::CarBuildPiece& got, const Piece& want, int car) {
        EXPECT_EQ(got.picture, want.picture) << "car " << car;
        EXPECT_NEAR(got.w, want.w, 1e-9) << "car " << car << " " << want.picture;
        EXPECT_NEAR(got.h, want.h, 1e-9) << "car " << car << " " << want.picture;
        EXPECT_NEAR(got.x, want.x, 1e-9) << "car " << car << " " << want.picture;
        EXPECT_NEAR(got.y, want.y, 1e-9) << "car " << car << " " << want.picture;
    };
    for (const Case& c : cases) {
        const game::CarBuild b = game::carbuild(*game::cardata::getdata(c.car));
        expectPiece(b.left, c.left, c.car);
        expectPiece(b.right, c.right, c.car);
        const std::string n = std::to_string(c.car);
        // The temporary string behind c_str() lives until the end of this full expression, so the
        // pointer stays valid for the whole call. Building the Piece in a variable on an earlier
        // line would leave it dangling.
        expectPiece(b.body, {("images/cars/car_" + n + ".jpg").c_str(), 256, 128, 0, -32}, c.car);
        EXPECT_EQ(b.body.mask, "images/cars/mask_car_" + n + "@2x.png");
    }
    // Car 7 has tyre 7 on the left and tyre 8 on the right, so this also catches a mask taken from
    // the other side or named after the car instead of the tyre.
    const game::CarBuild car7 = game::carbuild(*game::cardata::getdata(7));
    EXPECT_EQ(car7.left.mask, "images/cars/tires/mask_tire_7@2x.png");
    EXPECT_EQ(car7.right.mask, "images/cars/tires/mask_tire_8@2x.png");
}

class Loader : public CarSelFixture {
  protected:
    void SetUp() override { boot(); }
};

// Calls loadstuff directly on an empty group instead of arriving at the scene, so the child counts
// and order below come from the loader alone.
TEST_F(Loader, AVisitLeavesFlatCarPicturesHiddenBadgesAndNoBuildGroups) {
    auto view = game().newGroup(engine().stage());
    L().loadstuff(game(), view);

    // Sky, 7 stars, 21 cars and the gui group make 30 children. child() counts from 1 and the
    // order is the drawing order: sky at 1, stars at 2 to 8, cars at 9 to 29, gui at 30.
    ASSERT_EQ(view->numChildren(), 1 + 7 + 21 + 1);
    EXPECT_EQ(view->child(1), gfx("sky"));
    // The stars are present from the start but at alpha 0 and a twentieth of their width, so
    // nothing of them shows until something raises both.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(view->child(2 + i), L().stars()[i]);
        EXPECT_EQ(L().stars()[i]->alpha(), 0.0);
        EXPECT_EQ(L().stars()[i]->blendMode(), eng::BlendMode::Add);
        EXPECT_DOUBLE_EQ(L().stars()[i]->xScale(), 0.05);
    }
    // Fatal on purpose: the loop and the size checks below index this table up to 20 and would
    // read past its end if it were shorter.
    ASSERT_EQ(L().vehicleimages().size(), 21u);
    for (int i = 0; i < 21; ++i) {
        const auto& car = L().vehicleimages()[i];
        EXPECT_EQ(view->child(9 + i), car) << "car " << i + 1;
        EXPECT_EQ(car->kind(), eng::ObjectKind::Image) << "one flat picture per car";
        EXPECT_TRUE(car->isVisible());
        EXPECT_EQ(car->alpha(), 1.0);
        EXPECT_DOUBLE_EQ(car->x(), 240.0);
        EXPECT_DOUBLE_EQ(car->y(), 160.0);
    }
    // The capture measures the body; only car 14's tyres reach below it.
    EXPECT_NEAR(L().vehicleimages()[0]->width(), 256.0, 1e-9);
    EXPECT_NEAR(L().vehicleimages()[0]->height(), 128.0, 1e-9);
    // Index 13 is car 14. The body's centre is at -32 and its height is 128, so it spans -96 to 32
    // around the build's centre; a height of 128.4 means the tyres end at 32.4.
    EXPECT_NEAR(L().vehicleimages()[13]->height(), 128.4, 1e-9);

    auto gui = L().groups.at("gui");
    EXPECT_EQ(view->child(30), gui);
    // 64 badges and 4 further objects, 68 in all: the badges take children 1 to 64, the three
    // buttons 65 to 67, and the hand comes last, in front of them.
    ASSERT_EQ(gui->numChildren(), 64 + 4);
    ASSERT_EQ(L().carnumber().size(), 64u);
    for (int i = 0; i < 64; ++i) {
        // The table's entries are cast to Image because the sheet frame is read from that type.
        // The cast gives null for any other kind of object, and the assertion below stops before
        // it is used.
        const auto badge = std::dynamic_pointer_cast<eng::Image>(L().carnumber()[i]);
        ASSERT_TRUE(badge);
        EXPECT_EQ(gui->child(1 + i), badge);
        EXPECT_EQ(badge->alpha(), 0.0);
        // Frames count from 1 and the table from 0, so entry 0 shows frame 1 and entry 63 shows
        // frame 64.
        EXPECT_EQ(badge->sheetFrame(), i + 1);
    }
    EXPECT_EQ(gui->child(65), gfx("btn_info"));
    EXPECT_EQ(gui->child(66), gfx("btn_back"));
    EXPECT_EQ(gui->child(67), gfx("btn_startwash"));
    EXPECT_EQ(gui->child(68), gfx("hand"));
    EXPECT_EQ(gfx("hand")->alpha(), 0.0);

    // The parts of the builds are needed only until each car is captured as one flat picture.
    // Entries left in these four tables would keep references to them for the rest of the visit.
    EXPECT_TRUE(L().selectioncars.empty());
    EXPECT_TRUE(L().tires_left.empty());
    EXPECT_TRUE(L().tires_right.empty());
    EXPECT_TRUE(L().cargroups.empty());
    int groupsLeft = 0;
    // Each comparison adds 1 or 0. The gui group counts as 1, so a build group left among the
    // view's direct children would raise the sum to 2 or more.
    for (const auto& child : view->children()) groupsLeft += child->kind() == eng::ObjectKind::Group;
    EXPECT_EQ(groupsLeft, 1) << "only gui: every build group is gone";
    for (const char* s : {"clicksound", "swipe", "garagedoor"}) EXPECT_TRUE(L().sounds.contains(s)) << s;
}

TEST_F(Loader, TheStartButtonTakesTouchesInsideItsMaskOnly) {
    arrive();
    auto button = gfx("btn_startwash");
    // The button moves up to goalpos after the arrival, and the points below are measured from
    // there, so the test waits until it stands still. The comparison is exact: the move must
    // finish on goalpos itself.
    ASSERT_TRUE(h_->advanceUntil([&] { return button->y() == L().goalpos; }, 1000));
    // Bottom-anchored 128 x 98 at x 240: the rectangle's top corners lie outside the round top.
    const double bottom = L().goalpos;
    // Looks for the button anywhere in the hit list, not just in front, so an object lying over it
    // would not change the answer.
    auto hit = [&](double x, double y) {
        for (const auto& o : h_->hitList(x, y))
            if (o == button) return true;
        return false;
    };
    EXPECT_TRUE(hit(240, bottom - 40));
    // 4 units below the top edge in the middle still hits, while the two corner points below miss,
    // although all three lie inside the 128 x 98 rectangle (x 176 to 304). Only the mask can tell
    // them apart.
    EXPECT_TRUE(hit(240, bottom - 94));
    EXPECT_FALSE(hit(178, bottom - 96)) << "top-left corner, outside the mask";
    EXPECT_FALSE(hit(302, bottom - 96)) << "top-right corner, outside the mask";
    // 14 units in from the left edge but near the bottom, where the mask is wide enough to take
    // the touch.
    EXPECT_TRUE(hit(190, bottom - 10));
}

// Only weak pointers are kept across the visits, so the test itself holds neither the picture nor
// its texture alive. A shared pointer here would make the expiry checks fail.
TEST_F(Loader, CarPicturesOfAVisitAreReleasedWithIt) {
    arrive();
    std::weak_ptr<eng::DisplayObject> first = L().vehicleimages()[0];
    std::weak_ptr<eng::Picture> firstPicture = std::dynamic_pointer_cast<eng::Image>(L().vehicleimages()[0])->picture();
    // Without this check a picture that was never there would count as released further down.
    ASSERT_FALSE(firstPicture.expired());
    leave();
    // Expiry is checked after the second arrival, so the release may happen at any time up to
    // then. The new visit must also have a full set of cars of its own.
    arrive();
    EXPECT_TRUE(first.expired()) << "the first visit's car picture is gone";
    EXPECT_TRUE(firstPicture.expired()) << "and so is its captured texture";
    ASSERT_EQ(L().vehicleimages().size(), 21u);
    EXPECT_FALSE(L().vehicleimages()[0]->isRemoved());
}

TEST_F(Loader, TheSkyIsChosenOnEveryVisit) {
    // Looks the sky up anew on each call, so after the second arrival it reads that visit's object
    // and not the first one's.
    auto skyPath = [&] { return std::dynamic_pointer_cast<eng::Image>(gfx("sky"))->picture()->path; };
    // The clock is set before each arrival, since the sky is picked while the scene is built. The
    // two dates are one day apart, across the start of the winter range.
    engine().clock().setLocalNow({2026, 10, 31, 10, 0, 0});
    arrive();
    EXPECT_EQ(skyPath(), "images/carselection/sel_bg.png");
    leave();
    engine().clock().setLocalNow({2026, 11, 1, 10, 0, 0});
    arrive();
    EXPECT_EQ(skyPath(), "images/carselection/sel_bg_xmas.png");
}

// What stays on screen on four window shapes; soX and soY follow from the letterbox.
TEST_F(Loader, LayoutOnWindowShapes) {
    // The 480 x 320 content is scaled to fit and the offset is half of the difference. For 1280 x
    // 720 the scale is 720 / 320 = 2.25, the visible width 1280 / 2.25 = 568.89, and soX is (480 -
    // 568.89) / 2 = -44.44.
    struct Case {
        const char* shape;
        int pixelW, pixelH;
        double soX, soY;
        double backShown, infoShown;  // units of the button's width inside the visible screen
    };
    const Case cases[] = {
        {"3:2", 480, 320, 0, 0, 8.2, 21},
        {"4:3", 1024, 768, 0, -20, 8.2, 21},
        {"16:9", 1280, 720, -44.444444, 0, 51.2, 64},
        {"19.5:9", 1950, 900, -106.666667, 0, 51.2, 64},
    };
    for (const Case& c : cases) {
        support::HarnessOptions o;
        o.pixelW = c.pixelW;
        o.pixelH = c.pixelH;
        // Boots again for each shape, replacing the one from SetUp, so the window size takes
        // effect and nothing carries over from the shape before.
        boot({}, o);
        arrive();
        ASSERT_NEAR(game().soX(), c.soX, 1e-5) << c.shape;
        ASSERT_NEAR(game().soY(), c.soY, 1e-9) << c.shape;
        const double left = c.soX, right = 480 - c.soX, top = c.soY, bottom = 320 - c.soY;
        // Clips the object's bounds to the visible screen. The back button spans -43 to 8.2: at
        // 3:2 the left edge is 0 and 8.2 units remain, at 16:9 the edge is -44.44 and all 51.2
        // show.
        auto shown = [&](const eng::ObjectRef& o) {
            const eng::Bounds b = o->contentBounds();
            return std::min(b.xMax, right) - std::max(b.xMin, left);
        };
        const eng::Bounds back = gfx("btn_back")->contentBounds();
        EXPECT_NEAR(back.xMin, -43, 1e-9) << c.shape;
        EXPECT_NEAR(back.yMin, top, 1e-9) << c.shape;
        EXPECT_NEAR(shown(gfx("btn_back")), c.backShown, 1e-5) << c.shape;
        const eng::Bounds info = gfx("btn_info")->contentBounds();
        EXPECT_NEAR(info.xMax, 523, 1e-9) << c.shape;
        EXPECT_NEAR(info.yMin, top, 1e-9) << c.shape;
        EXPECT_NEAR(shown(gfx("btn_info")), c.infoShown, 1e-5) << c.shape;
        const eng::Bounds badge = L().carnumber()[0]->contentBounds();
        EXPECT_NEAR(badge.yMin, top, 1e-9) << c.shape;
        // The button is anchored at its bottom and 98 high, so at the start its top lies 107.8 -
        // 98 = 9.8 units below the visible screen. It is hidden on every shape because the value
        // follows the bottom edge.
        EXPECT_NEAR(L().startpos, bottom + 107.8, 1e-9) << c.shape;
        EXPECT_NEAR(L().goalpos, bottom - 12, 1e-9) << c.shape;
        ASSERT_TRUE(h_->advanceUntil([&] { return gfx("btn_startwash")->y() == L().goalpos; }, 1000)) << c.shape;
        const eng::Bounds wash = gfx("btn_startwash")->contentBounds();
        EXPECT_NEAR(wash.yMax, bottom - 12, 1e-9) << c.shape;
        EXPECT_NEAR(wash.xMin, 176, 1e-9) << c.shape;
        // The front car sits in the upper middle, whole.
        const eng::Bounds car = L().vehicleimages()[0]->contentBounds();
        // 128 is the middle of the content, 160, less the 32 by which the body is raised.
        EXPECT_NEAR((car.xMin + car.xMax) / 2, 240, 1e-6) << c.shape;
        EXPECT_NEAR((car.yMin + car.yMax) / 2, 128, 1e-6) << c.shape;
        EXPECT_GE(car.yMin, top) << c.shape;
        // With a height of 128 the car ends at 192. The button's top is at 320 - 12 - 98 = 210
        // when soY is 0, which leaves 18 units, and 20 more at 4:3.
        EXPECT_LT(car.yMax, wash.yMin) << c.shape << ": the car stays clear of the start-wash button";
    }
}

}  // namespace
