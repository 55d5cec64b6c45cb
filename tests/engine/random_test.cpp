#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/core/random.hpp"

namespace {

TEST(Random, SameSeedSameSequence) {
    eng::Random a, b;
    a.seed(1234);
    b.seed(1234.9);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(a.next(), b.next());
}

TEST(Random, FractionalSeedTruncatesTowardZero) {
    eng::Random a, b, c, d;
    a.seed(22.94);
    b.seed(22);
    c.seed(-3.7);
    d.seed(-3);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(a.random(1, 1000), b.random(1, 1000));
        EXPECT_EQ(c.random(1, 1000), d.random(1, 1000));
    }
    eng::Random n, z;
    n.seed(std::nan(""));
    z.seed(0);
    EXPECT_EQ(n.next(), z.next());
}

struct Bounds {
    double a, b, lo, hi;
};

TEST(Random, WholeNumberBoundsAreFlooredAndInclusive) {
    const Bounds cases[] = {{1, 6, 1, 6}, {2.7, 5.9, 2, 5}, {5, 1, 5, 5}, {3, 3, 3, 3}, {-2.5, 1.5, -3, 1}};
    for (const Bounds& c : cases) {
        eng::Random r;
        r.seed(7);
        bool seenLo = false, seenHi = false;
        for (int i = 0; i < 2000; ++i) {
            const double v = r.random(c.a, c.b);
            ASSERT_EQ(v, std::floor(v));
            ASSERT_GE(v, c.lo);
            ASSERT_LE(v, c.hi);
            seenLo |= v == c.lo;
            seenHi |= v == c.hi;
        }
        EXPECT_TRUE(seenLo && seenHi) << c.a << ".." << c.b;
    }
}

TEST(Random, FractionIsInUnitInterval) {
    eng::Random r;
    for (int i = 0; i < 10000; ++i) {
        const double v = r.random();
        ASSERT_GE(v, 0.0);
        ASSERT_LT(v, 1.0);
    }
}

TEST(Random, KnownFirstValuesForAFixedSeed) {
    // Pins the generator: these values must never change between platforms or releases. They
    // were worked out apart from the engine, from the published splitmix64 and xoroshiro128+.
    struct Case {
        double seed;
        double lo, hi;
        std::vector<double> first;
    };
    const Case cases[] = {
        {42, 1, 100, {5, 60, 91, 15, 93, 94, 12, 69}},
        {22.94, 1, 6, {5, 5, 6, 4, 3, 3, 2, 4}},  // seeds as 22
    };
    for (const Case& c : cases) {
        eng::Random r;
        r.seed(c.seed);
        std::vector<double> got;
        for (std::size_t i = 0; i < c.first.size(); ++i) got.push_back(r.random(c.lo, c.hi));
        EXPECT_EQ(got, c.first) << "seed " << c.seed;
    }
    eng::Random f;
    f.seed(42);
    EXPECT_EQ(f.random(), 0.9014752716487434);
    EXPECT_EQ(f.random(), 0.07700507558070202);
}

TEST(Random, OneValueRangeStillTakesADraw) {
    // (3, 3) gives 3 and uses up a draw like any range, so what follows it is the same as after
    // any other one-draw call; (5, 1) gives 5 without one.
    struct Case {
        double a, b, value;
        double next;  // random(1, 1000) right after
    };
    const Case cases[] = {{3, 3, 3, 944}, {3.2, 3.9, 3, 944}, {5, 1, 5, 292}};
    for (const Case& c : cases) {
        eng::Random r;
        r.seed(7);
        EXPECT_EQ(r.random(c.a, c.b), c.value) << c.a << ".." << c.b;
        EXPECT_EQ(r.random(1, 1000), c.next) << c.a << ".." << c.b;
    }
}

}  // namespace
