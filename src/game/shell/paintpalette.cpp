#include "game/shell/paintpalette.hpp"

#include "engine/core/log.hpp"  // one line for a position that should never arise

namespace game::paintpalette {
namespace {

struct Rgb255 {
    int r, g, b;
};

// Kept as whole numbers so every channel is the double nearest to n / 255, with nothing lost to a
// written-out decimal.
constexpr Rgb255 kColours[count] = {
    /*  1 */ {0, 150, 255},
    /*  2 */ {0, 60, 255},
    /*  3 */ {157, 52, 255},
    /*  4 */ {228, 100, 255},
    /*  5 */ {255, 122, 222},
    /*  6 */ {255, 56, 145},
    /*  7 */ {255, 26, 75},
    /*  8 */ {242, 0, 0},
    /*  9 */ {255, 92, 28},
    /* 10 */ {255, 158, 43},
    /* 11 */ {255, 202, 74},
    /* 12 */ {255, 234, 91},
    /* 13 */ {255, 250, 122},
    /* 14 */ {230, 255, 94},
    /* 15 */ {194, 255, 62},
    /* 16 */ {102, 255, 19},
    /* 17 */ {0, 255, 150},
    /* 18 */ {33, 255, 205},
    /* 19 */ {33, 255, 237},
    /* 20 */ {255, 255, 255},
    /* 21 */ {25, 22, 21},
};

bool valid(int p) { return p >= 1 && p <= count; }

}  // namespace

Rgba colour(int p) {
    if (!valid(p)) {
        eng::log("paintpalette: position ", p, " is outside 1..", count, ", using 1");
        p = 1;
    }
    const Rgb255& c = kColours[p - 1];
    return {c.r / 255.0, c.g / 255.0, c.b / 255.0, 1.0};
}

int next(int p) {
    if (!valid(p)) {
        eng::log("paintpalette: position ", p, " is outside 1..", count, ", stepping to 1");
        return 1;
    }
    return p == count ? 1 : p + 1;
}

Rgba mix(int p, int q) {
    const Rgba a = colour(p);
    const Rgba b = colour(q);
    return {(a.r + b.r) / 2.0, (a.g + b.g) / 2.0, (a.b + b.b) / 2.0, (a.a + b.a) / 2.0};
}

}  // namespace game::paintpalette
