// The wash scenes' yard life on the engine clock: the idle check, the voice lines and their
// player, the clouds, the helicopter and its sound, the iris opening, the stars and the duck, and
// a scene left at any moment leaving nothing running.
#include <cmath>
#include <map>
#include <set>

#include "game/shell/skystars.hpp"
#include "game/washbay/ambience.hpp"
#include "game/washbay/iriscover.hpp"
#include "washscene_fixture.hpp"

namespace {

using washtest::TestLoader;
using washtest::WashFixture;
using washtest::WashTestScene;

// One request for a voice line, in ms since play began. It is logged when asked for, whether or
// not the line is then heard.
struct Line {
    double atMs;
    int n;
};

// Puts the yard life into the test scenes through three hooks that depend on each other in this
// order: "will" builds the pictures and sounds, "did" wires up the ambience that uses them, and
// "play" starts it. The same hooks serve both wash scenes and tell them apart by scene name.
class AmbienceTest : public WashFixture {
  protected:
    // The harness goes first. Its timers and scenes hold callbacks into the members below, and C++
    // would destroy those members before the base class's h_, leaving the callbacks with dead
    // objects during teardown.
    ~AmbienceTest() override { h_.reset(); }

    void SetUp() override {
        steps.will = [this](game::Game& g, eng::Scene& s, TestLoader& l) {
            const bool pre = s.sceneName() == "prewash";
            eng::Engine& e = g.engine;
            // Frames of 128 x 64 on a 256 x 256 sheet lie two across and four down, which makes
            // the 8 frames.
            auto clouds = e.newImageSheet("images/mainmenu/cloudssheet.png", 128, 64, 8, 256, 256);
            parts.cloud1 = g.newImage(s.view(), clouds, 1, 128, 64);
            parts.cloud2 = g.newImage(s.view(), clouds, 2, 128, 64);
            auto helisheet = e.newImageSheet("images/mainmenu/helicopter.png", 128, 64, 8, 256, 256);
            parts.hubschrauber = e.newSprite(s.view(), helisheet, {game::flysequence()}, 128, 64);
            parts.stars = game::makestars(g, s.view(), 12);
            // The parts are also registered with the loader under the names used by the scene,
            // besides being kept in parts for the tests.
            l.lists["stars"] = parts.stars;
            parts.duck = g.newImage(s.view(), "images/duck.png", 20, 20);
            // The pivot lies near the bottom of the picture, 17 of its 20 units down, so the duck
            // tips about its base instead of spinning round its middle.
            parts.duck->setAnchor(0.5, 0.85);
            l.gfx["duck"] = parts.duck;
            l.gfx["cloud1"] = parts.cloud1;
            l.gfx["cloud2"] = parts.cloud2;
            l.gfx["hubschrauber"] = parts.hubschrauber;
            l.sounds["heli"] = e.audio().load("sounds/helicopter1.wav");
            // The pre-wash loads 16 lines although its random choice only reaches 14; the main
            // wash loads and draws from 33.
            for (int n = 1; n <= (pre ? 16 : 33); ++n) {
                char path[32];
                std::snprintf(path, sizeof path, "sounds/guy_%02d.wav", n);
                l.sounds["guy" + std::to_string(n)] = e.audio().load(path);
            }
            cover = std::make_unique<game::IrisCover>();
            // The pre-wash cover lies on the stage itself, the main-wash cover inside the scene's
            // view. The last argument is the goal the iris opens from: (408, 115.2) on the 480 x
            // 320 area.
            cover->build(g, l, pre ? e.stage() : s.view(), pre ? game::IrisPlace::prewash : game::IrisPlace::mainwash,
                         {0.85 * game::W, 0.36 * game::H});
        };
        steps.did = [this](game::Game& g, eng::Scene& s, TestLoader&) {
            // The duck starts 2 ms after show "did" begins.
            g.stashTimer(g.delay(2, [this] { ambience->duckrocking(); }, 1, s.visitScope()));
            makeambience(g, s);
        };
        steps.play = [this](game::Game&, eng::Scene&, TestLoader&) {
            // Must be taken before startambient(), which speaks within the same call; the logged
            // times are measured from here.
            playStartMs = h_->now();
            // The last moment at which a test can see the random generator before the first cloud
            // pass seeds it again.
            if (beforestart) beforestart();
            ambience->startambient();
        };
        // Each test starts with a booted game. Tests that loop over cases boot again for a fresh
        // one, and the hooks stay installed.
        boot();
    }

    void makeambience(game::Game& g, eng::Scene& s) {
        const bool pre = s.sceneName() == "prewash";
        // The kit comes from the test scene, so this helper may only be given a WashTestScene; the
        // cast is not checked.
        auto* scene = dynamic_cast<WashTestScene*>(&s);
        TestLoader& l = g.loader<TestLoader>("test_" + s.sceneName());
        // Each entry replaces the objects of the previous visit. The visit's scope ties what they
        // start to this stay in the scene.
        ambience = std::make_unique<game::Ambience>(g, scene->kit(), l,
                                                    pre ? game::WashBay::Prewash : game::WashBay::Mainwash, parts,
                                                    s.visitScope());
        voice = std::make_unique<game::VoicePlayer>(g, l, s.visitScope());
        ambience->playguysound = [this, pre, &g, &l](int n) {
            // Logged before playing, so lines also holds requests that the pre-wash player drops
            // because it is busy.
            lines.push_back({h_->now() - playStartMs, n});
            // The scenes differ here: the pre-wash player refuses a line while one is running, the
            // main wash cuts the running line off.
            if (pre) voice->playguysound(n);
            else game::playguysoundnow(g, l, n);
        };
        // Only notes the time. No jump is carried out, so the tests see the idle check alone.
        ambience->setdojump = [this] { jumps.push_back(h_->now() - playStartMs); };
        ambience->irisin = [this, &s] { cover->irisin(s.visitScope()); };
    }

    game::AmbienceParts parts;
    std::unique_ptr<game::Ambience> ambience;
    std::unique_ptr<game::VoicePlayer> voice;
    std::unique_ptr<game::IrisCover> cover;
    // Empty unless a test sets it; play skips it then.
    std::function<void()> beforestart;
    std::vector<Line> lines;
    std::vector<double> jumps;
    double playStartMs = 0;
};

// The idle check ticks every 16 s and asks for a jump only if the last touch is old enough. A
// touch at 5 s is 11 s old at the first tick and blocks it, but 27 s old at the second, which
// jumps. Touches at 17 s and 30 s leave the first tick alone and block only the one at 32 s.
TEST_F(AmbienceTest, IdleTicksByTouchTimes) {
    struct Case {
        std::vector<double> touchesMs;   // after play starts
        std::vector<double> jumpsMs;     // the ticks that set dojump, in the first 48 s
    };
    const Case cases[] = {
        {{}, {16000, 32000, 48000}},
        {{5000}, {32000, 48000}},
        {{15500}, {32000, 48000}},
        {{17000, 30000}, {16000, 48000}},
        {{40000}, {16000, 32000}},
    };
    for (const Case& c : cases) {
        boot();
        lines.clear();
        jumps.clear();
        enter("mainwash");
        // Whole seconds at play start: the check compares whole seconds.
        for (double t : c.touchesMs) {
            // Time only moves forward, so the touches of a case must be listed in rising order.
            h_->advanceUntil([&] { return h_->now() - playStartMs >= t; }, 60000);
            game().stamptimewithoutpush();
        }
        // Far enough for the line that follows the jump at 48 s, and well before the next tick at
        // 64 s.
        h_->advanceUntil([&] { return h_->now() - playStartMs >= 49100; }, 60000);
        // Fatal on purpose: the loop below uses the same index for both lists.
        ASSERT_EQ(jumps.size(), c.jumpsMs.size()) << "touches " << c.touchesMs.size();
        for (std::size_t i = 0; i < jumps.size(); ++i) {
            EXPECT_NEAR(jumps[i], c.jumpsMs[i], 17);
            // A line 1000 ms after each jump.
            bool found = false;
            // The clouds log lines too, so the expected one is searched for by time instead of by
            // position.
            for (const Line& l : lines) found = found || std::abs(l.atMs - (c.jumpsMs[i] + 1000)) < 20;
            EXPECT_TRUE(found) << "line after the jump at " << c.jumpsMs[i];
        }
    }
}

TEST_F(AmbienceTest, TheWorkerSpeaksAtOnceAndCloudOneReseedsBeforeItsLine) {
    for (const char* scene : {"mainwash", "prewash"}) {
        boot();
        lines.clear();
        eng::Random before;
        std::int64_t seconds = 0;
        // Refers to this round's local variables, so it has to be set again before each enter().
        beforestart = [&] {
            // Copies the generator with its state, so the test can repeat the draws without
            // disturbing the game's own sequence.
            before = engine().random();
            seconds = game().wholeseconds();
        };
        enter(scene);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines[0].atMs, 0.0);
        // y0 (0.25 H .. 0.6 H) and D come from the generator as it stood; the line from the
        // clock's seed.
        const double y0 = before.random(80, 192);
        // Must follow the draw of y0: both values come from one sequence, and swapping them would
        // predict the wrong numbers.
        const double d = before.random(26000, 56000);
        // A new generator with the same whole second as its seed must give the worker's line as
        // its first draw.
        eng::Random seeded;
        seeded.seed(static_cast<double>(seconds));
        EXPECT_EQ(lines[0].n, seeded.random(1, std::string(scene) == "prewash" ? 14 : 33)) << scene;
        EXPECT_EQ(parts.cloud1->y(), y0);
        EXPECT_EQ(parts.cloud1->x(), game().soX() - 128);
        EXPECT_EQ(parts.cloud1->rotation(), -20);
        // 150 ms later it starts its crossing of D ms, reaching W + 128 with +20 degrees.
        h_->advance(140);
        EXPECT_EQ(parts.cloud1->x(), game().soX() - 128);
        // Half-way across, the cloud stands 90 units higher than it began, as y grows downwards.
        h_->advanceUntil([&] { return h_->now() - playStartMs >= 150 + d / 2; }, 60000);
        EXPECT_NEAR(parts.cloud1->y(), y0 - 90, 0.5) << scene;
        // One frame short of the end, because the next pass puts the cloud back at its start. Even
        // in the shortest crossing, 26 s, it covers on average only about half a unit in 17 ms,
        // which the tolerance of 1 allows.
        h_->advanceUntil([&] { return h_->now() - playStartMs >= 150 + d - 17; }, 60000);
        EXPECT_NEAR(parts.cloud1->x(), game::W + 128, 1.0);
        EXPECT_NEAR(parts.cloud1->rotation(), 20, 0.05);
        h_->frames(3);
        // Counts passes begun, not finished: the completed one and the one that has just started.
        EXPECT_EQ(ambience->cloudpasses[0], 2) << scene;
        EXPECT_GE(lines.size(), 2u) << "the second pass speaks again";
        // Cloud 2's first pass began 2689 ms after cloud 1's.
        EXPECT_GE(ambience->cloudpasses[1], 1);
    }
}

TEST_F(AmbienceTest, HelicopterCrossingsByScene) {
    struct Seen {
        double startX, goalX;
        bool mirrored;
    };
    for (const char* scene : {"prewash", "mainwash"}) {
        std::set<int> directions;
        // The first cloud pass re-seeds from the clock, so the start time decides the crossings.
        for (int second : {0, 1, 2, 3, 4, 5, 6, 7}) {
            support::HarnessOptions o;
            // A different second means a different seed. Eight of them are enough for the main
            // wash to show both directions.
            o.date.second = second;
            boot(o);
            enter(scene);
            const bool pre = std::string(scene) == "prewash";
            const double soX = game().soX();
            // The values are kept now, before the crossing runs, so the goal can still be compared
            // at its end.
            const Seen seen{ambience->helistartX, ambience->heligoalX, parts.hubschrauber->xScale() < 0};
            EXPECT_EQ(parts.hubschrauber->sequence(), "fly");
            EXPECT_TRUE(parts.hubschrauber->isPlaying());
            // The sign of xScale carries the mirroring, so the size, between 0.5 and 0.9, is read
            // from its absolute value.
            const double s = std::abs(parts.hubschrauber->xScale());
            EXPECT_GE(s, 0.5 - 1e-9);
            EXPECT_LE(s, 0.9 + 1e-9);
            // Direction 1 flies left to right. The goals differ: the pre-wash ends at W + 128 =
            // 608, while the main wash also adds the visible margin beside the content area.
            if (pre || ambience->direction == 1) {
                EXPECT_EQ(seen.startX, soX - 128);
                EXPECT_EQ(seen.goalX, pre ? game::W + 128 : game::W - soX + 128);
                EXPECT_FALSE(seen.mirrored);
                EXPECT_EQ(parts.hubschrauber->rotation(), -20);
            } else {
                EXPECT_EQ(seen.startX, game::W - soX + 128);
                EXPECT_EQ(seen.goalX, soX - 128);
                EXPECT_TRUE(seen.mirrored);
                EXPECT_EQ(parts.hubschrauber->rotation(), 20);
            }
            directions.insert(ambience->direction);
            // No crossing before 33 s (main wash) or 34 s (pre-wash).
            h_->advanceUntil([&] { return h_->now() - playStartMs >= (pre ? 34000 : 33000) - 20; }, 40000);
            // Checked 20 ms before the earliest possible start, when channel 7 must not have been
            // used yet.
            EXPECT_EQ(ambience->crossings, 0);
            EXPECT_TRUE(h_->playsOn(7).empty());
            ASSERT_TRUE(h_->advanceUntil([&] { return ambience->crossings == 1; }, 64000));
            const double began = h_->now();
            const double d = ambience->crossingMs;
            ASSERT_EQ(h_->playsOn(7).size(), 1u);
            // Records move as others are added: read them afresh each time.
            auto heli = [&] { return h_->playsOn(7)[0]; };
            EXPECT_EQ(heli()->path, "sounds/helicopter1.wav");
            // A negative count loops without end, so only the cut after the crossing's own
            // duration stops the sound.
            EXPECT_LT(heli()->loops, 0);
            EXPECT_EQ(heli()->cutMs, d);
            // The sound stops when the crossing ends, at the goal.
            h_->advanceUntil([&] { return h_->now() - began >= d - 17; }, 21000);
            EXPECT_TRUE(heli()->playing());
            EXPECT_NEAR(parts.hubschrauber->x(), seen.goalX, 2.0);
            h_->frames(2);
            EXPECT_FALSE(heli()->playing());
            EXPECT_NEAR(heli()->endMs, began + d, 17);
        }
        // The pre-wash knows one direction only, whatever the seed; the main wash must have shown
        // both.
        if (std::string(scene) == "prewash") EXPECT_EQ(directions, (std::set<int>{1}));
        else EXPECT_EQ(directions, (std::set<int>{1, 2}));
    }
}

TEST_F(AmbienceTest, ThePrewashPlayerSpeaksOneLineAtATime) {
    enter("prewash");
    h_->advance(3500);  // the first cloud line has ended
    ASSERT_FALSE(voice->busy());
    // Channel 8 already holds the line from the scene's start, so new plays are counted from here.
    const std::size_t before = h_->playsOn(8).size();
    EXPECT_TRUE(voice->playguysound(7));
    EXPECT_FALSE(voice->playguysound(8)) << "dropped while 7 plays";
    h_->frames(1);
    ASSERT_EQ(h_->playsOn(8).size(), before + 1);
    // An index is kept instead of the record, since records move when others are added.
    const std::size_t seven = h_->playsOn(8).size() - 1;
    EXPECT_EQ(h_->playsOn(8)[seven]->path, "sounds/guy_07.wav");
    // Free again when it ends...
    h_->advanceUntil([&] { return !h_->playsOn(8)[seven]->playing(); }, 4000);
    // The player is freed by the sound's completion, which needs one more frame to arrive.
    h_->frames(1);
    EXPECT_FALSE(voice->busy());
    // ... or when it is stopped.
    EXPECT_TRUE(voice->playguysound(9));
    engine().audio().stop(8);
    h_->frames(1);
    EXPECT_FALSE(voice->busy());
    // A line that cannot play never latches the player.
    auto& l = game().loader<TestLoader>("test_prewash");
    l.sounds["guy10"] = engine().audio().load("sounds/no_such_line.wav");
    EXPECT_FALSE(voice->playguysound(10));
    EXPECT_FALSE(voice->busy());
    EXPECT_TRUE(voice->playguysound(11));
}

TEST_F(AmbienceTest, ThePopLatchOpensOnTheEndAndNeverClosesOnAFailedPlay) {
    enter("mainwash");
    auto& l = game().loader<TestLoader>("test_mainwash");
    eng::ScopeToken visit = engine().scenes().currentScene()->visitScope();
    {
        // The inner block ends the latch's life while a completion is still due, which the last
        // step of this test relies on.
        game::SoundLatch pop(game(), l, visit);
        EXPECT_FALSE(pop.play("plopsound", 12)) << "without a loaded pop sound";
        EXPECT_FALSE(pop.busy());
        l.sounds["plopsound"] = engine().audio().load("sounds/no_such_pop.wav");
        EXPECT_FALSE(pop.play("plopsound", 12));
        EXPECT_FALSE(pop.busy());
        // A voice line serves as the pop here, because the test needs a sound that really plays
        // for a while.
        l.sounds["plopsound"] = engine().audio().load("sounds/guy_02.wav");
        EXPECT_TRUE(pop.play("plopsound", 12));
        EXPECT_FALSE(pop.play("plopsound", 12)) << "one at a time";
        ASSERT_TRUE(h_->advanceUntil([&] { return !pop.busy(); }, 4000));
        EXPECT_FALSE(engine().audio().isPlaying(12));
        EXPECT_TRUE(pop.play("plopsound", 12));
        // Stopping makes the completion due just as the latch goes out of scope. The frame after
        // the block would run it if the latch had left it registered.
        engine().audio().stop(12);
    }
    h_->frames(1);  // the latch is gone; its completion must not run
}

TEST_F(AmbienceTest, TheMainWashLineCutsTheRunningOne) {
    enter("mainwash");
    auto& l = game().loader<TestLoader>("test_mainwash");
    game::playguysoundnow(game(), l, 3);
    h_->frames(1);
    game::playguysoundnow(game(), l, 4);
    h_->frames(1);
    const auto p = h_->playsOn(8);
    // The scene's opening line was played on this channel too, so the two records are found by
    // counting from the end.
    ASSERT_GE(p.size(), 2u);
    EXPECT_EQ(p[p.size() - 2]->path, "sounds/guy_03.wav");
    EXPECT_FALSE(p[p.size() - 2]->playing());
    EXPECT_EQ(p.back()->path, "sounds/guy_04.wav");
    EXPECT_TRUE(p.back()->playing());
}

TEST_F(AmbienceTest, TheIrisOpensFromTheGoalOnlyWhenABlackrectStands) {
    struct Case {
        const char* scene;
        bool blackrect;
        double c;
    };
    const Case cases[] = {{"prewash", false, 0.5}, {"prewash", true, 0.5}, {"mainwash", false, 0.58}, {"mainwash", true, 0.58}};
    for (const Case& c : cases) {
        boot();
        // The black rectangle has to stand before the scene is entered, as the cover decides on
        // entry whether to open. Either way it is gone from the globals afterwards.
        if (c.blackrect) game::makeblackrect(game());
        enter(c.scene);
        const eng::ImageRef& bg = cover->blackscenebg;
        EXPECT_FALSE(game().globals.blackrect) << c.scene;
        if (!c.blackrect) {
            EXPECT_FALSE(bg->isVisible());
            // Without a rectangle the cover stays hidden with its mask at the middle of the
            // screen, (240, 160), already at the full scale of 1.25.
            EXPECT_EQ(bg->maskX(), 0.5 * game::W);
            EXPECT_EQ(bg->maskY(), 0.5 * game::H);
            EXPECT_EQ(bg->maskScaleX(), 1.25);
            continue;
        }
        EXPECT_TRUE(bg->isVisible());
        // The mask's place is counted from the cover's centre, which differs by scene: 408 - 240 =
        // 168 in the pre-wash, 408 - 278.4 = 129.6 in the main wash. The y value is 115.2 - 160 =
        // -44.8 in both.
        EXPECT_NEAR(bg->maskX(), 0.85 * game::W - c.c * game::W, 1e-9) << c.scene;
        EXPECT_NEAR(bg->maskY(), 0.36 * game::H - 0.5 * game::H, 1e-9);
        // The iris is fully open by 1700 ms, but the cover is hidden only about 800 ms later. Both
        // waits add 2 ms of slack.
        h_->advanceUntil([&] { return h_->now() - playStartMs >= 1702; }, 3000);
        EXPECT_NEAR(bg->maskScaleX(), 1.25, 1e-9);
        EXPECT_TRUE(bg->isVisible());
        h_->advanceUntil([&] { return h_->now() - playStartMs >= 2502; }, 3000);
        h_->frames(1);
        EXPECT_FALSE(bg->isVisible()) << c.scene;
    }
}

TEST_F(AmbienceTest, StarsTwinkleInTheUpperHalfAndTheDuckRocks) {
    enter("mainwash");
    // The lowest star has the greatest y. The impossible start value lets the check after the loop
    // prove that at least one star was lit; stars with alpha 0 are passed over.
    double lowest = -1e9;
    double duckMin = 0, duckMax = 0;
    for (int f = 0; f < 600; ++f) {
        h_->frames(1);
        for (const auto& s : parts.stars)
            if (s->alpha() > 0) lowest = std::max(lowest, s->y());
        duckMin = std::min(duckMin, parts.duck->rotation());
        duckMax = std::max(duckMax, parts.duck->rotation());
    }
    EXPECT_GT(lowest, -1e9);
    // Half the height of 320 is 160, moved down by whatever part of the screen shows above the
    // content area, where soY is negative.
    EXPECT_LE(lowest, 0.5 * game::H - game().soY());
    EXPECT_NEAR(duckMin, -8, 1e-6);
    EXPECT_NEAR(duckMax, 8, 1e-6);
}

TEST_F(AmbienceTest, LeavingAtAnyMomentLeavesNoTimerTweenOrSound) {
    // The car selection is visited first to learn how many timers run there anyway; that count is
    // the baseline for each later return.
    game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 3000));
    // The game is not booted again between the rounds, so a single timer left behind would also
    // show up in the rounds after it.
    const std::size_t timers = engine().timers().liveTimers();
    for (const char* scene : {"prewash", "mainwash"})
        for (double at : {0.0, 1000.0, 2600.0, 40000.0, 70000.0}) {
            enter(scene);
            // The moments range from the first instant, through one shortly before cloud 2 sets
            // off at 2689 ms, to two after 34 s, when the helicopter may be crossing.
            h_->advance(at);
            pressBack();
            // Leaves two frames for the ended visit to drop what it had started before the counts
            // are read.
            h_->frames(2);
            EXPECT_EQ(engine().timers().liveTimers(), timers) << scene << " left at " << at;
            EXPECT_EQ(engine().tweens().liveCount(), 0u) << scene << " left at " << at;
            for (int ch : {7, 8}) EXPECT_FALSE(engine().audio().isPlaying(ch)) << scene << " " << at << " ch " << ch;
            EXPECT_TRUE(game().timerStash.empty());
            EXPECT_EQ(h_->errorCount(), 0u);
        }
}

}  // namespace
