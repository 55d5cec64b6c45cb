#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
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

namespace {

// Two engines in one process share nothing: object ids, the removal hook, the clock objects
// read, the fill defaults and the error listeners all belong to the engine an object or a
// callback comes from, whichever engine was made last.
TEST(TwoEngines, ShareNoProcessState) {
    support::Harness a;
    support::Harness b;  // made last: the current engine between calls
    eng::Engine& ea = a.engine();
    eng::Engine& eb = b.engine();
    a.advance(500);

    // Ids count per engine, so the same build gives the same ids.
    auto ra = ea.newRect(ea.stage(), 10, 10, 5, 5);
    auto rb = eb.newRect(eb.stage(), 10, 10, 5, 5);
    EXPECT_EQ(ra->id(), rb->id());
    // Each object reads its own engine's clock.
    EXPECT_GE(ra->clockNow(), 500.0);
    EXPECT_EQ(rb->clockNow(), 0.0);

    // Removing an object runs its own engine's removal hook: its tweens end at once.
    auto token = std::make_shared<int>(0);
    std::weak_ptr<int> held = token;
    ea.tweens().to(ra, {{eng::Prop::X, 400}}, {.timeMs = 500, .onComplete = [token] {}});
    token.reset();
    ra->removeSelf();
    EXPECT_TRUE(held.expired()) << "the tween still holds its callback: another engine's hook ran";

    // Error listeners registered from inside an engine's callbacks hear that engine only.
    std::vector<std::string> heardByA, heardByB;
    ea.timers().after(0, [&](eng::TimerHandle, int) {
        eng::errorListeners().add([&](const eng::ErrorEvent& e) {
            heardByA.push_back(e.message);
            return false;
        });
        // Fill defaults set by one engine's scene stay in that engine.
        eng::Rect::setDefaultWrap(eng::WrapMode::Repeat, eng::WrapMode::MirroredRepeat);
    });
    eb.timers().after(0, [&](eng::TimerHandle, int) {
        eng::errorListeners().add([&](const eng::ErrorEvent& e) {
            heardByB.push_back(e.message);
            return false;
        });
    });
    a.frames(1);
    b.frames(1);
    ea.timers().after(0, [](eng::TimerHandle, int) { throw std::runtime_error("from a"); });
    eb.timers().after(0, [](eng::TimerHandle, int) { throw std::runtime_error("from b"); });
    a.frames(1);
    b.frames(1);
    EXPECT_EQ(heardByA, std::vector<std::string>{"from a"});
    EXPECT_EQ(heardByB, std::vector<std::string>{"from b"});
    EXPECT_EQ(a.errorCount(), 1u);
    EXPECT_EQ(b.errorCount(), 1u);

    eng::TextureFill fill;
    auto fillA = ea.newRect(ea.stage(), 0, 0, 4, 4);
    auto fillB = eb.newRect(eb.stage(), 0, 0, 4, 4);
    fillA->setTextureFill(fill);
    fillB->setTextureFill(fill);
    EXPECT_EQ(fillA->textureFill()->wrapX, eng::WrapMode::Repeat);
    EXPECT_EQ(fillB->textureFill()->wrapX, eng::WrapMode::Clamp);
    EXPECT_EQ(fillB->textureFill()->wrapY, eng::WrapMode::Clamp);
}

}  // namespace

namespace {

// A fixed-step run faster than the screen: a frame stepped without drawing runs every phase but
// the renderer's, and its texts are measured all the same.
TEST(FrameLoop, AnUndrawnFrameRunsTheGameButNotTheRenderer) {
    struct Counting : eng::NullRenderer {
        int drawn = 0;
        void drawFrame(const eng::Group&, const eng::Group&, const eng::Letterbox&) override { ++drawn; }
    };
    auto renderer = std::make_unique<Counting>();
    Counting* counting = renderer.get();
    eng::EngineOptions o;
    o.resourceRoot = GLIMMERBAY_RESOURCE_DIR;
    o.fixedStep = true;
    eng::Engine e(o, std::move(renderer));
    int timers = 0;
    e.timers().after(1, [&](eng::TimerHandle, int) { ++timers; }, 0);
    auto t = e.text().newText(e.stage(), "x", 0, 0, "Arciform", 18);
    e.step(0.0, false);
    e.step(0.0, false);
    const double one = t->width();
    e.text().setText(*t, "xxxxxxxx");
    e.step(0.0, false);
    EXPECT_EQ(counting->drawn, 0);
    EXPECT_EQ(timers, 3);
    EXPECT_DOUBLE_EQ(e.clock().now(), 3 * 1000.0 / 60.0);
    if (one > 0.0) {
        EXPECT_GT(t->width(), 4 * one) << "measured without a draw";
    }
    e.step(0.0);
    EXPECT_EQ(counting->drawn, 1);
}

}  // namespace
