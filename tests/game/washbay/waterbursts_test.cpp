// The water bursts: the drawn parameters of each scene's bursts, what they pour into the liquid,
// and how often the water timer fires on the 60 fps clock.
#include <cmath>
#include <set>

#include "game/washbay/waterbursts.hpp"
#include "rope_fixture.hpp"

namespace {

using washtest::RopeFixture;

// The radius follows 2 + 3 * sin(phase) and every call moves the phase on by 0.18, so the same
// start gives the same series. At a sine of -2/3 or lower the radius is zero or negative, and that
// burst counts as empty.
TEST(WaterBursts, PrewashRadiusPulsesAndAboutAQuarterOfTheBurstsAreEmpty) {
    eng::Random random;
    double phase = 1.0;
    // Phase 1.0 has sine 0.841471, so 2 + 3 * 0.841471 = 4.524413; the next call is at 1.18 and
    // gives 4.773818. The fourth, at 1.54, lies closest to the peak of 5.
    const double radii[] = {4.524413, 4.773818, 4.933594, 4.998577, 4.966669, 4.838900, 4.619399};
    for (double want : radii) EXPECT_NEAR(game::prewashburst(random, phase, 1.0).radius, want, 1e-6);
    phase = 1.0;
    int empty = 0;
    // 349 steps of 0.18 make 62.82, almost exactly ten full turns of the sine (62.83), so the
    // count covers whole pulses: 94 of 349 is about 27 percent.
    for (int k = 0; k < 349; ++k) empty += game::prewashburst(random, phase, 1.0).radius <= 0 ? 1 : 0;
    EXPECT_EQ(empty, 94);  // s at or below -2/3
    // Empty bursts move the phase too, and it is not wrapped back at a full turn: it ends at
    // 63.82.
    EXPECT_NEAR(phase, 1.0 + 349 * 0.18, 1e-9);
}

// Draws many bursts for each case and checks the ends that were reached, so a range that is too
// narrow fails as well as one that is too wide.
TEST(WaterBursts, DrawnRangesByScene) {
    struct Case {
        game::WashBay bay;
        double addless;
        double lifeMin, lifeMax;
        double vxMin, vxMax, vy;
        double dx, dy, alpha;
    };
    // In the prewash, addless scales the lifetime and nothing else listed here: 2.1 * 0.4 = 0.84
    // and 3.7 * 0.4 = 1.48. Equal vxMin and vxMax mean a fixed speed.
    const Case cases[] = {
        {game::WashBay::Prewash, 1.0, 2.1, 3.7, -220, -220, 10, -25.6, 6.4, 0.5},
        {game::WashBay::Prewash, 0.4, 0.84, 1.48, -220, -220, 10, -25.6, 6.4, 0.5},
        {game::WashBay::Mainwash, 1.0, 1.4, 3.0, -60, -5, -5, -76.8, 25.6, 0.75},
    };
    for (const Case& c : cases) {
        eng::Random random;
        double phase = 1.0;
        double lifeLo = 1e9, lifeHi = -1e9, vxLo = 1e9, vxHi = -1e9;
        std::set<int> reds, radii;
        // The checks below want both ends of each range hit, so the loop must be long enough for
        // the rarest value to turn up.
        for (int i = 0; i < 3000; ++i) {
            const game::Burst b = c.bay == game::WashBay::Prewash ? game::prewashburst(random, phase, c.addless)
                                                                 : game::mainwashburst(random, phase, {});
            lifeLo = std::min(lifeLo, b.lifetimeS);
            lifeHi = std::max(lifeHi, b.lifetimeS);
            vxLo = std::min(vxLo, b.vx);
            vxHi = std::max(vxHi, b.vx);
            EXPECT_EQ(b.vy, c.vy);
            EXPECT_NEAR(b.dx, c.dx, 1e-9);
            EXPECT_NEAR(b.dy, c.dy, 1e-9);
            EXPECT_EQ(b.a, c.alpha);
            // Quarter steps keep the half value apart: a red of 16.5 becomes 66, where rounding to
            // whole units would lose it.
            reds.insert(static_cast<int>(std::lround(b.r * 255 * 4)));
            if (c.bay == game::WashBay::Mainwash) radii.insert(static_cast<int>(b.radius));
            if (c.bay == game::WashBay::Prewash) {
                // The small slack absorbs the rounding of dividing a channel by 255 and
                // multiplying it back.
                EXPECT_GE(b.r * 255, 30 - 1e-9);
                EXPECT_LE(b.r * 255, 125 + 1e-9);
                EXPECT_GE(b.g * 255, 180 - 1e-9);
                EXPECT_GE(b.b * 255, 210 - 1e-9);
            }
        }
        EXPECT_NEAR(lifeLo, c.lifeMin, 1e-9);
        EXPECT_NEAR(lifeHi, c.lifeMax, 1e-9);
        EXPECT_EQ(vxLo, c.vxMin);
        EXPECT_EQ(vxHi, c.vxMax);
        if (c.bay == game::WashBay::Mainwash) {
            EXPECT_EQ(radii, (std::set<int>{1, 2, 3}));
            // Three shades of the default blue's red (22): 22, 11, 16.5, in quarter steps.
            EXPECT_EQ(reds, (std::set<int>{88, 44, 66}));
        }
    }
}

// One factor, 1, 0.5 or 0.75, shades all three channels of a burst. A channel without a value
// starts from the default, here blue 228, and is shaded like the others.
TEST(WaterBursts, MainWashShadesOfTheWashColourWithTheFallbackForAMissingChannel) {
    eng::Random random;
    double phase = 1.0;
    std::set<std::pair<long, long>> shades;  // (red, blue) x 1000
    for (int i = 0; i < 300; ++i) {
        const game::Burst b = game::mainwashburst(random, phase, {.red = 0.8, .green = 0.4, .blue = std::nullopt});
        // Green stays half of red in every shade, which holds only if both get the same factor.
        EXPECT_NEAR(b.g / b.r, 0.5, 1e-12);
        shades.insert({std::lround(b.r * 1000), std::lround(b.b * 1000)});
    }
    const long blue = std::lround(228.0 / 255.0 * 1000);
    // Red and blue are compared as pairs, so mixed factors would show up as extra entries. The
    // three pairs are 800 with 894, 400 with 447 and 600 with 671.
    EXPECT_EQ(shades, (std::set<std::pair<long, long>>{
                          {800, blue}, {400, std::lround(228.0 / 255.0 * 500)}, {600, std::lround(228.0 / 255.0 * 750)}}));
}

// Runs the burst tests on the wash scenes with a loaded hose, because pouring needs the rope's
// liquid and the timer needs the rope itself.
class Bursts : public RopeFixture {
  protected:
    void SetUp() override { bootwithrope(); }
};

TEST_F(Bursts, ABurstPoursAtTheNozzleWithItsColourAndSpeedAndAnEmptyOneFailsNothing) {
    enter("mainwash");
    game::HoseRope& r = rope("mainwash");
    r.holdnozzle(300, 150);
    eng::LiquidSystem* liquid = r.particleSystem->system();
    ASSERT_NE(liquid, nullptr);
    const game::Burst b{.radius = 3, .r = 0.2, .g = 0.4, .b = 0.6, .a = 0.75, .lifetimeS = 1.5, .vx = -30, .vy = -5,
                        .dx = -76.8, .dy = 25.6};
    const std::size_t n = game::pourburst(liquid, b, 300, 150);
    ASSERT_GT(n, 0u);
    double sx = 0, sy = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sx += liquid->position(i).x;
        // A burst spreads over several particles, so only their average position can be compared
        // with the burst's centre.
        sy += liquid->position(i).y;
        EXPECT_NEAR(liquid->velocity(i).x, -30, 1e-3);
        EXPECT_NEAR(liquid->velocity(i).y, -5, 1e-3);
        // Channels go from 0..1 to bytes: 0.2 * 255 = 51, and the alpha 0.75 * 255 = 191.25 ends
        // as 191.
        EXPECT_EQ(liquid->colour(i), (eng::Rgba8{51, 102, 153, 191}));
        EXPECT_TRUE(liquid->flags(i) & eng::kLiquidColourMixing);
    }
    // The offsets are added to the nozzle: 300 - 76.8 = 223.2 and 150 + 25.6 = 175.6.
    EXPECT_NEAR(sx / n, 223.2, 0.5);
    EXPECT_NEAR(sy / n, 175.6, 0.5);
    // Gone after its lifetime: 1.5 s.
    h_->advance(1400);
    EXPECT_GT(liquid->count(), 0u);
    // This makes 1600 ms in all, just past the 1500 ms lifetime.
    h_->advance(200);
    EXPECT_EQ(liquid->count(), 0u);
    // Taken before the empty bursts, so the last check shows that they log nothing.
    const std::size_t lines = h_->logLines().size();
    for (double radius : {0.0, -1.0, -0.0001})
        EXPECT_EQ(game::pourburst(liquid, {.radius = radius}, 300, 150), 0u) << radius;
    EXPECT_EQ(liquid->count(), 0u);
    EXPECT_EQ(h_->logLines().size(), lines);
}

TEST_F(Bursts, TimerRatesOnTheSixtyFramesClock) {
    struct Case {
        const char* scene;
        double addless;
        int perSecond;
    };
    // addless scales the rate: 40 * 0.4 = 16 and 10 * 0.4 = 4 bursts a second.
    const Case cases[] = {{"prewash", 1.0, 40}, {"prewash", 0.4, 16}, {"mainwash", 1.0, 10}, {"mainwash", 0.4, 4}};
    for (const Case& c : cases) {
        // Must be set before entering, since the rope is loaded with this value in show "will".
        game().state.addless = c.addless;
        enter(c.scene);
        game::HoseRope& r = rope(c.scene);
        r.holdnozzle(300, 150);
        r.wateron();
        // A second start while one runs adds no timer.
        r.wateron();
        h_->advance(1000);
        // Only the second full second is measured, so the start of the timer does not count.
        const int first = r.bursts;
        h_->advance(1000);
        EXPECT_NEAR(r.bursts - first, c.perSecond, 1) << c.scene << " at " << c.addless;
        EXPECT_EQ(r.watertimer.handles().size(), 1u);
        r.wateroff();
        const int stopped = r.bursts;
        h_->advance(500);
        EXPECT_EQ(r.bursts, stopped);
        // A cancelled entry is not "a timer that runs": the water starts again.
        r.wateron();
        h_->advance(500);
        // Even the slowest case, 4 a second, has a 250 ms interval, so 500 ms is enough for a
        // burst.
        EXPECT_GT(r.bursts, stopped) << c.scene;
        // The car selection purges the wash scenes, so the next case loads a new rope with its own
        // addless.
        pressBack();
    }
}

TEST_F(Bursts, ThePrewashDeflectorFollowsTheNozzleAndTurns) {
    enter("prewash");
    game::HoseRope& r = rope("prewash");
    r.holdnozzle(300, 150);
    const double turn = r.hosewall->rotation();
    // Read before the tick, because the expected position uses the phase as it stood when onTimer
    // was called.
    const double s = std::sin(r.burstphase);
    r.onTimer();
    // The deflector sits at a fixed offset from the nozzle and swings by 15 * s on both axes; at s
    // = 0 it would stand at 208, 168.
    EXPECT_NEAR(r.hosewall->x(), 300 - 92 - 15 * s, 1e-9);
    EXPECT_NEAR(r.hosewall->y(), 150 + 18 - 15 * s, 1e-9);
    EXPECT_NEAR(r.hosewall->rotation(), turn + 1, 1e-9);
    EXPECT_EQ(world().type(eng::bodyOf(r.hosewall)), eng::BodyType::Static);
}

}  // namespace
