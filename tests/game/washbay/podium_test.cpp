// The podium as a player meets it: arriving through the iris after a wash, the liquid rising with
// the washed-car count, the stars and the next button, the press back to the hub, and the back key.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <memory>

#include "engine/audio/virtual_backend.hpp"
#include "game/hub/gamescreen.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/podium/loadsiegertreppematerial.hpp"
#include "game/washbay/podium/siegertreppe.hpp"
#include "support/fixture_sounds.hpp"
#include "support/harness.hpp"

namespace {

constexpr double kFrame = 1000.0 / 60.0;
constexpr double kClickMs = 100.0;

class QuietScene : public eng::Scene {};

struct Sounds {
    bool click = true;
};

class PodiumTest : public ::testing::Test {
  protected:
    void boot(Sounds s = {}) {
        h_.reset();
        std::vector<std::pair<std::string, double>> files = {{"sounds/garagedoor1.wav", 2900},
                                                             {"sounds/Win.mp3", 3000},
                                                             {"sounds/Stars2.mp3", 1000},
                                                             {"sounds/MenuMusic.mp3", 5000},
                                                             {"sounds/Ingame.mp3", 6000}};
        if (s.click) files.push_back({"sounds/clicksound.wav", kClickMs});
        res_ = std::make_unique<support::FixtureResources>(files);
        support::HarnessOptions o;
        o.resourceRoot = res_->root();
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        scenes().registerScene("startscreen", [] { return std::make_unique<QuietScene>(); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }

    // As the main wash leaves it: the count raised, the back key on the car selection and, when
    // the iris closed, the blackrect over the transit.
    void arrive(int count, bool withBlackrect = true) {
        game().state.completedcars = count;
        game().state.returnTo = "carselectionscreen";
        if (withBlackrect) game::makeblackrect(game());
        game().state.nextscene = "siegertreppe";
        game().gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 10});
        ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "siegertreppe"; }, 3000));
        // Show "did" removes the blackrect (with the iris) or finds none.
        ASSERT_TRUE(h_->advanceUntil([&] { return podium() && !scenes().isMoving(); }, 3000));
        didAt_ = h_->now();
    }

    bool settled(const std::string& name) {
        return scenes().current() == name && !scenes().isMoving() && !scenes().hasPendingMove();
    }
    game::Game& game() { return h_->game(); }
    eng::SceneManager& scenes() { return h_->engine().scenes(); }
    game::loadsiegertreppematerial& L() {
        return game().loader<game::loadsiegertreppematerial>(game::loadsiegertreppematerial::kName);
    }
    game::siegertreppe* podium() { return dynamic_cast<game::siegertreppe*>(scenes().find("siegertreppe")); }
    eng::ObjectRef gfx(const std::string& key) { return L().gfx.at(key); }
    eng::EmitterNode& emitter(const std::string& key) {
        return *std::dynamic_pointer_cast<eng::EmitterNode>(gfx(key));
    }
    const eng::PlayRecord* lastPlay(int channel, const std::string& path) {
        const eng::PlayRecord* found = nullptr;
        for (const auto* p : h_->playsOn(channel))
            if (p->path == path) found = p;
        return found;
    }
    void tapButton() {
        const eng::Bounds b = gfx("nextbutton")->contentBounds();
        h_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }
    // Waits until the stars burst over the risen liquid.
    void waitForReward() {
        ASSERT_TRUE(h_->advanceUntil([&] { return lastPlay(11, "sounds/Stars2.mp3") != nullptr; }, 12000));
    }

    std::unique_ptr<support::FixtureResources> res_;
    std::unique_ptr<support::Harness> h_;
    double didAt_ = 0.0;
};

TEST_F(PodiumTest, TheLiquidRisesFourUnitsACarUpToFiftyCars) {
    struct Case {
        int count;
        double rise;
        double riseMs;
    };
    // The stars follow 50 ms after the jingle plus the rise's own time.
    for (const Case& c : {Case{0, 0, 600}, Case{1, 4, 640}, Case{12, 48, 1080}, Case{50, 200, 2600},
                          Case{120, 200, 2600}, Case{-7, 0, 600}}) {
        SCOPED_TRACE(c.count);
        boot();
        arrive(c.count, false);
        const double startY = gfx("glas_fill")->y();
        EXPECT_NEAR(startY, 203.04, 1e-9);
        waitForReward();
        const eng::PlayRecord* win = lastPlay(29, "sounds/Win.mp3");
        const eng::PlayRecord* stars = lastPlay(11, "sounds/Stars2.mp3");
        ASSERT_TRUE(win && stars);
        EXPECT_NEAR(stars->startMs - win->startMs, 50 + c.riseMs, 1.5 * kFrame);
        EXPECT_NEAR(gfx("glas_fill")->y(), 203.04 - c.rise, 1e-9);
        EXPECT_EQ(emitter("sternchenemitter").emitter().state(), eng::EmitterState::Playing);
    }
}

TEST_F(PodiumTest, FiftyCarsFillTheGlassToJustBelowItsCentreAndTheMaskStays) {
    boot();
    arrive(50, false);
    const eng::GroupRef glasfill = L().groups.at("glasfill");
    const double maskY = glasfill->maskY();
    waitForReward();
    const eng::Point centre = gfx("glas_fill")->localToContent(0, 0);
    const eng::Point glass = L().groups.at("glas")->localToContent(0, 0);
    EXPECT_NEAR(centre.y - glass.y, 3.04, 1e-9);
    EXPECT_EQ(glasfill->maskY(), maskY);
    // The stars burst at 0.28 of the liquid's height above its centre.
    EXPECT_NEAR(gfx("sternchenemitter")->y(), centre.y - 0.28 * 282, 1e-9);
    EXPECT_NEAR(gfx("sternchenemitter")->x(), 240, 1e-9);
}

TEST_F(PodiumTest, TheCelebrationWaitsForTheIrisOnlyWhenItCameThroughOne) {
    boot();
    arrive(3, true);
    EXPECT_FALSE(game().globals.blackrect);
    EXPECT_TRUE(L().cover.blackscenebg->isVisible());
    ASSERT_TRUE(h_->advanceUntil([&] { return lastPlay(29, "sounds/Win.mp3") != nullptr; }, 4000));
    EXPECT_NEAR(lastPlay(29, "sounds/Win.mp3")->startMs - didAt_, 2502, 1.5 * kFrame);
    EXPECT_FALSE(L().cover.blackscenebg->isVisible());

    boot();
    arrive(3, false);
    const eng::PlayRecord* win = lastPlay(29, "sounds/Win.mp3");
    ASSERT_TRUE(win);
    EXPECT_NEAR(win->startMs, didAt_, kFrame);
    EXPECT_FALSE(L().cover.blackscenebg->isVisible());
}

TEST_F(PodiumTest, LoadingLeavesEverythingStillAndLayeredBackToFront) {
    boot();
    arrive(0, true);
    const eng::GroupRef view = podium()->view();
    std::vector<eng::ObjectRef> want = {gfx("background"), gfx("sun1"), gfx("sun2"), gfx("foreground"),
                                        L().groups.at("glas"), gfx("confetti"), gfx("sternchenemitter"),
                                        L().groups.at("gui"), gfx("blackscenebg")};
    EXPECT_EQ(view->children(), want);
    EXPECT_EQ(gfx("background")->name, "background");
    EXPECT_EQ(gfx("nextbutton")->name, "play");
    EXPECT_EQ(gfx("nextbutton")->alpha(), 0.0);
    EXPECT_EQ(gfx("sun2")->yScale(), -3.0);
    EXPECT_EQ(emitter("sternchenemitter").emitter().state(), eng::EmitterState::Stopped);
    // Confetti is already falling under the blackrect.
    EXPECT_EQ(emitter("confetti").emitter().state(), eng::EmitterState::Playing);
    EXPECT_NEAR(gfx("confetti")->y(), game().soY() - 64, 1e-9);
    // The mask sits on the fill's group, not on the fill.
    EXPECT_TRUE(L().groups.at("glasfill")->mask());
    EXPECT_FALSE(gfx("glas_fill")->mask());
}

TEST_F(PodiumTest, TheSunbeamsTurnOnWithoutEnd) {
    boot();
    arrive(0, false);
    const double r1 = gfx("sun1")->rotation(), r2 = gfx("sun2")->rotation();
    h_->advance(4800 * 3 + 100);
    EXPECT_NEAR(gfx("sun1")->rotation() - r1, 135 + 45 * 100 / 4800.0, 1.0);
    EXPECT_NEAR(gfx("sun2")->rotation() - r2, -45 * (14500 / 5800.0), 1.0);
}

TEST_F(PodiumTest, TheNextButtonPulsesOnWithoutEnd) {
    boot();
    arrive(0, false);
    waitForReward();
    // One pulse: 280 ms wait, 1100 ms to 1.05, 80 ms wait, 800 ms back to 1.
    int peaks = 0;
    bool up = false;
    for (int f = 0; f < 600; ++f) {  // 10 s
        h_->frames(1);
        const double s = gfx("nextbutton")->xScale();
        if (!up && s > 1.049) up = true, ++peaks;
        if (up && s < 1.001) up = false;
    }
    EXPECT_EQ(peaks, 4);  // peaks at 1380, 3640, 5900 and 8160 ms
}

TEST_F(PodiumTest, TheNextButtonListensFromItsFadeInAndLeadsToTheHub) {
    boot();
    arrive(5, false);
    waitForReward();
    const double rewardAt = lastPlay(11, "sounds/Stars2.mp3")->startMs;
    // Before the fade-in begins the button is not there yet: the backdrop only stamps the clock.
    h_->advance(1000);
    game().globals.timewithoutpush = 0;
    tapButton();
    h_->frames(2);
    EXPECT_TRUE(h_->playsOn(5).empty());
    EXPECT_GT(game().globals.timewithoutpush, 0);
    EXPECT_EQ(game().state.buttonsactive, 1);
    // From 1800 ms after the stars it takes a press, still partly transparent.
    ASSERT_TRUE(h_->advanceUntil([&] { return h_->now() >= rewardAt + 1800 + kFrame; }, 3000));
    EXPECT_LT(gfx("nextbutton")->alpha(), 0.5);
    tapButton();
    h_->frames(1);
    ASSERT_EQ(h_->playsOn(5).size(), 1u);
    EXPECT_EQ(game().state.buttonsactive, 0);
    EXPECT_FALSE(game().globals.activeScreen);
    // A second press during the dip is refused.
    tapButton();
    h_->frames(2);
    EXPECT_EQ(h_->playsOn(5).size(), 1u);
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 6000));
    EXPECT_EQ(game().state.nextscene, "gamescreen");
    EXPECT_EQ(scenes().find("siegertreppe"), nullptr);
}

TEST_F(PodiumTest, APressDipsFromWhereverThePulseStoodAndComesBackToExactlyOne) {
    for (double after : {2000.0, 2700.0, 3400.0}) {
        SCOPED_TRACE(after);
        boot();
        arrive(0, false);
        waitForReward();
        h_->advance(after);
        const double s = gfx("nextbutton")->xScale();
        EXPECT_GE(s, 1.0);
        EXPECT_LE(s, 1.05);
        tapButton();
        const double pressAt = h_->now() + kFrame;  // the release lands in the next frame
        double lowest = s;
        const eng::PlayRecord* door = nullptr;
        while (!door && h_->now() < 60000) {
            h_->frames(1);
            lowest = std::min(lowest, gfx("nextbutton")->xScale());
            door = lastPlay(6, "sounds/garagedoor1.wav");
        }
        ASSERT_TRUE(door);
        EXPECT_NEAR(lowest, s - 0.2, 0.01);
        EXPECT_EQ(gfx("nextbutton")->xScale(), 1.0);
        EXPECT_EQ(gfx("nextbutton")->yScale(), 1.0);
        EXPECT_EQ(door->cutMs, 1450);
        // Dip 1 + 160 ms, return 3 + 160 ms, then the curtain.
        EXPECT_NEAR(door->startMs - pressAt, 324, 2 * kFrame);
        // The pulse is over: the scale stays at 1 while the curtain drops.
        h_->advance(1200);
        EXPECT_EQ(gfx("nextbutton")->xScale(), 1.0);
    }
}

TEST_F(PodiumTest, WithoutAClickSoundAPressIsDroppedAndTheGateReopens) {
    boot({.click = false});
    arrive(2, false);
    waitForReward();
    h_->advance(2000);
    tapButton();
    h_->frames(2);
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_TRUE(game().globals.activeScreen);
    h_->advance(2000);
    EXPECT_EQ(scenes().current(), "siegertreppe");
    EXPECT_NE(gfx("nextbutton")->xScale(), 0.8);
}

TEST_F(PodiumTest, TheBackKeyGoesToTheCarSelectionAndLeavesTheCountAlone) {
    boot();
    arrive(7, true);
    h_->advance(1000);
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 3000));
    EXPECT_EQ(game().state.completedcars, 7);
    EXPECT_FALSE(std::filesystem::exists(h_->documents() / "washedcarsfree.txt"));
    // Nothing of the podium runs on: its loops and the celebration were cancelled with the hide.
    const std::size_t plays = h_->mixer().plays().size();
    h_->advance(8000);
    EXPECT_EQ(h_->mixer().plays().size(), plays);
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
