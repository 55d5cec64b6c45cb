#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/harness.hpp"

namespace {

TEST(FrameLoop, PhasesRunInTheirFixedOrder) {
    support::Harness h;
    auto& e = h.engine();
    std::vector<std::string> order;
    auto r = e.newRect(e.stage(), 100, 100, 50, 50);
    r->addTouchListener("t", [&](eng::TouchEvent& ev) {
        if (ev.phase == eng::TouchPhase::Began) order.push_back("input");
        return true;
    });
    e.timers().after(1, [&](eng::TimerHandle, int) { order.push_back("timer"); });
    e.tweens().to(r, {{eng::Prop::Alpha, 0.5}}, {.timeMs = 0, .onComplete = [&] { order.push_back("tween"); }});
    e.timers().onFrame([&](const eng::FrameEvent&) {
        if (order.size() < 4) order.push_back("frame");
    });
    e.touches().queue(eng::TouchPhase::Began, 100, 100, 1);
    h.frames(1);
    EXPECT_EQ(order, (std::vector<std::string>{"input", "timer", "tween", "frame"}));
}

TEST(FrameLoop, TouchesAndKeysOfOneFrameArriveInTheirOrder) {
    // "t" is a touch, "k" a back key event, queued in this order before one frame.
    const char* cases[] = {"tk", "kt", "tkt", "ktk", "ttkk"};
    for (const std::string order : cases) {
        support::Harness h;
        auto& e = h.engine();
        auto pad = e.newRect(e.stage(), 240, 160, 480, 320);
        std::string seen;
        pad->addTouchListener("pad", [&](eng::TouchEvent&) { return seen += 't', true; });
        e.keys().addListener("keys", [&](const eng::KeyEvent&) { return seen += 'k', true; });
        bool down = true;
        int touch = 0;
        for (char c : order) {
            if (c == 'k') {
                e.queueKey({down ? eng::KeyPhase::Down : eng::KeyPhase::Up, "back"});
                down = !down;
            } else {
                const auto phase = touch++ == 0 ? eng::TouchPhase::Began : eng::TouchPhase::Ended;
                e.touches().queue(phase, 100, 100, 1);
            }
        }
        h.frames(1);
        EXPECT_EQ(seen, order);
    }
}

TEST(FrameLoop, TapReachesTheTopmostObjectThroughTheHarness) {
    support::Harness h;
    auto& e = h.engine();
    auto below = e.newRect(e.stage(), 240, 160, 100, 100);
    auto above = e.newRect(e.stage(), 260, 160, 100, 100);
    std::vector<std::string> got;
    below->addTouchListener("b", [&](eng::TouchEvent& ev) {
        got.push_back(std::string("below ") + eng::phaseName(ev.phase));
        return true;
    });
    above->addTouchListener("a", [&](eng::TouchEvent& ev) {
        got.push_back(std::string("above ") + eng::phaseName(ev.phase));
        return ev.phase == eng::TouchPhase::Ended;  // lets "began" through to the rect below
    });
    h.tap(250, 160);
    EXPECT_EQ(got, (std::vector<std::string>{"above began", "below began", "above ended"}));
    ASSERT_EQ(h.hitList(250, 160).size(), 2u);
    EXPECT_EQ(h.hitList(250, 160).front(), above);
}

TEST(FrameLoop, RemovingAnObjectEndsItsTweensAndFocusSilently) {
    support::Harness h;
    auto& e = h.engine();
    auto r = e.newRect(e.stage(), 240, 160, 40, 40);
    bool completed = false;
    e.tweens().to(r, {{eng::Prop::X, 400}}, {.timeMs = 500, .onComplete = [&] { completed = true; }});
    int moves = 0;
    r->addTouchListener("drag", [&](eng::TouchEvent& ev) {
        if (ev.phase == eng::TouchPhase::Began) e.touches().setFocus(r, ev.id);
        if (ev.phase == eng::TouchPhase::Moved) ++moves;
        return true;
    });
    e.touches().queue(eng::TouchPhase::Began, 240, 160, 1);
    h.frames(3);
    EXPECT_EQ(e.touches().focus(), r);
    r->removeSelf();
    EXPECT_EQ(e.touches().focus(), nullptr);
    e.touches().queue(eng::TouchPhase::Moved, 250, 160, 1);
    h.advance(600);
    EXPECT_FALSE(completed);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(h.errorCount(), 0u);
}

TEST(FrameLoop, BackKeyNobodyHandlesGoesToTheSystemOnRelease) {
    support::Harness h;
    h.back();
    EXPECT_EQ(h.systemBacks(), 1u);
    bool handled = false;
    h.engine().keys().addListener("game", [&](const eng::KeyEvent& k) {
        if (k.keyName == "back" && k.phase == eng::KeyPhase::Up) return handled = true;
        return false;
    });
    h.back();
    EXPECT_TRUE(handled);
    EXPECT_EQ(h.systemBacks(), 1u);
}

TEST(FrameLoop, DragLandsEachPointInTheFrameAtOrAfterItsTime) {
    support::Harness h;
    auto& e = h.engine();
    auto pad = e.newRect(e.stage(), 240, 160, 480, 320);
    std::vector<std::pair<std::uint64_t, std::string>> seen;
    pad->addTouchListener("p", [&](eng::TouchEvent& ev) {
        seen.push_back({e.frameCount(), eng::phaseName(ev.phase)});
        return true;
    });
    // Three points within one frame coalesce to one "moved" with the last position.
    h.drag({{100, 100, 0}, {110, 100, 20}, {120, 100, 22}, {130, 100, 24}, {200, 100, 100}});
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].second, "began");
    EXPECT_EQ(seen[1].second, "moved");
    EXPECT_EQ(seen[2].second, "ended");
    EXPECT_EQ(seen[1].first, seen[0].first + 1);  // began lands in frame 1 (16.7 ms), 20 ms in frame 2
    EXPECT_EQ(seen[2].first, 6u);                 // 100 ms is exactly frame 6
}

}  // namespace

namespace {

TEST(FrameLoop, AnObjectsFrameListenerStopsWithTheObject) {
    support::Harness h;
    auto& e = h.engine();
    auto r = e.newRect(e.stage(), 0, 0, 4, 4);
    int calls = 0;
    e.onFrame(r, [&](const eng::FrameEvent&) { ++calls; });
    h.frames(3);
    r->removeSelf();
    h.frames(3);
    EXPECT_EQ(calls, 3);
}

}  // namespace
