// Start-up: the run-long objects, the device-dependent defaults and the move to the title, all
// through the real start-up on the harness.
#include <gtest/gtest.h>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/channelplan.hpp"
#include "game/shell/linksettings.hpp"
#include "game/shell/seasonalvariant.hpp"
#include "shell_fixture.hpp"

namespace {

using shelltest::ShellFixture;

// Adds nothing to ShellFixture beyond a suite name. No boot happens in a set-up step: each test
// calls boot() itself, because several must change the harness options first and the values
// checked here are fixed during start-up.
class StartUp : public ShellFixture {};

TEST_F(StartUp, SetsTheStateDefaultsAndGlobals) {
    boot();
    const game::State& s = game().state;
    EXPECT_EQ(s.selectedcar, 1);
    EXPECT_EQ(s.completedcars, 0);
    // The colour is kept as fractions of 1, so 22 of 255 becomes about 0.0863. The comparison
    // allows for rounding in the last bits.
    EXPECT_DOUBLE_EQ(s.color_R, 22.0 / 255.0);
    EXPECT_DOUBLE_EQ(s.color_G, 119.0 / 255.0);
    EXPECT_DOUBLE_EQ(s.color_B, 228.0 / 255.0);
    EXPECT_EQ(s.colorindex1, 2);
    EXPECT_EQ(s.colorindex2, 16);
    EXPECT_EQ(s.addless, 1.0);
    EXPECT_EQ(s.musicon, 1);
    EXPECT_EQ(s.buttonsactive, 1);
    EXPECT_EQ(s.nextscene, "");
    // The two unset values differ: returnTo starts as the literal text "nil", nextscene as an
    // empty string, so a test for one does not work for the other.
    EXPECT_EQ(s.returnTo, "nil");

    const game::Globals& g = game().globals;
    EXPECT_EQ(g.gameurl, game::linksettings::gameurl);
    EXPECT_EQ(g.globallanguage, "en");
    EXPECT_EQ(g.sessioncounter, 1);
    EXPECT_EQ(g.werbecounter, 0);
    EXPECT_EQ(g.werbungon, 1);
    EXPECT_TRUE(g.activeScreen);
    EXPECT_EQ(g.timewithoutpush, 0);
    EXPECT_FALSE(g.sireneOn);
    EXPECT_FALSE(g.shower);
    EXPECT_FALSE(g.machinedragged);
    EXPECT_EQ(g.charaface, 1);
    EXPECT_EQ(g.characloth, 1);
    EXPECT_EQ(g.charahair, 1);

    // Channels 1 to 3 stay out of every automatic choice; both tracks are loaded, neither plays.
    EXPECT_EQ(audio().reservedChannels(), 3);
    // The search begins at channel 1 and must skip the three reserved ones, so 4 is the first
    // answer. It also shows that start-up has left channel 4 idle.
    EXPECT_EQ(audio().findFreeChannel(1), 4);
    EXPECT_TRUE(audio().isLoaded(g.backgroundMusic));
    EXPECT_TRUE(audio().isLoaded(g.naturenoiseSound));
    EXPECT_TRUE(g.backgroundMusicChannel.empty());
    EXPECT_TRUE(g.natureSoundChannel.empty());
    EXPECT_TRUE(h_->engine().keys().hasListener("onKeyEvent"));
    EXPECT_EQ(h_->engine().renderer().clearColor(), (eng::Color{0.2, 0.6, 1.0, 1.0}));
    // No status bar, and the system navigation kept hidden for the whole run.
    EXPECT_TRUE(h_->platform().statusBarHidden());
    EXPECT_TRUE(h_->platform().navigationHidden());
}

TEST_F(StartUp, LayersThePreloadPictureCurtainAndBars) {
    boot();
    const game::Globals& g = game().globals;
    const auto& stage = h_->engine().stage();
    // Preload picture beneath the scenes, the curtain above them, the bars above the curtain.
    ASSERT_EQ(stage->numChildren(), 5);
    // child() counts from 1, back to front. A new object put on the stage during start-up shifts
    // these indices and breaks the layering checked here.
    EXPECT_EQ(stage->child(1), g.preloadPicture);
    EXPECT_EQ(stage->child(2), h_->engine().sceneLayer());
    EXPECT_EQ(stage->child(3), g.loading_top);
    EXPECT_EQ(stage->child(4), g.blackborder_left);
    EXPECT_EQ(stage->child(5), g.blackborder_right);

    EXPECT_EQ(g.preloadPicture->picture()->path, "images/bg_preload.jpg");
    EXPECT_EQ(g.preloadPicture->width(), 570);
    EXPECT_EQ(g.preloadPicture->height(), 360);
    // The centre of the 480 x 320 content area. At 570 x 360 the picture overhangs it by 45 units
    // at each side and 20 above and below, enough for the extra height of a 4:3 screen.
    EXPECT_EQ(g.preloadPicture->x(), 240);
    EXPECT_EQ(g.preloadPicture->y(), 160);

    // Parked: bottom edge on the top of the visible screen, invisible.
    EXPECT_EQ(g.loading_top->anchorX(), 0.5);
    EXPECT_EQ(g.loading_top->anchorY(), 1.0);
    EXPECT_EQ(g.loading_top->x(), 240);
    // With anchorY at 1.0 the y value is the bottom edge, so the curtain spans -360 to 0, just out
    // of view above a screen whose top is at 0.
    EXPECT_EQ(g.loading_top->y(), 0);
    EXPECT_EQ(g.loading_top->alpha(), 0);
    EXPECT_EQ(g.loading_top->width(), 570);
    EXPECT_EQ(g.loading_top->height(), 360);

    // The bars' centre y stays 240 so they still cover the screen when the title pans the stage.
    struct Bar {
        // A reference to the handle held in the globals, not a copy; the globals outlive the loop.
        const eng::RectRef& bar;
        double x, anchorX;
    };
    // Each bar is anchored on its inner edge, where the 570-wide pictures end: the left bar covers
    // x from -557 to -45, the right one 525 to 1037. Centred on 240 and 1024 high, both cover y
    // from -272 to 752.
    for (const Bar& b : {Bar{g.blackborder_left, 240 - 285, 1.0}, Bar{g.blackborder_right, 240 + 285, 0.0}}) {
        EXPECT_EQ(b.bar->x(), b.x);
        EXPECT_EQ(b.bar->y(), 240);
        EXPECT_EQ(b.bar->anchorX(), b.anchorX);
        EXPECT_EQ(b.bar->width(), 512);
        EXPECT_EQ(b.bar->height(), 1024);
        EXPECT_EQ(b.bar->fillColor(), (eng::Color{0, 0, 0, 1}));
    }
}

TEST_F(StartUp, ParksTheCurtainAboveATallScreen) {
    // 4:3: the visible screen reaches 20 units above the content area.
    support::HarnessOptions o = harnessOptions();
    // The 480-unit width gives 1024 / 480 = 2.133 pixels per unit, so 768 pixels show 360 units.
    // The 40 units beyond the content height are split evenly, which puts the visible top at -20.
    o.pixelW = 1024;
    o.pixelH = 768;
    boot(o);
    EXPECT_DOUBLE_EQ(game().soY(), -20.0);
    EXPECT_DOUBLE_EQ(curtain()->y(), -20.0);
}

TEST_F(StartUp, FadesToTheTitleAfterTheFirstFrame) {
    boot(harnessOptions(), /*standInTitle=*/true);
    // Boot only arranges the move. No scene is current until frames run.
    EXPECT_EQ(scenes().current(), "");
    // saw() must come first: it stops last() from being asked for a visit that is not recorded
    // yet. showDid stays negative until the fade has finished.
    ASSERT_TRUE(h_->advanceUntil(
        [&] { return rec_.saw("startscreen") && rec_.last("startscreen").showDid >= 0; }, 2000));
    const shelltest::Visit& v = rec_.last("startscreen");
    // The 1 ms tween ends in the first frame; the default fade of 400 ms follows.
    EXPECT_NEAR(v.showWill, shelltest::kFrame, 1e-6);
    // The end of the fade is noticed on a frame, so it may come up to one frame late but not
    // early. The 1e-6 absorbs rounding in the summed frame times.
    EXPECT_GE(v.showDid - v.showWill, 400 - 1e-6);
    EXPECT_LT(v.showDid - v.showWill, 400 + shelltest::kFrame);
    // The preload picture stays under the title.
    EXPECT_FALSE(game().globals.preloadPicture->isRemoved());
    EXPECT_EQ(game().globals.preloadPicture->alpha(), 1.0);
}

TEST_F(StartUp, MovesOnToTheTitle) {
    boot();
    // Waits until the title has settled, so errors raised while it is built and shown are included
    // in the count below.
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 2000));
    EXPECT_NE(h_->engine().scenes().find("startscreen"), nullptr);
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(StartUp, CollectsGarbageOneMillisecondAfterStart) {
    boot();
    // The collection hangs on a timer, so boot alone must not run it. One frame is longer than 1
    // ms and is enough to fire it.
    EXPECT_EQ(game().garbagecollections(), 0);
    h_->frames(1);
    EXPECT_EQ(game().garbagecollections(), 1);
}

// The match is exact and case-sensitive: a lower-case "iphone4,1" or a trailing space gets the
// normal factor 1.0, and so does iPhone4,2, right beside the last slow model. The factor is set at
// start-up, hence a new boot for each row.
TEST_F(StartUp, SpeedFactorByModelIdentifier) {
    const struct {
        const char* model;
        double addless;
    } cases[] = {
        {"iPhone1,1", 0.4},  {"iPhone1,2", 0.4}, {"iPhone2,1", 0.4}, {"iPhone3,1", 0.4}, {"iPhone3,2", 0.4},
        {"iPhone3,3", 0.4},  {"iPhone4,1", 0.4}, {"iPhone4,2", 1.0}, {"iPhone5,1", 1.0}, {"iphone4,1", 1.0},
        {"iPhone4,1 ", 1.0}, {"", 1.0},          {"desktop", 1.0},
    };
    for (const auto& c : cases) {
        support::HarnessOptions o = harnessOptions();
        o.model = c.model;
        boot(o);
        EXPECT_EQ(game().state.addless, c.addless) << "model '" << c.model << "'";
    }
}

// The rows pin the edges to the second: 31 October 23:59:59 still gives the plain door, 1 November
// 00:00:00 the Christmas one, and January is plain again.
TEST_F(StartUp, SeasonalCurtainByLaunchDate) {
    const struct {
        eng::LocalDate date;
        const char* picture;
    } cases[] = {
        {{2025, 11, 30, 12, 0, 0}, "images/garagedoor_xmas.png"},
        {{2026, 1, 1, 12, 0, 0}, "images/garagedoor.png"},
        {{2025, 11, 1, 0, 0, 0}, "images/garagedoor_xmas.png"},
        {{2025, 10, 31, 23, 59, 59}, "images/garagedoor.png"},
        {{2025, 12, 24, 18, 0, 0}, "images/garagedoor_xmas.png"},
        {{2026, 6, 15, 10, 0, 0}, "images/garagedoor.png"},
    };
    for (const auto& c : cases) {
        support::HarnessOptions o = harnessOptions();
        o.date = c.date;
        boot(o);
        EXPECT_EQ(curtain()->picture()->path, c.picture)
            << c.date.year << "-" << c.date.month << "-" << c.date.day;
    }
}

TEST_F(StartUp, TheCurtainIsChosenOnceAtLaunch) {
    // A launch on New Year's Eve keeps the Christmas door into January.
    support::HarnessOptions o = harnessOptions();
    o.date = {2025, 12, 31, 23, 59, 58};
    boot(o);
    // Keeps the handle so that the later check can tell the same object from a new one with the
    // same picture.
    const eng::ImageRef door = curtain();
    // Three seconds from 23:59:58 lead to 00:00:01 on 1 January. The month is checked first, so
    // the test cannot pass without the year having turned.
    h_->advance(3000);
    EXPECT_EQ(h_->engine().clock().localDate().month, 1);
    EXPECT_EQ(curtain(), door);
    EXPECT_EQ(curtain()->picture()->path, "images/garagedoor_xmas.png");
}

// The part before a hyphen or underscore is taken and lower-cased, so "PT_br" gives "pt". A
// two-letter code such as "nb" is passed on as it is, while text that does not have the form of a
// locale falls back to "en".
TEST_F(StartUp, DeviceLanguageBecomesAShortCode) {
    const struct {
        const char* locale;
        const char* language;
    } cases[] = {{"de", "de"}, {"de-CH", "de"},       {"PT_br", "pt"},
                 {"nb", "nb"}, {"../images/x", "en"}, {"", "en"}};
    for (const auto& c : cases) {
        support::HarnessOptions o = harnessOptions();
        o.language = c.locale;
        boot(o);
        EXPECT_EQ(game().globals.globallanguage, c.language) << "locale '" << c.locale << "'";
    }
}

// Plain functions of a date, so no game is booted. The rows stand on both sides of each change:
// wintersky holds from November to January, Halloween runs from 10 to 31 October, and Christmas
// starts on 1 December. This is a month later than the Christmas curtain, so the rules must not be
// merged.
TEST(SeasonalVariant, SceneRulesByDate) {
    using game::seasonalvariant::InfoSeason;
    const struct {
        eng::LocalDate date;
        bool winter;
        InfoSeason info;
    } cases[] = {
        {{2026, 1, 31}, true, InfoSeason::Plain},       {{2026, 2, 1}, false, InfoSeason::Plain},
        {{2026, 10, 9}, false, InfoSeason::Plain},      {{2026, 10, 10}, false, InfoSeason::Halloween},
        {{2026, 10, 31}, false, InfoSeason::Halloween}, {{2026, 11, 1}, true, InfoSeason::Plain},
        {{2026, 12, 1}, true, InfoSeason::Christmas},   {{2026, 12, 31}, true, InfoSeason::Christmas},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(game::seasonalvariant::wintersky(c.date), c.winter) << c.date.month << "-" << c.date.day;
        EXPECT_EQ(game::seasonalvariant::infoseason(c.date), c.info) << c.date.month << "-" << c.date.day;
    }
}

}  // namespace
