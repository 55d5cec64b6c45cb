#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/harness.hpp"

namespace {

// A scene that writes every event it receives, with the frame it came in.
class Recorder : public eng::Scene {
public:
    Recorder(std::vector<std::string>& out, support::Harness& h) : out_(out), h_(h) {}
    void create() override { note("create"); }
    void show(eng::ScenePhase p) override { note(p == eng::ScenePhase::Will ? "show will" : "show did"); }
    void hide(eng::ScenePhase p) override { note(p == eng::ScenePhase::Will ? "hide will" : "hide did"); }
    void destroy() override { note("destroy"); }

private:
    void note(const std::string& what) {
        out_.push_back(sceneName() + " " + what + " @" + std::to_string(h_.engine().frameCount()));
    }
    std::vector<std::string>& out_;
    support::Harness& h_;
};

struct Fixture {
    std::vector<std::string> events;  // outlives the harness, whose teardown destroys the scenes
    support::Harness h;
    Fixture() {
        for (const char* n : {"a", "b", "c"})
            h.engine().scenes().registerScene(n, [this] { return std::make_unique<Recorder>(events, h); });
    }
    eng::SceneManager& scenes() { return h.engine().scenes(); }
};

TEST(Scenes, EventOrderOverTwoMovesAndARemoval) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(1);
    f.scenes().goTo("b", {eng::SceneEffect::Fade, 100, 0});  // at frame 1: ends at frame 7
    f.h.frames(7);
    f.scenes().removeScene("a");
    f.scenes().goTo("a", {eng::SceneEffect::None, 0, 50});  // rebuilt afresh after the removal
    f.h.frames(5);
    const std::vector<std::string> expected = {
        "a create @0",    "a show will @0", "a show did @1",   // the first move has no A
        "a hide will @1", "b create @1",    "b show will @1",  // start runs synchronously
        "a hide did @7",  "b show did @7",                     // end: old hide did, then new show did
        "a destroy @8",                                        // removal
        "b hide will @11", "a create @11", "a show will @11",  // the delay held everything back
        "b hide did @11", "a show did @11",
    };
    EXPECT_EQ(f.events, expected);
    EXPECT_EQ(f.scenes().current(), "a");
}

struct MoveCase {
    eng::SceneEffect effect;
    double timeMs;
    double delayMs;
    std::uint64_t startFrame, endFrame;
};

TEST(Scenes, MovesWithAndWithoutFadeAndDelay) {
    const MoveCase cases[] = {
        {eng::SceneEffect::None, 0, 0, 1, 2},     {eng::SceneEffect::Fade, 200, 0, 1, 13},
        {eng::SceneEffect::None, 100, 0, 1, 7},   {eng::SceneEffect::Fade, 200, 100, 7, 19},
        {eng::SceneEffect::None, 0, 10, 2, 2},
    };
    for (const auto& c : cases) {
        Fixture f;
        f.scenes().goTo("a");
        f.h.frames(1);
        f.scenes().goTo("b", {c.effect, c.timeMs, c.delayMs});
        f.h.frames(25);
        const std::string start = "b show will @" + std::to_string(c.startFrame);
        const std::string end = "b show did @" + std::to_string(c.endFrame);
        EXPECT_NE(std::find(f.events.begin(), f.events.end(), start), f.events.end()) << c.timeMs << "/" << c.delayMs;
        EXPECT_NE(std::find(f.events.begin(), f.events.end(), end), f.events.end()) << c.timeMs << "/" << c.delayMs;
    }
}

TEST(Scenes, FadeUsesAMultiplierAndNeverTouchesViewAlpha) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(1);
    auto viewA = f.scenes().find("a")->view();
    f.scenes().goTo("b", {eng::SceneEffect::Fade, 200, 0});
    auto viewB = f.scenes().find("b")->view();
    f.h.advance(50);  // first half: A fading out, B not yet in
    EXPECT_LT(viewA->fadeFactor(), 1.0);
    EXPECT_EQ(viewB->fadeFactor(), 0.0);
    EXPECT_FALSE(viewA->touchEnabled());
    EXPECT_FALSE(viewB->touchEnabled());
    f.h.advance(200);
    EXPECT_EQ(viewA->alpha(), 1.0);
    EXPECT_EQ(viewB->fadeFactor(), 1.0);
    EXPECT_FALSE(viewA->isVisible());
    EXPECT_TRUE(viewB->touchEnabled());
}

TEST(Scenes, GoToDuringAMoveIsIgnoredButAWaitingMoveIsReplaced) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(1);
    f.scenes().goTo("b", {eng::SceneEffect::Fade, 200, 0});
    f.scenes().goTo("c");  // ignored: a move runs
    f.h.advance(300);
    EXPECT_EQ(f.scenes().current(), "b");
    EXPECT_FALSE(f.scenes().isLoaded("c"));

    f.scenes().goTo("a", {eng::SceneEffect::None, 0, 100});
    f.h.frames(1);
    f.scenes().goTo("c", {eng::SceneEffect::None, 0, 10});  // replaces the waiting move
    f.h.advance(200);
    EXPECT_EQ(f.scenes().current(), "c");
    f.scenes().goTo("c");         // to the current scene: ignored
    f.scenes().goTo("nowhere");   // unknown: ignored
    f.h.frames(2);
    EXPECT_TRUE(f.h.logged("unknown scene 'nowhere'"));
}

TEST(Scenes, GoToTheCurrentSceneLeavesAWaitingMoveAlone) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(1);
    f.scenes().goTo("b", {eng::SceneEffect::None, 0, 100});
    f.h.frames(1);
    f.scenes().goTo("a");  // the current scene: ignored, so the move to b still comes
    EXPECT_TRUE(f.scenes().hasPendingMove());
    f.h.advance(150);
    EXPECT_EQ(f.scenes().current(), "b");
    EXPECT_TRUE(f.h.logged("goTo the current scene 'a' ignored"));
}

// Game code in the events of a running move may try to start another move or remove one of the
// two scenes; the move runs until B's show "did" begins, so both are refused until then.
TEST(Scenes, EventsInsideAMoveCannotStartAnotherOrRemoveItsScenes) {
    struct Case {
        const char* scene;  // whose event tries
        const char* event;
        bool goToIgnored;
        bool removalRefused;
    };
    const Case cases[] = {
        {"a", "hide will", true, true},  {"b", "create", true, true},    {"b", "show will", true, true},
        {"a", "hide did", true, true},   {"b", "show did", false, false},
    };
    for (const Case& c : cases) {
        struct Hooked : eng::Scene {
            std::function<void(const std::string&)> on;
            void create() override { on("create"); }
            void show(eng::ScenePhase p) override { on(p == eng::ScenePhase::Will ? "show will" : "show did"); }
            void hide(eng::ScenePhase p) override { on(p == eng::ScenePhase::Will ? "hide will" : "hide did"); }
        };
        support::Harness h;
        auto& scenes = h.engine().scenes();
        bool armed = false, tried = false;
        for (const char* n : {"a", "b", "c"})
            scenes.registerScene(n, [&, n] {
                auto s = std::make_unique<Hooked>();
                s->on = [&, n](const std::string& event) {
                    if (!armed || tried || std::string(n) != c.scene || event != c.event) return;
                    tried = true;
                    scenes.removeScene("a");
                    scenes.goTo("c");
                };
                return s;
            });
        scenes.goTo("a");
        h.frames(1);
        armed = true;
        scenes.goTo("b", {eng::SceneEffect::Fade, 100, 0});
        h.advance(300);
        const std::string what = std::string(c.scene) + " " + c.event;
        EXPECT_TRUE(tried) << what;
        EXPECT_EQ(scenes.current(), c.goToIgnored ? "b" : "c") << what;
        EXPECT_EQ(scenes.isLoaded("a"), c.removalRefused) << what;
        EXPECT_EQ(h.errorCount(), 0u) << what;
    }
}

TEST(Scenes, RemovalRules) {
    Fixture f;
    f.scenes().removeScene("never-loaded");  // no-op
    f.scenes().goTo("a");
    f.h.frames(1);
    f.scenes().removeScene("a");  // current: refused
    EXPECT_TRUE(f.scenes().isLoaded("a"));
    f.scenes().goTo("b");
    f.h.frames(2);
    f.scenes().goTo("c");
    f.h.frames(2);
    auto viewA = f.scenes().find("a")->view();
    auto child = f.h.engine().newRect(viewA, 0, 0, 5, 5);
    f.scenes().removeHidden();
    EXPECT_EQ(f.scenes().loadedScenes(), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(child->isRemoved());  // the view and everything in it
}

TEST(Scenes, VisitScopeClosesAtHideWillAndLifeScopeAfterDestroy) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(1);
    eng::Scene* a = f.scenes().find("a");
    const eng::ScopeToken visit = a->visitScope();
    const eng::ScopeToken life = a->lifeScope();
    int lateCalls = 0;
    f.h.engine().timers().after(100, [&](eng::TimerHandle, int) { ++lateCalls; }, 1, visit);
    f.scenes().goTo("b", {eng::SceneEffect::Fade, 400, 0});
    EXPECT_FALSE(visit.isOpen());
    EXPECT_TRUE(life.isOpen());
    f.h.advance(500);
    EXPECT_EQ(lateCalls, 0);
    f.scenes().removeScene("a");
    EXPECT_FALSE(life.isOpen());
}

TEST(Scenes, CreateBelongsToTheFirstVisit) {
    // What create binds to the visit scope runs during that visit and stops at its hide "will";
    // the next visit gets a fresh scope of its own.
    struct Creator : eng::Scene {
        support::Harness* h = nullptr;
        std::vector<std::uint64_t>* fired = nullptr;
        void create() override {
            h->engine().timers().after(
                10, [this](eng::TimerHandle, int) { fired->push_back(h->engine().frameCount()); }, 0, visitScope());
        }
    };
    support::Harness h;
    std::vector<std::uint64_t> fired;
    h.engine().scenes().registerScene("maker", [&] {
        auto s = std::make_unique<Creator>();
        s->h = &h;
        s->fired = &fired;
        return s;
    });
    h.engine().scenes().registerScene("other", [] { return std::make_unique<eng::Scene>(); });
    h.engine().scenes().goTo("maker");
    const eng::ScopeToken firstVisit = h.engine().scenes().find("maker")->visitScope();
    EXPECT_TRUE(firstVisit.isOpen());
    h.frames(3);
    EXPECT_EQ(fired, (std::vector<std::uint64_t>{1, 2, 3}));
    h.engine().scenes().goTo("other");
    EXPECT_FALSE(firstVisit.isOpen());
    h.frames(3);
    EXPECT_EQ(fired.size(), 3u);
    h.engine().scenes().goTo("maker");
    EXPECT_TRUE(h.engine().scenes().find("maker")->visitScope().isOpen());
}

}  // namespace

namespace {

// A scene that starts hiding loses the touch focus its objects hold: the rest of a drag begun
// on it goes nowhere near it.
TEST(Scenes, HidingSceneDropsTheTouchFocus) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(2);
    auto knob = f.h.engine().newRect(f.scenes().find("a")->view(), 100, 100, 40, 40);
    std::vector<eng::TouchPhase> seen;
    knob->addTouchListener("drag", [&](eng::TouchEvent& e) {
        seen.push_back(e.phase);
        if (e.phase == eng::TouchPhase::Began) f.h.engine().touches().setFocus(knob, e.id);
        return true;
    });
    f.h.engine().timers().after(50, [&](eng::TimerHandle, int) { f.scenes().goTo("b", {eng::SceneEffect::Fade, 300, 0}); });
    f.h.drag({{100, 100, 0}, {300, 200, 100}, {320, 220, 150}, {330, 230, 200}});
    EXPECT_EQ(seen, (std::vector<eng::TouchPhase>{eng::TouchPhase::Began}));
    EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "a hide will @5"), 1) << "the move began mid-drag";
}

// A scene whose factory fails never starts a move: the current scene stays as it was, live.
TEST(Scenes, AFailedFactoryLeavesTheCurrentSceneLive) {
    struct Failure {
        const char* name;
        std::function<std::unique_ptr<eng::Scene>()> factory;
        std::size_t errors;  // a throw is reported; a factory making nothing is not an error
    };
    const Failure failures[] = {
        {"throws", [] () -> std::unique_ptr<eng::Scene> { throw std::runtime_error("no memory for the shop"); }, 1},
        {"empty", [] { return std::unique_ptr<eng::Scene>(); }, 0},
    };
    for (const Failure& c : failures) {
        Fixture f;
        f.scenes().registerScene("broken", c.factory);
        f.scenes().goTo("a");
        f.h.frames(2);
        eng::Scene* a = f.scenes().find("a");
        int taps = 0;
        auto button = f.h.engine().newRect(a->view(), 100, 100, 40, 40);
        button->addTouchListener("tap", [&](eng::TouchEvent& e) {
            taps += e.phase == eng::TouchPhase::Ended;
            return true;
        });
        int ticks = 0;
        f.h.engine().timers().after(100, [&](eng::TimerHandle, int) { ++ticks; }, 0, a->visitScope());

        f.scenes().goTo("broken");
        f.h.frames(2);
        EXPECT_EQ(f.scenes().current(), "a") << c.name;
        EXPECT_FALSE(f.scenes().isMoving()) << c.name;
        EXPECT_FALSE(f.scenes().isLoaded("broken")) << c.name;
        EXPECT_TRUE(a->visitScope().isOpen()) << c.name;
        f.h.tap(100, 100);
        EXPECT_EQ(taps, 1) << c.name << ": its touches are still on";
        f.h.advance(300);
        EXPECT_GE(ticks, 3) << c.name << ": what its visit holds goes on";
        EXPECT_EQ(f.h.errorCount(), c.errors) << c.name;
        int lines = 0;
        for (const std::string& l : f.h.logLines()) lines += l.find("'broken'") != std::string::npos;
        EXPECT_EQ(lines, 1) << c.name;
        EXPECT_EQ(std::count(f.events.begin(), f.events.end(), "a hide will @2"), 0) << c.name;

        f.scenes().goTo("b");  // the next move works as ever
        f.h.frames(2);
        EXPECT_EQ(f.scenes().current(), "b") << c.name;
        f.scenes().goTo("a");
        f.h.frames(2);
        EXPECT_EQ(f.scenes().current(), "a") << c.name << ": a move back to it is no longer refused";
    }
}

TEST(Scenes, AFadeWithoutATimeTakesTheDefaultLength) {
    Fixture f;
    f.scenes().goTo("a");
    f.h.frames(1);
    f.scenes().goTo("b", {eng::SceneEffect::Fade});
    f.h.advance(eng::SceneManager::kDefaultFadeMs - 20);
    EXPECT_TRUE(f.scenes().isMoving());
    f.h.advance(40);
    EXPECT_FALSE(f.scenes().isMoving());
    f.scenes().goTo("c", {});  // a bare move without a time ends in the next tween phase
    f.h.frames(1);
    EXPECT_FALSE(f.scenes().isMoving());
    EXPECT_EQ(f.scenes().current(), "c");
}

}  // namespace

#include "engine/core/owner.hpp"
#include "support/fixture_sounds.hpp"

namespace {

// A scene that leaves callbacks behind: unbound ones (a timer, a frame listener, a tween on an
// object of its own outside its view, a sound's completion, and a timer made inside its own
// timer), or bound to its life, or made on the game's behalf.
class Leaver : public eng::Scene {
public:
    enum class Mode { Unbound, Bound, GameOwned };
    Leaver(support::Harness& h, Mode mode, eng::SoundHandle sound) : h_(h), mode_(mode), sound_(sound) {}
    void create() override {
        auto& e = h_.engine();
        const eng::ScopeToken scope = mode_ == Mode::Bound ? lifeScope() : eng::ScopeToken{};
        std::optional<eng::OwnerScope> game;
        if (mode_ == Mode::GameOwned) game.emplace(eng::ScopeToken{});
        e.timers().after(100, [](eng::TimerHandle, int) {}, 1, scope);
        e.timers().onFrame([](const eng::FrameEvent&) {}, scope);
        loose_ = e.newRect(nullptr, 0, 0, 10, 10);
        e.tweens().to(loose_, {{eng::Prop::X, 50}}, {.timeMs = 100, .onComplete = [] {}, .scope = scope});
        e.audio().play(sound_, 3, 0, eng::AudioSystem::kNoCut, 0, [](bool) {}, scope);
        // Inside its own timer (before the scene goes), a timer for later: the scene's too.
        e.timers().after(
            1, [&e, scope](eng::TimerHandle, int) { e.timers().after(200, [](eng::TimerHandle, int) {}, 1, scope); },
            1, scope);
    }

private:
    support::Harness& h_;
    Mode mode_;
    eng::SoundHandle sound_;
    eng::RectRef loose_;
};

TEST(SceneOwners, CallbacksThatOutliveTheirSceneAreCountedAsStrays) {
    const support::FixtureResources res({{"sounds/beep.wav", 150}});
    for (Leaver::Mode mode : {Leaver::Mode::Unbound, Leaver::Mode::Bound, Leaver::Mode::GameOwned}) {
        support::HarnessOptions o;
        o.resourceRoot = res.root();
        support::Harness h(o);
        auto& scenes = h.engine().scenes();
        const eng::SoundHandle beep = h.engine().audio().load("sounds/beep.wav");
        ASSERT_FALSE(beep.empty());
        scenes.registerScene("leaver", [&] { return std::make_unique<Leaver>(h, mode, beep); });
        scenes.registerScene("other", [] { return std::make_unique<eng::Scene>(); });
        scenes.goTo("leaver");
        h.frames(3);  // the inner timer has made its timer
        scenes.goTo("other");
        h.frames(1);
        const std::uint64_t before = eng::strayCallbacks();
        scenes.removeScene("leaver");
        ASSERT_FALSE(scenes.isLoaded("leaver"));
        h.frames(30);
        const std::uint64_t strays = eng::strayCallbacks() - before;
        if (mode == Leaver::Mode::Unbound) {
            // Timer, inner timer, tween completion, sound completion once each; the listener every frame.
            EXPECT_EQ(strays, 4u + 30u);
            EXPECT_TRUE(h.logged("stray timer of a destroyed scene"));
            EXPECT_TRUE(h.logged("stray tween completion of a destroyed scene"));
            EXPECT_TRUE(h.logged("stray sound completion of a destroyed scene"));
            EXPECT_TRUE(h.logged("stray frame listener of a destroyed scene"));
        } else {
            EXPECT_EQ(strays, 0u) << (mode == Leaver::Mode::Bound ? "bound to the scene" : "the game's own");
        }
    }
}

}  // namespace
