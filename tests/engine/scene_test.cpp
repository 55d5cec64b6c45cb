#include <gtest/gtest.h>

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

}  // namespace

namespace {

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
