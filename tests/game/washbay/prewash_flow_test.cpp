// The pre-wash's scene flow on the engine clock: the state at load, the drive-in, the back button,
// the drive-out waiting for the worker, the iris exit to the main wash, and the back key at any
// moment leaving nothing behind.
#include <fstream>
#include <sstream>

#include "game/washbay/iriscover.hpp"
#include "prewash_fixture.hpp"

namespace {

using prewashtest::kFrame;
using prewashtest::PrewashFixture;

// Checks the pre-wash as a timed sequence, reading scene objects and sound records at chosen
// moments. Times count from two origins: start_, set by the fixture when play begins, and outAt_,
// set here when the drive-out is first seen, so enter or driveout must run before a check that
// uses them. The helpers build on one another: driveout calls finishwith, which lets the car
// arrive, fills the bars and sends the finishing move. Many checks come in pairs just before and
// just after an expected change, which pins it to a narrow span.
class PrewashFlow : public PrewashFixture {
  protected:
    // Fills the bars and finishes with the worker standing in `mood`; returns when the go lamp has
    // faded in.
    void finishwith(const std::string& mood) {
        // The order matters: the car must stand still before fillall aims at its parts, and the
        // mood is set last so that little of its running time is gone when the drive-out is
        // decided.
        arrived();
        fillall();
        L().worker.play(mood);
        finishmove();
        // The wait gives up after 600 ms without failing, and its result is dropped: in the mood
        // callingcar the drive-out is still held back then. A caller that needs the drive-out
        // checks drivingout itself.
        h_->advanceUntil([&] { return scene()->drivingout(); }, 600);
    }
    // The moment the drive-out began.
    void driveout() {
        finishwith("smiling");
        // An ASSERT in a helper leaves only the helper; on failure outAt_ keeps its 0 and the test
        // body goes on.
        ASSERT_TRUE(scene()->drivingout());
        outAt_ = h_->now();
    }
    eng::ImageRef door() { return std::dynamic_pointer_cast<eng::Image>(gfx("garagedoor")); }
    // Binary mode lets the line end be compared byte for byte on any platform. A file that cannot
    // be opened gives an empty string, which matches none of the expected contents.
    std::string countbytes() {
        std::ifstream in(h_->documents() / "washedcarsfree.txt", std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    double outAt_ = 0.0;
};

TEST_F(PrewashFlow, AtLoadTheBayWaitsForTheCar) {
    boot();
    game().globals.loading_top->setAlpha(1.0);  // behind the curtain, as from the car selection
    game().gotoScene("prewash", {eng::SceneEffect::None, 10, 0});
    // Waits only for the end of the scene move, not for the start of play as enter does; with
    // loading_top opaque the hose must still be idle here.
    ASSERT_TRUE(h_->advanceUntil([&] { return scene() && !engine().scenes().isMoving(); }, 3000));
    EXPECT_FALSE(L().hose->started()) << "play waits for the curtain";
    EXPECT_DOUBLE_EQ(gfx("light_on")->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(gfx("light_off")->alpha(), 0.0);
    EXPECT_NEAR(gfx("light_off")->y(), gfx("light_on")->y() - 24, 1e-9);
    const eng::CornerOffsets c = door()->corners();
    EXPECT_EQ((std::array<double, 4>{c.y1, c.y2, c.y3, c.y4}), (std::array<double, 4>{-150, -280, -310, -240}));
    EXPECT_DOUBLE_EQ(L().groups.at("toolGroup")->alpha(), 0.0);
    EXPECT_NEAR(L().groups.at("arrowanzeige")->y(), game().soY() - 17, 1e-9);
    for (int b = 0; b < 3; ++b) {
        EXPECT_NEAR(L().bars[b].fill->x(), -161.04, 1e-9);
        EXPECT_FALSE(L().bars[b].on->isVisible());
        EXPECT_TRUE(L().bars[b].off->isVisible());
    }
    EXPECT_FALSE(gfx("btn_back")->isVisible());
    EXPECT_DOUBLE_EQ(gfx("btn_back")->alpha(), 0.7);
    EXPECT_TRUE(exhaustruns());
    EXPECT_NEAR(L().car.maskGroup->x(), -480, 1e-9);
    EXPECT_DOUBLE_EQ(gfx("waterlayer")->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(gfx("watercurtain")->alpha(), 0.5);
    EXPECT_DOUBLE_EQ(L().var.loaderaddless, 1.0);
    const eng::Color bucket = gfx("duckbucketcolor")->fillColor();
    EXPECT_NEAR(bucket.r, 22.0 / 255, 1e-9);
    EXPECT_NEAR(bucket.g, 119.0 / 255, 1e-9);
    EXPECT_NEAR(bucket.b, 228.0 / 255, 1e-9);
    // The layers that decide drawing and touches, back to front.
    const eng::GroupRef& v = scene()->view();
    std::vector<eng::ObjectRef> order{gfx("background"), gfx("garagedoor"), gfx("foreground"), gfx("carshadow"),
                                      gfx("light_on"), L().worker.view->group(), gfx("carsmoke_emitter"),
                                      L().car.tirefingerGroup2, L().car.maskGroup, gfx("particleSystem"),
                                      gfx("garageoverlay"), L().groups.at("toolGroup"), L().groups.at("gui")};
    // Each layer must have a higher index than the one before it in the list. The index of gui
    // equals the child count, so no other child of the view lies in front of it.
    for (std::size_t i = 1; i < order.size(); ++i)
        EXPECT_LT(v->indexOf(order[i - 1].get()), v->indexOf(order[i].get())) << i;
    EXPECT_EQ(v->indexOf(L().groups.at("gui").get()), v->numChildren()) << "1-based";
    // The cover stands on the stage, hidden.
    EXPECT_EQ(gfx("blackscenebg")->parent(), engine().stage().get());
    EXPECT_FALSE(gfx("blackscenebg")->isVisible());
}

// Walks forward through one drive-in; until only moves the clock on, so the checks must stay in
// rising order of time.
TEST_F(PrewashFlow, TheDriveInOnTheClock) {
    boot();
    enter();
    until(2310);
    EXPECT_DOUBLE_EQ(gfx("light_off")->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(gfx("light_on")->alpha(), 0.0);
    until(2420);
    EXPECT_DOUBLE_EQ(L().groups.at("toolGroup")->alpha(), 1.0);
    until(4040);
    EXPECT_NEAR(L().groups.at("arrowanzeige")->y(), game().soY() + 17, 1e-9);
    until(4810);
    const eng::CornerOffsets c = door()->corners();
    EXPECT_EQ((std::array<double, 4>{c.y1, c.y2, c.y3, c.y4}), (std::array<double, 4>{20, -120, 40, -10}));
    // A wait ends on a frame, so it can overshoot by up to 16.7 ms: 6975 ends before 6992, still
    // short of the arrival at about 7000, while 7020 lies just past it.
    until(6975);
    EXPECT_FALSE(gfx("btn_back")->isVisible());
    EXPECT_FALSE(scene()->backlive());
    EXPECT_TRUE(exhaustruns());
    until(7020);
    EXPECT_TRUE(gfx("btn_back")->isVisible());
    EXPECT_NEAR(L().car.maskGroup->x(), 240, 1e-9);
    EXPECT_NEAR(gfx("carshadow")->x(), 240, 1e-9);
    // The angle adds up and is not wrapped at 360: 1080 is three full turns over the 720 units
    // from -480 to 240.
    EXPECT_NEAR(L().car.tireGroup1->rotation(), 1080, 1e-9);
    EXPECT_NEAR(L().car.tireGroup2->rotation(), 1080, 1e-9);
    EXPECT_FALSE(scene()->backlive());
    until(7320);
    EXPECT_DOUBLE_EQ(gfx("btn_back")->alpha(), 1.0);
    EXPECT_TRUE(scene()->backlive());
    EXPECT_FALSE(exhaustruns());
    // The door and the engine at 2060 ms, with their channels and cuts.
    const auto door = h_->playsOn(6);
    ASSERT_FALSE(door.empty());
    EXPECT_EQ(door.back()->path, "sounds/garagedoor1.wav");
    EXPECT_DOUBLE_EQ(door.back()->cutMs, 2730);
    EXPECT_NEAR(door.back()->startMs - start_, 2060, kFrame);
    const auto car = h_->playsOn(9);
    ASSERT_EQ(car.size(), 1u);
    EXPECT_EQ(car[0]->path, "sounds/carnormal.wav");
    EXPECT_EQ(car[0]->loops, 3);
    EXPECT_DOUBLE_EQ(car[0]->cutMs, 4430);
    EXPECT_NEAR(car[0]->startMs - start_, 2060, kFrame);
}

TEST_F(PrewashFlow, TheCarCanBeSprayedWhileItDrivesInAndTheFinishWaitsForItsArrival) {
    boot();
    enter();
    // Leaves room before the arrival: the two touches below take 129 and 4 frames, about 2217 ms,
    // so the finish falls near 4717 ms, well under 7000.
    until(2500);
    // The body and the right tyre stand full; the left tyre fills while the car still rolls.
    for (int b : {1, 2}) L().bars[b].fill->setX(L().bars[b].goalpos);
    const eng::Point first = tire1();
    down(first);
    // The function is asked for the position again on each move, so the finger stays on the
    // rolling tyre; a fixed point would be left behind. Of the 127 moves the first arms and 126
    // fill the bar.
    moves([this] { return tire1(); }, 127);
    up(tire1());
    ASSERT_TRUE(L().bars[0].full());
    EXPECT_GT(tire1().x - first.x, 50.0) << "the car moved meanwhile";
    down(tire1());
    moves([this] { return tire1(); }, 2);
    up(tire1());
    ASSERT_TRUE(scene()->finished());
    ASSERT_LT(h_->now() - start_, 7000);
    L().worker.play("smiling");
    // Longer than the lamp change after a finish, which takes about 590 ms, so only the unfinished
    // drive-in can still hold the drive-out back.
    h_->advance(700);
    EXPECT_FALSE(scene()->drivingout()) << "the drive-in has not ended";
    until(7320);
    EXPECT_TRUE(scene()->drivingout());
    EXPECT_FALSE(scene()->backlive()) << "the button never went live";
}

// With the car already standing, the worker's mood is the one thing left to wait for. finishwith
// uses up its 600 ms and the further 100 ms show that the drive-out stays held back after the
// lamps are done.
TEST_F(PrewashFlow, TheDriveOutWaitsWhileTheWorkerCallsTheCar) {
    boot();
    finishwith("callingcar");
    h_->advance(100);
    EXPECT_FALSE(scene()->drivingout());
    ASSERT_TRUE(h_->advanceUntil([&] { return L().worker.current() != "callingcar"; }, 20000));
    // The condition is looked at again frame by frame, so one frame after the mood has changed is
    // enough for the drive-out to begin.
    h_->frames(1);
    EXPECT_TRUE(scene()->drivingout());
}

TEST_F(PrewashFlow, TheDriveOutAndTheIrisExitToTheMainWash) {
    boot();
    driveout();
    EXPECT_EQ(game().state.buttonsactive, 0);
    EXPECT_FALSE(scene()->backlive());
    // The checks at 3275 and 3320 ms enclose the start of winkoutcar; even with a frame of
    // overshoot the first stays below 3292.
    h_->advanceUntil([&] { return h_->now() - outAt_ >= 3275; }, 5000);
    EXPECT_NE(L().worker.current(), "winkoutcar");
    const std::size_t lines = h_->playsOn(8).size();
    h_->advanceUntil([&] { return h_->now() - outAt_ >= 3320; }, 5000);
    EXPECT_EQ(L().worker.current(), "winkoutcar");
    EXPECT_GE(h_->playsOn(8).size(), lines) << "a voice line unless one still played";
    // The door rolls up again, the engine starts at 2020 ms.
    const auto car = h_->playsOn(9);
    EXPECT_DOUBLE_EQ(car.back()->cutMs, 4950);
    // Two frames of tolerance, as both the sound's start and outAt_ fall on frame boundaries.
    EXPECT_NEAR(car.back()->startMs - outAt_, 2020, 2 * kFrame);
    h_->advanceUntil([&] { return h_->now() - outAt_ >= 6975; }, 8000);
    EXPECT_NE(game().state.nextscene, "mainwash");
    const eng::CornerOffsets c = door()->corners();
    EXPECT_EQ((std::array<double, 4>{c.y1, c.y2, c.y3, c.y4}), (std::array<double, 4>{-150, -280, -310, -240}));
    // The right tyre's turn ends: the iris closes on the worker.
    h_->advanceUntil([&] { return h_->now() - outAt_ >= 7030; }, 8000);
    // The car goes on from where the drive-in left it: 240 + 480 = 720, and the tyre turns from
    // 1080 by another 900 degrees to 1980.
    EXPECT_NEAR(L().car.maskGroup->x(), 720, 1e-9);
    EXPECT_NEAR(L().car.tireGroup2->rotation(), 1980, 1e-9);
    EXPECT_EQ(game().state.nextscene, "mainwash");
    EXPECT_TRUE(gfx("blackscenebg")->isVisible());
    // An existing blackrect is reused when the window has shut.
    const eng::ObjectRef rect = game::makeblackrect(game());
    // Counted after makeblackrect, so the rect is already included; a second one made at the end
    // of the iris would raise the number.
    const int children = engine().stage()->numChildren();
    const double closeAt = h_->now();
    h_->advanceUntil([&] { return engine().scenes().current() == "loadnextscene"; }, 5000);
    // A lower bound only: the change of scene may come no sooner than 2511 ms less two frames,
    // about 2478 ms after closeAt.
    EXPECT_GE(h_->now() - closeAt, 2500 + 1 + 10 - 2 * kFrame);
    EXPECT_EQ(game().globals.blackrect, rect);
    EXPECT_EQ(engine().stage()->numChildren(), children);
    const eng::Point centre = L().cover.windowcentre();
    // In content units the window must end up centred on (408, 115.2), the spot of the worker on
    // whom the iris closes.
    EXPECT_NEAR(centre.x, 0.85 * 480, 1e-6);
    EXPECT_NEAR(centre.y, 0.36 * 320, 1e-6);
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("mainwash"); }, 3000));
    EXPECT_EQ(scene(), nullptr) << "the transit removed the pre-wash";
}

// The counterpart to the reuse above: no rect is made beforehand, so the iris has to make it. The
// stage is then searched for that very object, which must appear exactly once.
TEST_F(PrewashFlow, TheIrisMakesOneBlackrectWhenNoneStands) {
    boot();
    driveout();
    h_->advanceUntil([&] { return engine().scenes().current() == "loadnextscene"; }, 15000);
    ASSERT_TRUE(game().globals.blackrect);
    int rects = 0;
    for (const eng::ObjectRef& o : engine().stage()->children()) rects += o == game().globals.blackrect;
    EXPECT_EQ(rects, 1);
}

// The press takes effect through the click sound: the move to the car selection is requested about
// 10 ms after that sound ends, not at the release.
TEST_F(PrewashFlow, TheBackButtonLeadsThroughTheCurtainToTheCarSelection) {
    boot();
    arrived();
    const eng::Point p = gfx("btn_back")->localToContent(26, 26);
    down(p);
    up(p);
    EXPECT_EQ(game().state.buttonsactive, 0);
    EXPECT_EQ(engine().touches().focus(), nullptr);
    ASSERT_FALSE(h_->playsOn(5).empty());
    ASSERT_TRUE(h_->advanceUntil([&] { return game().state.nextscene == "carselectionscreen"; }, 3000));
    // Read the click's record again: the mixer's list may have grown since.
    EXPECT_NEAR(h_->now() - h_->playsOn(5).back()->endMs, 10, kFrame + 1);
    const auto door = h_->playsOn(6);
    EXPECT_DOUBLE_EQ(door.back()->cutMs, 1450);
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
}

TEST_F(PrewashFlow, ABackButtonPressDuringTheDriveOutDoesNothing) {
    boot();
    driveout();
    const eng::Point p = gfx("btn_back")->localToContent(26, 26);
    // Taken before the press, so that the check compares against clicks already on record and does
    // not assume there were none.
    const std::size_t clicks = h_->playsOn(5).size();
    down(p);
    up(p);
    EXPECT_EQ(h_->playsOn(5).size(), clicks);
    EXPECT_EQ(engine().touches().focus(), nullptr);
    // Ample time for a click and its delayed move to show up, yet well before the drive-out's own
    // move to mainwash at about 7000 ms.
    h_->advance(2000);
    EXPECT_NE(game().state.nextscene, "carselectionscreen");
}

// Leaves in three different phases, since each has other timers, sounds and movements pending.
// boot replaces the harness for each case, so nothing carries over from the one before.
TEST_F(PrewashFlow, TheBackKeyAtAnyMomentLeavesNothingToFire) {
    struct Case {
        const char* when;
        std::function<void()> reach;
    };
    const Case cases[] = {
        {"drive-in", [this] { enter(), until(1000); }},
        {"drive-out", [this] { driveout(), h_->advance(1000); }},
        {"iris close", [this] {
             driveout();
             // The iris starts at about 7000 ms and needs some 2500 ms to shut, so 8000 ms catches
             // it while closing.
             h_->advanceUntil([&] { return h_->now() - outAt_ >= 8000; }, 10000);
             ASSERT_TRUE(gfx("blackscenebg")->isVisible());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when);
        boot();
        c.reach();
        // Fetched before the back key and held by reference, so it can still be asked once the
        // scene is being taken down.
        const eng::ObjectRef cover = gfx("blackscenebg");
        h_->back();
        // The cover stands on the stage: it must not stay over the car selection as it fades in.
        EXPECT_FALSE(cover->isVisible());
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
        EXPECT_EQ(scene(), nullptr);
        // Counted only after the car selection has settled, so sounds that belong to the change
        // itself do not disturb the comparison.
        const std::size_t lines = h_->playsOn(8).size(), engines = h_->playsOn(9).size(),
                          doors = h_->playsOn(6).size();
        // Outlasts the longest chain that could still be pending, a drive-out of about 7 s
        // followed by an iris of about 2.5 s.
        h_->advance(12000);
        EXPECT_EQ(h_->playsOn(8).size(), lines) << "no voice line";
        EXPECT_EQ(h_->playsOn(9).size(), engines);
        EXPECT_EQ(h_->playsOn(6).size(), doors);
        EXPECT_FALSE(game().globals.blackrect);
        EXPECT_TRUE(settled("carselectionscreen"));
        EXPECT_EQ(h_->errorCount(), 0u);
    }
}

// Checks the count, the worker chosen by it and the bytes left on disk. A missing file counts as 0
// and is created as "0\n"; an existing one must come through entering unchanged.
TEST_F(PrewashFlow, TheCountFileIsReadOrCreatedAndPicksTheWorker) {
    struct Case {
        const char* file;  // nullptr: missing
        int count;
        const char* worker;
        const char* after;
    };
    const Case cases[] = {
        {nullptr, 0, "examples/worker1/skeleton.json", "0\n"},
        {"7\n", 7, "examples/worker1/skeleton.json", "7\n"},
        {"30\n", 30, "examples/worker2/skeleton.json", "30\n"},
        {"64\n", 64, "examples/worker3/skeleton.json", "64\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file ? c.file : "missing");
        boot();
        // Must stand between boot, which sets up the documents folder, and enter, by whose end the
        // count has been read. The stream is a temporary, so the file is flushed and closed at the
        // end of this statement.
        if (c.file) std::ofstream(h_->documents() / "washedcarsfree.txt", std::ios::binary) << c.file;
        enter();
        EXPECT_EQ(game().state.completedcars, c.count);
        EXPECT_EQ(L().worker.file, c.worker);
        EXPECT_EQ(countbytes(), c.after);
    }
}

}  // namespace
