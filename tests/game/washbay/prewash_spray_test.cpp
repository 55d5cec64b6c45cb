// The pre-wash's spraying on the real scene: which touches turn the water on, how counted moves
// fill the three bars, the lit bars and the finish, the water timer and the hose sound.
#include <cmath>

#include "prewash_fixture.hpp"

namespace {

using eng::TouchPhase;
using prewashtest::kFrame;
using prewashtest::PrewashFixture;

// Sends single touch phases to the car standing in the bay and reads back the water, the bars, the
// nozzle and the sounds. Water and counting are separate results of a touch: a press on the car
// starts the water at once, while a bar grows only from the second move of a touch on, the first
// one arming it. Full bars lead to the finish on a further counted move, which starts the lamps
// and then the drive-out. The tests therefore depend on exact numbers of moves.
constexpr double kStart = -161.04;
// What one counted move adds to a fill's x: 126 moves add 91.728 and take it from -161.04 to its
// goal at -69.312.
constexpr double kStep = 0.728;

class PrewashSpray : public PrewashFixture {};

// Runs one touch per kind of target in a fresh game, so a bar's movement can come only from that
// touch. The driver is the odd case: water flows there, but no bar grows.
TEST_F(PrewashSpray, WhereATouchLandsDecidesWaterAndCounting) {
    struct Case {
        const char* what;
        // A function rather than a point, because the positions are known only after the case has
        // booted and the car has arrived.
        std::function<eng::Point()> where;
        std::string id;
        bool water;
        int bar;  // the bar two counted moves fill, -1 none
    };
    const Case cases[] = {
        {"left tyre", [this] { return tire1(); }, "Tire 1", true, 0},
        {"right tyre", [this] { return tire2(); }, "Tire 2", true, 1},
        {"body", [this] { return body(); }, "Karosserie", true, 2},
        {"driver", [this] { return window(); }, "Window", true, -1},
        // The body's rectangle above the roof, clear of the mask.
        {"outside the body", [this] { return eng::Point{at(L().car.maskGroup).x + 240, 36}; },
         "Outside of the Karosserie", false, -1},
        {"outside a tyre", [] { return eng::Point{30, 30}; }, "Outside of Tire 2", false, -1},
        {"background", [] { return eng::Point{100, 306}; }, "background", false, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        boot();
        arrived();
        const eng::Point p = c.where();
        // Guards the table itself: if the layout shifts and the point hits another object, the
        // case stops here instead of testing the wrong target.
        ASSERT_EQ(firstid(p), c.id);
        down(p);
        EXPECT_EQ(waterflows(), c.water);
        EXPECT_EQ(L().hose->watertimer.running(), c.water);
        // The nozzle jumps to 20 right of and 10 above the finger.
        EXPECT_NEAR(L().hose->hoseGroup->x(), p.x + 20, 1e-9);
        EXPECT_NEAR(L().hose->hoseGroup->y(), p.y - 10, 1e-9);
        moves(p, 3);  // the first only arms
        EXPECT_EQ(waterflows(), c.water);
        // Three moves on the car must not stack further timers on the one started by the press.
        EXPECT_EQ(L().hose->watertimer.handles().size(), c.water ? 1u : 0u) << "one timer while on";
        for (int b = 0; b < 3; ++b)
            EXPECT_NEAR(L().bars[b].fill->x(), kStart + (b == c.bar ? 2 * kStep : 0.0), 1e-9) << "bar " << b;
        up(p);
        EXPECT_FALSE(waterflows());
        EXPECT_FALSE(L().hose->watertimer.running());
    }
}

// Arming belongs to the touch, not to the part under the finger. Of the moves in the second touch,
// one arms, two count and the one coming back counts as well, so the fill ends at -161.04 + 3 *
// 0.728 = -158.856.
TEST_F(PrewashSpray, TouchScriptsArmOnTheFirstMoveAndStayArmedOverTheBackground) {
    boot();
    arrived();
    // Began then ended: nothing counted, the water ran meanwhile.
    down(tire1());
    EXPECT_TRUE(waterflows());
    up(tire1());
    EXPECT_NEAR(L().bars[0].fill->x(), kStart, 1e-9);
    // Off the car and back in one touch: the water stops and starts again, and the move back
    // counts.
    down(tire1());
    moves(tire1(), 3);  // 2 counted
    touch(TouchPhase::Moved, {100, 306});
    EXPECT_FALSE(waterflows());
    EXPECT_FALSE(L().hose->watertimer.running());
    EXPECT_TRUE(scene()->armed());
    touch(TouchPhase::Moved, tire1());
    EXPECT_TRUE(waterflows());
    EXPECT_TRUE(L().hose->watertimer.running());
    up(tire1());
    EXPECT_NEAR(L().bars[0].fill->x(), kStart + 3 * kStep, 1e-9);
}

TEST_F(PrewashSpray, ABarFillsIn126CountedMovesAndLightsOnceOnTheNext) {
    boot();
    arrived();
    const int stars = playsof(11, "sounds/stars3.wav");
    down(tire1());
    // 126 moves are one short of full: 125 * 0.728 = 91 gives -70.04, against the goal of -69.312.
    moves(tire1(), 126);  // 125 counted
    EXPECT_NEAR(L().bars[0].fill->x(), -70.04, 1e-6);
    EXPECT_FALSE(L().bars[0].full());
    moves(tire1(), 1);
    EXPECT_NEAR(L().bars[0].fill->x(), -69.312, 1e-6);
    EXPECT_TRUE(L().bars[0].full());
    EXPECT_FALSE(gfx("fillbar_tire_left_on")->isVisible());
    // The wet layer is full after 100 moves and stays at 1.
    EXPECT_DOUBLE_EQ(gfx("tirewater_left")->alpha(), 1.0);
    EXPECT_EQ(playsof(11, "sounds/stars3.wav"), stars);
    // Filling and lighting are two steps: the bar is already full, and only this next counted move
    // swaps the pictures and plays the stars.
    moves(tire1(), 1);
    EXPECT_TRUE(gfx("fillbar_tire_left_on")->isVisible());
    EXPECT_FALSE(gfx("fillbar_tire_left_off")->isVisible());
    EXPECT_EQ(playsof(11, "sounds/stars3.wav"), stars + 1);
    // Moves on a full bar neither push the fill past its goal nor light it again.
    moves(tire1(), 5);
    up(tire1());
    EXPECT_EQ(playsof(11, "sounds/stars3.wav"), stars + 1) << "a bar lights once";
    EXPECT_NEAR(L().bars[0].fill->x(), -69.312, 1e-6);
    EXPECT_FALSE(gfx("fillbar_tire_right_on")->isVisible());
    EXPECT_FALSE(scene()->finished());
}

TEST_F(PrewashSpray, TheBodyGrowsTheCurtain) {
    boot();
    arrived();
    // 127 moves make 126 counted ones, just enough to fill the body's bar; the curtain's scale and
    // position are the sums of the growth over these moves.
    scrub(body(), 127);
    auto curtain = gfx("watercurtain");
    EXPECT_NEAR(curtain->yScale(), 1.36, 1e-9);
    EXPECT_NEAR(curtain->y(), 59.0, 1e-9);
    EXPECT_TRUE(L().bars[2].full());
}

// Once the three bars are full, a counted move over the driver, which fills nothing itself, is
// enough to trigger the finish.
TEST_F(PrewashSpray, TheFinishRunsOnceOnTheNextCountedMoveOverAnyCarPart) {
    boot();
    arrived();
    fillall();
    // Taken after fillall, so stars played for bars lit along the way are left out and the finish
    // must add exactly one play.
    const int stars = playsof(11, "sounds/stars3.wav");
    EXPECT_FALSE(scene()->finished()) << "the move that fills the last bar lights nothing";
    EXPECT_FALSE(exhaustruns());
    L().worker.play("smiling");
    finishmove();
    // finishmove ends with the release, which takes a frame of its own, so the counted move lies
    // one frame back.
    const double finishAt = h_->now() - kFrame;  // the counted move's frame
    ASSERT_TRUE(scene()->finished());
    for (const char* key : {"fillbar_tire_left_on", "fillbar_tire_right_on", "fillbar_karosserie_on"})
        EXPECT_TRUE(gfx(key)->isVisible()) << key;
    for (const char* key : {"fillbar_tire_left_off", "fillbar_tire_right_off", "fillbar_karosserie_off"})
        EXPECT_FALSE(gfx(key)->isVisible()) << key;
    EXPECT_EQ(playsof(11, "sounds/stars3.wav"), stars + 1);
    EXPECT_TRUE(exhaustruns());
    // Stop lamp out in 10..310 ms, go lamp in in 290..590 ms, then the drive-out.
    h_->advanceUntil([&] { return h_->now() - finishAt >= 280; }, 1000);
    EXPECT_DOUBLE_EQ(gfx("light_on")->alpha(), 0.0);
    EXPECT_LT(gfx("light_off")->alpha(), 0.2);
    EXPECT_FALSE(scene()->drivingout());
    h_->advanceUntil([&] { return h_->now() - finishAt >= 600; }, 1000);
    EXPECT_DOUBLE_EQ(gfx("light_on")->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(gfx("light_off")->alpha(), 0.0);
    EXPECT_TRUE(scene()->drivingout());
    // More moves still run the water and count nothing.
    scrub(window(), 4);
    scrub(tire1(), 4);
    EXPECT_EQ(playsof(11, "sounds/stars3.wav"), stars + 1);
}

// A lower speed factor stretches the interval: 40 bursts a second are 25 ms apart, while 16 are
// 62.5 ms apart, which is 25 / 0.4.
TEST_F(PrewashSpray, TheWaterTimerTicksBy25MsOverTheSpeedFactor) {
    struct Case {
        const char* model;
        int bursts;  // in one second
    };
    for (const Case& c : {Case{"desktop", 40}, Case{"iPhone1,1", 16}}) {
        SCOPED_TRACE(c.model);
        support::HarnessOptions o;
        o.model = c.model;
        boot(o);
        arrived();
        down(tire1());
        // Read after the press, so a burst made by the press itself does not count; the tolerance
        // of 1 covers a tick at the edge of the second.
        const int before = L().hose->bursts;
        h_->advance(1000);
        EXPECT_NEAR(L().hose->bursts - before, c.bursts, 1);
        up(tire1());
        const int after = L().hose->bursts;
        h_->advance(500);
        EXPECT_EQ(L().hose->bursts, after) << "cancelled at the release";
    }
}

TEST_F(PrewashSpray, WhileTheMachineIsDraggedTouchesChangeNothing) {
    boot();
    arrived();
    // Sets the flag by hand in place of a real drag, so the washing machine stays put and the flag
    // alone must block water, counting and nozzle.
    game().globals.machinedragged = true;
    scrub(tire1(), 10);
    EXPECT_FALSE(waterflows());
    EXPECT_NEAR(L().bars[0].fill->x(), kStart, 1e-9);
    EXPECT_FALSE(L().hose->watertimer.running());
    EXPECT_GT(std::abs(L().hose->hoseGroup->x() - (tire1().x + 20)), 1.0) << "the nozzle stayed";
}

TEST_F(PrewashSpray, TheHoseSoundRepeatsWhileTheWaterFlowsAndStopsWithIt) {
    boot();
    arrived();
    down(tire1());
    // Long enough for the sample to end at least once with the water still on, so a second play
    // has to appear on the channel.
    h_->advance(4000);
    const auto plays = h_->playsOn(10);
    ASSERT_GE(plays.size(), 2u) << "played again after it ended";
    EXPECT_EQ(plays.front()->path, "sounds/wasserschlauch2.wav");
    EXPECT_TRUE(plays.back()->playing());
    up(tire1());
    h_->frames(1);
    EXPECT_FALSE(h_->playsOn(10).back()->playing()) << "stopped on the first frame without water";
    // The number of plays must now stand still: without water the ended sound is not started
    // again.
    const std::size_t n = h_->playsOn(10).size();
    h_->advance(1000);
    EXPECT_EQ(h_->playsOn(10).size(), n);
}

TEST_F(PrewashSpray, ThePressOnTheBackButtonMovesTheHoseThere) {
    boot();
    arrived();
    const eng::ObjectRef back = gfx("btn_back");
    const eng::Point p = back->localToContent(26, 26);
    // Only the press is sent, without a release, so the nozzle is seen following the finger before
    // the button has completed a click.
    down(p);
    EXPECT_NEAR(L().hose->hoseGroup->x(), p.x + 20, 1e-9);
    EXPECT_NEAR(L().hose->hoseGroup->y(), p.y - 10, 1e-9);
}

}  // namespace
