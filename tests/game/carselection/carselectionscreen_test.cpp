// The car selection's scene flow: arrival with the curtain and by the back key, the chosen car in
// front, choosing by a tap, the three buttons and the back key, the idle hint, the ambient track,
// the visit counters with the prompts, the black cover of a wash scene's exit, and the road from
// the hub's start button.
#include "carselection_fixture.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/backgroundtrack.hpp"

namespace {

using carseltest::CarSelFixture;
using carseltest::kClickMs;
using game::Track;

class Flow : public CarSelFixture {
  protected:
    void SetUp() override { boot(); }
    const eng::ImageRef& curtain() { return game().globals.loading_top; }
    // Into the car selection with the curtain down, as a move behind the curtain arrives.
    void arriveBehindCurtain() {
        // The press that moved here left the gate shut.
        game().state.buttonsactive = 0;
        curtain()->setAlpha(1.0);
        curtain()->setY(320 - game().soY());
        game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 1000));
    }
};

TEST_F(Flow, ArrivalBehindTheCurtainOpensTheButtonsOnlyWhenItIsUp) {
    game().state.selectedcar = 7;
    arriveBehindCurtain();
    const double arrived = h_->now();
    // The chosen car is in front before the curtain rises; the start-wash button rises at 250 ms.
    EXPECT_EQ(carousel().currentcar(), 7);
    EXPECT_DOUBLE_EQ(rotation(6), -90.0);
    EXPECT_DOUBLE_EQ(rotation(7), 0.0);
    EXPECT_DOUBLE_EQ(rotation(8), 90.0);
    EXPECT_DOUBLE_EQ(badge(7), 1.0);
    EXPECT_DOUBLE_EQ(gfx("btn_startwash")->y(), L().startpos);
    ASSERT_EQ(plays(6).size(), 1u);
    EXPECT_EQ(plays(6)[0]->path, "sounds/garagedoor1.wav");
    EXPECT_DOUBLE_EQ(plays(6)[0]->cutMs, 1400.0);
    h_->advance(600);
    EXPECT_DOUBLE_EQ(gfx("btn_startwash")->y(), L().goalpos);

    // A press while the curtain rises does nothing.
    EXPECT_EQ(game().state.buttonsactive, 0);
    tapObject(gfx("btn_back"));
    EXPECT_TRUE(plays(5).empty());
    // A tap on the car only settles, but a swipe turns the carousel.
    swipe(0);
    EXPECT_TRUE(plays(5).empty());
    swipe(-60);
    EXPECT_EQ(carousel().currentcar(), 8);

    // Up after 1 + 2200 ms, play 10 ms later: curtain alpha 0, gate open, hint running.
    ASSERT_TRUE(h_->advanceUntil([&] { return scene()->active(); }, 3000));
    EXPECT_NEAR(h_->now() - arrived, 2211.0, 2 * eng::kFrameMs);
    EXPECT_EQ(curtain()->alpha(), 0.0);
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_TRUE(game().globals.activeScreen);
    EXPECT_TRUE(scene()->hintbusy());
    EXPECT_EQ(game().state.returnTo, "gamescreen");
}

TEST_F(Flow, LayersFromTheSkyToTheHand) {
    arrive();
    const auto& children = scene()->view()->children();
    // The banner's two objects come last, built into the view after it.
    ASSERT_EQ(children.size(), 1u + 7 + 21 + 1 + 1 + 2);
    EXPECT_EQ(children[31], prompts_->banner);
    EXPECT_EQ(children[32], prompts_->icon);
    EXPECT_EQ(children[0], gfx("sky"));
    for (int i = 0; i < 7; ++i) EXPECT_EQ(children[1 + i], L().stars()[i]);
    for (int k = 1; k <= 21; ++k) EXPECT_EQ(children[7 + k], carousel().group(k)) << "car " << k;
    EXPECT_EQ(children[29], gfx("btn_startwash")) << "the start-wash button above the cars";
    EXPECT_EQ(children[30], L().groups.at("gui"));
    EXPECT_EQ(L().groups.at("gui")->children().back(), gfx("hand"));
    // Each car group: the invisible arm, then the car picture 2.1 H above the hub.
    auto car1 = carousel().group(1);
    ASSERT_EQ(car1->numChildren(), 2);
    EXPECT_EQ(car1->child(1)->alpha(), 0.0);
    EXPECT_NEAR(car1->child(1)->contentBounds().yMin, 160.0, 1e-9) << "the arm reaches 2 H above the hub";
    EXPECT_EQ(car1->child(2), L().vehicleimages()[0]);
    EXPECT_DOUBLE_EQ(car1->x(), 240.0);
    EXPECT_DOUBLE_EQ(car1->y(), 800.0);
}

TEST_F(Flow, ArrivalByTheBackKeyPlaysAtOnceWithoutDoorSound) {
    ASSERT_EQ(curtain()->alpha(), 0.0);
    game().gotoScene("carselectionscreen", {eng::SceneEffect::Fade, 400, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 1000));
    EXPECT_TRUE(scene()->active());
    EXPECT_TRUE(plays(6).empty());
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_TRUE(scene()->hintbusy());
}

TEST_F(Flow, TappingTheCarChoosesItAndMovesToThePrewashAfterTheClick) {
    arrive();
    carousel().jumptocar(5);
    swipe(0);
    EXPECT_EQ(game().state.buttonsactive, 0);
    ASSERT_EQ(plays(5).size(), 1u);
    EXPECT_EQ(plays(5)[0]->path, "sounds/clicksound.wav");
    // Before the move starts a swipe still turns the carousel: the car in front then is washed.
    swipe(-60);
    EXPECT_EQ(carousel().currentcar(), 6);
    const double clickEnd = plays(5)[0]->startMs + kClickMs;
    ASSERT_TRUE(h_->advanceUntil([&] { return !game().state.nextscene.empty(); }, 500));
    EXPECT_GE(h_->now(), clickEnd + 10 - 1e-6);
    EXPECT_LT(h_->now(), clickEnd + 10 + 2 * eng::kFrameMs);
    EXPECT_EQ(game().state.nextscene, "prewash");
    EXPECT_EQ(game().state.selectedcar, 6);
    EXPECT_EQ(curtain()->alpha(), 1.0);
    // The curtain drops and the transit moves on (to the hub's fallback while the pre-wash is not
    // there yet).
    ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "loadnextscene"; }, 3000));
}

TEST_F(Flow, AChoiceWithoutAClickReopensTheGate) {
    boot({.clicksound = false});
    arrive();
    swipe(0);
    EXPECT_EQ(game().state.buttonsactive, 1);
    h_->advance(500);
    EXPECT_EQ(game().state.nextscene, "");
    // The buttons are not dead either: without a click they only reopen the gate.
    tapObject(gfx("btn_info"));
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_EQ(game().state.nextscene, "");
}

TEST_F(Flow, ButtonsDropTheCurtainWithTheirClickAndStoreTheCar) {
    struct Case {
        const char* button;
        const char* target;
    };
    const Case cases[] = {{"btn_back", "gamescreen"}, {"btn_startwash", "prewash"}, {"btn_info", "infoscreen"}};
    for (const Case& c : cases) {
        boot();
        arrive();
        h_->advance(600);  // the start-wash button is up
        carousel().jumptocar(4);
        h_->advance(600);
        const double ySoY = curtain()->y();
        tapObject(gfx(c.button));
        EXPECT_EQ(game().state.buttonsactive, 0) << c.button;
        ASSERT_EQ(plays(5).size(), 1u) << c.button;
        EXPECT_EQ(game().state.nextscene, c.target) << c.button << ": at once, with the click";
        EXPECT_EQ(game().state.selectedcar, 4) << c.button;
        EXPECT_EQ(curtain()->alpha(), 1.0) << c.button;
        h_->frames(3);
        EXPECT_GT(curtain()->y(), ySoY) << c.button << ": the curtain is dropping while the click plays";
        ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "loadnextscene"; }, 3000)) << c.button;
    }
}

TEST_F(Flow, TheBackKeyGoesToTheHubWithoutStoring) {
    arrive();
    carousel().jumptocar(9);
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "gamescreen"; }, 1000));
    EXPECT_EQ(game().state.selectedcar, 1);
    EXPECT_TRUE(plays(5).empty());
}

TEST_F(Flow, TheIdleHintComesAfterNineSecondsWithoutACountedTouch) {
    arrive();
    const double t0 = h_->now();
    auto hand = gfx("hand");
    // The first hint at the start of play: fade in, slide left to 0.35 W, fade out, back to 0.65 W.
    ASSERT_TRUE(scene()->hintbusy());
    ASSERT_TRUE(h_->advanceUntil([&] { return hand->x() < 168.5; }, 3000));
    EXPECT_DOUBLE_EQ(hand->alpha(), 1.0);
    ASSERT_TRUE(h_->advanceUntil([&] { return !scene()->hintbusy(); }, 3000));
    EXPECT_LT(h_->now() - t0, 2300.0);
    EXPECT_DOUBLE_EQ(hand->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(hand->x(), 312.0);

    // No counted touch: the check at 10 s plays it; one still running is not restarted.
    h_->advance(t0 + 9900 - h_->now());
    EXPECT_FALSE(scene()->hintbusy());
    h_->advance(200);
    ASSERT_TRUE(scene()->hintbusy());
    const double hintStart = h_->now();
    h_->advance(1000);
    scene()->showswipehint();
    ASSERT_TRUE(h_->advanceUntil([&] { return !scene()->hintbusy(); }, 3000));
    EXPECT_LT(h_->now() - hintStart, 2300.0);

    // A touch on the sky at 15 s stamps the clock: the check at 20 s finds no idle player, the
    // one at 30 s does.
    h_->advance(t0 + 15000 - h_->now());
    h_->tap(20, 200);
    h_->advance(t0 + 20100 - h_->now());
    EXPECT_FALSE(scene()->hintbusy());
    h_->advance(10000);
    EXPECT_TRUE(scene()->hintbusy());
}

TEST_F(Flow, TheAmbientTrackRestartsFromItsBeginningAndOutlivesTheScene) {
    game::backgroundtrack(game(), Track::MenuMusic);
    ASSERT_TRUE(game::backgroundtrackplaying(game(), Track::MenuMusic));
    for (int visit = 1; visit <= 2; ++visit) {
        const std::size_t ambientPlays = plays(2).size();
        arrive();
        EXPECT_FALSE(game::backgroundtrackplaying(game(), Track::MenuMusic));
        ASSERT_EQ(plays(2).size(), ambientPlays + 1) << "visit " << visit << ": a new play from the start";
        EXPECT_EQ(plays(2).back()->path, "sounds/Ingame.mp3");
        EXPECT_LT(plays(2).back()->loops, 0) << "looping forever";
        leave();
        EXPECT_TRUE(game::backgroundtrackplaying(game(), Track::NatureNoise));
    }
}

TEST_F(Flow, VisitCountersBringThePopupAndTheBanner) {
    ASSERT_EQ(game().globals.sessioncounter, 1);
    for (int visit = 1; visit <= 23; ++visit) {
        const int popups = prompts_->popups;
        arrive();
        EXPECT_EQ(game().globals.sessioncounter, visit + 1);
        EXPECT_EQ(game().globals.werbecounter, visit);
        EXPECT_EQ(prompts_->builds, visit);
        const bool popup = visit == 3 || visit == 8 || visit == 15 || visit == 21;
        EXPECT_EQ(prompts_->popups - popups, popup ? 1 : 0) << "visit " << visit;
        if (visit <= 2) {
            // The banner slides in from the second visit on: 2000 ms after 1500, then its icon.
            auto banner = prompts_->banner;
            const double x0 = banner->x();
            h_->advance(1400);
            EXPECT_DOUBLE_EQ(banner->x(), x0) << "visit " << visit;
            h_->advance(2200);
            if (visit == 1) {
                EXPECT_DOUBLE_EQ(banner->x(), x0) << "the first visit keeps it out of sight";
            } else {
                EXPECT_DOUBLE_EQ(banner->x(), game().globals.blackborder_left->x());
                EXPECT_LT(prompts_->icon->alpha(), 1.0);
                h_->advance(900);
                EXPECT_DOUBLE_EQ(prompts_->icon->alpha(), 1.0);
                EXPECT_TRUE(prompts_->icon->isPlaying());
            }
        }
        leave();
        EXPECT_EQ(prompts_->deletes, visit) << "the banner goes with the scene";
    }
}

TEST_F(Flow, ABlackCoverLeftByAWashExitIsRemovedOnArrival) {
    auto cover = engine().newRect(engine().stage(), 240, 160, 570, 360);
    cover->setFillColor(0, 0, 0);
    game().globals.blackrect = cover;
    arrive();
    EXPECT_TRUE(cover->isRemoved());
    EXPECT_FALSE(game().globals.blackrect);
}

// The real hub and its start button lead here; a swipe and a tap lead on with the chosen car.
TEST(CarSelectionRoad, FromTheHubsStartButtonToThePrewashWithTheChosenCar) {
    support::Harness h;
    h.bootGame();
    auto settled = [&](const std::string& name) {
        auto& s = h.engine().scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    };
    game::Game& g = h.game();
    auto& hub = g.loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    // The hub plays (its car sound started with its controls).
    ASSERT_TRUE(h.advanceUntil([&] { return settled("gamescreen") && hub.soundplay.contains("carsound"); }, 40000));
    const eng::Bounds b = hub.gfx.at("btn_play")->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    ASSERT_TRUE(h.advanceUntil([&] { return settled("carselectionscreen") && g.state.buttonsactive == 1; }, 8000))
        << h.engine().scenes().current() << " " << g.state.buttonsactive << " " << g.state.nextscene;
    h.drag({{300, 128, 0}, {250, 128, 50}, {200, 128, 100}});
    h.advance(600);
    h.drag({{320, 128, 0}, {270, 128, 50}, {220, 128, 100}});
    h.advance(600);
    h.tap(240, 128);
    ASSERT_TRUE(h.advanceUntil([&] { return g.state.nextscene == "prewash"; }, 1000));
    EXPECT_EQ(g.state.selectedcar, 3);
    EXPECT_EQ(h.errorCount(), 0u);
}

}  // namespace
