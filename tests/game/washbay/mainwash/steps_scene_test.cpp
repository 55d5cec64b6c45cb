// The main wash's steps in the real scene, each from its own set-up: the jet and ring 1's
// timeline, the sponge's foam slots, the machine's sweep, ring 4 and the plop bubbles, the
// nozzles' schedule and ring 6 on the engine clock, and wiping the mist.
#include "../mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

using eng::EmitterState;

class Steps : public MainWashTest {
  protected:
    eng::Point centre(const eng::ObjectRef& o) { return o->localToContent(0, 0); }
    int chimes() { return static_cast<int>(plays(11, "sounds/Stars2.mp3").size()); }
    bool runs(const eng::EmitterRef& e) { return e->emitter().state() == EmitterState::Playing; }
    // A touch that moves n times (one move a frame) around (x, y), then ends there.
    void rub(double x, double y, int n, double reach) {
        std::vector<support::Harness::DragPoint> path{{x, y, 0.0}};
        for (int i = 1; i <= n; ++i) path.push_back({x + ((i % 2) ? reach : -reach), y, 1000.0 / 60.0 * i});
        path.push_back({x, y, 1000.0 / 60.0 * (n + 1)});
        h_->drag(path);
    }
    // Confirms the shower (step 5) and waits for the steam step's set-up.
    bool steam() {
        fill(5);
        const eng::Point b5 = button(5).group->localToContent(0, 0);
        h_->tap(b5.x, b5.y);
        return h_->advanceUntil([&] { return scene()->scenefuncs().steps.snapshot != nullptr; }, 2000);
    }
    // Confirms steps 1..n through full rings; returns when step n + 1 is set up.
    void through(int n) {
        h_->advance(2000);
        for (int k = 1; k <= n; ++k) confirm(k);
        h_->advance(1000);
    }
};

TEST_F(Steps, JetStartsTheMudInTheFirstSpotsColourAndStopsOffTheSpots) {
    boot();
    arrived();
    game::loadmainwashmaterials& l = L();
    const std::vector<eng::ObjectRef>& dirt = l.lists["dirt"];
    const eng::Point c = centre(dirt[0]);
    const double fx = c.x + 72.8, fy = c.y - 22.2;
    engine().touches().queue(eng::TouchPhase::Began, fx, fy, 1);
    h_->frames(3);
    for (const auto& e : l.dirtemitters) EXPECT_TRUE(runs(e));
    const auto colour = game::washsteps::dirtcolour(*l.car.spotfields[0].sheetid);
    EXPECT_NEAR(l.dirtemitters[0]->emitter().config().startColor.r, colour[0], 1e-9);
    EXPECT_LT(dirt[0]->alpha(), 1.0);
    // The water off, the mud stops on the next frame and the spot keeps its fade.
    engine().touches().queue(eng::TouchPhase::Ended, fx, fy, 1);
    h_->frames(2);
    for (const auto& e : l.dirtemitters) EXPECT_FALSE(runs(e));
    EXPECT_EQ(scene()->scenefuncs().ismoving, 0);
    const double a = dirt[0]->alpha();
    h_->frames(10);
    EXPECT_DOUBLE_EQ(dirt[0]->alpha(), a);
}

TEST_F(Steps, RingOneTimeline) {
    boot();
    arrived();
    game::loadmainwashmaterials& l = L();
    std::vector<eng::ObjectRef>& dirt = l.lists["dirt"];
    int frames = 0;
    auto hit = [&](int spot) {
        scene()->toolaction(1, std::to_string(spot));
        ++frames;
    };
    // 166 frames on spot 1 leave it showing; the 167th hides it.
    for (int i = 0; i < 166; ++i) hit(1);
    EXPECT_TRUE(dirt[0]->isVisible());
    hit(1);
    EXPECT_FALSE(dirt[0]->isVisible());
    for (int i = 0; i < 167; ++i) hit(2);
    for (int i = 0; i < 167; ++i) hit(3);
    while (frames < 534) hit(4);
    EXPECT_FALSE(button(1).complete);
    EXPECT_DOUBLE_EQ(button(1).below->rotation(), 180.0);
    EXPECT_GE(button(1).top->rotation(), 180.0);
    EXPECT_EQ(chimes(), 0);
    hit(4);  // the 535th
    EXPECT_TRUE(button(1).complete);
    // Spots 4 and 5 still show; the jet keeps hitting the fading spot: nothing more happens.
    EXPECT_TRUE(dirt[4]->isVisible());
    for (int i = 0; i < 5; ++i) {
        hit(4);
        h_->frames(1);
    }
    h_->advance(200);
    for (const eng::ObjectRef& d : dirt) {
        EXPECT_FALSE(d->isVisible());
        EXPECT_DOUBLE_EQ(d->alpha(), 0.0);
    }
    h_->advance(500);
    EXPECT_EQ(chimes(), 1);
}

TEST_F(Steps, FoamNeverPassesItsSlots) {
    boot();
    arrived();
    through(2);
    h_->advance(2500);  // the sponge lands in the bucket and listens
    const eng::Point body = centre(L().car.carGroup);
    rub(body.x, body.y, 1500, 20.0);
    EXPECT_TRUE(button(3).complete);
    EXPECT_TRUE(scene()->scenefuncs().steps.foamwrapped);
    EXPECT_EQ(L().bubbles().size(), 249u);
    int foam = 0;
    for (const eng::ObjectRef& o : scene()->view()->children()) foam += o->name == "foam";
    EXPECT_EQ(foam, 249);
    EXPECT_EQ(L().toolsprite->name, "Tool 3");
}

TEST_F(Steps, MachineSweepRingFourAndPlopBubbles) {
    boot();
    arrived();
    through(2);
    h_->advance(2500);
    const eng::Point body = centre(L().car.carGroup);
    rub(body.x, body.y, 200, 60.0);
    ASSERT_FALSE(L().bubbles().empty());
    fill(3);
    const eng::Point b3 = button(3).group->localToContent(0, 0);
    const int before = chimes();
    h_->tap(b3.x, b3.y);
    ASSERT_TRUE(h_->advanceUntil([&] { return scene()->scenefuncs().steps.sweepactive; }, 2000));
    const double t = h_->now();
    game::loadmainwashmaterials& l = L();
    EXPECT_DOUBLE_EQ(l.machineGroup->alpha(), 1.0);
    EXPECT_EQ(plays(24, "sounds/carwashmachine.wav").size(), 1u);
    EXPECT_EQ(plays(24, "sounds/carwashmachine.wav")[0]->loops, 5);

    // Ring 4: the film stays until the lower half is full, thins while the upper turns, and is gone
    // at full.
    const eng::ObjectRef film = l.gfx.at("schmutz");
    ASSERT_TRUE(h_->advanceUntil([&] { return button(4).below->rotation() >= 180.0; }, 8000));
    EXPECT_DOUBLE_EQ(film->alpha(), 1.0);
    h_->frames(3);
    EXPECT_LT(film->alpha(), 1.0);
    EXPECT_GT(film->alpha(), 0.99);
    ASSERT_TRUE(h_->advanceUntil([&] { return button(4).complete; }, 8000));
    EXPECT_DOUBLE_EQ(film->alpha(), 0.0);
    const double full = h_->now() - t;
    EXPECT_GT(full, 350.0 + 719 * 15.0);  // at least 720 steps of 15 ms after button 3's tween
    EXPECT_LT(full, 350.0 + 740 * 1000.0 / 60.0);
    h_->advance(300);
    EXPECT_EQ(chimes(), before + 1);

    // The foam: all gone when the brush point reaches the left edge, 12.8 s after the set-up.
    h_->advance(t + 12700 - h_->now());
    EXPECT_FALSE(l.bubbles().empty());
    EXPECT_TRUE(scene()->scenefuncs().listenerstillhere);
    h_->advance(200);
    EXPECT_TRUE(l.bubbles().empty());
    EXPECT_FALSE(scene()->scenefuncs().listenerstillhere);

    // Every plop bubble has risen by 13564 ms; popping one at a time.
    h_->advance(t + 14200 - h_->now());
    std::vector<eng::ObjectRef> risen;
    for (const eng::ObjectRef& b : l.plopbubbles())
        if (b && b->isVisible() && b->alpha() > 0.5 && b->y() > game().soY() + 20) risen.push_back(b);
    ASSERT_GE(risen.size(), 2u);
    const eng::Point p1 = centre(risen[0]), p2 = centre(risen[1]);
    h_->tap(p1.x, p1.y);
    h_->tap(p2.x, p2.y);
    EXPECT_EQ(plays(12, l.plopfile).size(), 1u);
    EXPECT_DOUBLE_EQ(risen[0]->alpha(), 0.0);
    EXPECT_GT(risen[1]->alpha(), 0.0);
    // At the end of its rise each bubble is removed and its slot cleared.
    h_->advance(t + 22200 - h_->now());
    for (const eng::ObjectRef& b : l.plopbubbles()) EXPECT_FALSE(b);
    EXPECT_TRUE(risen[0]->isRemoved());
}

TEST_F(Steps, NozzleScheduleAndRingSixOnTheEngineClock) {
    boot();
    arrived();
    through(4);
    ASSERT_TRUE(steam());
    const double t = h_->now();
    const int start = static_cast<int>(engine().frameCount());
    game::loadmainwashmaterials& l = L();
    auto fountains = [&] {
        std::array<bool, 5> on{};
        for (int k = 0; k < 5; ++k) on[k] = runs(l.fountainemitters[k]);
        return on;
    };
    h_->advance(t + 1200 - h_->now());
    EXPECT_EQ(fountains(), (std::array<bool, 5>{true, true, true, false, false}));
    h_->advance(t + 8250 - h_->now());
    EXPECT_EQ(fountains(), (std::array<bool, 5>{false, false, false, false, false}));
    h_->advance(t + 8950 - h_->now());
    EXPECT_EQ(fountains(), (std::array<bool, 5>{false, false, false, true, true}));
    for (int k = 3; k < 5; ++k) EXPECT_TRUE(runs(l.steamemitters[k]));
    h_->advance(t + 13050 - h_->now());
    for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(l.steampoints[k]->sequence(), "on");
        EXPECT_FALSE(l.steampoints[k]->isPlaying());
        EXPECT_EQ(l.steampoints[k]->entry(), 1);
    }
    h_->advance(t + 16100 - h_->now());
    EXPECT_EQ(fountains(), (std::array<bool, 5>{true, true, true, false, false}));
    // Ring 6 once a frame: 1440 steps with addless 1.
    ASSERT_TRUE(h_->advanceUntil([&] { return button(6).complete; }, 12000));
    const int steps = static_cast<int>(engine().frameCount()) - start;
    EXPECT_GE(steps, 1440);
    EXPECT_LE(steps, 1443);
    EXPECT_TRUE(scene()->scenefuncs().foenbuttontimer.empty());
    EXPECT_EQ(fountains(), (std::array<bool, 5>{false, false, false, false, false}));
    EXPECT_EQ(l.steampoints[0]->sequence(), "turnoff");
    EXPECT_EQ(l.steampoints[4]->sequence(), "off");
}

TEST_F(Steps, RingSixOnASlowPhoneStopsTheScheduleWhenFull) {
    boot();
    arrived();
    game().state.addless = 0.4;
    through(4);
    ASSERT_TRUE(steam());
    const double t = h_->now();
    const int start = static_cast<int>(engine().frameCount());
    ASSERT_TRUE(h_->advanceUntil([&] { return button(6).complete; }, 12000));
    const int steps = static_cast<int>(engine().frameCount()) - start;
    EXPECT_GE(steps, 576);
    EXPECT_LE(steps, 579);
    // The schedule's later entries do not reopen the nozzles.
    h_->advance(t + 17000 - h_->now());
    for (int k = 0; k < 5; ++k) {
        EXPECT_FALSE(runs(L().fountainemitters[k])) << k;
        EXPECT_FALSE(runs(L().steamemitters[k])) << k;
    }
    EXPECT_EQ(L().steampoints[1]->sequence(), "turnoff");
}

TEST_F(Steps, MistTakesDabsPassesTouchesOnAndGoesWithTheStep) {
    boot();
    arrived();
    through(3);
    h_->advance(23000);  // the plop bubbles have risen and gone
    confirm(4);
    ASSERT_TRUE(steam());
    const eng::SnapshotRef mist = scene()->scenefuncs().steps.snapshot;
    EXPECT_EQ(scene()->view()->children().back(), mist);
    h_->advance(8100);
    EXPECT_DOUBLE_EQ(mist->alpha(), 1.0);
    h_->tap(200, 200);
    EXPECT_EQ(mist->history().size(), 1u);
    // A slow drag: 3 units a frame makes a dab every third move.
    std::vector<support::Harness::DragPoint> path;
    for (int i = 0; i <= 10; ++i) path.push_back({100.0 + 3.0 * i, 200.0, 1000.0 / 60.0 * i});
    h_->drag(path);
    EXPECT_EQ(mist->history().size(), 1u + 1u + 3u);  // began, then moves at 9, 18 and 27 units
    // The lit button under the mist still takes its tap; the mist fades and goes.
    ASSERT_TRUE(h_->advanceUntil([&] { return button(6).complete; }, 20000));
    const eng::Point b6 = button(6).group->localToContent(0, 0);
    h_->tap(b6.x, b6.y);
    EXPECT_TRUE(button(6).finished);
    h_->advance(1000);
    EXPECT_FALSE(mist->isRemoved());
    h_->advance(1500);
    EXPECT_TRUE(mist->isRemoved());
    EXPECT_EQ(scene()->scenefuncs().steps.snapshot, nullptr);
    for (const auto& c : L().steamclouds) EXPECT_FALSE(c->isRemoved());
    for (int k = 0; k < 5; ++k) EXPECT_FALSE(L().fountainemitters[k]->isVisible());
}

}  // namespace
}  // namespace mainwashtest
