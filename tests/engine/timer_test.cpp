#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.hpp"

namespace {

struct TimerCase {
    double delayMs;
    int iterations;
    std::vector<std::uint64_t> frames;  // firing frames within the first 12
};

class TimerSchedule : public ::testing::TestWithParam<TimerCase> {};

TEST_P(TimerSchedule, FiresOnItsSteadyScheduleAtMostOncePerFrame) {
    const TimerCase& c = GetParam();
    support::Harness h;
    std::vector<std::uint64_t> fired;
    std::vector<int> counts;
    h.engine().timers().after(
        c.delayMs,
        [&](eng::TimerHandle, int count) {
            fired.push_back(h.engine().frameCount());
            counts.push_back(count);
        },
        c.iterations);
    h.frames(12);
    EXPECT_EQ(fired, c.frames) << "delay " << c.delayMs << " x" << c.iterations;
    for (std::size_t i = 0; i < counts.size(); ++i) EXPECT_EQ(counts[i], static_cast<int>(i + 1));
}

// Every delay the game uses × iterations {1, 3, 0 = forever}. Frame k is at k · 1000/60 ms: 1, 10
// and 16.6 ms fire in every frame without bursting; 25 ms dues land exactly on frames 3, 6, 9 and
// 12; 62.5 and 100 ms keep their steady schedule.
INSTANTIATE_TEST_SUITE_P(
    Delays, TimerSchedule,
    ::testing::Values(TimerCase{1, 1, {1}}, TimerCase{1, 3, {1, 2, 3}},
                      TimerCase{1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                      TimerCase{10, 1, {1}}, TimerCase{10, 3, {1, 2, 3}},
                      TimerCase{10, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                      TimerCase{16.6, 1, {1}}, TimerCase{16.6, 3, {1, 2, 3}},
                      TimerCase{16.6, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                      TimerCase{25, 1, {2}}, TimerCase{25, 3, {2, 3, 5}},
                      TimerCase{25, 0, {2, 3, 5, 6, 8, 9, 11, 12}},
                      TimerCase{62.5, 1, {4}}, TimerCase{62.5, 3, {4, 8, 12}}, TimerCase{62.5, 0, {4, 8, 12}},
                      TimerCase{100, 1, {6}}, TimerCase{100, 3, {6, 12}}, TimerCase{100, 0, {6, 12}},
                      TimerCase{-5, 1, {1}}, TimerCase{0, 3, {1, 2, 3}},
                      // Periods of one and two frames: summed in doubles, the sixth due time lands
                      // a hair (1e-14 ms) above frame 6 and frame 12, and still fires there.
                      TimerCase{1000.0 / 60, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
                      TimerCase{1000.0 / 30, 0, {2, 4, 6, 8, 10, 12}}));

TEST(Timers, DueTimeLandingOnAFrameCountsInThatFrame) {
    // A due time made of a frame time and two 100 ms steps lands on frame 13.
    support::Harness h;
    std::uint64_t firedAt = 0;
    h.frames(1);
    h.engine().timers().after(100, [&](eng::TimerHandle, int) {
        h.engine().timers().after(100, [&](eng::TimerHandle, int) { firedAt = h.engine().frameCount(); });
    });
    h.frames(14);
    EXPECT_EQ(firedAt, 13u);
}

// Timers due in one frame run by due time, then by creation, whatever order they were made in.
TEST(Timers, OneFrameRunsByDueTimeThenCreation) {
    support::Harness h;
    auto& t = h.engine().timers();
    std::vector<std::string> order;
    const auto note = [&](const char* name) { return [&order, name](eng::TimerHandle, int) { order.push_back(name); }; };
    t.after(14, note("late a"));   // all fire in frame 1 (16.7 ms)
    t.after(3, note("early"));
    t.after(14, note("late b"));
    t.after(9, note("middle"));
    t.after(14, note("late c"));
    h.frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"early", "middle", "late a", "late b", "late c"}));
}

TEST(Timers, ChainsOfOneMillisecondAdvanceOneStepPerFrame) {
    support::Harness h;
    std::vector<std::uint64_t> steps;
    std::function<void()> next = [&] {
        steps.push_back(h.engine().frameCount());
        if (steps.size() < 4) h.engine().timers().after(0, [&](eng::TimerHandle, int) { next(); });
    };
    h.engine().timers().after(1, [&](eng::TimerHandle, int) { next(); });
    h.frames(6);
    EXPECT_EQ(steps, (std::vector<std::uint64_t>{1, 2, 3, 4}));
}

TEST(Timers, CancelIsSafeFromAnyCallbackAndOnAnyHandle) {
    support::Harness h;
    auto& t = h.engine().timers();
    EXPECT_FALSE(t.cancel(eng::TimerHandle{}));

    // Cancelling itself from inside its own callback stops a forever timer.
    int selfCount = 0;
    t.after(10, [&](eng::TimerHandle me, int) {
        if (++selfCount == 2) t.cancel(me);
    }, 0);

    // One member of a list cancels the whole list, itself included, in the same pass.
    std::vector<eng::TimerHandle> list;
    int listFires = 0;
    for (int i = 0; i < 3; ++i)
        list.push_back(t.after(50, [&](eng::TimerHandle, int) {
            ++listFires;
            for (auto hdl : list) t.cancel(hdl);
        }, 0));

    h.frames(12);
    EXPECT_EQ(selfCount, 2);
    EXPECT_EQ(listFires, 1);
    for (auto hdl : list) {
        EXPECT_FALSE(t.isLive(hdl));
        EXPECT_FALSE(t.cancel(hdl));  // second cancel is a no-op
    }
}

TEST(Timers, FinishedHandleNeverReachesTheTimerThatReusesItsSlot) {
    support::Harness h;
    auto& t = h.engine().timers();
    auto first = t.after(1, [](eng::TimerHandle, int) {});
    h.frames(1);
    int fired = 0;
    auto second = t.after(50, [&](eng::TimerHandle, int) { ++fired; });
    EXPECT_FALSE(t.cancel(first));
    EXPECT_TRUE(t.isLive(second));
    h.frames(4);
    EXPECT_EQ(fired, 1);
}

TEST(Timers, PauseKeepsTheRemainingTime) {
    support::Harness h;
    auto& t = h.engine().timers();
    std::uint64_t firedAt = 0;
    auto hdl = t.after(100, [&](eng::TimerHandle, int) { firedAt = h.engine().frameCount(); });
    h.frames(3);  // 50 ms elapsed, 50 remaining
    EXPECT_TRUE(t.pause(hdl));
    EXPECT_FALSE(t.isRunning(hdl));
    h.frames(30);
    EXPECT_EQ(firedAt, 0u);
    EXPECT_TRUE(t.resume(hdl));  // at frame 33: due = 550 + 50 = 600 ms = frame 36
    h.frames(5);
    EXPECT_EQ(firedAt, 36u);
}

TEST(Timers, ClosedScopeDropsTheCallbackUnrun) {
    support::Harness h;
    auto scope = std::make_unique<eng::Scope>();
    int fired = 0;
    h.engine().timers().after(10, [&](eng::TimerHandle, int) { ++fired; }, 0, scope->token());
    h.frames(2);
    scope->close();
    h.frames(5);
    EXPECT_EQ(fired, 2);
    EXPECT_EQ(h.engine().timers().liveTimers(), 0u);
}

TEST(Timers, ClosedScopeEndsTheTimerForEveryQueryAtOnce) {
    // Running, paused and not yet due: once the scope closes none of them is live, and a paused
    // one is freed too although it would never come due.
    support::Harness h;
    auto& t = h.engine().timers();
    auto scope = std::make_unique<eng::Scope>();
    int fired = 0;
    const auto running = t.after(500, [&](eng::TimerHandle, int) { ++fired; }, 0, scope->token());
    const auto paused = t.after(500, [&](eng::TimerHandle, int) { ++fired; }, 1, scope->token());
    const auto unbound = t.after(500, [&](eng::TimerHandle, int) { ++fired; });
    t.pause(paused);
    h.frames(2);
    scope->close();
    for (const auto hdl : {running, paused}) {
        EXPECT_FALSE(t.isLive(hdl));
        EXPECT_FALSE(t.isRunning(hdl));
        EXPECT_FALSE(t.resume(hdl));
        EXPECT_FALSE(t.cancel(hdl));
    }
    EXPECT_TRUE(t.isRunning(unbound));
    EXPECT_EQ(t.liveTimers(), 1u);
    h.advance(600);
    EXPECT_EQ(fired, 1);
}

TEST(Timers, ThrowingCallbackCountsAsFiredAndTheLoopGoesOn) {
    support::Harness h;
    int after = 0;
    h.engine().timers().after(10, [](eng::TimerHandle, int) { throw std::runtime_error("boom"); });
    h.engine().timers().after(40, [&](eng::TimerHandle, int) { ++after; });
    h.frames(4);
    EXPECT_EQ(after, 1);
    EXPECT_EQ(h.errorCount(), 1u);
    EXPECT_TRUE(h.logged("boom"));
}

TEST(FrameListeners, AddedDuringDispatchRunNextFrameAndRemovedOnesStop) {
    support::Harness h;
    auto& t = h.engine().timers();
    std::vector<std::string> calls;
    eng::FrameListenerHandle b;
    eng::FrameListenerHandle late;
    t.onFrame([&](const eng::FrameEvent&) {
        calls.push_back("a");
        if (!late) late = t.onFrame([&](const eng::FrameEvent&) { calls.push_back("late"); });
        t.removeFrameListener(b);
    });
    b = t.onFrame([&](const eng::FrameEvent&) { calls.push_back("b"); });
    h.frames(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a", "a", "late"}));
    t.removeFrameListener(eng::FrameListenerHandle{});  // unknown: no-op
}

TEST(FrameListeners, EventCarriesTimeAndDt) {
    support::Harness h;
    std::vector<eng::FrameEvent> seen;
    h.engine().timers().onFrame([&](const eng::FrameEvent& e) { seen.push_back(e); });
    h.frames(3);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_DOUBLE_EQ(seen[2].time, 3 * 1000.0 / 60.0);
    EXPECT_NEAR(seen[2].dt, 1000.0 / 60.0, 1e-9);
}

TEST(Clock, WallTimeAndDateFollowTheEngineClock) {
    support::HarnessOptions o;
    o.date = {2026, 11, 30, 23, 59, 58};
    support::Harness h(o);
    const auto start = h.engine().clock().wholeSeconds();
    EXPECT_EQ(h.engine().clock().localDate().month, 11);
    h.advance(2000);
    EXPECT_EQ(h.engine().clock().wholeSeconds(), start + 2);
    const eng::LocalDate d = h.engine().clock().localDate();
    EXPECT_EQ(d.month, 12);
    EXPECT_EQ(d.day, 1);
    EXPECT_EQ(d.hour, 0);
}

TEST(Clock, DesktopFramesAreCappedWithoutCatchUp) {
    eng::Clock c;
    c.advance(250);
    EXPECT_DOUBLE_EQ(c.now(), 100);
    c.advance(-5);
    EXPECT_DOUBLE_EQ(c.now(), 100);
    c.advance(16);
    EXPECT_DOUBLE_EQ(c.now(), 116);
}

}  // namespace
