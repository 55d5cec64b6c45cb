// The main wash's touch routing: parttouch by step, target and phase; toolcontact's arming across
// steps; the hose and tools held and let go; the shower ring's zone; the bubble pop.
#include "mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

using eng::TouchPhase;

class TouchTest : public MainWashTest {
  protected:
    void SetUp() override {
        boot();
        arrived();
    }
    eng::ObjectRef target(const std::string& id) {
        const game::CarAssembly& c = L().car;
        if (id == "Karosserie") return c.carGroup;
        if (id == "Tire 1") return c.tireGroup1;
        if (id == "Tire 2") return c.tireGroup2;
        if (id == "Window") return c.characterGroup;
        if (id == "Outside of the Karosserie") return c.fingerGroup;
        if (id == "Outside of Tire 1") return c.tirefingerGroup1;
        if (id == "Outside of Tire 2") return c.tirefingerGroup2;
        return L().gfx.at("background");
    }
    bool route(TouchPhase phase, const std::string& id, double x = 200, double y = 200) {
        eng::TouchEvent e = touch(phase, target(id), x, y);
        return scene()->parttouch(e);
    }
    bool jet() const {
        auto& l = const_cast<TouchTest*>(this)->L();
        return l.hose->water->isVisible() && l.strahleremitter->emitter().state() == eng::EmitterState::Playing;
    }
    // Puts the machine at step n (steps before it confirmed, no set-up waiting).
    void atstep(int n) {
        for (int k = 1; k < n; ++k) confirm(k);
        h_->advance(1500);
    }
};

TEST_F(TouchTest, StepOneJetByTargetAndPhase) {
    struct Case {
        std::string id;
        TouchPhase phase;
        bool jet;
    };
    const Case cases[] = {
        {"Karosserie", TouchPhase::Began, true},
        {"Tire 1", TouchPhase::Moved, true},
        {"Tire 2", TouchPhase::Moved, true},
        {"Window", TouchPhase::Moved, true},
        {"Outside of the Karosserie", TouchPhase::Moved, false},
        {"Outside of Tire 1", TouchPhase::Moved, false},
        {"Outside of Tire 2", TouchPhase::Moved, false},
        {"background", TouchPhase::Moved, false},
        {"Karosserie", TouchPhase::Moved, true},
        {"Karosserie", TouchPhase::Ended, false},
        {"Karosserie", TouchPhase::Began, true},
        {"Karosserie", TouchPhase::Cancelled, false},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(route(c.phase, c.id));
        EXPECT_EQ(jet(), c.jet) << c.id << " " << eng::phaseName(c.phase);
        EXPECT_EQ(L().hose->watertimer.running(), c.jet) << c.id;
    }
    // "began" puts the nozzle's origin 10 above the finger and keeps that offset for the drag.
    route(TouchPhase::Began, "background", 300, 200);
    EXPECT_DOUBLE_EQ(L().hose->hoseGroup->x(), 300);
    EXPECT_DOUBLE_EQ(L().hose->hoseGroup->y(), 190);
    route(TouchPhase::Moved, "background", 320, 230);
    EXPECT_DOUBLE_EQ(L().hose->hoseGroup->y(), 220);
    // Nothing while the machine is dragged.
    game().globals.machinedragged = true;
    route(TouchPhase::Began, "Karosserie");
    EXPECT_FALSE(jet());
}

TEST_F(TouchTest, SlidingOnAndOffTheCarStartsAndCancelsOneTimerEach) {
    route(TouchPhase::Began, "background");
    route(TouchPhase::Moved, "Karosserie");
    const auto first = L().hose->watertimer.handles().size();
    route(TouchPhase::Moved, "Karosserie");
    EXPECT_EQ(L().hose->watertimer.handles().size(), first);
    route(TouchPhase::Moved, "background");
    EXPECT_FALSE(L().hose->watertimer.running());
    route(TouchPhase::Moved, "Tire 1");
    EXPECT_TRUE(L().hose->watertimer.running());
    route(TouchPhase::Ended, "Tire 1");
    EXPECT_FALSE(L().hose->watertimer.running());
}

TEST_F(TouchTest, ToolContactArmsOnceAcrossSteps) {
    // Step 2 after step 1: its first move only arms, every later tyre move counts.
    atstep(2);
    L().toolsprite->setVisible(true);
    const double r0 = button(2).below->rotation();
    route(TouchPhase::Began, "Tire 1");
    route(TouchPhase::Moved, "Tire 1");
    EXPECT_DOUBLE_EQ(button(2).below->rotation(), r0);
    route(TouchPhase::Moved, "Tire 1");
    EXPECT_GT(button(2).below->rotation(), r0);
    // Off the tyre the brush rests; a new touch's first move counts at once.
    route(TouchPhase::Moved, "Karosserie");
    EXPECT_FALSE(L().toolsprite->isPlaying());
    route(TouchPhase::Ended, "Tire 1");
    const double r1 = button(2).below->rotation();
    route(TouchPhase::Began, "Tire 2");
    route(TouchPhase::Moved, "Tire 2");
    EXPECT_GT(button(2).below->rotation(), r1);
    // Step 3 acts from its first move.
    confirm(2);
    h_->advance(3000);
    const double r3 = button(3).below->rotation();
    route(TouchPhase::Began, "Karosserie");
    route(TouchPhase::Moved, "Karosserie");
    EXPECT_GT(button(3).below->rotation(), r3);
}

TEST_F(TouchTest, ReleasedToolFallsAndRests) {
    atstep(2);
    route(TouchPhase::Began, "Tire 1", 150, 180);
    EXPECT_EQ(engine().physics().type(eng::bodyOf(L().toolsprite)), eng::BodyType::Static);
    EXPECT_DOUBLE_EQ(L().toolsprite->x(), 150);
    EXPECT_DOUBLE_EQ(L().toolsprite->y(), 180);
    route(TouchPhase::Ended, "Tire 1", 150, 180);
    EXPECT_EQ(engine().physics().type(eng::bodyOf(L().toolsprite)), eng::BodyType::Dynamic);
    EXPECT_EQ(L().toolsprite->sequence(), "tool_1_off");
    EXPECT_FALSE(L().toolsprite->isPlaying());
    h_->advance(2000);
    EXPECT_GT(L().toolsprite->y(), 200);
}

TEST_F(TouchTest, StepSixIgnoresTheCarAndStepEightKeepsTheStarsOffOnAFinishedCar) {
    atstep(6);
    const double hx = L().hose->hoseGroup->x();
    route(TouchPhase::Began, "Karosserie", 100, 100);
    route(TouchPhase::Moved, "Karosserie", 110, 110);
    EXPECT_DOUBLE_EQ(L().hose->hoseGroup->x(), hx);
    confirm(6);
    confirm(7);
    h_->advance(1000);
    ASSERT_EQ(scene()->step(), 8);
    route(TouchPhase::Began, "Karosserie");
    route(TouchPhase::Moved, "Karosserie");
    route(TouchPhase::Moved, "Window");
    EXPECT_TRUE(L().sternwerferActive);
    route(TouchPhase::Moved, "Tire 1");
    EXPECT_FALSE(L().sternwerferActive);
    route(TouchPhase::Ended, "Tire 1");
    // The finish has been reached: a new touch's first move over the body starts no stars.
    scene()->scenefuncs().carfinished = true;
    route(TouchPhase::Began, "Karosserie");
    route(TouchPhase::Moved, "Karosserie");
    EXPECT_FALSE(L().sternwerferActive);
    EXPECT_NE(L().sternwerferemitter->emitter().state(), eng::EmitterState::Playing);
}

TEST_F(TouchTest, ShowerZoneBoundaries) {
    atstep(5);
    struct Case {
        double x, y;
        bool counts;
    };
    const double e = 0.01;
    const Case cases[] = {{240, 0.7 * 320, true},      {0.1 * 480, 150, true},       {0.9 * 480, 150, true},
                          {240, 0.7 * 320 + e, false}, {0.1 * 480 - e, 150, false}, {0.9 * 480 + e, 150, false}};
    for (const Case& c : cases) {
        const double before = button(5).below->rotation();
        // The nozzle's origin stands 10 above the finger.
        route(TouchPhase::Began, "background", c.x, c.y + 10);
        route(TouchPhase::Moved, "background", c.x, c.y + 10);
        EXPECT_EQ(button(5).below->rotation() > before, c.counts) << c.x << "," << c.y;
        route(TouchPhase::Ended, "background", c.x, c.y + 10);
    }
    // The 720th counted move lights button 5 once.
    int moves = 0;
    route(TouchPhase::Began, "background", 240, 150);
    while (!button(5).complete && moves < 1000) {
        route(TouchPhase::Moved, "background", 240, 150);
        ++moves;
    }
    EXPECT_EQ(moves, 720 - 3);  // three moves counted above
    const auto chimes = plays(11, "sounds/Stars2.mp3").size();
    route(TouchPhase::Moved, "background", 240, 150);
    EXPECT_EQ(plays(11, "sounds/Stars2.mp3").size(), chimes);
}

TEST_F(TouchTest, BubblePopLatchAndRemoval) {
    // A short sound of the build stands in for the pop (its length keeps the latch shut a while).
    L().sounds["plopsound"] = engine().audio().load("sounds/clicksound.wav");
    ASSERT_TRUE(L().sounds.get("plopsound"));
    const eng::ObjectRef bubble = L().plopbubbles()[0];
    bubble->setAlpha(1.0);
    bubble->setVisible(true);
    bubble->setPosition(200, 150);
    eng::TouchEvent e = touch(TouchPhase::Began, bubble, 200, 150);
    EXPECT_TRUE(scene()->plopbubbles(e, bubble));
    EXPECT_DOUBLE_EQ(bubble->alpha(), 0.0);
    EXPECT_EQ(h_->playsOn(12).size(), 1u);
    ASSERT_NE(h_->findByName("plop"), nullptr);
    // A second bubble while the pop plays stays.
    const eng::ObjectRef other = L().plopbubbles()[1];
    other->setAlpha(1.0);
    eng::TouchEvent e2 = touch(TouchPhase::Began, other, 200, 150);
    EXPECT_TRUE(scene()->plopbubbles(e2, other));
    EXPECT_DOUBLE_EQ(other->alpha(), 1.0);
    h_->advance(560);
    EXPECT_EQ(h_->findByName("plop"), nullptr);
    // Without a pop sound nothing pops, and the touch is still handled.
    h_->advance(500);
    L().sounds.erase("plopsound");
    EXPECT_TRUE(scene()->plopbubbles(e2, other));
    EXPECT_DOUBLE_EQ(other->alpha(), 1.0);
}

}  // namespace
}  // namespace mainwashtest
