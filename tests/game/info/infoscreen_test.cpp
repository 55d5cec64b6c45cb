// The info scene played as a child (and a parent) would: the shutter gate's outcomes, its
// timing on the engine clock, the controls and their links, the owner's voice lines, and what a
// missing sound, the handle or the back key leave behind.
#include <algorithm>
#include <cstdio>

#include "info_fixture.hpp"

namespace {

using game::infoscreen;
using Shutter = game::infoscreen::Shutter;
using infotest::kClickMs;
using infotest::kFrame;
using infotest::InfoFixture;

// SetUp leaves each test on the info scene with the default sounds loaded. A test that needs other
// boot options, or a clean start per table row, calls boot() again and must then call
// arriveAtInfo() again too.
class Info : public InfoFixture {
  protected:
    void SetUp() override {
        boot();
        arriveAtInfo();
    }

    // Advances ms, counting the finger's wags (each time it swings out past -29 degrees).
    int advanceCountingWags(double ms) {
        // Only the step from inside to beyond -29 degrees counts, so a finger held out for several
        // frames is one wag. Rotations of -20, -30, -31, -10, -30 on successive frames give 2.
        // Because out starts false, a finger already beyond the limit on the first frame counts as
        // well.
        int wags = 0;
        bool out = false;
        const double end = h_->now() + ms;
        while (h_->now() < end) {
            h_->frames(1);
            const bool nowOut = gfx("finger")->rotation() < -29.0;
            if (nowOut && !out) ++wags;
            out = nowOut;
        }
        return wags;
    }
    bool curtainDown() { return game().globals.loading_top->y() > 300; }
    std::size_t linksOpened() { return h_->linksOpened().size(); }
    // The cast gives null if the object is not an Image, and callers use the result unchecked.
    eng::ImageRef rollo() { return std::dynamic_pointer_cast<eng::Image>(gfx("rollo")); }
};

// [SECTION] Gate outcomes

TEST_F(Info, GateOutcomesForTapScripts) {
    enum class Tap { Right, RightTwiceQuickly, Wrong, Sample, Background };
    struct Step {
        Tap tap;
        int rightcount;  // after the step
        Shutter shutter;
    };
    // Each row gives the count and shutter state expected after every single tap, so a failure
    // points at the step that went wrong and not just at the final outcome.
    const struct {
        const char* what;
        std::vector<Step> steps;
        bool passes;
    } cases[] = {
        {"three right taps pass",
         {{Tap::Right, 1, Shutter::Down}, {Tap::Right, 2, Shutter::Down}, {Tap::Right, 3, Shutter::Passed}},
         true},
        {"two right, then another motive",
         {{Tap::Right, 1, Shutter::Down}, {Tap::Right, 2, Shutter::Down}, {Tap::Wrong, 0, Shutter::RollingUp}},
         false},
        {"two right, then the sample",
         {{Tap::Right, 1, Shutter::Down}, {Tap::Right, 2, Shutter::Down}, {Tap::Sample, 0, Shutter::RollingUp}},
         false},
        {"a touch on the bare room starts the count again",
         {{Tap::Right, 1, Shutter::Down},
          {Tap::Background, 0, Shutter::Down},
          {Tap::Right, 1, Shutter::Down},
          {Tap::Right, 2, Shutter::Down},
          {Tap::Right, 3, Shutter::Passed}},
         true},
        {"a tap while the click plays is ignored",
         {{Tap::RightTwiceQuickly, 1, Shutter::Down},
          {Tap::Right, 2, Shutter::Down},
          {Tap::Right, 3, Shutter::Passed}},
         true},
    };
    for (const auto& c : cases) {
        // A fresh boot for each row keeps counters and opened links apart. Without it the link of
        // an earlier passing row would at once satisfy the wait for linksOpened() > 0.
        SCOPED_TRACE(c.what);
        boot();
        arriveAtInfo();
        lowerWithGate("facebook", 3, 2);
        // The gate shows the numeral 3 and the sample of motive 2 only.
        EXPECT_TRUE(gfx("clicknumber1")->isVisible());
        // The picture index is not the numeral: clicknumber1 shows the 3, and clicknumber2 shows
        // the 4, as the handle test with fixgate(4, 1) relies on.
        EXPECT_FALSE(gfx("clicknumber2")->isVisible());
        EXPECT_TRUE(sample(2)->isVisible());
        EXPECT_FALSE(sample(1)->isVisible());
        for (const Step& s : c.steps) {
            switch (s.tap) {
                case Tap::Right:
                    tapAndWait(motive(2));
                    break;
                case Tap::RightTwiceQuickly:
                    // The second release comes 2 frames (33 ms) after the first, while its
                    // 100 ms click plays.
                    tapObject(motive(2));
                    // The count expected after this pair is 1, not 2, because the second tap lands
                    // inside the first one's click. This second call also waits, so the next step
                    // starts with the click over.
                    tapAndWait(motive(2));
                    break;
                case Tap::Wrong:
                    tapAndWait(motive(3));
                    break;
                case Tap::Sample:
                    tapAndWait(sample(2));
                    break;
                case Tap::Background: {
                    const eng::Point p = bareRoom();
                    // The first object there that listens is the room itself.
                    const auto hits = h_->hitList(p.x, p.y);
                    const auto listening = std::find_if(hits.begin(), hits.end(),
                                                        [](const eng::ObjectRef& o) { return o->hasTouchListeners(); });
                    // This must stop the test before the next line dereferences the iterator. The
                    // comparison after it proves that the point reaches the room and not a gate
                    // picture, which would test a different rule.
                    ASSERT_NE(listening, hits.end());
                    ASSERT_EQ(*listening, gfx("midground"));
                    h_->tap(p.x, p.y);
                    h_->advance(kClickMs);
                    break;
                }
            }
            // Checked inside the loop because a touch on the room resets the count to 0 yet leaves
            // the shutter Down, while a wrong picture resets it and also starts the roll-up. The
            // end state alone could not tell these apart.
            EXPECT_EQ(info()->rightcount(), s.rightcount);
            EXPECT_EQ(info()->shutter(), s.shutter);
        }
        if (c.passes) {
            ASSERT_TRUE(h_->advanceUntil([&] { return linksOpened() > 0; }, 3000));
            EXPECT_TRUE(curtainDown()) << "the link opens behind the curtain";
            // Waits well past the first link, through the scene's rebuild, so that a second
            // opening from a timer left running would show up in the count.
            h_->advance(6000);
            EXPECT_EQ(linksOpened(), 1u);
        } else {
            EXPECT_EQ(game().state.buttonsactive, 0);
            // The wags are counted twice, from the finger's drawn rotation and from the scene's
            // own wagcount. A counter that runs without the picture moving, or the reverse, fails
            // one of the two. The 5000 ms also cover the whole roll-up, so the checks below see
            // its end state.
            EXPECT_EQ(advanceCountingWags(5000), 3);
            EXPECT_EQ(info()->wagcount(), 3);
            EXPECT_EQ(linksOpened(), 0u);
            EXPECT_EQ(info()->shutter(), Shutter::Up);
            EXPECT_EQ(game().state.buttonsactive, 1);
            EXPECT_FALSE(L().groups.at("rollowriting")->isVisible());
            EXPECT_FALSE(motive(2)->hasTouchListeners()) << "a rolled-up gate takes no taps";
        }
    }
}

TEST_F(Info, AfterTheWrongTapNothingOfTheGateCountsAnyMore) {
    lowerWithGate("twitter", 3, 2);
    tapAndWait(motive(2));
    tapAndWait(motive(2));
    // The right motive is 2, so this tap on 1 is the wrong one. Two right taps come first so that
    // the later count of 0 proves a reset and not merely a gate that was never touched.
    tapAndWait(motive(1));
    ASSERT_EQ(info()->shutter(), Shutter::RollingUp);
    // The pictures still fade out: taps on them now neither pass nor start a second roll-up.
    const std::size_t rollups = plays(17).size();
    // The count of sounds on channel 17 was taken before the roll-up's own sound, so exactly one
    // more is expected in the end. Two more would mean that one of these late taps had started a
    // second roll-up.
    tapAndWait(sample(2));
    tapAndWait(motive(2));
    EXPECT_EQ(info()->rightcount(), 0);
    EXPECT_EQ(advanceCountingWags(5000), 3);
    EXPECT_EQ(plays(17).size(), rollups + 1) << "one rollo2 only";
    EXPECT_EQ(linksOpened(), 0u);
}

TEST_F(Info, TheHandleRollsUpAndTheNextGateStartsFromZero) {
    lowerWithGate("facebook", 3, 2);
    tapAndWait(motive(2));
    tapAndWait(motive(2));
    // The handle has its own switch, separate from buttonsactive, which is 0 while the shutter is
    // down. Its tap can only be taken while isActive holds.
    ASSERT_TRUE(L().rollohandle.isActive);
    tapAndWait(gfx("rollohandle"));
    EXPECT_EQ(info()->shutter(), Shutter::RollingUp);
    EXPECT_FALSE(L().rollohandle.isActive);
    // Leaving by the handle is no mistake, so the finger stays still here, while a wrong tap
    // brings three wags. The 3000 ms also let the roll-up finish for the two checks that follow.
    EXPECT_EQ(advanceCountingWags(3000), 0) << "the handle brings no wags";
    ASSERT_EQ(info()->shutter(), Shutter::Up);
    ASSERT_EQ(game().state.buttonsactive, 1);
    // Another link: a new gate. Its pictures took gatetap a second time, yet a tap counts once.
    lowerWithGate("twitter", 3, 2);
    EXPECT_EQ(info()->rightcount(), 0);
    tapAndWait(motive(2));
    // Two right taps were already made on the first gate. A count carried over would give 3 here,
    // and listeners left from that gate would count this one tap twice.
    EXPECT_EQ(info()->rightcount(), 1);
    tapAndWait(motive(2));
    tapAndWait(motive(2));
    EXPECT_EQ(info()->shutter(), Shutter::Passed);
    ASSERT_TRUE(h_->advanceUntil([&] { return linksOpened() > 0; }, 3000));
    // The address must be that of the second press. A pending link left over from the first gate
    // would open the other one.
    EXPECT_EQ(h_->linksOpened().back().url, "https://blog.test/maker");
}

// [SECTION] Timing

TEST_F(Info, ShutterTimingOnTheEngineClock) {
    // fixgate takes the numeral first and the motive second, and is called before the press so
    // that the coming gate uses these values in place of drawn ones.
    info()->fixgate(3, 2);
    tapObject("facebook");
    const double release = h_->now();
    ASSERT_TRUE(h_->advanceUntil([&] { return !plays(17).empty(); }, 1000));
    const double start = plays(17).back()->startMs;
    // lowershutter runs 10 ms after the click ends.
    const double clickEnd = plays(5).back()->endMs;
    // Timers fire on frames, so a delay may come out up to one frame long but not short. With
    // frames of about 16.7 ms, a 10 ms delay lands between 10 and 26.7 ms. The 1e-6 only absorbs
    // floating-point rounding.
    EXPECT_GE(start - clickEnd, 10.0 - 1e-6);
    EXPECT_LT(start - clickEnd, 10.0 + kFrame);
    // The release time is read after tapObject returns, by when the click may already have begun,
    // hence the one frame of slack below.
    EXPECT_GE(clickEnd - release, kClickMs - kFrame);

    // Zero means "not seen yet". Each time is stored on the first frame its condition holds, so
    // the order in which the two events come does not matter to the measurement.
    double active = 0, drawn = 0;
    ASSERT_TRUE(h_->advanceUntil(
        [&] {
            if (!active && L().rollohandle.isActive) active = h_->now();
            if (!drawn && info()->shutter() == Shutter::Down) drawn = h_->now();
            return active && drawn;
        },
        4000));
    EXPECT_GE(active - start, 2201 - 1e-6);
    EXPECT_LT(active - start, 2201 + kFrame);
    // The gate counts as drawn 30 ms after the handle wakes at 2201 ms. That short gap is a state
    // of its own: the handle already works while the shutter is not yet Down.
    EXPECT_GE(drawn - start, 2231 - 1e-6);
    EXPECT_LT(drawn - start, 2231 + 2 * kFrame);
    // Lowered: from the visible top down to 304.2.
    const eng::Bounds b = gfx("rollo")->contentBounds();
    EXPECT_NEAR(b.yMin, game().soY(), 1e-6);
    EXPECT_NEAR(b.yMax, 304.2, 1e-6);
    EXPECT_NEAR(gfx("rollohandle")->y(), 284.4, 1e-6);

    // A wrong tap: the buttons reopen 251 + 2200 ms later while the finger still wags.
    h_->advance(400);
    tapObject(motive(4));
    const double wrong = h_->now();
    double reopened = 0;
    ASSERT_TRUE(h_->advanceUntil([&] { return game().state.buttonsactive == 1; }, 4000));
    reopened = h_->now();
    // The wait is 251 + 2200 = 2451 ms from the wrong tap. One frame is allowed on both sides
    // because the moment of the tap is itself known only to a frame.
    EXPECT_GE(reopened - wrong, 2451 - kFrame);
    EXPECT_LT(reopened - wrong, 2451 + kFrame);
    // The reopening does not wait for the hand. Code that runs on a press must therefore cope with
    // a finger that is still wagging from the last gate.
    EXPECT_LT(info()->wagcount(), 3);
    EXPECT_LT(L().groups.at("hand")->y(), 320.0) << "the hand is still up";
    // By the time the buttons are open no corner of the shutter may still be displaced, or the
    // next lowering would start from a bent picture.
    EXPECT_FALSE(rollo()->corners().any());
}

TEST_F(Info, AHandlePullJustBeforeTheGateIsDrawnHidesItAgain) {
    info()->fixgate(4, 1);
    tapObject("facebook");
    ASSERT_TRUE(h_->advanceUntil([&] { return !plays(17).empty(); }, 1000));
    // The handle wakes 2201 ms after the sound starts, so after 2100 ms about 100 ms remain. That
    // leaves time to put the finger down before the handle is active.
    h_->advance(2100);
    // The finger is already on the handle; it lets go the frame the handle becomes active.
    const eng::Point p = centre(gfx("rollohandle"));
    engine().touches().queue(eng::TouchPhase::Began, p.x, p.y, 1);
    ASSERT_TRUE(h_->advanceUntil([&] { return L().rollohandle.isActive; }, 500));
    // Guards the scenario itself. The gap between the active handle and the drawn gate is only 30
    // ms, about two frames, and a release outside it would test the ordinary handle pull instead.
    ASSERT_NE(info()->shutter(), Shutter::Down) << "the gate is not drawn yet";
    engine().touches().queue(eng::TouchPhase::Ended, p.x, p.y, 1);
    h_->frames(1);
    ASSERT_EQ(info()->shutter(), Shutter::RollingUp);
    // drawgate still runs: the numeral 4 shows...
    ASSERT_TRUE(h_->advanceUntil([&] { return gfx("clicknumber2")->isVisible(); }, 200));
    // ... but the gate takes no taps, and the roll-up's fade hides it.
    for (int m = 1; m <= 4; ++m) EXPECT_FALSE(motive(m)->hasTouchListeners());
    EXPECT_FALSE(sample(1)->hasTouchListeners());
    // Enough time for the fade to end. The writing must be hidden although drawgate showed it
    // after the roll-up had begun, so the late drawing may not cancel the fade.
    h_->advance(300);
    EXPECT_FALSE(L().groups.at("rollowriting")->isVisible());
    ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Up; }, 3000));
    EXPECT_EQ(game().state.buttonsactive, 1);
    // The next gate fades in from 0 again.
    tapObject("twitter");
    ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Down; }, 4000));
    EXPECT_LT(L().groups.at("rollowriting")->alpha(), 0.2);
}

// [SECTION] Controls and links

TEST_F(Info, EveryOutwardControlLowersTheShutterAndOpensItsOwnLinkOnce) {
    // The control's name and its pending link are separate keys: "review" leaves "rating" and "tv"
    // leaves "moreapps". The rows check the whole chain from the press to the address and the log
    // line.
    const struct {
        const char* control;
        const char* pending;
        int channel;  // the press's sound
        const char* sound;
        const char* url;
        const char* logline;
    } cases[] = {
        {"facebook", "facebook", 5, "sounds/clicksound.wav", "https://social.test/maker", "Opened Facebook Link"},
        {"twitter", "twitter", 5, "sounds/clicksound.wav", "https://blog.test/maker", "Opened Twitter Link"},
        {"review", "rating", 5, "sounds/clicksound.wav", "https://store.test/game", "Opened the RATING link"},
        {"tv", "moreapps", 5, "sounds/clicksound.wav", "https://store.test/developer",
         "User looked at Ravelfinch Portfolio in Google Play"},
        // The bell: the maker's web site, never the mail address.
        {"support", "support", 16, "sounds/ring.wav", "https://maker.test/", "Opened Link to Ravelfinch Website"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.control);
        boot();
        arriveAtInfo();
        // Emptied after arriving, so the log line found later comes from this press and not from
        // building the scene.
        logged_.clear();
        // Taken before the press, since channel 5 may already have played. Only the difference
        // shows whether the bell replaced the click.
        const std::size_t clicks = plays(5).size();
        info()->fixgate(3, 2);
        tapObject(c.control);
        EXPECT_EQ(info()->pendinglink(), c.pending);
        EXPECT_EQ(game().state.buttonsactive, 0);
        ASSERT_FALSE(plays(c.channel).empty());
        EXPECT_EQ(plays(c.channel).back()->path, c.sound);
        if (c.channel != 5) {
            EXPECT_EQ(plays(5).size(), clicks) << "the bell rings in place of the click";
        }
        ASSERT_TRUE(h_->advanceUntil([&] { return !plays(17).empty(); }, 2000));
        EXPECT_EQ(plays(17).back()->path, "sounds/rollo1.wav");
        // The gap is measured from the end of the press's own sound. For the bell the shutter thus
        // waits for the ring to finish, not for a fixed click length.
        const double gap = plays(17).back()->startMs - plays(c.channel).back()->endMs;
        EXPECT_GE(gap, 10.0 - 1e-6);
        EXPECT_LT(gap, 10.0 + kFrame);
        ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Down; }, 3000));
        h_->advance(400);
        // The id is kept for a comparison after the link opens. Equal ids would mean that the old
        // shutter was merely reset and the scene was not built again.
        const std::uint32_t before = gfx("rollo")->id();
        for (int i = 0; i < 3; ++i) tapAndWait(motive(2));
        ASSERT_TRUE(h_->advanceUntil([&] { return linksOpened() > 0; }, 3000));
        EXPECT_EQ(h_->linksOpened().back().url, c.url);
        // The scene names itself as the next one, which is what brings the rebuild behind the
        // curtain.
        EXPECT_EQ(game().state.nextscene, "infoscreen");
        EXPECT_NE(std::find(logged_.begin(), logged_.end(), c.logline), logged_.end());
        // Rebuilt behind the curtain: a new scene, the shutter up, the count at 0, open again.
        waitForOpenShop();
        EXPECT_NE(gfx("rollo")->id(), before) << "built anew";
        EXPECT_EQ(info()->shutter(), Shutter::Up);
        EXPECT_EQ(info()->rightcount(), 0);
        EXPECT_FALSE(rollo()->corners().any());
        EXPECT_FALSE(L().rollohandle.isActive);
        h_->advance(3000);
        EXPECT_EQ(linksOpened(), 1u) << "exactly one link";
    }
}

TEST_F(Info, BackButtonGoesToTheHubButNotWhileTheShutterIsDownOrMoving) {
    auto back = gfx("btn_back");
    // A refused press must leave no trace at all: no click sound and no change of scene. The 300
    // ms outlast the click plus the 10 ms after it, so a delayed change would be seen too.
    auto refused = [&](const char* when) {
        SCOPED_TRACE(when);
        const std::size_t clicks = plays(5).size();
        tapObject(back);
        h_->advance(300);
        EXPECT_EQ(plays(5).size(), clicks);
        EXPECT_NE(game().state.nextscene, "gamescreen");
    };
    info()->fixgate(3, 2);
    tapObject("facebook");
    h_->advance(1000);
    refused("lowering");
    ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Down; }, 3000));
    refused("down, gate shown");
    // The handle's activity alone refuses too, whatever the button gate says.
    game().state.buttonsactive = 1;
    refused("down, the handle active");
    game().state.buttonsactive = 0;
    tapAndWait(gfx("rollohandle"));
    // Half a second into the roll-up the handle is no longer active and the shutter is still
    // moving, so this refusal comes from the closed buttons.
    h_->advance(500);
    refused("rolling up");
    ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Up; }, 3000));

    tapObject(back);
    ASSERT_FALSE(plays(5).empty());
    // The end is worked out from the start because the click has only just begun to play when this
    // line runs.
    const double clickEnd = plays(5).back()->startMs + kClickMs;
    ASSERT_TRUE(h_->advanceUntil([&] { return game().state.nextscene == "gamescreen"; }, 500));
    EXPECT_GE(h_->now() - clickEnd, 10.0 - kFrame);
    ASSERT_FALSE(plays(6).empty());
    EXPECT_DOUBLE_EQ(plays(6).back()->cutMs, 1450.0);
    EXPECT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 5000));
    EXPECT_EQ(linksOpened(), 0u);
}

TEST_F(Info, ATouchOnTheShutterOverAControlNeitherCountsNorRestarts) {
    lowerWithGate("facebook", 3, 2);
    tapAndWait(motive(2));
    tapAndWait(motive(2));
    // The twitter button lies under the lowered shutter's lower edge.
    auto twitter = gfx("twitter");
    // The point lies 4 units below the button's top edge. The check that follows makes sure it is
    // above 304.2, the lowered shutter's lower edge, so the shutter really covers it.
    const eng::Point p = {twitter->x(), twitter->contentBounds().yMin + 4};
    ASSERT_LT(p.y, 304.2);
    h_->tap(p.x, p.y);
    h_->advance(200);
    // The shutter swallows the touch. If it fell through to the room the count would go back to 0,
    // and if it reached the button a new press could replace the pending link.
    EXPECT_EQ(info()->rightcount(), 2);
    EXPECT_EQ(info()->pendinglink(), "facebook");
    tapAndWait(motive(2));
    EXPECT_EQ(info()->shutter(), Shutter::Passed);
}

TEST_F(Info, UnknownControlNamesReopenTheGate) {
    // Asked directly, without a tap or the clock. The known name "tv" is the counterpart that
    // shows action() does not simply reject everything.
    EXPECT_EQ(info()->action("duck").kind, game::ButtonAction::Kind::Unhandled);
    EXPECT_EQ(info()->action("").kind, game::ButtonAction::Kind::Unhandled);
    EXPECT_EQ(info()->action("tv").kind, game::ButtonAction::Kind::Own);
    EXPECT_EQ(info()->linkof("mailto").first, "");
}

// [SECTION] Missing sounds

TEST_F(Info, WithoutTheClickEveryPressIsDroppedAndTheButtonsStayOpen) {
    // The scene is built a second time here because the missing sound has to be chosen at boot,
    // before the loader runs.
    boot({.clicksound = false});
    arriveAtInfo();
    // "support" is in the list on purpose: its own sound is the bell, yet without the click its
    // press is dropped as well.
    for (const char* key : {"facebook", "support", "tv", "btn_back"}) {
        SCOPED_TRACE(key);
        tapObject(key);
        EXPECT_EQ(game().state.buttonsactive, 1);
        // Longer than the 100 ms click and the 10 ms delay together, so a lowering that was merely
        // late would have begun by now.
        h_->advance(600);
        EXPECT_TRUE(plays(17).empty());
        EXPECT_EQ(info()->shutter(), Shutter::Up);
        EXPECT_EQ(game().state.nextscene, "");
    }
}

TEST_F(Info, WithoutTheBellTheShutterStillComesDown) {
    // Only the bell is missing, and the click is still there. The lowering normally waits for the
    // bell to end, so without it that wait has to be skipped, or the shutter would stay up with
    // the buttons closed.
    boot({.bell = false});
    arriveAtInfo();
    info()->fixgate(3, 2);
    tapObject("support");
    ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Down; }, 3000));
    h_->advance(400);
    for (int i = 0; i < 3; ++i) tapAndWait(motive(2));
    ASSERT_TRUE(h_->advanceUntil([&] { return linksOpened() > 0; }, 3000));
    EXPECT_EQ(h_->linksOpened().back().url, "https://maker.test/");
}

TEST_F(Info, AClickThatCannotPlayLeavesNeitherGateNorHandleDead) {
    lowerWithGate("facebook", 4, 3);
    // Removed only after the gate is down, since a press on a control is dropped without the click
    // and the gate could never be reached.
    audio().dispose(L().sounds.get("clicksound"));
    // Each tap counts at once: nothing waits for a click that never ends.
    tapObject(motive(3));
    // With a working click this second tap would be ignored, as the table of tap scripts shows.
    // Here it counts, which proves that the busy mark is not left set by a sound that failed to
    // start.
    tapObject(motive(3));
    EXPECT_EQ(info()->rightcount(), 2);
    EXPECT_FALSE(info()->clickbusy());
    tapObject(gfx("rollohandle"));
    EXPECT_EQ(info()->shutter(), Shutter::RollingUp);
    EXPECT_FALSE(info()->clickbusy());
    EXPECT_TRUE(h_->advanceUntil([&] { return game().state.buttonsactive == 1; }, 3000));
}

// [SECTION] Voice lines, back key, hide

TEST_F(Info, TheOwnerSpeaksEvery4800MsUntilTheSceneHides) {
    const auto voice = [&] { return plays(8); };
    const double arrived = h_->now();
    // The shutter comes down in between: he speaks on.
    info()->fixgate(5, 1);
    tapObject("tv");
    // Advances to 15000 ms after arrival, whatever the press itself used up. Three lines fit, as 3
    // x 4800 = 14400, and a fourth would need 19200.
    h_->advance(15000 - (h_->now() - arrived));
    const auto lines = voice();
    ASSERT_EQ(lines.size(), 3u);
    for (std::size_t i = 1; i < lines.size(); ++i) EXPECT_NEAR(lines[i]->startMs - lines[i - 1]->startMs, 4800, kFrame);
    for (const auto* p : lines) EXPECT_NE(p->path.find("sounds/guy_0"), std::string::npos);
    // The back key leaves for the hub at once: no more lines, and no link from the open gate.
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 3000));
    const std::size_t spoken = voice().size();
    // At one line per 4800 ms, 10000 ms would hold two more if the voice timer outlived the scene.
    h_->advance(10000);
    EXPECT_EQ(voice().size(), spoken);
    EXPECT_EQ(linksOpened(), 0u);
}

TEST_F(Info, TheBackKeyUnderTheFallingCurtainOpensNoLink) {
    lowerWithGate("review", 3, 2);
    for (int i = 0; i < 3; ++i) tapAndWait(motive(2));
    // The gate is passed but its link has not opened yet, so the back key arrives exactly between
    // the two.
    ASSERT_EQ(info()->shutter(), Shutter::Passed);
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 3000));
    h_->advance(5000);
    EXPECT_EQ(linksOpened(), 0u);
    // Timers and transitions of the scene that was left must not raise errors either when their
    // objects are gone.
    EXPECT_EQ(h_->errorCount(), 0u);
}

// [SECTION] The gate's strength, measured

TEST_F(Info, HammeringOneMotivePassesAboutOneLoweringInFour) {
    // A child who only ever hammers the leftmost-numbered motive, for 100 lowerings.
    constexpr int kLowerings = 100;
    // No fixgate here, so the scene draws each gate itself. With four motives, a child who taps
    // just one of them should be right about one time in four.
    int passes = 0;
    for (int i = 0; i < kLowerings; ++i) {
        tapObject("facebook");
        ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == Shutter::Down; }, 4000));
        h_->advance(100);
        // A wrong motive leaves Down at the first tap, a right one once the numeral is reached.
        // The 120 ms between taps outlast the 100 ms click, so none is lost to the busy mark.
        while (info()->shutter() == Shutter::Down) {
            tapObject(motive(1));
            h_->advance(120);
        }
        if (info()->shutter() == Shutter::Passed) {
            ++passes;
            // There is no reboot between lowerings, so the opened links add up and their number
            // must equal the passes so far.
            ASSERT_TRUE(h_->advanceUntil([&] { return linksOpened() == static_cast<std::size_t>(passes); }, 3000));
            waitForOpenShop();
        } else {
            // Both conditions are needed: the next press is taken only with the shutter up and the
            // buttons open again.
            ASSERT_TRUE(h_->advanceUntil(
                [&] { return info()->shutter() == Shutter::Up && game().state.buttonsactive == 1; }, 4000));
        }
    }
    const double rate = static_cast<double>(passes) / kLowerings;
    std::printf("hammering one motive passed %d of %d lowerings (%.0f%%)\n", passes, kLowerings, 100 * rate);
    // About 25 passes are expected. For independent even draws the standard deviation is sqrt(100
    // x 0.25 x 0.75), about 4.3, so the limits of 15 and 35 lie a little over two deviations away.
    EXPECT_GE(rate, 0.15);
    EXPECT_LE(rate, 0.35);
}

}  // namespace
