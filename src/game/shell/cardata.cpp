#include "game/shell/cardata.hpp"

namespace game::cardata {
namespace {

// The content area in landscape. The worker's place and the exhaust offset are kept as fractions of
// it, so they are worked out here when a record is built.
constexpr double kContentW = 480.0;
constexpr double kContentH = 320.0;

// Every body picture is 512 x 256 and sits at the car's own origin.
constexpr Size kCarSize{512.0, 256.0};

// One row of the car table as it is written down: the exhaust offset in fractions of the content
// width and height, everything else in its final unit.
struct CarRow {
    int carimage, lefttireimage, righttireimage;
    Size lefttiresize, righttiresize;
    eng::Point lefttirepos, righttirepos;
    int driverindex, smokevariant;
    double smokeW, smokeH;  // smokeoffset as (smokeW * W, smokeH * H)
    eng::Point driveroffset;
    int dirtframe;
};

constexpr Size k90{90, 90};
constexpr Size k120{120, 120};
constexpr Size k140{140, 140};

// Cars 15 to 21 repeat the tyres, exhaust, driver place and body dirt of cars 1, 3, 4, 8, 5, 7 and 4
// with bodies of their own; they are written out in full so each row reads on its own.
constexpr CarRow kCars[carcount] = {
    /*  1 */ {1, 1, 1, k90, k90, {-1.33, 0.1}, {1.35, 0.1}, 1, 1, -0.38, 0.175, {-38, 20}, 6},
    /*  2 */ {2, 2, 2, k90, k90, {-1.36, 0.1}, {1.36, 0.1}, 17, 2, -0.38, 0.16, {16, -20}, 2},
    /*  3 */ {3, 3, 3, k90, k90, {-1.1, 0.12}, {1.25, 0.12}, 2, 2, -0.34, 0.16, {-8, -6}, 10},
    /*  4 */ {4, 4, 4, k90, k90, {-1.1, 0.12}, {1.3, 0.12}, 4, 2, -0.34, 0.16, {-9, -36}, 9},
    /*  5 */ {5, 5, 5, k90, k90, {-1.4, 0.21}, {0.92, 0.21}, 7, 2, -0.42, 0.18, {88, -30}, 13},
    /*  6 */ {6, 6, 6, k90, k90, {-1.3, 0.21}, {1.35, 0.21}, 9, 2, -0.38, 0.2, {-8, 21}, 11},
    /*  7 */ {7, 7, 8, k140, k120, {-0.7, -0.1}, {0.82, -0.05}, 8, 1, -0.32, 0.02, {-48, -66}, 9},
    /*  8 */ {8, 4, 4, k90, k90, {-1.48, 0.18}, {1.85, 0.18}, 18, 3, -0.38, 0.18, {86, -54}, 13},
    /*  9 */ {9, 9, 9, k90, k90, {-1.32, 0.18}, {1.78, 0.18}, 11, 2, -0.38, 0.22, {56, -32}, 14},
    /* 10 */ {10, 10, 10, k90, k90, {-1.48, 0.18}, {0.56, 0.18}, 12, 2, -0.38, 0.22, {70, -50}, 4},
    /* 11 */ {11, 11, 11, k90, k90, {-1.36, 0.12}, {1.36, 0.12}, 19, 2, -0.42, 0.2, {14, -18}, 16},
    /* 12 */ {12, 12, 12, k120, k120, {-1.26, -0.04}, {0.22, -0.04}, 14, 1, -0.39, -0.31, {-88, -72}, 4},
    /* 13 */ {13, 13, 13, k120, k120, {-1.22, -0.04}, {0.64, -0.04}, 15, 3, -0.38, 0.0, {-12, -68}, 15},
    /* 14 */ {14, 14, 14, k90, k90, {-1.68, 0.22}, {1.28, 0.22}, 20, 2, -0.38, 0.22, {66, -30}, 12},
    /* 15 */ {15, 15, 15, k90, k90, {-1.33, 0.1}, {1.35, 0.1}, 0, 1, -0.38, 0.175, {-38, 20}, 6},
    /* 16 */ {16, 3, 3, k90, k90, {-1.1, 0.12}, {1.25, 0.12}, 0, 2, -0.34, 0.16, {-8, -6}, 10},
    /* 17 */ {17, 4, 4, k90, k90, {-1.1, 0.12}, {1.3, 0.12}, 0, 2, -0.34, 0.16, {-9, -36}, 9},
    /* 18 */ {18, 18, 18, k90, k90, {-1.48, 0.18}, {1.85, 0.18}, 0, 3, -0.38, 0.18, {86, -54}, 13},
    /* 19 */ {19, 5, 5, k90, k90, {-1.4, 0.21}, {0.92, 0.21}, 0, 2, -0.42, 0.18, {88, -30}, 13},
    /* 20 */ {20, 16, 17, k140, k120, {-0.7, -0.1}, {0.82, -0.05}, 0, 1, -0.32, 0.02, {-48, -66}, 9},
    /* 21 */ {21, 4, 4, k90, k90, {-1.1, 0.12}, {1.3, 0.12}, 21, 2, -0.34, 0.16, {-9, -36}, 9},
};

constexpr DriverPreset kDrivers[driverrows] = {
    /*  1 */ {3, 16, 1, 17, 1},
    /*  2 */ {2, 2, 2, 2, 2},
    /*  3 */ {3, 3, 3, 3, 3},
    /*  4 */ {12, 10, 4, 5, 3},
    /*  5 */ {5, 5, 5, 5, 3},
    /*  6 */ {6, 6, 6, 6, 3},
    /*  7 */ {7, 7, 7, 7, 3},
    /*  8 */ {13, 13, 8, 12, 3},
    /*  9 */ {9, 9, 9, 9, 3},
    /* 10 */ {2, 17, 10, 1, 3},
    /* 11 */ {14, 5, 11, 16, 3},
    /* 12 */ {12, 12, 12, 12, 3},
    /* 13 */ {13, 13, 13, 13, 3},
    /* 14 */ {14, 14, 14, 14, 3},
    /* 15 */ {15, 15, 15, 15, 3},
    /* 16 */ {16, 16, 16, 16, 3},
    /* 17 */ {10, 8, 17, 10, 3},
    /* 18 */ {18, 18, 18, 18, 3},
    /* 19 */ {19, 19, 19, 19, 3},
    /* 20 */ {20, 20, 20, 20, 3},
    /* 21 */ {21, 21, 21, 21, 3},
};

// Cars 15 to 21 reuse the spot places of their look-alikes and take the second half of the dirt
// sheet (frames 9 to 16), so a repeated car still looks dirty in a new way.
const DirtSpotSet kDirt[carcount] = {
    /*  1 */ {{{{-136, 40}, {-75, 28}, {-10, 56}, {45, 55}, {78, 46}}}, {1, 2, 3, 4, 5}},
    /*  2 */ {{{{-156, 40}, {-75, 28}, {-10, 56}, {45, 55}, {98, 26}}}, {5, 6, 4, 7, 8}},
    /*  3 */ {{{{-136, 46}, {-80, 32}, {-40, 50}, {25, 60}, {60, 40}}}, {1, 4, 5, 2, 6}},
    /*  4 */ {{{{-156, 30}, {-88, -60}, {-50, -50}, {10, 35}, {56, 26}}}, {5, 6, 4, 3, 8}},
    /*  5 */ {{{{-156, 36}, {-80, 22}, {-40, 40}, {25, 26}, {80, 30}}}, {3, 4, 6, 7, 8}},
    /*  6 */ {{{{-136, 40}, {-75, 28}, {-10, 56}, {45, 55}, {78, 46}}}, {2, 3, 5, 6, 8}},
    /*  7 */ {{{{-136, -10}, {-75, -32}, {-26, -15}, {0, 15}, {58, 6}}}, {7, 8, 5, 6, 1}},
    /*  8 */ {{{{-172, 0}, {-88, 8}, {-10, 36}, {65, 35}, {108, 24}}}, {3, 4, 5, 6, 8}},
    /*  9 */ {{{{-172, 0}, {-88, -46}, {-10, -34}, {65, 0}, {108, 24}}}, {3, 6, 1, 2, 7}},
    /* 10 */ {{{{-172, -20}, {-88, -34}, {-10, 16}, {45, -5}, {100, 24}}}, {8, 7, 6, 5, 4}},
    /* 11 */ {{{{-136, 40}, {-75, 28}, {-10, 56}, {45, 55}, {78, 46}}}, {3, 4, 5, 6, 8}},
    /* 12 */ {{{{-186, 5}, {-105, -10}, {-50, 16}, {0, 0}, {-80, 36}}}, {3, 4, 5, 6, 8}},
    /* 13 */ {{{{-156, -30}, {-88, -10}, {-50, 10}, {10, -20}, {53, -18}}}, {5, 2, 3, 7, 8}},
    /* 14 */ {{{{-170, 40}, {-75, -40}, {-10, -56}, {40, 45}, {70, 36}}}, {3, 4, 5, 6, 8}},
    /* 15 */ {{{{-136, 40}, {-75, 28}, {-10, 56}, {45, 55}, {78, 46}}}, {9, 10, 11, 12, 13}},
    /* 16 */ {{{{-136, 46}, {-80, 32}, {-40, 50}, {25, 60}, {60, 40}}}, {14, 15, 16, 12, 11}},
    /* 17 */ {{{{-156, 30}, {-88, -60}, {-50, -50}, {10, 35}, {56, 26}}}, {10, 11, 15, 14, 13}},
    /* 18 */ {{{{-172, 0}, {-88, 8}, {-10, 36}, {65, 35}, {108, 24}}}, {10, 12, 9, 15, 16}},
    /* 19 */ {{{{-156, 36}, {-80, 22}, {-40, 40}, {25, 26}, {80, 30}}}, {10, 13, 11, 9, 12}},
    /* 20 */ {{{{-136, -10}, {-75, -32}, {-26, -15}, {0, 15}, {58, 6}}}, {11, 16, 15, 14, 12}},
    /* 21 */ {{{{-156, 30}, {-88, -60}, {-50, -50}, {10, 35}, {56, 26}}}, {10, 11, 15, 14, 13}},
};

}  // namespace

std::optional<CarSpec> getdata(int i) {
    if (i < 1 || i > carcount) return std::nullopt;
    const CarRow& row = kCars[i - 1];
    CarSpec car;
    car.carimage = row.carimage;
    car.lefttireimage = row.lefttireimage;
    car.righttireimage = row.righttireimage;
    car.carsize = kCarSize;
    car.lefttiresize = row.lefttiresize;
    car.righttiresize = row.righttiresize;
    car.carpos = {0.0, 0.0};
    car.lefttirepos = row.lefttirepos;
    car.righttirepos = row.righttirepos;
    car.driverindex = row.driverindex;
    car.smokevariant = row.smokevariant;
    car.workerpos = {0.85 * kContentW, 0.7 * kContentH};
    car.smokeoffset = {row.smokeW * kContentW, row.smokeH * kContentH};
    car.driveroffset = row.driveroffset;
    car.dirtframe = DirtFrame::number(row.dirtframe);
    return car;
}

std::optional<DriverPreset> getcharadata(int i) {
    if (i < 1 || i > driverrows) return std::nullopt;
    return kDrivers[i - 1];
}

std::optional<DirtSpotSet> getchardirtpos(int i) {
    if (i < 1 || i > carcount) return std::nullopt;
    return kDirt[i - 1];
}

eng::Point tireCentre(eng::Point tirepos, Size drawnTire, double drawnBodyHeight) {
    return {tirepos.x * drawnTire.width, tirepos.y * drawnTire.height + drawnBodyHeight / 4.0};
}

eng::Point leftTireCentre(const CarSpec& car, double scale) {
    const Size tire{car.lefttiresize.width * scale, car.lefttiresize.height * scale};
    return tireCentre(car.lefttirepos, tire, car.carsize.height * scale);
}

eng::Point rightTireCentre(const CarSpec& car, double scale) {
    const Size tire{car.righttiresize.width * scale, car.righttiresize.height * scale};
    return tireCentre(car.righttirepos, tire, car.carsize.height * scale);
}

}  // namespace game::cardata
