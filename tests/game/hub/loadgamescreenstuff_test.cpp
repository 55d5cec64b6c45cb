// The hub loader and the hub car: the car's touch rectangle, its queue and busy rules, the lights
// with the siren, the clouds on their arms and the tints.
#include <cmath>

#include "game/shell/paintpalette.hpp"
#include "hub_fixture.hpp"

namespace {

using hubtest::HubFixture;

// SetUp boots with the default options, so a test that needs its own screen size or resources
// can't use this fixture; HubCarPlace and HubCarNoSiren leave booting to their tests.
class HubCar : public HubFixture {
protected:
    void SetUp() override {
        boot();
        arriveAtHub();
    }
    eng::Point car() { return {L().cargroup()->x(), L().cargroup()->y()}; }
    // Goes through the engine's touch queue and then runs one frame, so the event is delivered by
    // the time this returns. Two tests below call touchcarfunc directly instead, where no frame
    // may run between the touch and the check.
    void touch(eng::TouchPhase phase, double x, double y) {
        engine().touches().queue(phase, x, y, 1);
        h_->frames(1);
    }
    // An empty track reads as "none", so a comparison fails cleanly instead of dereferencing an
    // empty optional.
    std::string current() {
        auto c = L().car->state().getCurrent(0);
        return c ? c->name : "none";
    }
};

TEST_F(HubCar, TouchRectangleIncludesItsBordersAndNothingBeyond) {
    struct Case {
        double dx, dy;
        bool jumps;
    };
    // dy is measured upwards: a touch above the car has a positive dy.
    const Case cases[] = {{0, 0, true},      {96, 0, true},    {-96, 0, true},  {0, 64, true},
                          {0, -64, true},    {96, 64, true},   {-96, -64, true}, {97, 0, false},
                          {-97, 0, false},   {0, 65, false},   {0, -65, false}, {97, 65, false}};
    for (const Case& c : cases) {
        // An accepted touch leaves jumprequest set and the clock stamped, so both are reset or a
        // hit would carry over into the next case. Zero serves as "not stamped" for the check
        // below.
        L().carbusy = false;
        L().jumprequest = false;
        game().globals.timewithoutpush = 0;
        const eng::Point p = car();
        eng::TouchEvent e;
        e.phase = eng::TouchPhase::Began;
        e.x = p.x + c.dx;
        // Content y grows downwards, hence the minus: dy 64 lands 64 above the car's centre, still
        // on the border, and dy 65 is just outside it.
        e.y = p.y - c.dy;
        EXPECT_FALSE(L().touchcarfunc(e)) << "the car never handles a touch";
        EXPECT_EQ(L().jumprequest, c.jumps) << "dx " << c.dx << " dy " << c.dy;
        EXPECT_EQ(game().globals.timewithoutpush != 0, c.jumps) << "dx " << c.dx << " dy " << c.dy;
    }
}

class HubCarPlace : public HubFixture {};

TEST_F(HubCarPlace, CarStandsBelowTheGarageAndLowerByAMarginAbove) {
    const struct {
        int w, h;
        double soX, soY, carY;
    } cases[] = {{480, 320, 0, 0, 238.6}, {480, 400, 0, -40, 278.6}, {640, 320, -80, 0, 238.6}};
    // Each shape boots afresh. At 480x400 the 80 spare rows split into 40 above and 40 below, so
    // soY is -40 and the car stands at 238.6 + 40 = 278.6. At 640x320 the spare width goes to the
    // sides and the car's y stays at 238.6.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
        boot({.pixelW = c.w, .pixelH = c.h});
        arriveAtHub();
        ASSERT_DOUBLE_EQ(game().soX(), c.soX);
        ASSERT_DOUBLE_EQ(game().soY(), c.soY);
        EXPECT_DOUBLE_EQ(L().cargroup()->x(), 240.0);
        EXPECT_NEAR(L().cargroup()->y(), c.carY, 1e-9);
    }
}

TEST_F(HubCar, EndedCancelledAndInactiveScreenDoNothing) {
    // The touches land on the car's centre, so only the phase or the inactive screen can be what
    // refuses them.
    const eng::Point p = car();
    for (eng::TouchPhase phase : {eng::TouchPhase::Ended, eng::TouchPhase::Cancelled}) {
        eng::TouchEvent e;
        e.phase = phase;
        e.x = p.x;
        e.y = p.y;
        L().touchcarfunc(e);
        EXPECT_FALSE(L().jumprequest);
    }
    game().globals.activeScreen = false;
    // An arbitrary mark: if the handler stamped the clock, the 7 would be overwritten. Moved is
    // used because it does start a jump on an active screen.
    game().globals.timewithoutpush = 7;
    eng::TouchEvent e;
    e.phase = eng::TouchPhase::Moved;
    e.x = p.x;
    e.y = p.y;
    L().touchcarfunc(e);
    EXPECT_FALSE(L().jumprequest);
    EXPECT_EQ(game().globals.timewithoutpush, 7);
}

TEST_F(HubCar, ExactlyOneStandingWaitsHoweverLongTheCarIdles) {
    // No idle request in this minute: the siren's check never finds the player idle.
    game().globals.timewithoutpush = game().wholeseconds() + 1000;
    for (int i = 0; i < 60 * 60; ++i) {
        h_->frames(1);
        auto c = L().car->state().getCurrent(0);
        ASSERT_TRUE(c.has_value());
        ASSERT_EQ(c->name, "standing");
        // Checked on every frame, including those where one "standing" hands over to the next, so
        // the follower has to be queued again without a single frame's gap.
        ASSERT_TRUE(c->hasNext) << "frame " << i;
    }
}

TEST_F(HubCar, TouchJumpsOnceAndMovesWhileBusyOnlyStampTheClock) {
    const eng::Point p = car();
    touch(eng::TouchPhase::Began, p.x, p.y);
    EXPECT_TRUE(L().carbusy);
    // The touch's own frame makes the car busy; the animation is only looked for one frame later.
    h_->frames(1);
    EXPECT_EQ(current(), "jumping");
    // Moves during the jump stamp the idle clock but start no second jump.
    h_->advance(300);
    game().globals.timewithoutpush = 0;
    touch(eng::TouchPhase::Moved, p.x + 5, p.y);
    EXPECT_NE(game().globals.timewithoutpush, 0);
    EXPECT_FALSE(L().jumprequest);
    // The jump ends as "standing" takes over; 1 ms later the car is free again.
    ASSERT_TRUE(h_->advanceUntil([&] { return current() == "standing"; }, 2000));
    ASSERT_TRUE(h_->advanceUntil([&] { return !L().carbusy; }, 100));
    // A move alone, with no new Began, is enough to start a jump once the car is free.
    touch(eng::TouchPhase::Moved, p.x + 6, p.y);
    EXPECT_TRUE(L().carbusy);
    EXPECT_EQ(current(), "jumping");
}

TEST_F(HubCar, LightsOverAJumpKeepTheCarBusyUntilTheLightsEnd) {
    const eng::Point p = car();
    touch(eng::TouchPhase::Began, p.x, p.y);
    h_->frames(2);
    ASSERT_EQ(current(), "jumping");
    // The flag is a request: the next frame starts the lights, even over a running jump, and
    // clears it.
    game().globals.sireneOn = true;
    h_->frames(1);
    ASSERT_EQ(current(), "lights");
    EXPECT_FALSE(game().globals.sireneOn);
    // Longer than the jump would have lasted: a touch must not cut the lights short.
    h_->advance(1500);
    EXPECT_TRUE(L().carbusy);
    touch(eng::TouchPhase::Began, p.x, p.y);
    // A jump may show only a frame after its touch, so one more frame runs before concluding that
    // the lights were left alone.
    h_->frames(1);
    EXPECT_EQ(current(), "lights");
    ASSERT_TRUE(h_->advanceUntil([&] { return current() == "standing"; }, 2000));
    EXPECT_TRUE(h_->advanceUntil([&] { return !L().carbusy; }, 100));
}

TEST_F(HubCar, SirenPlaysFromChannelFourCutAtTwoSecondsAndItsEntryClears) {
    game().globals.sireneOn = true;
    h_->frames(1);
    EXPECT_EQ(current(), "lights");
    ASSERT_TRUE(L().soundplay.contains("policesiren"));
    // Copied out of the map, because the entry is gone by the time the handle is asked whether it
    // still plays.
    const eng::PlayHandle siren = L().soundplay.at("policesiren");
    EXPECT_GE(siren.channel, 4);
    const eng::PlayRecord* rec = plays(siren.channel).back();
    EXPECT_EQ(rec->path, "sounds/policesiren.wav");
    EXPECT_DOUBLE_EQ(rec->cutMs, 2000);
    // Two frames past the cut leave room for the stop and for the entry's removal to be carried
    // out.
    h_->advance(2000 + 2 * eng::kFrameMs);
    EXPECT_FALSE(audio().isPlaying(siren));
    EXPECT_FALSE(L().soundplay.contains("policesiren"));
}

class HubCarNoSiren : public HubFixture {};

// Without the sound file the rest of the siren must still happen: the request is cleared, the car
// turns busy and the lights run. Only the soundplay entry is absent.
TEST_F(HubCarNoSiren, MissingSirenStillFlashesAndFlipsTheFlags) {
    boot({.siren = false});
    arriveAtHub();
    game().globals.sireneOn = true;
    h_->frames(1);
    EXPECT_FALSE(game().globals.sireneOn);
    EXPECT_TRUE(L().carbusy);
    EXPECT_EQ(L().car->state().getCurrent(0)->name, "lights");
    EXPECT_FALSE(L().soundplay.contains("policesiren"));
}

class HubLoader : public HubFixture {
protected:
    void SetUp() override {
        boot();
        arriveAtHub();
    }
};

TEST_F(HubLoader, CloudArmsPivotFarBelowTheScreenAtTheirStartAngles) {
    const std::pair<double, double> ranges[4] = {{1, 5}, {5, 10}, {10, 15}, {15, 20}};
    for (int i = 0; i < 8; ++i) {
        const std::string n = std::to_string(i + 1);
        const double r = L().cloudfactors[i];
        EXPECT_GE(r, 0.5);
        EXPECT_LE(r, 0.9);
        const double angle = L().cloudangles[i];
        // Clouds 5 to 8 reuse the four ranges with the sign turned: cloud 7 (i = 6) takes the
        // third range and lies between -15 and -10.
        const auto [lo, hi] = ranges[i % 4];
        if (i < 4) {
            EXPECT_GE(angle, lo);
            EXPECT_LE(angle, hi);
        } else {
            EXPECT_GE(-angle, lo);
            EXPECT_LE(-angle, hi);
        }
        // The arm's lower end is the pivot, whatever the group's rotation.
        const auto arm = gfx("rotimg" + n);
        // Local coordinates start at the arm's centre, so half its height down is the lower end.
        const eng::Point foot = arm->localToContent(0, 0.5 * arm->height());
        EXPECT_NEAR(foot.x, 240, 1e-6) << "cloud " << n;
        EXPECT_NEAR(foot.y, 800, 1e-6) << "cloud " << n;
        const eng::Point c = gfx("cloud" + n)->localToContent(0, 0);
        // The distance from the pivot doesn't depend on the angle. A factor of 0.5 gives 2 * 320 =
        // 640 and 0.9 gives 2.8 * 320 = 896.
        EXPECT_NEAR(std::hypot(c.x - 240, c.y - 800), (1 + 2 * r) * 320, 1e-6) << "cloud " << n;
    }
}

TEST_F(HubLoader, ChimneyAndTubesRiseAboveTheLaboratoryWhereTheGarageLeavesThemInSight) {
    // The garage is drawn in front of the laboratory; what stands behind its picture is hidden.
    const eng::Bounds garage = gfx("garage")->contentBounds();
    const eng::Bounds lab = gfx("laboratory")->contentBounds();
    const auto centreX = [](const eng::Bounds& b) { return (b.xMin + b.xMax) / 2; };
    // The pipe and the hat's pivot (where the smoke leaves) stand clear of the garage.
    const eng::Point pipeTop = gfx("lab_chimney")->localToContent(0, -0.5 * gfx("lab_chimney")->height());
    const eng::Point pivot = gfx("lab_chimneyhat")->localToContent(0, 0);
    EXPECT_LT(pipeTop.x, garage.xMin - 8);
    EXPECT_LT(pivot.x, garage.xMin - 8);
    EXPECT_LT(pipeTop.y, lab.yMin);
    EXPECT_LT(gfx("lab_chimneyhat")->contentBounds().yMin, lab.yMin);
    for (const char* tube : {"lab_tube1", "lab_tube2"}) {
        const eng::Bounds b = gfx(tube)->contentBounds();
        EXPECT_LE(b.xMax, garage.xMin) << tube;
        EXPECT_GE(centreX(b), lab.xMin) << tube;
        EXPECT_LT(b.yMin, lab.yMin) << tube << " reaches above the roof";
        EXPECT_LT(centreX(b), pipeTop.x) << tube << " stands left of the pipe";
    }
}

TEST_F(HubLoader, TubesTakeThePaletteAndSmokeTheWashColour) {
    const auto l1 = gfx("lab_tube1_liquid")->fillColor();
    const auto l2 = gfx("lab_tube2_liquid")->fillColor();
    EXPECT_NEAR(l1.r * 255, 0, 1e-9);
    EXPECT_NEAR(l1.g * 255, 60, 1e-9);
    EXPECT_NEAR(l1.b * 255, 255, 1e-9);
    EXPECT_NEAR(l2.r * 255, 102, 1e-9);
    EXPECT_NEAR(l2.g * 255, 255, 1e-9);
    EXPECT_NEAR(l2.b * 255, 19, 1e-9);
    EXPECT_DOUBLE_EQ(l1.a, 1.0);
    // gfx holds plain display objects; the cast gives null if the entry isn't an emitter, and the
    // assertion stops the test before it is used.
    auto smoke = std::dynamic_pointer_cast<eng::EmitterNode>(gfx("emitter"));
    ASSERT_TRUE(smoke);
    const eng::EmitterConfig& c = smoke->emitter().config();
    EXPECT_NEAR(c.startColor.r, 22 / 255.0, 1e-12);
    EXPECT_NEAR(c.startColor.g, 119 / 255.0, 1e-12);
    EXPECT_NEAR(c.startColor.b, 228 / 255.0, 1e-12);
    EXPECT_DOUBLE_EQ(c.startColor.a, 0.9);
    // The smoke ends at three quarters of the wash colour it starts with, channel by channel.
    EXPECT_NEAR(c.finishColor.r, 0.75 * 22 / 255.0, 1e-12);
    EXPECT_NEAR(c.finishColor.g, 0.75 * 119 / 255.0, 1e-12);
    EXPECT_NEAR(c.finishColor.b, 0.75 * 228 / 255.0, 1e-12);
    EXPECT_EQ(smoke->emitter().positionMode(), eng::PositionMode::Absolute);
}

TEST_F(HubLoader, OtherPaletteIndicesAndWashColourReachTheTints) {
    game().state.colorindex1 = 8;
    game().state.colorindex2 = 21;
    game().state.color_R = 0.5;
    game().state.color_G = 0.25;
    game().state.color_B = 1.0;
    // Leaves the hub and returns, so that it is set up again from the changed state; checked at
    // once, the tints would still be those of the first arrival.
    game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 2000));
    game().gotoScene("gamescreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 2000));
    EXPECT_EQ(gfx("lab_tube1_liquid")->fillColor().r, game::paintpalette::colour(8).r);
    EXPECT_EQ(gfx("lab_tube2_liquid")->fillColor().g, game::paintpalette::colour(21).g);
    auto smoke = std::dynamic_pointer_cast<eng::EmitterNode>(gfx("emitter"));
    // The green wash value 0.25 darkened to three quarters, 0.1875.
    EXPECT_DOUBLE_EQ(smoke->emitter().config().finishColor.g, 0.75 * 0.25);
}

}  // namespace
