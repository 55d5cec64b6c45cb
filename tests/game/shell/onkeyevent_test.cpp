// The back key through the real start-up's listener: which events it takes, where it goes, and
// what it leaves to the system.
#include "game/shell/onkeyevent.hpp"

#include <gtest/gtest.h>

#include "shell_fixture.hpp"

namespace {

using shelltest::ShellFixture;

class BackKey : public ShellFixture {};

TEST_F(BackKey, OnlyTheReleaseOfBackWithATargetIsHandled) {
    const struct {
        eng::KeyPhase phase;
        const char* key;
        const char* returnTo;
        bool handled;
    } cases[] = {
        {eng::KeyPhase::Up, "back", "gamescreen", true},  {eng::KeyPhase::Down, "back", "gamescreen", false},
        {eng::KeyPhase::Up, "menu", "gamescreen", false}, {eng::KeyPhase::Down, "menu", "gamescreen", false},
        {eng::KeyPhase::Up, "back", "nil", false},        {eng::KeyPhase::Down, "back", "nil", false},
        {eng::KeyPhase::Up, "back", "", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.phase == eng::KeyPhase::Up ? "up " : "down ") + c.key + " / " +
                     c.returnTo);
        boot();
        arriveAt("carselectionscreen");
        game().state.returnTo = c.returnTo;
        const std::size_t systemBefore = h_->systemBacks();

        h_->engine().queueKey({c.phase, c.key});
        h_->frames(1);
        EXPECT_EQ(scenes().isMoving(), c.handled);
        // An unhandled release of "back" goes to the system; a press never does.
        const bool toSystem = !c.handled && c.phase == eng::KeyPhase::Up && std::string(c.key) == "back";
        EXPECT_EQ(h_->systemBacks(), systemBefore + (toSystem ? 1 : 0));
        h_->advance(600);
        EXPECT_EQ(scenes().current(), c.handled ? "gamescreen" : "carselectionscreen");
        EXPECT_EQ(h_->logged("previous scene gamescreen"), c.handled);
    }
}

TEST_F(BackKey, GoesStraightToTheTargetWithTheDefaultFade) {
    boot();
    arriveAt("carselectionscreen");
    EXPECT_EQ(game().state.returnTo, "gamescreen");
    h_->engine().queueKey({eng::KeyPhase::Down, "back"});
    h_->frames(1);
    EXPECT_FALSE(scenes().isMoving()) << "the press must not move";
    h_->engine().queueKey({eng::KeyPhase::Up, "back"});
    h_->frames(1);
    const double released = h_->now();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 2000));
    const shelltest::Visit& hub = rec_.last("gamescreen");
    EXPECT_EQ(hub.showWill, released);
    EXPECT_GE(hub.showDid - released, 400 - 1e-6);
    EXPECT_LT(hub.showDid - released, 400 + shelltest::kFrame);
    // No curtain and no transit: the transit scene never showed, the curtain never moved.
    for (const std::string& e : rec_.events) EXPECT_EQ(e.find("loadnextscene"), std::string::npos);
    EXPECT_EQ(curtain()->y(), 0.0);
    EXPECT_EQ(curtain()->alpha(), 0.0);
    // The arriving hub removed the car selection.
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"gamescreen"});
}

TEST_F(BackKey, LeftToTheSystemInTheTitleAndTheHub) {
    boot();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 2000));
    h_->back();
    EXPECT_EQ(h_->systemBacks(), 1u);
    arriveAt("gamescreen");
    EXPECT_EQ(game().state.returnTo, "nil");
    h_->back();
    EXPECT_EQ(h_->systemBacks(), 2u);
    EXPECT_FALSE(scenes().isMoving());
}

TEST_F(BackKey, RemovesABlackrectLeftStanding) {
    boot();
    arriveAt("mainwash");
    // As after a wash's iris exit: a black rectangle over the whole visible screen.
    eng::RectRef blackrect = h_->engine().newRect(h_->engine().stage(), 240, 160, 570, 360);
    blackrect->setFillColor(0, 0, 0);
    game().globals.blackrect = blackrect;
    h_->back();
    EXPECT_TRUE(blackrect->isRemoved());
    EXPECT_EQ(game().globals.blackrect, nullptr);
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 2000));
}

}  // namespace
