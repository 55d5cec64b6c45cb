// The transit scene: what it removes, where it goes, and how a back key in one of its windows
// wins over the move it was about to make.
#include <gtest/gtest.h>

#include "game/shell/channelplan.hpp"
#include "shell_fixture.hpp"

namespace {

using shelltest::ShellFixture;

class Transit : public ShellFixture {
  protected:
    // From the hub to the car selection, then its "move" towards the pre-wash.
    void leaveTheCarSelection() {
        arriveAt("gamescreen");
        standin_.movetarget["carselectionscreen"] = "prewash";
        tapControl("move");
        ASSERT_TRUE(waitStarted("carselectionscreen"));
        tapControl("move");
    }
    bool neverShown(const std::string& scene) { return !rec_.saw(scene); }
};

TEST_F(Transit, DestroysTheSceneLeftAndGoesToTheNextScene) {
    boot();
    arriveAt("gamescreen");
    tapControl("move");
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("loadnextscene"); }, 4000));
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"loadnextscene"});
    // The transit keeps the back-key target of the scene left.
    EXPECT_EQ(game().state.returnTo, "nil");
    ASSERT_TRUE(waitStarted("carselectionscreen"));
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"carselectionscreen"});
}

TEST_F(Transit, ANextSceneThatIsNoSceneGoesToTheHub) {
    boot();
    arriveAt("laboratory");
    standin_.movetarget["laboratory"] = "nowhere";
    tapControl("move");
    ASSERT_TRUE(waitStarted("gamescreen"));
    EXPECT_TRUE(h_->logged("loadnextscene: next scene 'nowhere' is no scene; going to the hub"));
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(Transit, ABackKeyInTheTransitsWaitWins) {
    // The back key's release lands in the frame after the transit has shown, before its 10 ms
    // move fires: the car selection's target (the hub) wins and the pre-wash never shows.
    boot();
    leaveTheCarSelection();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("loadnextscene"); }, 4000));
    EXPECT_EQ(game().state.returnTo, "gamescreen");
    queueBack();
    h_->advance(6000);
    EXPECT_TRUE(neverShown("prewash"));
    EXPECT_TRUE(settled("gamescreen"));
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"gamescreen"});
    // The hub raises the curtain the transit stood behind.
    EXPECT_EQ(curtain()->y(), game().soY());
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(Transit, ABackKeyWhileTheMoveToTheTransitWaitsWins) {
    // closegaragedoor's move to the transit waits 10 ms in the scene manager; a back key then
    // replaces it, so the transit never shows.
    boot();
    leaveTheCarSelection();
    ASSERT_TRUE(h_->advanceUntil([&] { return scenes().hasPendingMove(); }, 4000));
    queueBack();
    bool transitShown = false;
    h_->advanceUntil(
        [&] {
            transitShown = transitShown || scenes().current() == "loadnextscene";
            return false;
        },
        6000);
    EXPECT_FALSE(transitShown);
    EXPECT_TRUE(neverShown("prewash"));
    EXPECT_TRUE(settled("gamescreen"));
    for (const std::string& e : rec_.events) EXPECT_EQ(e.find("prewash"), std::string::npos) << e;
}

TEST_F(Transit, ABackKeyDuringTheFadeToTheNextSceneIsHeldUntilItEnds) {
    // During the transit's fade to the pre-wash the pre-wash is already current and has set its
    // own target (the car selection). The back key waits for the fade, then wins.
    boot();
    leaveTheCarSelection();
    ASSERT_TRUE(
        h_->advanceUntil([&] { return scenes().current() == "prewash" && scenes().isMoving(); }, 4000));
    EXPECT_EQ(game().state.returnTo, "carselectionscreen");
    h_->back();
    EXPECT_TRUE(game().hasHeldMove());
    ASSERT_TRUE(h_->advanceUntil([&] { return rec_.visits["carselectionscreen"].size() == 2; }, 1000));
    // The pre-wash arrived and was left at once; the car selection destroyed it on its arrival.
    const shelltest::Visit& pre = rec_.last("prewash");
    EXPECT_GE(pre.showDid, 0);
    EXPECT_EQ(pre.hideWill, pre.showDid);
    ASSERT_TRUE(waitStarted("carselectionscreen", 2));
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"carselectionscreen"});
    EXPECT_GE(rec_.last("prewash").destroyed, 0);
    EXPECT_FALSE(game().hasHeldMove());
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
