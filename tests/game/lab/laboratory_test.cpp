// The laboratory scene: colour stepping and the wash-liquid colour, the toy ring, the pours on the
// engine clock, the finger's push, the bottle, the sound gate and what a visit leaves behind.
#include <cmath>
#include <set>

#include "game/shell/paintpalette.hpp"
#include "lab_fixture.hpp"

namespace {

using labtest::LabFixture;
namespace pp = game::paintpalette;

eng::Color col(const pp::Rgba& c) { return {c.r, c.g, c.b, c.a}; }

class Lab : public LabFixture {
protected:
    // The number of groups poured so far (pour numbers are 1-based and kept by the particles).
    std::uint32_t lastGroup() {
        eng::LiquidSystem* s = liquid();
        return s && s->count() ? s->groupId(s->count() - 1) : 0;
    }
    bool playing(int channel) { return engine().audio().isPlaying(channel); }
    // Holds the bottle: a touch on it that stays down (its moves hold it still) for holdMs.
    void holdBottle(double holdMs, double dx = 0, double dy = 0) {
        const eng::Point c = centre(gfx("bottle_1"));
        h_->drag({{c.x, c.y, 0}, {c.x + dx / 2, c.y + dy / 2, holdMs / 2}, {c.x + dx, c.y + dy, holdMs}});
    }
    // Just released: it slides home to x 0.05 W in 400 ms while still static, and is dynamic
    // again once it stands upright (461 ms); it may then be nudged off the left wall it touches.
    void expectHome(const eng::GroupRef& bottle) {
        h_->advance(420);
        EXPECT_EQ(bottle->x(), 24.0);
        EXPECT_EQ(physics().type(eng::bodyOf(bottle)), eng::BodyType::Static);
        EXPECT_TRUE(lab()->tilted());
        ASSERT_TRUE(h_->advanceUntil([&] { return !lab()->tilted(); }, 100));
        EXPECT_EQ(physics().type(eng::bodyOf(bottle)), eng::BodyType::Dynamic);
        EXPECT_NEAR(bottle->rotation(), 0.0, 1.0);
        EXPECT_NEAR(bottle->x(), 24.0, 2.0);
    }
};

TEST_F(Lab, AVisitWithoutAPressWritesNoColour) {
    bootAndArrive();
    press("farbzeiger");
    h_->advance(2000);
    const game::State& s = game().state;
    EXPECT_EQ(s.color_R, 22 / 255.0);
    EXPECT_EQ(s.color_G, 119 / 255.0);
    EXPECT_EQ(s.color_B, 228 / 255.0);
    EXPECT_EQ(s.colorindex1, 2);
    EXPECT_EQ(s.colorindex2, 16);
}

TEST_F(Lab, ColourPressesStepRetintAndWriteTheMix) {
    bootAndArrive();
    const game::State& s = game().state;
    // One press of colour 1 from the defaults: 3 with 16.
    press("colorbtn1");
    EXPECT_EQ(s.colorindex1, 3);
    EXPECT_EQ(gfx("colorbtn1")->fillColor(), col(pp::colour(3)));
    EXPECT_EQ(s.color_R, 129.5 / 255.0);
    EXPECT_EQ(s.color_G, 153.5 / 255.0);
    EXPECT_EQ(s.color_B, 137 / 255.0);
    EXPECT_EQ(gfx("bottlefill")->fillColor(), (eng::Color{129.5 / 255.0, 153.5 / 255.0, 137 / 255.0, 1}));
    // The next funnel group takes the new colour.
    press("farbzeiger");
    h_->advance(200);
    const eng::LiquidGroupDef& blue = L().var.particleParams_blue;
    EXPECT_EQ((eng::Color{blue.r, blue.g, blue.b, blue.a}), col(pp::colour(3)));

    // Colour 2 also retints the bottle's paint; 21 presses come back to the start.
    for (int i = 1; i <= 21; ++i) {
        press("colorbtn2");
        const int expected = (16 + i - 1) % 21 + 1;
        ASSERT_EQ(s.colorindex2, expected) << i;
        EXPECT_EQ(gfx("colorbtn2")->fillColor(), col(pp::colour(expected))) << i;
        EXPECT_EQ(gfx("bottle_1_fill")->fillColor(), col(pp::colour(expected))) << i;
        const pp::Rgba a = pp::colour(3), b = pp::colour(expected);
        EXPECT_EQ(s.color_G, (a.g + b.g) * 0.5) << i;
    }
    EXPECT_EQ(s.colorindex2, 16);
    EXPECT_EQ(gfx("colorbtn1")->fillColor(), col(pp::colour(3)));
}

TEST_F(Lab, ColourOneWrapsFrom21To1AndBackToTheArrivalMix) {
    boot();
    game().state.colorindex1 = 21;
    arrive();
    const eng::Color arrival = gfx("bottlefill")->fillColor();
    press("colorbtn1");
    EXPECT_EQ(game().state.colorindex1, 1);
    for (int i = 0; i < 20; ++i) press("colorbtn1");
    EXPECT_EQ(game().state.colorindex1, 21);
    EXPECT_EQ((eng::Color{game().state.color_R, game().state.color_G, game().state.color_B, 1}), arrival);
}

TEST_F(Lab, ToyRingShowsOneToyAtATime) {
    // The ring alone, as a table of 7 states x {left, right}.
    struct Step {
        int from, left, right;
    };
    const Step ring[] = {{0, 6, 1}, {1, 0, 2}, {2, 1, 3}, {3, 2, 4}, {4, 3, 5}, {5, 4, 6}, {6, 5, 0}};
    for (const Step& s : ring) {
        EXPECT_EQ(game::laboratory::nexttoy(s.from, false), s.left) << s.from;
        EXPECT_EQ(game::laboratory::nexttoy(s.from, true), s.right) << s.from;
    }
    // And through the arrows: once round each way, with the flags of all 12 halves.
    bootAndArrive();
    auto expectShown = [&](int shown) {
        ASSERT_EQ(L().var.toyindex, shown);
        for (int i = 1; i <= 6; ++i)
            for (const eng::ImageRef& half : {L().var.funtoy_L[i - 1], L().var.funtoy_R[i - 1]}) {
                EXPECT_EQ(half->isVisible(), i == shown) << "toy " << i << " with " << shown << " shown";
                EXPECT_EQ(physics().isSensor(eng::bodyOf(half)), i != shown) << "toy " << i;
            }
    };
    for (int shown : {2, 3, 4, 5, 6, 0, 1}) {
        press("btn_right");
        expectShown(shown);
    }
    for (int shown : {0, 6, 5, 4, 3, 2, 1}) {
        press("btn_left");
        expectShown(shown);
    }
}

TEST_F(Lab, PoursFollowTheEngineClockAndTheSpeedFactor) {
    struct Case {
        double addless;
        int funnelGroupsPerSecond;
    };
    for (const Case c : {Case{1.0, 10}, Case{0.4, 4}}) {
        SCOPED_TRACE(c.addless);
        boot();
        game().state.addless = c.addless;
        arrive();
        // Nothing pours before the faucet is on.
        h_->advance(1000);
        EXPECT_EQ(liquid()->count(), 0u);
        press("farbzeiger");
        const std::uint32_t before = lastGroup();
        h_->advance(3000);
        const int groups = static_cast<int>(lastGroup() - before);
        EXPECT_NEAR(groups, 3 * c.funnelGroupsPerSecond, 1);
        const eng::LiquidGroupDef& g = L().var.particleParams_blue;
        EXPECT_EQ(g.x, 240);
        EXPECT_EQ(g.y, 32);
        EXPECT_EQ(g.radius, 12);
        EXPECT_EQ(g.lifetimeS, 8);
        EXPECT_EQ(g.flags, eng::kLiquidColourMixing);
        EXPECT_EQ(liquid()->flags(liquid()->count() - 1), eng::kLiquidColourMixing);
        // No particle lives past its 8 s, wherever it went; the count stops growing then.
        h_->advance(7000);
        std::int64_t oldest = 0;
        for (std::size_t i = 0; i < liquid()->count(); ++i) oldest = std::max(oldest, liquid()->ageSteps(i));
        EXPECT_LE(oldest, 480);
        const std::size_t steady = liquid()->count();
        EXPECT_NEAR(static_cast<double>(steady), 8.0 * c.funnelGroupsPerSecond * 21, 2 * 21.0);
        // Off again: the last particles are gone 8 s later.
        press("farbzeiger");
        h_->advance(8200);
        EXPECT_EQ(liquid()->count(), 0u);
    }
}

TEST_F(Lab, TheHeldBottleTiltsAndPoursWhereItIsHeld) {
    bootAndArrive();
    h_->advance(1500);  // at rest on its shelf
    auto bottle = groupOf("bottle_1");
    const eng::Point start{bottle->x(), bottle->y()};
    const eng::Point c = centre(gfx("bottle_1"));
    // Held while it tilts, moved 160 right and 80 up, held still there, then let go.
    bool staticWhileHeld = true;
    auto watch = engine().timers().onFrame([&](const eng::FrameEvent&) {
        if (engine().touches().touchActive() && physics().type(eng::bodyOf(bottle)) != eng::BodyType::Static)
            staticWhileHeld = false;
    });
    h_->drag({{c.x, c.y, 0}, {c.x + 100, c.y - 60, 300}, {c.x + 160, c.y - 80, 600}, {c.x + 160, c.y - 80, 1700}});
    engine().timers().removeFrameListener(watch);
    EXPECT_TRUE(staticWhileHeld);
    // It poured viscous paint of colour 2 below where it was held (the point does not turn).
    const eng::LiquidGroupDef& red = L().var.particleParams_red;
    EXPECT_EQ(red.radius, 5);
    EXPECT_EQ(red.lifetimeS, 6);
    EXPECT_EQ(red.flags, eng::kLiquidViscous | eng::kLiquidColourMixing);
    EXPECT_EQ((eng::Color{red.r, red.g, red.b, red.a}), col(pp::colour(16)));
    EXPECT_NEAR(red.x, start.x + 160 - 6, 1e-6);
    EXPECT_NEAR(red.y, start.y - 80 + 36.05, 1e-6);
    const std::uint32_t pours = lastGroup();
    // A group every 80 ms from the end of the tilt (525 ms) to the release (1700 ms).
    EXPECT_NEAR(static_cast<double>(pours), (1700 - 526) / 80.0, 1.5);
    // Released: upright and home at x 0.05 W, then dynamic again, falling back onto the shelf.
    EXPECT_FALSE(lab()->liquid2_check);
    expectHome(bottle);
    EXPECT_EQ(lastGroup(), pours);
    h_->advance(2000);
    EXPECT_NEAR(bottle->y() + 46.5, 0.83 * 320 - 22, 1.5);
}

TEST_F(Lab, ABottleReleasedBeforeItsTiltEndsPoursNothing) {
    bootAndArrive();
    h_->advance(1500);
    auto bottle = groupOf("bottle_1");
    holdBottle(300, 40, -40);
    // It turns back from the angle it had reached, not from 170.
    const double reached = bottle->rotation();
    EXPECT_GT(reached, 10.0);
    EXPECT_LT(reached, 170.0);
    h_->frames(1);
    EXPECT_LT(bottle->rotation(), reached);
    expectHome(bottle);
    EXPECT_EQ(lastGroup(), 0u);
    EXPECT_EQ(L().var.particleParams_red.radius, 0.0);
}

TEST_F(Lab, ATouchDuringTheTurnBackTiltsTheBottleAgain) {
    bootAndArrive();
    h_->advance(1500);
    auto bottle = groupOf("bottle_1");
    holdBottle(300, 60, -60);
    h_->frames(6);  // turning back and sliding home
    ASSERT_TRUE(lab()->tilted());
    ASSERT_GT(bottle->rotation(), 0.0);
    // Caught again and held: the way home ends, it tilts from where it stands to 170 and pours.
    const eng::Point c = centre(gfx("bottle_1"));
    h_->drag({{c.x, c.y, 0}, {c.x, c.y, 400}, {c.x, c.y, 900}});
    EXPECT_GT(lastGroup(), 0u);
    EXPECT_FALSE(lab()->liquid2_check);
    expectHome(bottle);
}

TEST_F(Lab, FingerVelocityStaysFiniteAndBounded) {
    bootAndArrive();
    game::laboratory* s = lab();
    auto ev = [](eng::TouchPhase p, double x, double y, double ms) {
        eng::TouchEvent e;
        e.phase = p;
        e.x = x;
        e.y = y;
        e.time = ms;
        return e;
    };
    struct Step {
        eng::TouchPhase phase;
        double x, y, ms;
        double vx, vy;
    };
    using P = eng::TouchPhase;
    const Step steps[] = {
        {P::Began, 100, 100, 10000, 0, 0},       // began: at rest
        {P::Moved, 110, 100, 10100, 100, 0},     // a normal step: 10 units in 0.1 s
        {P::Moved, 130, 100, 10100, 100, 0},     // no time between: the last velocity stays
        {P::Moved, 130, 140, 10100.5, 0, 3000},  // 0.5 ms for 40 units: held to 3000 units/s
        {P::Moved, 136, 148, 10110.5, 600, 800}, // normal again
        {P::Ended, 136, 148, 10110.5, 600, 800},
    };
    for (const Step& st : steps) {
        s->fingertouch(ev(st.phase, st.x, st.y, st.ms));
        const eng::Point v = s->fingervelocity();
        EXPECT_TRUE(std::isfinite(v.x) && std::isfinite(v.y));
        EXPECT_NEAR(v.x, st.vx, 1e-6) << st.ms;
        EXPECT_NEAR(v.y, st.vy, 1e-6) << st.ms;
    }
    EXPECT_FALSE(s->fingerdown());
}

TEST_F(Lab, TheFingerPushesOnlyTheLiquidUnderIt) {
    bootAndArrive();
    game::laboratory* s = lab();
    auto ev = [&](eng::TouchPhase p, double x, double y, double dtMs) {
        eng::TouchEvent e;
        e.phase = p;
        e.x = x;
        e.y = y;
        e.time = h_->now() + dtMs;
        s->fingertouch(e);
    };
    // A swipe of 20 units in 50 ms, resting over one of two drops in the air (nothing else near).
    ev(eng::TouchPhase::Began, 400, 40, 0);
    ev(eng::TouchPhase::Moved, 420, 40, 50);
    eng::LiquidGroupDef g;
    g.radius = 1;
    g.lifetimeS = 20;
    g.x = 427, g.y = 40;  // inside the 16 x 16 square
    liquid()->createGroup(g);
    g.x = 465;  // outside it, and out of the other's way
    liquid()->createGroup(g);
    for (int frame = 0; frame < 3; ++frame) {
        h_->frames(1);
        // The pushed drop holds the finger's 400 units/s (plus one frame of gravity); the other
        // only falls.
        EXPECT_NEAR(liquid()->velocity(0).x, 400.0, 1.0) << frame;
        EXPECT_NEAR(liquid()->velocity(1).x, 0.0, 1e-6) << frame;
        EXPECT_GT(liquid()->velocity(1).y, 0.0);
    }
    ev(eng::TouchPhase::Ended, 420, 40, 60);
    h_->frames(3);
    EXPECT_LT(liquid()->velocity(0).x, 400.0);

    // A touch that begins on a control or on the bottle never becomes the finger.
    for (const char* key : {"colorbtn1", "bottle_1"}) {
        const eng::Point c = centre(gfx(key));
        h_->drag({{c.x, c.y, 0}, {c.x - 20, c.y + 10, 200}, {c.x - 20, c.y + 10, 400}});
        EXPECT_FALSE(lab()->fingerdown()) << key;
        h_->advance(1000);
    }
}

TEST_F(Lab, SoundGateFollowsTheWhirlerAndTheBottle) {
    bootAndArrive();
    EXPECT_FALSE(playing(32));
    press("wirlerbtn");
    EXPECT_TRUE(lab()->wirlerrunning());
    h_->frames(1);
    ASSERT_TRUE(playing(32));
    EXPECT_EQ(h_->playsOn(32).back()->path, "sounds/labrotator.wav");
    // It ends and is played again while the whirler runs.
    h_->advance(2500);
    EXPECT_TRUE(playing(32));
    EXPECT_GE(h_->playsOn(32).size(), 3u);
    // The paddles swing between their start and 30 units to their side.
    const double x1 = lab()->physicwirler->x(), x2 = lab()->physicwirler2->x();
    EXPECT_GE(x1, 0.49 * 480 - 30 - 1e-9);
    EXPECT_LE(x1, 0.49 * 480 + 1e-9);
    EXPECT_GE(x2, 0.51 * 480 - 1e-9);
    EXPECT_LE(x2, 0.51 * 480 + 30 + 1e-9);
    const std::size_t bodies = physics().bodyCount();
    // Off: the sound stops with it, the paddles go and the whirler shows its first frame.
    press("wirlerbtn");
    EXPECT_FALSE(lab()->wirlerrunning());
    h_->frames(1);
    EXPECT_FALSE(playing(32));
    EXPECT_EQ(physics().bodyCount(), bodies - 2);
    EXPECT_EQ(std::dynamic_pointer_cast<eng::Sprite>(gfx("wirler"))->frame(), 1);

    // The bottle's glug plays while it pours and stops in the frame it is let go.
    bool glugWhilePouring = false, glugBeforePour = false;
    auto watch = engine().timers().onFrame([&](const eng::FrameEvent&) {
        if (playing(30)) (lab()->liquid2_check ? glugWhilePouring : glugBeforePour) = true;
    });
    holdBottle(1500);
    engine().timers().removeFrameListener(watch);
    EXPECT_TRUE(glugWhilePouring);
    EXPECT_FALSE(glugBeforePour);
    h_->frames(1);
    EXPECT_FALSE(playing(30));
}

TEST_F(Lab, ContinueOpensWithTheFirstFaucetPressAndLeadsOn) {
    bootAndArrive();
    // Dim and deaf at first.
    press("weiterbtn");
    EXPECT_EQ(game().state.nextscene, "");
    press("farbzeiger");
    EXPECT_EQ(gfx("colresult")->fillColor(), (eng::Color{1, 1, 100 / 255.0, 1}));
    EXPECT_TRUE(gfx("electric")->isVisible());
    press("filler_front");  // the funnel is the faucet's second switch
    EXPECT_FALSE(lab()->liquid1_check);
    EXPECT_FALSE(gfx("electric")->isVisible());
    EXPECT_EQ(gfx("weiterbtn")->alpha(), 1.0);
    const eng::Point c = centre(gfx("weiterbtn"));
    h_->tap(c.x, c.y);
    EXPECT_TRUE(h_->advanceUntil([&] { return game().state.nextscene == "carselectionscreen"; }, 1000));
    EXPECT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
}

TEST_F(Lab, TheCornerBottleShimmersInAlternatingCycles) {
    bootAndArrive();
    auto w1 = std::dynamic_pointer_cast<eng::Rect>(gfx("water1"));
    auto w2 = std::dynamic_pointer_cast<eng::Rect>(gfx("water2"));
    ASSERT_TRUE(w1 && w2 && w1->textureFill() && w2->textureFill());
    EXPECT_EQ(w2->textureFill()->rotationDeg, 40);
    for (const auto& w : {w1, w2}) {
        EXPECT_EQ(w->textureFill()->wrapX, eng::WrapMode::Repeat);
        EXPECT_EQ(w->textureFill()->wrapY, eng::WrapMode::MirroredRepeat);
    }
    // Fills made later clamp again.
    EXPECT_EQ(eng::Rect::defaultWrapX(), eng::WrapMode::Clamp);
    EXPECT_EQ(eng::Rect::defaultWrapY(), eng::WrapMode::Clamp);
    // Cycles of 4 s from arrival: (0.2, 0.1), then (0.3, 0.2), then (0.2, 0.1) again.
    const double start = h_->now() - 600;  // arrival was before the back button's fade
    struct Step {
        double atMs, a1, a2;
    };
    for (const Step& st : {Step{3900, 0.2, 0.1}, Step{7900, 0.3, 0.2}, Step{11900, 0.2, 0.1}, Step{15900, 0.3, 0.2}}) {
        h_->advance(start + st.atMs - h_->now());
        EXPECT_NEAR(w1->alpha(), st.a1, 1e-9) << st.atMs;
        EXPECT_NEAR(w2->alpha(), st.a2, 1e-9) << st.atMs;
    }
}

TEST_F(Lab, TheBackKeyGoesStraightToTheHub) {
    bootAndArrive();
    EXPECT_EQ(game().state.returnTo, "gamescreen");
    press("colorbtn2");
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 3000));
    // The colour chosen here is what the hub and the wash scenes read.
    const pp::Rgba mix = pp::mix(2, 17);
    EXPECT_EQ(game().state.color_R, mix.r);
    EXPECT_EQ(game().state.color_B, mix.b);
    EXPECT_EQ(game().state.colorindex2, 17);
}

TEST_F(Lab, LeavingWithTheFlaskFullLeavesNothingBehind) {
    boot();
    const std::size_t bodiesBefore = physics().bodyCount();
    arrive();
    press("farbzeiger");
    press("wirlerbtn");
    holdBottle(3000, 100, -40);
    h_->advance(6000);
    ASSERT_GT(liquid()->count(), 1000u);
    const eng::LiquidHandle handle = L().var.particleSystem->handle();
    const std::size_t timersInLab = engine().timers().liveTimers();
    EXPECT_GT(timersInLab, 0u);

    const eng::Point back = centre(gfx("btn_back"));
    h_->tap(back.x, back.y);
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 8000));
    EXPECT_EQ(scenes().find("laboratory"), nullptr);
    EXPECT_FALSE(physics().isAlive(handle));
    EXPECT_EQ(physics().bodyCount(), bodiesBefore);
    EXPECT_FALSE(engine().touches().hasScreenListener("fingertouch"));
    for (int ch : {30, 31, 32}) EXPECT_FALSE(playing(ch)) << ch;
    EXPECT_TRUE(L().gfx.empty());
    EXPECT_TRUE(L().groups.empty());
    EXPECT_FALSE(L().var.particleSystem);
    EXPECT_EQ(game().state.returnTo, "nil");
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
