#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/scope.hpp"
#include "engine/display/display_object.hpp"
#include "engine/tween/easing.hpp"
#include "engine/tween/tween_manager.hpp"

namespace {

using eng::Prop;
using eng::TweenOptions;

// Frame k of the fixed clock is at k · 1000/60 ms; the test runs each frame's tween phase.
class TweenTest : public ::testing::Test {
protected:
    TweenTest() { clock.setFixedStep(true); }

    // The tween phase of the current frame (frame 0 included).
    void phase() { tweens.update(); }
    // Moves to the next frame and runs its tween phase.
    void frame() {
        clock.advance(0);
        tweens.update();
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) frame();
    }
    void untilFrame(std::uint64_t k) {
        while (clock.frame() < k) frame();
    }
    static double frameMs(int k) { return k * eng::kFrameMs; }

    eng::Clock clock;
    eng::TweenManager tweens{clock};
    eng::GroupRef obj = eng::make<eng::Group>();
};

// [SECTION] Start values and timing

struct StartCase {
    const char* name;
    double delayMs;
    bool delta;
    double startX;  // the value taken as the start
    double endX;
};

class TweenStartCapture : public TweenTest, public ::testing::WithParamInterface<StartCase> {};

// The game snaps the object to 20 right after making the tween. Without a delay the start belongs
// to the creation moment (10); with one it is read when the delay runs out (20), which is what
// lets an object be placed first and swung out later.
TEST_P(TweenStartCapture, TakesStartValuesAtCreationOrAfterTheDelay) {
    const StartCase& c = GetParam();
    obj->setX(10);
    tweens.to(obj, {{Prop::X, 50}}, {.timeMs = 100, .delayMs = c.delayMs, .delta = c.delta});
    obj->setX(20);
    phase();
    const int startFrame = static_cast<int>(std::round(c.delayMs / eng::kFrameMs));
    untilFrame(startFrame);
    EXPECT_DOUBLE_EQ(obj->x(), c.startX);
    untilFrame(startFrame + 3);  // 50 ms into the 100 ms run
    EXPECT_NEAR(obj->x(), (c.startX + c.endX) / 2, 1e-9);
    untilFrame(startFrame + 6);
    EXPECT_EQ(obj->x(), c.endX);
    EXPECT_EQ(tweens.liveCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenStartCapture,
                         ::testing::Values(StartCase{"noDelayAbsolute", 0, false, 10, 50},
                                           StartCase{"noDelayDelta", 0, true, 10, 60},
                                           StartCase{"delayAbsolute", 100, false, 20, 50},
                                           StartCase{"delayDelta", 100, true, 20, 70}),
                         [](const auto& info) { return std::string(info.param.name); });

struct TimingCase {
    const char* name;
    int createFrame;
    double delayMs;
    double timeMs;
    int startFrame;  // onStart fires here, and the first write happens
    int endFrame;    // end values written, onComplete fires
};

class TweenTiming : public TweenTest, public ::testing::WithParamInterface<TimingCase> {};

TEST_P(TweenTiming, StartsAndEndsInTheRightFrames) {
    const TimingCase& c = GetParam();
    int started = 0, completed = 0;
    int startedIn = -1, completedIn = -1;
    while (static_cast<int>(clock.frame()) < c.createFrame) clock.advance(0);
    tweens.to(obj, {{Prop::X, 80.25}},
              {.timeMs = c.timeMs,
               .delayMs = c.delayMs,
               .onComplete = [&] { ++completed, completedIn = static_cast<int>(clock.frame()); },
               .onStart = [&] { ++started, startedIn = static_cast<int>(clock.frame()); }});
    phase();
    while (static_cast<int>(clock.frame()) < c.endFrame + 5) {
        if (static_cast<int>(clock.frame()) < c.endFrame) {
            EXPECT_NE(obj->x(), 80.25) << "frame " << clock.frame();
        } else {
            EXPECT_EQ(obj->x(), 80.25) << "frame " << clock.frame();
        }
        frame();
    }
    EXPECT_EQ(started, 1);
    EXPECT_EQ(startedIn, c.startFrame);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(completedIn, c.endFrame);
}

// Times built from frame lengths land a hair above the frame they name (16.67 + 83.33 comes out
// above frame 6's time, 83.33 + 16.67 above frame 6's too); the tolerance keeps them in that frame.
INSTANTIATE_TEST_SUITE_P(Tween, TweenTiming,
                         ::testing::Values(TimingCase{"fractionalTime", 0, 0, 383.5, 0, 24},
                                           TimingCase{"oneFrame", 0, 0, eng::kFrameMs, 0, 1},
                                           TimingCase{"timeZero", 0, 0, 0, 0, 0},
                                           TimingCase{"timeNegative", 3, 0, -5, 3, 3},
                                           TimingCase{"timeZeroAfterDelay", 0, 100, 0, 6, 6},
                                           TimingCase{"delayAndTimeOnFrames", 1, 100, 100, 7, 13},
                                           TimingCase{"delayOffFrames", 0, 40, 383.5, 3, 26},
                                           TimingCase{"endRoundsAboveItsFrame", 1, 0, 5 * eng::kFrameMs, 1, 6},
                                           TimingCase{"startRoundsAboveItsFrame", 5, 1000.0 / 60, 50, 6, 9}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, EndValuesAreExactWhateverTheEasing) {
    obj->setX(0.1);
    obj->setY(-3.3);
    obj->setRotation(17);
    tweens.to(obj, {{Prop::X, 0.7}, {Prop::Y, 0.2}, {Prop::Rotation, 900}},
              {.timeMs = 383.5, .easing = eng::easing::outElastic});
    tweens.to(obj, {{Prop::Alpha, 0.3}}, {.timeMs = 250, .easing = eng::easing::inOutBack});
    frames(30);
    EXPECT_EQ(obj->x(), 0.7);
    EXPECT_EQ(obj->y(), 0.2);
    EXPECT_EQ(obj->rotation(), 900);
    EXPECT_EQ(obj->alpha(), 0.3);
}

TEST_F(TweenTest, DeltaEndsAtStartPlusDelta) {
    obj->setRotation(45.5);
    obj->setY(100);
    tweens.to(obj, {{Prop::Rotation, 900}, {Prop::Y, 34}}, {.timeMs = 500, .delayMs = 10, .delta = true});
    frames(40);
    EXPECT_EQ(obj->rotation(), 45.5 + 900);
    EXPECT_EQ(obj->y(), 134);
}

TEST_F(TweenTest, EasingShapesTheProgress) {
    obj->setX(0);
    tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 100, .easing = eng::easing::inQuad});
    phase();
    frames(3);  // p = 0.5
    EXPECT_NEAR(obj->x(), 25, 1e-9);
}

TEST_F(TweenTest, FromStartsAtTheGivenValuesAndReturns) {
    obj->setX(100);
    obj->setY(50);
    tweens.from(obj, {{Prop::X, 0}}, {.timeMs = 100});
    // The object shows its start at once, never its end for a drawn frame.
    EXPECT_EQ(obj->x(), 0);
    tweens.from(obj, {{Prop::Y, -30}}, {.timeMs = 100, .delayMs = 50, .delta = true});
    EXPECT_EQ(obj->y(), 50);  // during a delay the object keeps its values
    phase();
    frames(3);
    EXPECT_NEAR(obj->x(), 50, 1e-9);
    EXPECT_DOUBLE_EQ(obj->y(), 20);
    frames(6);
    EXPECT_EQ(obj->x(), 100);
    EXPECT_EQ(obj->y(), 50);
}

TEST_F(TweenTest, PropsTheTargetLacksAreIgnored) {
    // A group has no corner offsets; the tween still moves what it has.
    tweens.to(obj, {{Prop::X1, 30}, {Prop::X, 30}}, {.timeMs = 50});
    frames(4);
    EXPECT_EQ(obj->x(), 30);
    double x1 = 0;
    EXPECT_FALSE(obj->getProp(Prop::X1, x1));
}

// [SECTION] Same property

TEST_F(TweenTest, LaterCreatedTweenWinsThenEarlierShowsAgain) {
    obj->setX(0);
    tweens.to(obj, {{Prop::X, 200}}, {.timeMs = 200});
    tweens.to(obj, {{Prop::X, -100}}, {.timeMs = 100});
    phase();
    frames(3);
    EXPECT_NEAR(obj->x(), -50, 1e-9);  // the later one, halfway
    frames(3);
    EXPECT_EQ(obj->x(), -100);  // its exact end in frame 6
    frame();
    EXPECT_NEAR(obj->x(), 200 * frameMs(7) / 200, 1e-9);  // the earlier one carries on
    frames(5);
    EXPECT_EQ(obj->x(), 200);
}

TEST_F(TweenTest, LaterCreatedWinsEvenWhenItIsTheLongerOne) {
    obj->setAlpha(0);
    tweens.to(obj, {{Prop::Alpha, 1}}, {.timeMs = 50});
    tweens.to(obj, {{Prop::Alpha, 0}}, {.timeMs = 200, .delayMs = 20});
    phase();
    // The fade-out took its start from the fade-in's value in frame 2, the first after its delay.
    frames(2);
    const double start = frameMs(2) / 50;
    EXPECT_NEAR(obj->alpha(), start * (1 - (frameMs(2) - 20) / 200), 1e-9);
    frame();  // the fade-in ends here, but the later fade-out writes after it
    EXPECT_NEAR(obj->alpha(), start * (1 - (frameMs(3) - 20) / 200), 1e-9);
}

// [SECTION] Cancel

enum class CancelBy { Handle, Tag, Object, All };

struct CancelCase {
    const char* name;
    CancelBy by;
    bool aStops;
    bool bStops;
    std::size_t count;
};

class TweenCancel : public TweenTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(TweenCancel, StopsWhereItIsWithoutCompletion) {
    const CancelCase& c = GetParam();
    auto a = eng::make<eng::Group>();
    auto b = eng::make<eng::Group>();
    int aDone = 0, bDone = 0;
    const eng::TweenHandle ta =
        tweens.to(a, {{Prop::X, 100}}, {.timeMs = 100, .tag = "hand", .onComplete = [&] { ++aDone; }});
    tweens.to(b, {{Prop::X, 100}}, {.timeMs = 100, .tag = "other", .onComplete = [&] { ++bDone; }});
    phase();
    frames(3);
    std::size_t n = 0;
    switch (c.by) {
        case CancelBy::Handle: n = tweens.cancel(ta) ? 1 : 0; break;
        case CancelBy::Tag: n = tweens.cancelTag("hand"); break;
        case CancelBy::Object: n = tweens.cancelObject(*b); break;
        case CancelBy::All: n = tweens.cancelAll(); break;
    }
    EXPECT_EQ(n, c.count);
    frames(10);
    EXPECT_NEAR(a->x(), c.aStops ? 50 : 100, 1e-9);
    EXPECT_NEAR(b->x(), c.bStops ? 50 : 100, 1e-9);
    EXPECT_EQ(aDone, c.aStops ? 0 : 1);
    EXPECT_EQ(bDone, c.bStops ? 0 : 1);
    EXPECT_FALSE(tweens.isLive(ta));
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenCancel,
                         ::testing::Values(CancelCase{"byHandle", CancelBy::Handle, true, false, 1},
                                           CancelCase{"byTag", CancelBy::Tag, true, false, 1},
                                           CancelCase{"byObject", CancelBy::Object, false, true, 1},
                                           CancelCase{"all", CancelBy::All, true, true, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TweenTest, StaleHandlesAreNoOpsEvenWhenTheSlotIsReused) {
    const eng::TweenHandle first = tweens.to(obj, {{Prop::X, 10}}, {.timeMs = 0});
    phase();
    EXPECT_FALSE(tweens.isLive(first));
    EXPECT_FALSE(tweens.cancel(first));  // finished
    const eng::TweenHandle second = tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 100});
    EXPECT_EQ(second.index, first.index);  // the slot came back...
    EXPECT_FALSE(tweens.cancel(first));    // ...but the old handle does not reach it
    EXPECT_FALSE(tweens.pause(first));
    EXPECT_TRUE(tweens.isLive(second));
    EXPECT_TRUE(tweens.cancel(second));
    EXPECT_FALSE(tweens.cancel(second));  // cancelled
    EXPECT_FALSE(tweens.cancel({}));      // empty
    EXPECT_FALSE(tweens.cancel(eng::TweenHandle{{999, 0}}));  // unknown
    EXPECT_EQ(tweens.cancelTag(""), 0u);
}

TEST_F(TweenTest, GameBulkCallsPassEngineAnimationsBy) {
    auto fade = eng::make<eng::Group>();
    fade->setAlpha(0);
    const eng::TweenHandle internal = tweens.to(fade, {{Prop::Alpha, 1}}, {.timeMs = 100, .tag = "t", .internal = true});
    const eng::TweenHandle game = tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 100, .tag = "t"});
    EXPECT_EQ(tweens.pauseAll(), 1u);
    EXPECT_FALSE(tweens.isPaused(internal));
    EXPECT_EQ(tweens.cancelTag("t"), 1u);
    EXPECT_EQ(tweens.cancelObject(*fade), 0u);
    EXPECT_EQ(tweens.cancelAll(), 0u);
    EXPECT_FALSE(tweens.isLive(game));
    EXPECT_TRUE(tweens.isLive(internal));
    frames(6);
    EXPECT_EQ(fade->alpha(), 1);
    EXPECT_TRUE(tweens.cancel(internal) == false);  // finished by now
}

// [SECTION] Removed targets and scopes

TEST_F(TweenTest, RemovedTargetEndsSilently) {
    int done = 0, started = 0;
    const eng::TweenHandle h = tweens.to(obj, {{Prop::X, 100}},
                                         {.timeMs = 100, .onComplete = [&] { ++done; }, .onStart = [&] { ++started; }});
    auto later = eng::make<eng::Group>();
    const eng::TweenHandle pending =
        tweens.to(later, {{Prop::X, 100}}, {.timeMs = 100, .delayMs = 200, .onStart = [&] { ++started; }});
    tweens.pause(pending);
    phase();
    frames(3);
    obj->removeSelf();
    later->removeSelf();
    EXPECT_FALSE(tweens.isLive(h));  // dead at once, not only after the next phase
    EXPECT_FALSE(tweens.isLive(pending));
    EXPECT_EQ(tweens.liveCount(), 0u);
    frames(20);
    EXPECT_EQ(done, 0);
    EXPECT_EQ(started, 1);
    EXPECT_NEAR(obj->x(), 50, 1e-9);  // reads give the last value
}

TEST_F(TweenTest, TweenOnARemovedObjectIsADeadHandle) {
    obj->removeSelf();
    int calls = 0;
    const eng::TweenHandle h =
        tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 0, .onComplete = [&] { ++calls; }, .onStart = [&] { ++calls; }});
    EXPECT_TRUE(h.empty());
    EXPECT_TRUE(tweens.from(obj, {{Prop::X, 100}}).empty());
    EXPECT_TRUE(tweens.to(eng::ObjectRef{}, {{Prop::X, 1}}).empty());
    frames(3);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(obj->x(), 0);
}

TEST_F(TweenTest, ClosedScopeDropsCallbacksButTheValuesStillArrive) {
    eng::Scope visit;
    int calls = 0;
    tweens.to(obj, {{Prop::X, 100}},
              {.timeMs = 100, .delayMs = 50, .onComplete = [&] { ++calls; }, .onStart = [&] { ++calls; },
               .scope = visit.token()});
    phase();
    visit.close();
    frames(12);
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(obj->x(), 100);
}

// [SECTION] Pause

enum class PauseBy { Handle, Tag, All };

class TweenPause : public TweenTest, public ::testing::WithParamInterface<PauseBy> {
protected:
    void pauseIt(eng::TweenHandle h) {
        switch (GetParam()) {
            case PauseBy::Handle: EXPECT_TRUE(tweens.pause(h)); break;
            case PauseBy::Tag: EXPECT_EQ(tweens.pauseTag("p"), 1u); break;
            case PauseBy::All: EXPECT_EQ(tweens.pauseAll(), 1u); break;
        }
    }
    void resumeIt(eng::TweenHandle h) {
        switch (GetParam()) {
            case PauseBy::Handle: EXPECT_TRUE(tweens.resume(h)); break;
            case PauseBy::Tag: EXPECT_EQ(tweens.resumeTag("p"), 1u); break;
            case PauseBy::All: EXPECT_EQ(tweens.resumeAll(), 1u); break;
        }
    }
};

TEST_P(TweenPause, KeepsElapsedTimeWhileRunning) {
    int done = 0;
    const eng::TweenHandle h = tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 100, .tag = "p", .onComplete = [&] { ++done; }});
    phase();
    frames(3);  // 50 ms in
    pauseIt(h);
    EXPECT_TRUE(tweens.isPaused(h));
    EXPECT_TRUE(tweens.isLive(h));
    obj->setX(-7);  // a paused tween does not write
    frames(7);
    EXPECT_EQ(obj->x(), -7);
    clock.advance(0);  // frame 11
    resumeIt(h);
    phase();
    EXPECT_NEAR(obj->x(), 50, 1e-9);  // carries on from 50 ms, with its own start values
    frame();
    EXPECT_NEAR(obj->x(), 50 + 100 * eng::kFrameMs / 100, 1e-9);
    frame();  // frame 13, 33 ms after resuming
    EXPECT_EQ(done, 0);
    frame();  // frame 14, 50 ms after resuming: the remaining half is done
    EXPECT_EQ(done, 1);
    EXPECT_EQ(obj->x(), 100);
}

TEST_P(TweenPause, KeepsTheRemainingDelay) {
    int startedIn = -1;
    const eng::TweenHandle h = tweens.to(
        obj, {{Prop::X, 100}},
        {.timeMs = 100, .delayMs = 50, .tag = "p", .onStart = [&] { startedIn = static_cast<int>(clock.frame()); }});
    phase();
    frames(2);  // 33.3 ms in, 16.7 ms of delay left
    pauseIt(h);
    frames(10);
    resumeIt(h);  // at frame 12 (200 ms): the start is due at 216.7 ms
    EXPECT_EQ(startedIn, -1);
    frame();
    EXPECT_EQ(startedIn, 13);
    untilFrame(18);
    EXPECT_LT(obj->x(), 100);
    frame();
    EXPECT_EQ(obj->x(), 100);
}

INSTANTIATE_TEST_SUITE_P(Tween, TweenPause, ::testing::Values(PauseBy::Handle, PauseBy::Tag, PauseBy::All),
                         [](const auto& info) {
                             return std::string(info.param == PauseBy::Handle ? "byHandle"
                                                : info.param == PauseBy::Tag  ? "byTag"
                                                                              : "all");
                         });

// [SECTION] Callbacks that change tweens

TEST_F(TweenTest, CompletionChainStartsFromTheExactEndAndWritesNextPhase) {
    auto second = eng::make<eng::Group>();
    int secondStarted = 0;
    tweens.to(obj, {{Prop::X, 0.2}}, {.timeMs = 100, .onComplete = [&] {
                                          second->setX(5);
                                          tweens.to(second, {{Prop::X, 105}},
                                                    {.timeMs = 100, .onStart = [&] { ++secondStarted; }});
                                          // Chained on the exact end value.
                                          tweens.to(obj, {{Prop::X, 1}}, {.timeMs = 100, .delta = true});
                                      }});
    phase();
    frames(6);  // the first ends here and makes the others
    EXPECT_EQ(obj->x(), 0.2);
    EXPECT_EQ(second->x(), 5);
    EXPECT_EQ(secondStarted, 0);  // not run in the phase that made it
    frame();
    EXPECT_EQ(secondStarted, 1);
    EXPECT_NEAR(second->x(), 5 + 100 * eng::kFrameMs / 100, 1e-9);
    frames(6);
    EXPECT_EQ(obj->x(), 0.2 + 1);
}

TEST_F(TweenTest, EndlessLoopThroughCompletions) {
    // A water level that bobs between 0.2 and 1 forever, made by chained completions.
    std::vector<int> ends;
    std::function<void(double)> go = [&](double target) {
        tweens.to(obj, {{Prop::Alpha, target}}, {.timeMs = 50, .onComplete = [&, target] {
                                                     ends.push_back(static_cast<int>(clock.frame()));
                                                     EXPECT_EQ(obj->alpha(), target);
                                                     go(target == 1 ? 0.2 : 1);
                                                 }});
    };
    obj->setAlpha(1);
    go(0.2);
    phase();
    frames(20);
    // Each leg is made in the phase where the last one ended and ends 50 ms (three frames) later.
    EXPECT_EQ(ends, (std::vector<int>{3, 6, 9, 12, 15, 18}));
    EXPECT_EQ(tweens.liveCount(), 1u);
}

TEST_F(TweenTest, CallbacksMayCancelOthersAndThemselves) {
    auto other = eng::make<eng::Group>();
    eng::TweenHandle self, victim;
    self = tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 100, .onComplete = [&] {
                                                 EXPECT_FALSE(tweens.isLive(self));
                                                 EXPECT_FALSE(tweens.cancel(self));
                                             },
                                             .onStart = [&] {
                                                 EXPECT_TRUE(tweens.cancel(victim));
                                             }});
    victim = tweens.to(other, {{Prop::X, 100}}, {.timeMs = 100});
    phase();
    EXPECT_EQ(other->x(), 0);  // cancelled before its turn in the same phase
    frames(6);
    EXPECT_EQ(obj->x(), 100);
    EXPECT_EQ(other->x(), 0);
}

TEST_F(TweenTest, RemovingTheTargetInOnStartWritesNothing) {
    obj->setX(3);
    int done = 0;
    tweens.to(obj, {{Prop::X, 100}}, {.timeMs = 0, .onComplete = [&] { ++done; }, .onStart = [&] { obj->removeSelf(); }});
    phase();
    EXPECT_EQ(obj->x(), 3);
    EXPECT_EQ(done, 0);
}

TEST_F(TweenTest, ThrowingCallbackIsReportedAndTheFrameGoesOn) {
    const std::size_t before = eng::errorListeners().reported();
    auto other = eng::make<eng::Group>();
    tweens.to(obj, {{Prop::X, 10}}, {.timeMs = 0, .onComplete = [] { throw std::runtime_error("boom"); }});
    tweens.to(other, {{Prop::X, 10}}, {.timeMs = 0});
    phase();
    EXPECT_EQ(eng::errorListeners().reported(), before + 1);
    EXPECT_EQ(other->x(), 10);
    EXPECT_EQ(tweens.liveCount(), 0u);
}

// [SECTION] Channels

TEST_F(TweenTest, ChannelTweensAValueThatIsNotAProperty) {
    double fade = 1.0;
    eng::Scope owner;
    const eng::TweenChannel ch{[&] { return fade; }, [&](double v) { fade = v; }, owner.token()};
    tweens.to(ch, 0.0, {.timeMs = 100, .delayMs = 20});
    fade = 0.8;  // the start is read when the delay ends
    phase();
    untilFrame(2);
    EXPECT_NEAR(fade, 0.8 * (1 - (frameMs(2) - 20) / 100), 1e-12);
    untilFrame(8);
    EXPECT_EQ(fade, 0.0);

    tweens.from(ch, 1.0, {.timeMs = 100});
    EXPECT_EQ(fade, 1.0);
    frames(3);
    owner.close();  // the thing behind the channel is gone: the tween ends silently
    const double stopped = fade;
    frames(10);
    EXPECT_EQ(fade, stopped);
    EXPECT_EQ(tweens.liveCount(), 0u);
    EXPECT_TRUE(tweens.to(eng::TweenChannel{}, 1.0).empty());
}

// [SECTION] Easings

struct EasingCase {
    const char* name;
    eng::Easing fn;
    double mid;  // value at p = 0.5, worked out by hand
};

class EasingPoints : public ::testing::TestWithParam<EasingCase> {};

TEST_P(EasingPoints, ExactEndsAndKnownMidpoint) {
    const EasingCase& c = GetParam();
    EXPECT_EQ(eng::easing::find(c.name), c.fn);
    EXPECT_EQ(eng::easing::nameOf(c.fn), c.name);
    EXPECT_EQ(c.fn(0.0), 0.0);
    EXPECT_EQ(c.fn(1.0), 1.0);
    EXPECT_EQ(c.fn(-0.5), 0.0);
    EXPECT_EQ(c.fn(1.5), 1.0);
    EXPECT_NEAR(c.fn(0.5), c.mid, 1e-12);
    // Next to the ends a curve stays near them; expo and elastic step by up to 2^-10 there.
    EXPECT_NEAR(c.fn(1e-9), 0.0, 1e-3);
    EXPECT_NEAR(c.fn(1 - 1e-9), 1.0, 1e-3);
}

namespace ez = eng::easing;
const double kHalfSqrt2 = std::sqrt(0.5);
const double kBackMid = 0.25 * (2.70158 * 0.5 - 1.70158);
const double kCircMid = std::sqrt(0.75);

#define ENG_CASE(fn, mid) EasingCase{#fn, ez::fn, mid}
INSTANTIATE_TEST_SUITE_P(
    Easing, EasingPoints,
    ::testing::Values(ENG_CASE(linear, 0.5),
                      ENG_CASE(inQuad, 0.25), ENG_CASE(outQuad, 0.75), ENG_CASE(inOutQuad, 0.5), ENG_CASE(outInQuad, 0.5),
                      ENG_CASE(inCubic, 0.125), ENG_CASE(outCubic, 0.875), ENG_CASE(inOutCubic, 0.5), ENG_CASE(outInCubic, 0.5),
                      ENG_CASE(inQuart, 0.0625), ENG_CASE(outQuart, 0.9375), ENG_CASE(inOutQuart, 0.5), ENG_CASE(outInQuart, 0.5),
                      ENG_CASE(inQuint, 0.03125), ENG_CASE(outQuint, 0.96875), ENG_CASE(inOutQuint, 0.5), ENG_CASE(outInQuint, 0.5),
                      ENG_CASE(inSine, 1 - kHalfSqrt2), ENG_CASE(outSine, kHalfSqrt2), ENG_CASE(inOutSine, 0.5), ENG_CASE(outInSine, 0.5),
                      ENG_CASE(inExpo, 0.03125), ENG_CASE(outExpo, 0.96875), ENG_CASE(inOutExpo, 0.5), ENG_CASE(outInExpo, 0.5),
                      ENG_CASE(inCirc, 1 - kCircMid), ENG_CASE(outCirc, kCircMid), ENG_CASE(inOutCirc, 0.5), ENG_CASE(outInCirc, 0.5),
                      ENG_CASE(inBack, kBackMid), ENG_CASE(outBack, 1 - kBackMid), ENG_CASE(inOutBack, 0.5), ENG_CASE(outInBack, 0.5),
                      ENG_CASE(inElastic, -0.015625), ENG_CASE(outElastic, 1.015625), ENG_CASE(inOutElastic, 0.5), ENG_CASE(outInElastic, 0.5),
                      ENG_CASE(inBounce, 0.234375), ENG_CASE(outBounce, 0.765625), ENG_CASE(inOutBounce, 0.5), ENG_CASE(outInBounce, 0.5)),
    [](const auto& info) { return std::string(info.param.name); });
#undef ENG_CASE

// Points off the midpoint, worked out by hand; they catch a wrong constant in one half.
TEST(Easing, KnownValuesOffTheMidpoint) {
    EXPECT_NEAR(ez::outBounce(0.8), 0.94, 1e-12);
    EXPECT_NEAR(ez::outBounce(0.95), 0.98453125, 1e-12);
    EXPECT_NEAR(ez::outBounce(1 / 2.75), 1.0, 1e-12);  // the first arc touches the ground
    EXPECT_NEAR(ez::inOutBack(0.25), -0.09968184375, 1e-12);  // s × 1.525 in the halves
    EXPECT_NEAR(ez::inOutElastic(0.25), 0.011969444423734025, 1e-12);  // period 0.45 in the halves
    EXPECT_NEAR(ez::inOutQuad(0.25), 0.125, 1e-12);
    EXPECT_NEAR(ez::outInQuad(0.25), 0.375, 1e-12);
    EXPECT_NEAR(ez::outInCubic(0.75), 0.5625, 1e-12);
}

// Every out curve mirrors its in curve: out(p) = 1 − in(1 − p).
TEST(Easing, OutMirrorsIn) {
    const std::pair<eng::Easing, eng::Easing> pairs[] = {
        {ez::inQuad, ez::outQuad},     {ez::inCubic, ez::outCubic}, {ez::inQuart, ez::outQuart},
        {ez::inQuint, ez::outQuint},   {ez::inSine, ez::outSine},   {ez::inExpo, ez::outExpo},
        {ez::inCirc, ez::outCirc},     {ez::inBack, ez::outBack},   {ez::inElastic, ez::outElastic},
        {ez::inBounce, ez::outBounce}, {ez::inOutBack, ez::inOutBack}, {ez::outInElastic, ez::outInElastic},
    };
    for (const auto& [in, out] : pairs)
        for (double p = 0.05; p < 1.0; p += 0.1)
            EXPECT_NEAR(out(p), 1.0 - in(1.0 - p), 1e-12) << eng::easing::nameOf(out) << " at " << p;
}

TEST(Easing, UnknownNameFallsBackToLinear) {
    EXPECT_EQ(ez::find("outBouncy"), nullptr);
    EXPECT_EQ(ez::byName("outBouncy"), ez::linear);
    EXPECT_EQ(ez::byName("outBounce"), ez::outBounce);
    EXPECT_EQ(ez::nameOf(nullptr), "");
}

}  // namespace
