// The shared state's services: the registries, the safe wrappers, the loader tables, the
// background-track rule and the car number clamp, on the real start-up.
#include <gtest/gtest.h>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/backgroundtrack.hpp"
#include "game/shell/channelplan.hpp"
#include "shell_fixture.hpp"

namespace {

using shelltest::ShellFixture;

class GameState : public ShellFixture {
  protected:
    void SetUp() override { boot(); }
    eng::Scheduler& timers() { return h_->engine().timers(); }
    eng::TweenManager& tweens() { return h_->engine().tweens(); }
};

// [SECTION] Registries

TEST_F(GameState, CancelAllOnEmptyStaleAndLiveRegistries) {
    enum class Fill { Empty, Stale, Live };
    for (Fill fill : {Fill::Empty, Fill::Stale, Fill::Live}) {
        SCOPED_TRACE(static_cast<int>(fill));
        boot();
        h_->frames(1);  // past start-up's own collection
        int fired = 0, completed = 0;
        auto box = h_->engine().newRect(h_->engine().stage(), 0, 0, 10, 10);
        if (fill == Fill::Stale) {
            // Handles of a finished and a cancelled timer and tween...
            game().stashTimer(game().delay(1, [] {}));
            const eng::TimerHandle cancelled = game().stashTimer(game().delay(500, [] {}));
            timers().cancel(cancelled);
            game().stashTransition(tweens().to(box, {{eng::Prop::X, 5}}, {.timeMs = 1}));
            const eng::TweenHandle stopped =
                game().stashTransition(tweens().to(box, {{eng::Prop::Y, 5}}, {.timeMs = 900}));
            tweens().cancel(stopped);
            h_->frames(2);
        }
        // ...whose slots the next timer and tween may reuse: those are not in the registries and
        // must survive the cancel.
        const eng::TimerHandle other = game().delay(50, [&] { ++fired; });
        const eng::TweenHandle otherTween =
            tweens().to(box, {{eng::Prop::Alpha, 0.5}}, {.timeMs = 50, .onComplete = [&] { ++completed; }});
        eng::TimerHandle liveTimer;
        eng::TweenHandle liveTween;
        if (fill == Fill::Live) {
            liveTimer = game().stashTimer(game().delay(30, [&] { fired += 100; }));
            liveTween = game().stashTransition(tweens().to(
                box, {{eng::Prop::Rotation, 90}}, {.timeMs = 30, .onComplete = [&] { completed += 100; }}));
        }
        const int collections = game().garbagecollections();

        EXPECT_TRUE(game().cancelAllTimers());
        EXPECT_TRUE(game().cancelAllTransitions());
        EXPECT_TRUE(game().timerStash.empty());
        EXPECT_TRUE(game().transitionStash.empty());
        EXPECT_FALSE(timers().isLive(liveTimer));
        EXPECT_FALSE(tweens().isLive(liveTween));
        // The collection is a call of its own, 1 ms later.
        EXPECT_EQ(game().garbagecollections(), collections);
        h_->frames(1);
        EXPECT_EQ(game().garbagecollections(), collections + 1);
        h_->advance(100);
        EXPECT_EQ(fired, 1);
        EXPECT_EQ(completed, 1);
        EXPECT_FALSE(timers().isLive(other));
        EXPECT_FALSE(tweens().isLive(otherTween));
        EXPECT_EQ(h_->errorCount(), 0u);
    }
}

TEST_F(GameState, RegistriesDropFinishedHandlesDuringALongVisit) {
    // Five long timers and tweens, then thousands of short ones, as star cycles would add them.
    auto box = h_->engine().newRect(h_->engine().stage(), 0, 0, 10, 10);
    std::vector<eng::TimerHandle> longTimers;
    std::vector<eng::TweenHandle> longTweens;
    for (int i = 0; i < 5; ++i) {
        longTimers.push_back(game().stashTimer(game().delay(60000, [] {})));
        longTweens.push_back(
            game().stashTransition(tweens().to(box, {{eng::Prop::X, 100}}, {.timeMs = 60000})));
    }
    std::size_t largest = 0;
    for (int frame = 0; frame < 200; ++frame) {
        for (int i = 0; i < 25; ++i) {
            game().stashTimer(game().delay(1, [] {}));
            game().stashTransition(tweens().to(box, {{eng::Prop::Y, frame}}, {.timeMs = 1}));
        }
        h_->frames(1);
        largest = std::max({largest, game().timerStash.size(), game().transitionStash.size()});
    }
    EXPECT_LT(largest, 200u) << "5000 finished handles were kept";
    // The live ones were never dropped: the cancel still reaches them.
    const auto& handles = game().timerStash.handles();
    EXPECT_EQ(
        std::count_if(handles.begin(), handles.end(), [&](eng::TimerHandle t) { return timers().isLive(t); }),
        5);
    game().cancelAllTimers();
    game().cancelAllTransitions();
    for (eng::TimerHandle t : longTimers)
        EXPECT_FALSE(timers().isLive(t)) << "a live timer escaped the registry";
    for (eng::TweenHandle t : longTweens)
        EXPECT_FALSE(tweens().isLive(t)) << "a live tween escaped the registry";
}

// [SECTION] Safe wrappers

TEST_F(GameState, SafeRemoveObjectStopsItsFrameListener) {
    auto star = h_->engine().newRect(h_->engine().stage(), 0, 0, 10, 10);
    int calls = 0;
    game().addRuntimeListener(star, [&](const eng::FrameEvent&) { ++calls; });
    h_->frames(3);
    EXPECT_EQ(calls, 3);
    EXPECT_TRUE(game().hasRuntimeListener(*star));

    game().safeRemoveObject(star);
    EXPECT_TRUE(star->isRemoved());
    EXPECT_EQ(star->parent(), nullptr);
    EXPECT_FALSE(game().hasRuntimeListener(*star));
    h_->frames(3);
    EXPECT_EQ(calls, 3);

    // Missing and already removed objects are ignored; writes to the dead handle are harmless.
    game().safeRemoveObject(star);
    game().safeRemoveObject(nullptr);
    star->setX(99);
    EXPECT_EQ(h_->errorCount(), 0u);

    // An object removed some other way stops its listener as well.
    auto other = h_->engine().newRect(h_->engine().stage(), 0, 0, 10, 10);
    int otherCalls = 0;
    game().addRuntimeListener(other, [&](const eng::FrameEvent&) { ++otherCalls; });
    h_->frames(1);
    other->removeSelf();
    h_->frames(2);
    EXPECT_EQ(otherCalls, 1);
}

TEST_F(GameState, SafeCancelTimerOnMissingAndReusedHandles) {
    int fired = 0;
    game().safeCancelTimer({});
    const eng::TimerHandle done = game().delay(1, [] {});
    h_->frames(1);
    // The finished timer's slot goes to the next timer; the old handle must not cancel it.
    const eng::TimerHandle next = game().delay(20, [&] { ++fired; });
    game().safeCancelTimer(done);
    game().safeCancelTimer(done);
    EXPECT_TRUE(timers().isLive(next));
    h_->advance(40);
    EXPECT_EQ(fired, 1);
}

// [SECTION] Loader tables

TEST(KeyedTable, KeepsInsertionOrderAndPlaces) {
    game::KeyedTable<int> t;
    t["sky"] = 1;
    t["car"] = 2;
    int& sky = t["sky"];
    t["btn_back"] = 3;
    t["car"] = 20;  // an existing key keeps its place
    sky = 10;       // references survive later insertions
    std::vector<std::pair<std::string, int>> seen(t.begin(), t.end());
    EXPECT_EQ(seen, (std::vector<std::pair<std::string, int>>{{"sky", 10}, {"car", 20}, {"btn_back", 3}}));
    EXPECT_EQ(t.at("btn_back"), 3);
    EXPECT_THROW(t.at("btn_bak"), std::out_of_range);
    EXPECT_EQ(t.get("missing"), 0);
    EXPECT_TRUE(t.erase("car"));
    EXPECT_FALSE(t.erase("car"));
    EXPECT_EQ(t.at("btn_back"), 3);
    EXPECT_EQ(t.size(), 2u);
}

TEST_F(GameState, LoadersLiveForTheWholeRun) {
    auto& a = game().loader<shelltest::StandInLoader>("loadsomething");
    a.gfx["x"] = nullptr;
    EXPECT_EQ(&game().loader<shelltest::StandInLoader>("loadsomething"), &a);
    EXPECT_TRUE(game().loader<shelltest::StandInLoader>("loadsomething").gfx.contains("x"));
}

// [SECTION] Background tracks

TEST_F(GameState, BackgroundTrackRule) {
    using game::Track;
    game::Globals& g = game().globals;
    auto& mixer = h_->mixer();

    game::backgroundtrack(game(), Track::MenuMusic, 2000);
    const eng::PlayRecord* menu = mixer.current(1);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->path, "sounds/MenuMusic.mp3");
    EXPECT_EQ(menu->loops, -1);
    EXPECT_EQ(menu->fadeInMs, 2000);
    EXPECT_EQ(g.backgroundMusicChannel, audio().playOn(1));

    // Starting the other track: it plays on its own channel, then the first is stopped.
    h_->frames(2);
    game::backgroundtrack(game(), Track::NatureNoise);
    ASSERT_NE(mixer.current(2), nullptr);
    EXPECT_EQ(mixer.current(2)->path, "sounds/Ingame.mp3");
    EXPECT_EQ(mixer.current(1), nullptr);
    EXPECT_TRUE(g.backgroundMusicChannel.empty());
    EXPECT_EQ(g.natureSoundChannel.channel, 2);

    // Starting a track that plays restarts it; the stopped one is not stopped again.
    const std::size_t stopsBefore = mixer.stops().size();
    h_->frames(2);
    game::backgroundtrack(game(), Track::NatureNoise);
    ASSERT_EQ(mixer.stops().size(), stopsBefore + 1);
    EXPECT_EQ(mixer.stops().back().channel, 2);
    EXPECT_EQ(mixer.playsOn(2).size(), 2u);
    EXPECT_TRUE(game::backgroundtrackplaying(game(), Track::NatureNoise));
    EXPECT_FALSE(game::backgroundtrackplaying(game(), Track::MenuMusic));

    game::stopbackgroundtrack(game(), Track::NatureNoise);
    game::stopbackgroundtrack(game(), Track::NatureNoise);
    EXPECT_EQ(mixer.stops().size(), stopsBefore + 2);
    EXPECT_TRUE(g.natureSoundChannel.empty());
}

// [SECTION] State

TEST(State, SelectedCarOutsideTheCatalogueIsStoredAsOne) {
    const struct { int given, stored; } cases[] = {{1, 1}, {7, 7}, {21, 21}, {0, 1}, {22, 1}, {-3, 1}};
    for (const auto& c : cases) {
        game::State s;
        s.selectedcar = 5;
        s.storeselectedcar(c.given);
        EXPECT_EQ(s.selectedcar, c.stored) << c.given;
    }
}

}  // namespace
