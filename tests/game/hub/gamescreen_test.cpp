// The hub scene: its controls through the button gate, the background-track rule, the speaker
// toggle, the idle siren, the loops and the first arrival.
#include <cmath>

#include "game/shell/backgroundtrack.hpp"
#include "hub_fixture.hpp"

namespace {

using game::Track;
using hubtest::HubFixture;
using hubtest::kClickMs;

class Hub : public HubFixture {
protected:
    void SetUp() override {
        boot();
        arriveAtHub();
    }
    const eng::ImageRef& curtain() { return game().globals.loading_top; }
    bool curtainMoving() { return curtain()->y() != game().soY(); }
};

TEST_F(Hub, StartButtonDipsAfterTheClickAndThenDropsTheCurtain) {
    auto button = gfx("btn_play");
    // Wait until the pulse stands above 1.
    ASSERT_TRUE(h_->advanceUntil([&] { return button->xScale() > 1.02; }, 3000));
    tapObject(button);
    EXPECT_EQ(game().state.buttonsactive, 0);
    ASSERT_FALSE(plays(5).empty());
    EXPECT_EQ(plays(5).back()->path, "sounds/clicksound.wav");
    // The dip waits for the click: nothing moves while it plays.
    h_->advance(kClickMs - 3 * eng::kFrameMs);
    EXPECT_FALSE(hub()->pressing());
    // The dip starts from the scale the pulse stands at when the click has ended.
    double s = 0;
    ASSERT_TRUE(h_->advanceUntil([&] { s = button->xScale(); return hub()->pressing(); }, 500));
    double lowest = 10;
    bool backBeforeCurtain = false;
    ASSERT_TRUE(h_->advanceUntil(
        [&] {
            lowest = std::min(lowest, button->xScale());
            if (!curtainMoving() && button->xScale() == 1.0 && lowest < 1) backBeforeCurtain = true;
            return game().state.nextscene == "carselectionscreen";
        },
        1000));
    EXPECT_NEAR(lowest, s - 0.2, 0.01);
    EXPECT_TRUE(backBeforeCurtain);
    EXPECT_FALSE(game().globals.activeScreen);
    EXPECT_EQ(game().state.buttonsactive, 0);
    EXPECT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
}

TEST_F(Hub, ControlTable) {
    struct Case {
        const char* control;  // gfx or groups key
        bool isGroup;
        const char* nextscene;  // "" for a control that stays
    };
    const Case cases[] = {{"shop", true, "infoscreen"}, {"laboratory", true, "laboratory"}};
    for (const Case& c : cases) {
        boot();
        arriveAtHub();
        eng::ObjectRef target = c.isGroup ? eng::ObjectRef(L().groups.at(c.control)) : gfx(c.control);
        // The shop front and the laboratory building take the touch for their groups.
        tapObject(c.isGroup ? gfx(std::string(c.control) == "shop" ? "shopfront" : "laboratory") : target);
        EXPECT_EQ(game().state.buttonsactive, 0) << c.control;
        // The click ends 6 frames (100 ms) after the release; the move comes 10 ms later.
        h_->frames(6);
        EXPECT_EQ(game().state.nextscene, "") << c.control << " moves 10 ms after the click";
        h_->frames(1);
        EXPECT_EQ(game().state.nextscene, c.nextscene) << c.control;
        EXPECT_EQ(game().state.buttonsactive, 0) << c.control;
        EXPECT_TRUE(h_->advanceUntil([&] { return settled(c.nextscene); }, 5000)) << c.control;
    }
}

TEST_F(Hub, TheHiddenSpeechBubbleTakesNoTouchForTheShop) {
    // Over the shop, where only the speech bubble lies, still at alpha 0 between its cycles.
    auto bubble = L().groups.at("speechbubble");
    ASSERT_EQ(bubble->alpha(), 0.0);
    const eng::Bounds b = bubble->contentBounds();
    const eng::Point p{(b.xMin + b.xMax) / 2, b.yMin + 8};
    for (const char* key : {"shopfront", "shop_interior", "shopcharacter", "garage_speaker", "btn_play"}) {
        const eng::Bounds o = gfx(key)->contentBounds();
        ASSERT_FALSE(p.x >= o.xMin && p.x <= o.xMax && p.y >= o.yMin && p.y <= o.yMax) << key;
    }
    const std::size_t clicks = plays(5).size();
    h_->tap(p.x, p.y);
    h_->advance(200);
    EXPECT_EQ(plays(5).size(), clicks) << "no control was pressed";
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_EQ(game().state.nextscene, "");
    // Shown, the bubble is part of the shop like its building.
    bubble->setAlpha(1);
    h_->tap(p.x, p.y);
    EXPECT_EQ(game().state.buttonsactive, 0);
    EXPECT_TRUE(h_->advanceUntil([&] { return game().state.nextscene == "infoscreen"; }, 500));
}

TEST_F(Hub, AControlOfAnUnknownNameClicksAndReopensTheGateAtOnce) {
    auto speaker = gfx("garage_speaker");
    speaker->name = "duck";
    const std::size_t clicks = plays(5).size();
    tapObject(speaker);
    EXPECT_EQ(plays(5).size(), clicks + 1);
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_EQ(game().state.musicon, 1);
    h_->advance(300);
    EXPECT_EQ(game().state.nextscene, "");
}

TEST_F(Hub, SpeakerTogglesBothWays) {
    auto speaker = gfx("garage_speaker");
    ASSERT_EQ(game().state.musicon, 1);
    // 1 -> 0: the ambient track from its beginning, the speaker back to 1 in 200 ms.
    tapObject(speaker);
    EXPECT_EQ(game().state.musicon, 0);
    EXPECT_TRUE(game::backgroundtrackplaying(game(), Track::NatureNoise));
    EXPECT_FALSE(game::backgroundtrackplaying(game(), Track::MenuMusic));
    h_->advance(kClickMs + 20);
    EXPECT_EQ(game().state.buttonsactive, 1) << "a toggle stays: the gate reopens after the click";
    h_->advance(250);
    EXPECT_DOUBLE_EQ(speaker->xScale(), 1.0);
    // 0 -> 1: the pulse at once, the notes 2001 ms later, the menu music.
    const int pulses = hub()->pulsesteps();
    const int flights = hub()->noteflights(0);
    tapObject(speaker);
    EXPECT_EQ(game().state.musicon, 1);
    EXPECT_GT(hub()->pulsesteps(), pulses);
    EXPECT_TRUE(game::backgroundtrackplaying(game(), Track::MenuMusic));
    EXPECT_TRUE(hub()->pendingnotestart());
    h_->advance(1900);
    EXPECT_EQ(hub()->noteflights(0), flights);
    h_->advance(150);
    EXPECT_EQ(hub()->noteflights(0), flights + 1);
}

TEST_F(Hub, SwitchingOffBeforeTheNotesStartLeavesThemResting) {
    auto speaker = gfx("garage_speaker");
    tapObject(speaker);  // off
    h_->advance(200);
    tapObject(speaker);  // on: notes in 2001 ms
    h_->advance(500);
    tapObject(speaker);  // off again before they start
    const int flights = hub()->noteflights(2);
    h_->advance(2500);
    EXPECT_EQ(hub()->noteflights(2), flights);
    EXPECT_DOUBLE_EQ(gfx("note3")->xScale(), 0.1);
}

TEST_F(Hub, QuickTogglesLeaveOnePulseLoopAndOneFlightLoopPerNote) {
    auto speaker = gfx("garage_speaker");
    for (int i = 0; i < 6; ++i) {
        tapObject(speaker);
        h_->advance(kClickMs + 20);
    }
    ASSERT_EQ(game().state.musicon, 1);
    // One pulse step takes at least 1 + 50 + 1 + 150 ms and one note flight at least 50 + 1300
    // ms; a second loop beside the first would start steps closer together.
    std::vector<double> pulses, flights[3];
    int lastPulse = hub()->pulsesteps();
    int lastFlight[3] = {hub()->noteflights(0), hub()->noteflights(1), hub()->noteflights(2)};
    for (double end = h_->now() + 9000; h_->now() < end;) {
        h_->frames(1);
        if (hub()->pulsesteps() != lastPulse) pulses.push_back(h_->now());
        EXPECT_LE(hub()->pulsesteps() - lastPulse, 1);
        lastPulse = hub()->pulsesteps();
        for (int n = 0; n < 3; ++n) {
            if (hub()->noteflights(n) != lastFlight[n]) flights[n].push_back(h_->now());
            EXPECT_LE(hub()->noteflights(n) - lastFlight[n], 1);
            lastFlight[n] = hub()->noteflights(n);
        }
    }
    ASSERT_GE(pulses.size(), 12u);
    for (std::size_t i = 1; i < pulses.size(); ++i) EXPECT_GE(pulses[i] - pulses[i - 1], 202 - 1e-6);
    for (int n = 0; n < 3; ++n) {
        ASSERT_GE(flights[n].size(), 3u) << "note " << n + 1;
        for (std::size_t i = 1; i < flights[n].size(); ++i)
            EXPECT_GE(flights[n][i] - flights[n][i - 1], 1350 - 1e-6) << "note " << n + 1;
    }
}

TEST_F(Hub, CloudsSwingAtTheirOwnPace) {
    // Each first swing is linear from the loader's angle to -45 or +45 in a time from the range.
    const struct {
        double to, lo, hi;
    } swings[8] = {{-45, 22000, 32000}, {45, 48000, 96000}, {-45, 48000, 96000}, {45, 48000, 96000},
                   {-45, 48000, 96000}, {45, 48000, 96000}, {45, 32000, 64000},  {-45, 32000, 64000}};
    h_->advance(100);
    double r0[8];
    for (int i = 0; i < 8; ++i) r0[i] = L().groups.at("cloud" + std::to_string(i + 1))->rotation();
    const double t0 = h_->now();
    h_->advance(10000);
    const double elapsed = h_->now() - t0;
    for (int i = 0; i < 8; ++i) {
        const double rate = (L().groups.at("cloud" + std::to_string(i + 1))->rotation() - r0[i]) / elapsed;
        const double distance = swings[i].to - L().cloudangles[i];
        EXPECT_GE(std::abs(rate), std::abs(distance) / swings[i].hi - 1e-9) << "cloud " << i + 1;
        EXPECT_LE(std::abs(rate), std::abs(distance) / swings[i].lo + 1e-9) << "cloud " << i + 1;
        EXPECT_GT(rate * distance, 0) << "cloud " << i + 1 << " swings towards " << swings[i].to;
    }
}

TEST_F(Hub, TheRainbowFadesInAndOutOverSixSecondsEach) {
    auto rainbow = gfx("rainbow");
    ASSERT_EQ(rainbow->alpha(), 0.0);
    const double arrived = h_->now();
    ASSERT_TRUE(h_->advanceUntil([&] { return rainbow->alpha() > 0; }, 23000));
    const double risen = h_->now();
    EXPECT_GE(risen - arrived, 5400 - eng::kFrameMs);
    ASSERT_TRUE(h_->advanceUntil([&] { return rainbow->alpha() == 1.0; }, 7000));
    EXPECT_NEAR(h_->now() - risen, 6345, eng::kFrameMs + 1e-6);
    const double full = h_->now();
    ASSERT_TRUE(h_->advanceUntil([&] { return rainbow->alpha() < 1.0; }, 19000));
    const double falling = h_->now();
    EXPECT_GE(falling - full, 5500 - eng::kFrameMs);
    ASSERT_TRUE(h_->advanceUntil([&] { return rainbow->alpha() == 0.0; }, 7000));
    EXPECT_NEAR(h_->now() - falling, 6345, eng::kFrameMs + 1e-6);
}

TEST_F(Hub, IdleSirenEveryTenSecondsUnlessTheCarIsTouched) {
    const int before = playsOf("sounds/policesiren.wav");
    h_->advance(10000 + 100);
    EXPECT_EQ(playsOf("sounds/policesiren.wav"), before + 1);
    h_->advance(10000);
    EXPECT_EQ(playsOf("sounds/policesiren.wav"), before + 2);
    // A touch elsewhere does not count.
    h_->tap(20, 20);
    h_->advance(10000);
    EXPECT_EQ(playsOf("sounds/policesiren.wav"), before + 3);
    // Touching the car every few seconds keeps the siren away.
    const eng::Point car{L().cargroup()->x(), L().cargroup()->y()};
    for (int i = 0; i < 6; ++i) {
        h_->tap(car.x, car.y);
        h_->advance(4000);
    }
    EXPECT_EQ(playsOf("sounds/policesiren.wav"), before + 3);
}

// A scene that purges the hub on its arrival can end the hub while its siren still sounds; the
// siren's end report then comes after the hub is gone and must not reach it.
TEST_F(Hub, ASirenStillSoundingWhenTheHubIsPurgedReportsNothingAfterIt) {
    const int before = playsOf("sounds/policesiren.wav");
    ASSERT_TRUE(h_->advanceUntil([&] { return playsOf("sounds/policesiren.wav") > before; }, 12000));
    const std::uint64_t strays = h_->strayCallbacks();
    game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 1500));
    ASSERT_FALSE(engine().scenes().isLoaded("gamescreen"));
    h_->advance(3000);
    EXPECT_EQ(h_->strayCallbacks(), strays);
}

TEST_F(Hub, LoopsEndWhenTheirObjectIsGoneAndTheRegistryStaysBounded) {
    auto duck = gfx("duck");
    game().safeRemoveObject(duck);
    h_->advance(3000);
    EXPECT_EQ(engine().tweens().cancelObject(*duck), 0u);
    for (int i = 0; i < 12; ++i) h_->advance(10000);
    EXPECT_LT(game().transitionStash.size(), 200u);
}

TEST_F(Hub, NoClickSoundOnlyReopensTheGate) {
    boot({.clicksound = false});
    arriveAtHub();
    tapObject(gfx("garage_speaker"));
    EXPECT_EQ(game().state.musicon, 1);
    EXPECT_EQ(game().state.buttonsactive, 1);
    tapObject(gfx("btn_play"));
    h_->advance(600);
    EXPECT_EQ(game().state.nextscene, "");
    EXPECT_TRUE(game().globals.activeScreen);
}

TEST_F(Hub, FirstArrivalStartsAtOnceWithoutDoorSound) {
    boot();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    game().gotoScene("gamescreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 1000));
    EXPECT_TRUE(plays(6).empty());
    h_->frames(1);
    EXPECT_TRUE(L().soundplay.contains("carsound"));
    EXPECT_TRUE(game().globals.preloadPicture == nullptr || game().globals.preloadPicture->isRemoved());
}

// The buildings as drawn: a tap lands on what the picture shows there.
class HubAsDrawn : public HubFixture {};

TEST_F(HubAsDrawn, ATapOnTheGarageNeverOpensTheBuildingsBehindIt) {
    const struct {
        const char* what;
        double x, y;
        const char* nextscene;
    } cases[] = {
        {"the garage's left wall, over the laboratory's frame", 140, 200, ""},
        {"the garage's right wall, over the shop's frame", 335, 200, ""},
        {"the laboratory beside the garage", 40, 190, "laboratory"},
        {"the shop beside the garage", 440, 200, "infoscreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        boot({.builtResources = true});
        arriveAtHub();
        h_->tap(c.x, c.y);
        h_->advance(1000);
        EXPECT_EQ(game().state.nextscene, c.nextscene);
    }
}

// The arrival rule: (musicon 1 or 0) x (its own track already playing or not).
class HubTracks : public HubFixture {};

TEST_F(HubTracks, ArrivalRule) {
    struct Case {
        int musicon;
        bool ownPlaying;
    };
    for (const Case c : {Case{1, true}, Case{1, false}, Case{0, true}, Case{0, false}}) {
        boot();
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
        game().state.musicon = c.musicon;
        const Track own = c.musicon == 1 ? Track::MenuMusic : Track::NatureNoise;
        const Track other = c.musicon == 1 ? Track::NatureNoise : Track::MenuMusic;
        game::backgroundtrack(game(), c.ownPlaying ? own : other);
        const eng::PlayHandle before = c.ownPlaying ? (c.musicon == 1 ? game().globals.backgroundMusicChannel
                                                                      : game().globals.natureSoundChannel)
                                                    : eng::PlayHandle{};
        arriveAtHub();
        EXPECT_TRUE(game::backgroundtrackplaying(game(), own)) << c.musicon << c.ownPlaying;
        EXPECT_FALSE(game::backgroundtrackplaying(game(), other)) << c.musicon << c.ownPlaying;
        const eng::PlayHandle now =
            c.musicon == 1 ? game().globals.backgroundMusicChannel : game().globals.natureSoundChannel;
        if (c.ownPlaying)
            EXPECT_EQ(now, before) << "no restart";
        else
            EXPECT_NE(now, before);
    }
}

}  // namespace

namespace {

class HubRoad : public hubtest::HubFixture {};

// From a fresh start: the title, the hub, and the start button through the curtain and the
// transit scene to the car selection.
TEST_F(HubRoad, TitleHubAndStartButtonToTheCarSelection) {
    boot({}, true);
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen") && L().soundplay.contains("carsound"); }, 30000));
    EXPECT_FALSE(scenes().isLoaded("startscreen")) << "the hub purges the title";
    tapObject(gfx("btn_play"));
    bool transit = false;
    ASSERT_TRUE(h_->advanceUntil(
        [&] {
            transit = transit || scenes().current() == "loadnextscene";
            return settled("carselectionscreen");
        },
        8000));
    EXPECT_TRUE(transit);
    EXPECT_FALSE(scenes().isLoaded("gamescreen"));
    // The curtain rose into it with the door sound.
    ASSERT_EQ(plays(6).size(), 2u);
    EXPECT_EQ(plays(6)[1]->path, "sounds/garagedoor1.wav");
    EXPECT_EQ(plays(6)[1]->cutMs, 1400);
    h_->back();
    EXPECT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 3000));
}

}  // namespace
