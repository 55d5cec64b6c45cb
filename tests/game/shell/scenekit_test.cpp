// The scene kit driven through stand-in scenes on the real start-up: the button gate, the curtain
// on a move and on an arrival, the hide and destroy clean-ups, the idle check and the error
// listener.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/audio/virtual_backend.hpp"
#include "shell_fixture.hpp"

namespace {

using shelltest::kClickMs;
using shelltest::kFrame;
using shelltest::ShellFixture;
using shelltest::StandInLoader;

// Every control clicks on channel 5; the curtain's door sounds on channel 6.
constexpr int kClickChannel = 5;
constexpr int kDoorChannel = 6;

// The curtain's two curves, written out: the drop bounces out, the raise eases in and out.
double bounceOut(double p) {
    if (p < 1 / 2.75) return 7.5625 * p * p;
    if (p < 2 / 2.75) return 7.5625 * (p - 1.5 / 2.75) * (p - 1.5 / 2.75) + 0.75;
    if (p < 2.5 / 2.75) return 7.5625 * (p - 2.25 / 2.75) * (p - 2.25 / 2.75) + 0.9375;
    return 7.5625 * (p - 2.625 / 2.75) * (p - 2.625 / 2.75) + 0.984375;
}
double quadInOut(double p) { return p < 0.5 ? 2 * p * p : 1 - 2 * (1 - p) * (1 - p); }

class SceneKit : public ShellFixture {
  protected:
    StandInLoader& loaderOf(const std::string& scene) {
        return game().loader<StandInLoader>("standin." + scene);
    }
    // The first frame time at or after t.
    static double frameAt(double t) { return std::ceil(t / kFrame - 1e-9) * kFrame; }
};

// [SECTION] Button gate

TEST_F(SceneKit, ButtonGate) {
    struct Release {
        const char* control;
        eng::TouchPhase end = eng::TouchPhase::Ended;
    };
    const struct {
        const char* what;
        bool clicksound;
        std::vector<Release> releases;
        int gateAfterRelease;  // right after the first release
        int stays;
        int clicks;
        bool moves;          // closegaragedoor ran
        bool movesAtOnce;    // ... in the release frame itself
        int gateAfterClick;  // once the click has ended
    } cases[] = {
        {"accepted move", true, {{"move"}}, 0, 0, 1, true, false, 0},
        {"move while the click plays", true, {{"now"}}, 0, 0, 1, true, true, 0},
        {"accepted stay action", true, {{"stay"}}, 0, 1, 1, false, false, 1},
        {"unknown name", true, {{"unknown"}}, 1, 0, 1, false, false, 1},
        {"no click sound: move", false, {{"move"}}, 1, 0, 0, false, false, 1},
        {"no click sound: stay", false, {{"stay"}}, 1, 1, 0, false, false, 1},
        {"second release while the click plays", true, {{"stay"}, {"stay"}}, 0, 1, 1, false, false, 1},
        {"cancelled touch", true, {{"stay", eng::TouchPhase::Cancelled}}, 0, 1, 1, false, false, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        standin_.clicksound = c.clicksound;
        boot();
        arriveAt("gamescreen");
        ASSERT_EQ(game().state.buttonsactive, 1);
        const std::int64_t stampBefore = game().globals.timewithoutpush;
        h_->advance(2000);

        double firstRelease = -1;
        for (std::size_t i = 0; i < c.releases.size(); ++i) {
            press(c.releases[i].control, eng::TouchPhase::Began);
            EXPECT_NE(h_->engine().touches().focus(), nullptr) << "began takes the focus";
            if (c.releases[i].end == eng::TouchPhase::Cancelled) {
                h_->loseFocus();
            } else {
                press(c.releases[i].control, eng::TouchPhase::Ended);
            }
            // The focus goes with every release, accepted or not.
            EXPECT_EQ(h_->engine().touches().focus(), nullptr);
            if (i == 0) {
                firstRelease = h_->now();
                EXPECT_EQ(game().state.buttonsactive, c.gateAfterRelease);
                EXPECT_EQ(!plays(kDoorChannel).empty(), c.movesAtOnce);
            }
        }
        EXPECT_GT(game().globals.timewithoutpush, stampBefore) << "an accepted release stamps the idle clock";

        h_->advance(kClickMs + 3 * kFrame);
        EXPECT_EQ(rec_.stays, c.stays);
        const auto clicks = plays(kClickChannel);
        ASSERT_EQ(static_cast<int>(clicks.size()), c.clicks);
        if (c.clicks > 0) {
            EXPECT_EQ(clicks[0]->path, "sounds/clicksound.wav");
            EXPECT_EQ(loaderOf("gamescreen").soundplay.get("click").channel, kClickChannel);
        }
        EXPECT_EQ(game().state.buttonsactive, c.gateAfterClick);

        const auto doors = plays(kDoorChannel);
        EXPECT_EQ(doors.size(), c.moves ? 1u : 0u);
        EXPECT_EQ(game().state.nextscene, c.moves ? "carselectionscreen" : "");
        if (c.moves) {
            EXPECT_EQ(curtain()->alpha(), 1.0);
            EXPECT_EQ(doors[0]->cutMs, 1400);  // the hub's drop
            // A waiting move starts 10 ms after the click has ended.
            const double expected = c.movesAtOnce ? firstRelease : frameAt(frameAt(clicks[0]->endMs) + 10);
            EXPECT_NEAR(doors[0]->startMs, expected, 1e-6);
        } else {
            EXPECT_EQ(curtain()->alpha(), 0.0);
        }
        EXPECT_EQ(h_->errorCount(), 0u);
    }
}

TEST_F(SceneKit, AReleaseOnAControlThatWasNotPressedDoesNothing) {
    boot();
    arriveAt("gamescreen");
    // The finger goes down on the background and comes up on a control.
    h_->engine().touches().queue(eng::TouchPhase::Began, 20, 300, 1);
    h_->frames(1);
    press("stay", eng::TouchPhase::Ended);
    h_->advance(300);
    EXPECT_EQ(rec_.stays, 0);
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_TRUE(plays(kClickChannel).empty());
}

// [SECTION] The curtain on a move and on an arrival

TEST_F(SceneKit, CurtainAndTransitTiming) {
    boot();
    arriveAt("gamescreen");
    h_->advance(1000);
    tapControl("move");
    const double release = h_->now();

    // Click, then 10 ms, then the drop with the door sound.
    ASSERT_TRUE(h_->advanceUntil([&] { return !plays(kDoorChannel).empty(); }, 1000));
    const eng::PlayRecord* click = plays(kClickChannel).at(0);
    const eng::PlayRecord* drop = plays(kDoorChannel).at(0);
    EXPECT_NEAR(click->startMs, release, 1e-6);
    EXPECT_NEAR(drop->startMs, frameAt(frameAt(release + kClickMs) + 10), 1e-6);
    EXPECT_EQ(drop->cutMs, 1400);
    EXPECT_EQ(curtain()->alpha(), 1.0);

    // The drop: 1 ms, then 1500 ms to H - soY, bouncing out: every frame of it on the curve.
    const double up = game().soY();
    const double down = 320.0 - game().soY();
    std::vector<std::pair<double, double>> dropped;
    ASSERT_TRUE(h_->advanceUntil(
        [&] {
            dropped.emplace_back(h_->now(), curtain()->y());
            return curtain()->y() == down;
        },
        3000));
    const double landed = h_->now();
    EXPECT_NEAR(landed, frameAt(drop->startMs + 1 + 1500), 1e-6);
    int sampled = 0;
    for (const auto& [t, y] : dropped) {
        const double p = (t - drop->startMs - 1) / 1500;
        if (p <= 0 || p >= 1) continue;
        EXPECT_NEAR(y, up + (down - up) * bounceOut(p), 0.5) << "drop at " << p;
        ++sampled;
    }
    EXPECT_GE(sampled, 85);

    // 10 ms, then a 200 ms fade after 10 ms to the transit, which destroys the hub under the
    // curtain.
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("loadnextscene"); }, 1000));
    const double transitShown = h_->now();
    EXPECT_GE(transitShown - landed, 10 + 10 + 200 - 1e-6);
    EXPECT_LE(transitShown - landed, 10 + 10 + 200 + 2 * kFrame);
    EXPECT_EQ(rec_.last("gamescreen").destroyed, transitShown);
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"loadnextscene"});
    EXPECT_EQ(curtain()->y(), down);
    EXPECT_EQ(curtain()->alpha(), 1.0);

    // 10 ms later a 200 ms fade to the car selection; it raises the curtain with its door sound,
    // in 2200 ms after 1 ms, and starts 10 ms after that.
    // A start button leaves the screen inactive; the next scene's start step makes it active.
    game().globals.activeScreen = false;
    std::vector<std::pair<double, double>> raised;
    ASSERT_TRUE(h_->advanceUntil(
        [&] {
            raised.emplace_back(h_->now(), curtain()->y());
            return rec_.saw("carselectionscreen") && rec_.last("carselectionscreen").started >= 0;
        },
        8000));
    const shelltest::Visit& sel = rec_.last("carselectionscreen");
    // The raise: 1 ms, then 2200 ms back up, easing in and out.
    sampled = 0;
    for (const auto& [t, y] : raised) {
        const double p = (t - sel.showDid - 1) / 2200;
        if (p <= 0 || p >= 1) continue;
        EXPECT_NEAR(y, down + (up - down) * quadInOut(p), 0.5) << "raise at " << p;
        ++sampled;
    }
    EXPECT_GE(sampled, 128);
    EXPECT_GE(sel.showDid - transitShown, 10 + 200 - 1e-6);
    EXPECT_LE(sel.showDid - transitShown, 10 + 200 + 2 * kFrame);
    const eng::PlayRecord* raise = plays(kDoorChannel).at(1);
    EXPECT_EQ(raise->startMs, sel.showDid);
    EXPECT_EQ(raise->cutMs, 1400);
    EXPECT_GE(sel.started - sel.showDid, 1 + 2200 + 10 - 1e-6);
    EXPECT_LE(sel.started - sel.showDid, 1 + 2200 + 10 + 2 * kFrame);
    // Release to start: click, 10, 1500, 10, 200, 10, 200, 2200 and 10 ms, give or take frames.
    const double total = kClickMs + 10 + 1 + 1500 + 10 + 10 + 200 + 10 + 200 + 1 + 2200 + 10;
    EXPECT_GE(sel.started - release, total - 1e-6);
    EXPECT_LE(sel.started - release, total + 8 * kFrame);

    // Up again, reset to alpha 0 by the car selection's start step, and the gate is open.
    EXPECT_EQ(curtain()->y(), game().soY());
    EXPECT_EQ(curtain()->alpha(), 0.0);
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_TRUE(game().globals.activeScreen);
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"carselectionscreen"});
    EXPECT_EQ(h_->errorCount(), 0u);
}

TEST_F(SceneKit, DoorSoundCutsAndCurtainResetByScene) {
    // Each scene arrives behind the curtain from the info scene and leaves by it again: its
    // door sound on the raise and on the drop, and whether its start step parks the curtain at
    // alpha 0. The pre-wash starts its rising door 19 ms into the arrival.
    const double whole = game::SceneValues::wholesound;
    const struct {
        const char* scene;
        double raiseCut, raiseDelay, dropCut;
        double alphaAfterStart;
        const char* returnTo;  // the back-key target after arrival; the podium keeps what it finds
    } cases[] = {
        {"gamescreen", 2100, 0, 1400, 0.0, "nil"},
        {"carselectionscreen", 1400, 0, 1400, 0.0, "gamescreen"},
        {"prewash", 2100, 19, 1450, 0.0, "carselectionscreen"},
        {"mainwash", 2100, 0, 1450, 0.0, "carselectionscreen"},
        {"siegertreppe", 2100, 0, 1450, 1.0, "found"},
        {"laboratory", whole, 0, whole, 1.0, "gamescreen"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scene);
        boot();
        arriveAt("infoscreen");
        standin_.movetarget["infoscreen"] = c.scene;
        standin_.movetarget[c.scene] = "infoscreen";
        game().state.returnTo = "found";
        tapControl("move");
        ASSERT_TRUE(waitStarted(c.scene));
        EXPECT_EQ(game().state.returnTo, c.returnTo);
        const shelltest::Visit& v = rec_.last(c.scene);
        const eng::PlayRecord* raise = lastPlay(kDoorChannel);
        ASSERT_NE(raise, nullptr);
        EXPECT_EQ(raise->cutMs, c.raiseCut);
        EXPECT_NEAR(raise->startMs, frameAt(v.showDid + c.raiseDelay), 1e-6);
        EXPECT_EQ(loaderOf(c.scene).soundplay.get("garagedoor").channel, kDoorChannel);
        EXPECT_EQ(curtain()->alpha(), c.alphaAfterStart);

        h_->advance(3000);
        const std::size_t doors = plays(kDoorChannel).size();
        tapControl("move");
        h_->advance(kClickMs + 4 * kFrame);
        ASSERT_EQ(plays(kDoorChannel).size(), doors + 1);
        EXPECT_EQ(lastPlay(kDoorChannel)->cutMs, c.dropCut);
        EXPECT_EQ(h_->errorCount(), 0u);
    }
}

TEST_F(SceneKit, ArrivalAfterABackKey) {
    // The laboratory leaves the curtain parked at alpha 1: the hub then plays its door sound and
    // waits for a raise that moves nothing. The car selection resets it: the hub starts 1 ms later.
    const struct {
        const char* from;
        bool door;
        double startAfterShowDid;
    } cases[] = {{"laboratory", true, 1 + 2200 + 10}, {"carselectionscreen", false, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        boot();
        arriveAt("gamescreen");
        standin_.movetarget["gamescreen"] = c.from;
        tapControl("move");
        ASSERT_TRUE(waitStarted(c.from));
        EXPECT_EQ(curtain()->alpha(), c.door ? 1.0 : 0.0);
        EXPECT_EQ(curtain()->y(), game().soY());
        const std::size_t doorsBefore = plays(kDoorChannel).size();

        h_->back();
        ASSERT_TRUE(waitStarted("gamescreen", 2));
        const shelltest::Visit& hub = rec_.visits.at("gamescreen").at(1);
        EXPECT_GE(hub.started - hub.showDid, c.startAfterShowDid - 1e-6);
        EXPECT_LE(hub.started - hub.showDid, c.startAfterShowDid + 2 * kFrame);
        const auto doors = plays(kDoorChannel);
        ASSERT_EQ(doors.size(), doorsBefore + (c.door ? 1 : 0));
        if (c.door) {
            // The hub's door sound is not cut by the laboratory's destroy, which ran after the
            // hub had started it on the same channel.
            const eng::PlayRecord* hubDoor = doors.back();
            EXPECT_EQ(hubDoor->startMs, hub.showDid);
            EXPECT_LT(rec_.last(c.from).destroyed, hubDoor->startMs + 2100);
            h_->advance(2500);
            EXPECT_EQ(hubDoor->end, eng::PlayEnd::Cut);
            EXPECT_NEAR(hubDoor->endMs - hubDoor->startMs, 2100, 1e-6);
        }
        EXPECT_EQ(curtain()->y(), game().soY());
        EXPECT_EQ(curtain()->alpha(), 0.0);
    }
}

TEST_F(SceneKit, BackKeyDuringTheDropLeavesTheCurtainWhereItStands) {
    boot();
    arriveAt("gamescreen");
    standin_.movetarget["carselectionscreen"] = "prewash";
    tapControl("move");
    ASSERT_TRUE(waitStarted("carselectionscreen"));
    tapControl("move");
    ASSERT_TRUE(h_->advanceUntil([&] { return curtain()->y() > 120; }, 2000));

    h_->back();
    const double stoppedAt = curtain()->y();
    EXPECT_LT(stoppedAt, 320.0);
    // The hub fades in over the standing curtain...
    ASSERT_TRUE(h_->advanceUntil(
        [&] { return rec_.visits["gamescreen"].size() == 2 && rec_.last("gamescreen").showDid >= 0; }, 1000));
    EXPECT_EQ(curtain()->y(), stoppedAt);
    EXPECT_EQ(curtain()->alpha(), 1.0);
    // ...and raises it from there with its door sound.
    ASSERT_TRUE(waitStarted("gamescreen", 2));
    EXPECT_EQ(curtain()->y(), game().soY());
    EXPECT_EQ(plays(kDoorChannel).back()->cutMs, 2100);
    // The move that was dropped never goes on to its target.
    h_->advance(3000);
    EXPECT_FALSE(rec_.saw("prewash"));
    EXPECT_EQ(scenes().loadedScenes(), std::vector<std::string>{"gamescreen"});
}

TEST_F(SceneKit, AClickThatEndsAfterABackKeyStartsNothing) {
    boot();
    arriveAt("gamescreen");
    tapControl("move");
    ASSERT_TRUE(waitStarted("carselectionscreen"));
    const std::size_t doorsBefore = plays(kDoorChannel).size();
    game().state.nextscene = "";
    standin_.movetarget["carselectionscreen"] = "prewash";

    // The move waits for the click; the back key leaves the scene while it plays.
    tapControl("move");
    h_->back();
    EXPECT_LT(h_->now(), plays(kClickChannel).back()->startMs + kClickMs);
    h_->advance(4000);
    EXPECT_EQ(plays(kDoorChannel).size(), doorsBefore) << "a ghost move dropped the curtain";
    EXPECT_EQ(game().state.nextscene, "");
    EXPECT_FALSE(rec_.saw("prewash"));
    EXPECT_TRUE(settled("gamescreen"));
    EXPECT_EQ(curtain()->alpha(), 0.0);
}

TEST_F(SceneKit, AStayClickThatEndsAfterABackKeyLeavesTheGateShut) {
    // The hub arrives behind the laboratory's parked curtain and opens its gate only at its own
    // start step, 2.2 s later; the laboratory's click ending meanwhile must not open it.
    boot();
    arriveAt("gamescreen");
    standin_.movetarget["gamescreen"] = "laboratory";
    tapControl("move");
    ASSERT_TRUE(waitStarted("laboratory"));
    tapControl("stay");
    h_->back();
    const double clickEnd = plays(kClickChannel).back()->startMs + kClickMs;
    h_->advance(clickEnd - h_->now() + 3 * kFrame);
    EXPECT_EQ(game().state.buttonsactive, 0);
    ASSERT_TRUE(waitStarted("gamescreen", 2));
    EXPECT_EQ(game().state.buttonsactive, 1);
}

// [SECTION] Clean-ups

TEST_F(SceneKit, DestroyReleasesTheLoader) {
    standin_.stars = true;
    boot();
    arriveAt("carselectionscreen");
    StandInLoader& loader = loaderOf("carselectionscreen");
    const std::vector<eng::ObjectRef> stars = loader.lists.at("stars");
    ASSERT_EQ(stars.size(), 7u);
    const eng::ObjectRef button = loader.gfx.at("btn_move");
    const eng::ObjectRef gui = loader.groups.at("gui");
    const eng::SoundHandle click = loader.sounds.at("clicksound");
    ASSERT_TRUE(audio().isLoaded(click));

    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return rec_.last("carselectionscreen").destroyed >= 0; }, 2000));
    for (const auto& s : stars) EXPECT_TRUE(s->isRemoved());
    EXPECT_TRUE(button->isRemoved());
    EXPECT_TRUE(gui->isRemoved());
    EXPECT_FALSE(audio().isLoaded(click));
    // The same tables, emptied, so nothing of the left scene is read before the next loadstuff.
    EXPECT_EQ(&loaderOf("carselectionscreen"), &loader);
    EXPECT_TRUE(loader.gfx.empty());
    EXPECT_TRUE(loader.groups.empty());
    EXPECT_TRUE(loader.sounds.empty());
    EXPECT_TRUE(loader.soundplay.empty());
    EXPECT_TRUE(loader.lists.empty());
}

TEST_F(SceneKit, HideCleanupEndsTheScenesTimersAndTweens) {
    boot();
    arriveAt("carselectionscreen");
    auto box = h_->engine().newRect(h_->engine().stage(), 0, 0, 10, 10);
    int fired = 0;
    game().stashTimer(game().delay(5000, [&] { ++fired; }));
    const eng::TweenHandle unregistered =
        h_->engine().tweens().to(box, {{eng::Prop::X, 400}}, {.timeMs = 5000});
    h_->back();
    EXPECT_FALSE(h_->engine().tweens().isLive(unregistered)) << "every running tween ends at hide";
    EXPECT_TRUE(game().timerStash.empty());
    EXPECT_TRUE(game().transitionStash.empty());
    h_->advance(6000);
    EXPECT_EQ(fired, 0);
}

// [SECTION] Idle check

TEST_F(SceneKit, IdleCheckThreshold) {
    // At a firing, the hint comes when the whole-second time is at least timewithoutpush +
    // P / 1000 - 1.
    const struct {
        const char* scene;
        double period;
        int gap;  // whole seconds from the stamp to the firing
        bool hint;
    } cases[] = {
        {"gamescreen", 10000, 8, false}, {"gamescreen", 10000, 9, true}, {"gamescreen", 10000, 30, true},
        {"prewash", 16000, 14, false},   {"prewash", 16000, 15, true},   {"prewash", 16000, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.scene) + " gap " + std::to_string(c.gap));
        boot();
        arriveAt(c.scene);
        EXPECT_EQ(game::scenevalues(c.scene).idleperiodMs, c.period);
        const double firing = rec_.last(c.scene).started + c.period;
        // Up to the frame before the first firing, then stamp so that the firing sees the gap.
        while (h_->now() + kFrame < firing - 1e-6) h_->frames(1);
        EXPECT_EQ(rec_.hints, 0);
        const double fireFrame = h_->now() + kFrame;
        const auto fireSecond =
            static_cast<std::int64_t>(std::floor((h_->engine().clock().epochMs() + fireFrame) / 1000.0));
        game().globals.timewithoutpush = fireSecond - c.gap;
        h_->frames(1);
        EXPECT_EQ(rec_.hints, c.hint ? 1 : 0);
    }
}

TEST_F(SceneKit, IdleHintRepeatsUntilATouchStampsTheClock) {
    boot();
    arriveAt("gamescreen");
    h_->advance(10000 + kFrame);
    EXPECT_EQ(rec_.hints, 1);
    h_->advance(10000);
    EXPECT_EQ(rec_.hints, 2);
    // A counted touch between two firings delays the hint by whole periods.
    h_->advance(3000);
    tapControl("stay");
    h_->advance(7000);
    EXPECT_EQ(rec_.hints, 2);
    h_->advance(10000);
    EXPECT_EQ(rec_.hints, 3);
}

// [SECTION] Error listener

TEST_F(SceneKit, ErrorListenerTexts) {
    boot();
    std::vector<std::string> logged;
    std::string stack;
    const int probe = eng::errorListeners().add([&](const eng::ErrorEvent& e) {
        stack = e.stack;
        return false;
    });
    game().analytics.sink = [&](const std::string& text) { logged.push_back(text); };

    // The title has no listener.
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 2000));
    game().delay(1, [] { throw std::runtime_error("in the title"); });
    h_->frames(2);
    EXPECT_TRUE(logged.empty());
    EXPECT_FALSE(h_->logged("Houston"));

    arriveAt("laboratory");
    game().delay(1, [] { throw std::runtime_error("boom"); });
    h_->frames(2);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_TRUE(h_->logged("Houston, we have a problem: boom"));
    EXPECT_EQ(logged[0], "Runtime Error in laboratory: boom : " + stack);
    EXPECT_NE(stack.find("laboratory"), std::string::npos);

    // Gone with the scene: an error during the transit reaches the engine alone.
    tapControl("move");
    ASSERT_TRUE(h_->advanceUntil([&] { return scenes().current() == "loadnextscene"; }, 3000));
    game().delay(1, [] { throw std::runtime_error("in transit"); });
    h_->frames(2);
    EXPECT_EQ(logged.size(), 1u);
    eng::errorListeners().remove(probe);
    EXPECT_EQ(h_->errorCount(), 3u);
}

}  // namespace
