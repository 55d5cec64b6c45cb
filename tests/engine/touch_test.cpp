#include <gtest/gtest.h>

#include "support/fixture_pictures.hpp"

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/errors.hpp"
#include "engine/display/display_object.hpp"
#include "engine/input/hit_test.hpp"
#include "engine/input/touch_dispatcher.hpp"

namespace {

using eng::make;
using eng::TouchPhase;

// A mask picture from a pixel rule: lum(px, py) gives the grey level of an opaque pixel.
eng::MaskRef makeMask(int w, int h, const std::function<std::uint8_t(int, int)>& lum) { return support::greyMask(w, h, lum); }

// A stage and a top level, with listeners that write their object's name to a shared log.
class TouchGraph : public ::testing::Test {
  protected:
    void SetUp() override {
        stage = make<eng::Stage>();
        stage->setAnchor(0, 0);
        top = make<eng::Group>();
        touches.setRoots(stage, top);
    }

    // Records the object's name and lets the event pass on.
    void listen(const eng::ObjectRef& o, const std::string& name, bool handles = false) {
        o->name = name;
        o->addTouchListener("log", [this, name, handles](eng::TouchEvent&) {
            order.push_back(name);
            return handles;
        });
    }
    eng::RectRef rect(const eng::GroupRef& parent, double x, double y, double w, double h) {
        auto r = make<eng::Rect>(w, h);
        r->setPosition(x, y);
        parent->insert(r);
        return r;
    }
    eng::GroupRef group(const eng::GroupRef& parent, double x = 0, double y = 0) {
        auto g = make<eng::Group>();
        g->setPosition(x, y);
        parent->insert(g);
        return g;
    }
    void send(TouchPhase phase, double x, double y, int id = 0) {
        touches.queue(phase, x, y, id);
        touches.dispatch(now += 1000.0 / 60.0);
    }
    std::string joined() const {
        std::string s;
        for (const auto& n : order) s += (s.empty() ? "" : " ") + n;
        return s;
    }

    eng::StageRef stage;
    eng::GroupRef top;
    eng::TouchDispatcher touches;
    std::vector<std::string> order;
    double now = 0.0;
};

// One layered scene covering every eligibility and clipping rule; each point names the listeners
// a "began" there must reach, in order. The stage listens too, so the table also pins where
// ancestors come in (right after their first hit child) and that each runs once.
TEST_F(TouchGraph, HitListOrderOverLayeredGraph) {
    listen(stage, "stage");
    listen(rect(stage, 240, 160, 480, 320), "background");

    // Nested masks: the group keeps its top half, the child its left half (8 px at scale 5 = 40).
    auto topHalf = makeMask(8, 8, [](int, int y) { return y < 4 ? 255 : 0; });
    auto leftHalf = makeMask(8, 8, [](int x, int) { return x < 4 ? 255 : 0; });
    auto maskedGroup = group(stage, 60, 60);
    maskedGroup->setMask(topHalf);
    maskedGroup->setMaskScaleX(5);
    maskedGroup->setMaskScaleY(5);
    listen(maskedGroup, "maskedGroup");
    auto maskedChild = rect(maskedGroup, 0, 0, 40, 40);
    maskedChild->setMask(leftHalf);
    maskedChild->setMaskScaleX(5);
    maskedChild->setMaskScaleY(5);
    listen(maskedChild, "maskedChild");

    // A mask sits on the picture's centre whatever the anchor, then moves by maskX.
    auto offsetMasked = rect(stage, 400, 140, 40, 40);
    offsetMasked->setAnchor(0, 0);
    offsetMasked->setMask(leftHalf);
    offsetMasked->setMaskScaleX(5);
    offsetMasked->setMaskScaleY(5);
    offsetMasked->setMaskX(10);
    listen(offsetMasked, "offsetMasked");

    // A group whose mask hides everything but is not hit-test masked.
    auto fingerGroup = group(stage, 60, 210);
    fingerGroup->setMask(makeMask(2, 2, [](int, int) { return 0; }));
    fingerGroup->setHitTestMasked(false);
    listen(rect(fingerGroup, 0, 0, 40, 20), "finger");

    // Invisible: hit-testable takes touches, plain invisible does not, even when on top.
    auto ghost = rect(stage, 140, 60, 40, 40);
    ghost->setVisible(false);
    ghost->setHitTestable(true);
    listen(ghost, "ghost");
    auto hidden = rect(stage, 140, 60, 40, 40);
    hidden->setVisible(false);
    listen(hidden, "hidden");

    // Draw order alone decides: an invisible hit-testable area above a visible button wins.
    listen(rect(stage, 220, 60, 40, 40), "visibleBtn");
    auto outsideArea = rect(stage, 220, 60, 40, 40);
    outsideArea->setVisible(false);
    outsideArea->setHitTestable(true);
    listen(outsideArea, "outsideArea");

    // Alpha 0 parents: shut out, unless hit-testable.
    auto fadedGroup = group(stage);
    fadedGroup->setAlpha(0);
    listen(rect(fadedGroup, 300, 60, 40, 40), "fadedChild");
    auto fadedTestableGroup = group(stage);
    fadedTestableGroup->setAlpha(0);
    fadedTestableGroup->setHitTestable(true);
    listen(fadedTestableGroup, "fadedTestableGroup");
    listen(rect(fadedTestableGroup, 300, 120, 40, 20), "fadedTestableChild");

    // A container clips its wider child and has its own area under it.
    auto clip = make<eng::Container>(40, 40);
    clip->setPosition(380, 60);
    stage->insert(clip);
    listen(clip, "clip");
    listen(rect(clip, 0, 0, 80, 20), "clipped");

    // A touch-disabled subtree takes nothing.
    auto disabled = group(stage);
    disabled->setTouchEnabled(false);
    auto disabledChild = rect(disabled, 60, 160, 40, 40);
    disabledChild->setHitTestable(true);
    listen(disabledChild, "disabledChild");

    // Geometry by kind: disc, rotation, scale 0, polyline.
    auto dot = make<eng::Circle>(10);
    dot->setPosition(140, 160);
    stage->insert(dot);
    listen(dot, "dot");
    auto flat = rect(stage, 220, 160, 40, 40);
    flat->setScale(0, 1);
    listen(flat, "flat");
    auto turned = rect(stage, 300, 160, 60, 10);
    turned->setRotation(90);
    listen(turned, "turned");
    auto line = make<eng::Polyline>();
    line->points = {{100, 240}, {460, 240}};
    line->strokeWidth = 10;
    stage->insert(line);
    listen(line, "line");

    // The top level is hit before anything on the stage.
    listen(top, "top");
    listen(rect(top, 60, 260, 40, 40), "alertBox");
    listen(rect(stage, 60, 260, 40, 40), "underAlert");

    struct Case {
        double x, y;
        const char* expected;
    };
    const Case cases[] = {
        {50, 50, "maskedChild maskedGroup stage background"},
        {70, 50, "background stage"},  // outside the child's own mask
        {50, 70, "background stage"},  // outside the group's mask
        {425, 160, "offsetMasked stage background"},
        {435, 160, "background stage"},
        {60, 210, "finger stage background"},
        {140, 60, "ghost stage background"},
        {220, 60, "outsideArea stage visibleBtn background"},
        {300, 60, "background stage"},
        {300, 120, "fadedTestableChild fadedTestableGroup stage background"},
        {350, 60, "background stage"},  // on the child, outside the clip
        {380, 60, "clipped clip stage background"},
        {380, 75, "clip stage background"},
        {60, 160, "background stage"},
        {140, 160, "dot stage background"},
        {148, 168, "background stage"},  // in the circle's box, outside its disc
        {220, 160, "background stage"},
        {300, 185, "turned stage background"},
        {325, 160, "background stage"},
        {200, 240, "background stage"},
        {60, 260, "alertBox top underAlert stage background"},
        {600, 160, ""},  // in the margin: the stage has no area of its own
    };
    for (const Case& c : cases) {
        order.clear();
        send(TouchPhase::Began, c.x, c.y);
        EXPECT_EQ(joined(), c.expected) << "at (" << c.x << ", " << c.y << ")";
        send(TouchPhase::Ended, c.x, c.y);
    }
}

TEST_F(TouchGraph, HitListNamesOnlyHitObjectsTopmostFirst) {
    auto bottom = rect(stage, 100, 100, 50, 50);
    auto g = group(stage);
    auto upper = rect(g, 100, 100, 50, 50);
    auto above = rect(top, 100, 100, 10, 10);
    const auto hits = touches.hitList(100, 100);
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(hits[0], above);
    EXPECT_EQ(hits[1], upper);
    EXPECT_EQ(hits[2], bottom);
    EXPECT_TRUE(touches.hitList(200, 200).empty());
}

TEST_F(TouchGraph, EventStopsAfterTheObjectThatHandledIt) {
    listen(stage, "stage");
    listen(rect(stage, 100, 100, 50, 50), "below");
    auto button = rect(stage, 100, 100, 50, 50);
    // Both of the button's listeners run even though the first one handles the event.
    listen(button, "button", true);
    button->addTouchListener("second", [this](eng::TouchEvent&) {
        order.push_back("button2");
        return false;
    });
    send(TouchPhase::Began, 100, 100);
    EXPECT_EQ(joined(), "button button2");
}

TEST_F(TouchGraph, EventFieldsCarryStartTimeAndTarget) {
    auto r = rect(stage, 100, 100, 100, 100);
    std::vector<eng::TouchEvent> got;
    r->addTouchListener("rec", [&](eng::TouchEvent& e) {
        got.push_back(e);
        return true;
    });
    send(TouchPhase::Began, 90, 95, 7);
    send(TouchPhase::Moved, 120, 130, 7);
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].phase, TouchPhase::Moved);
    EXPECT_DOUBLE_EQ(got[1].x, 120);
    EXPECT_DOUBLE_EQ(got[1].y, 130);
    EXPECT_DOUBLE_EQ(got[1].xStart, 90);
    EXPECT_DOUBLE_EQ(got[1].yStart, 95);
    EXPECT_EQ(got[1].id, 7);
    EXPECT_DOUBLE_EQ(got[1].time, 2 * 1000.0 / 60.0);
    EXPECT_EQ(got[1].target, r);
}

// [SECTION] Focus

class TouchFocus : public TouchGraph {
  protected:
    void SetUp() override {
        TouchGraph::SetUp();
        listen(rect(stage, 240, 160, 480, 320), "background");
        knob = rect(stage, 100, 100, 40, 40);
        knob->name = "knob";
        knob->addTouchListener("drag", [this](eng::TouchEvent& e) {
            order.push_back(std::string("knob:") + eng::phaseName(e.phase));
            if (e.phase == TouchPhase::Began) touches.setFocus(knob, e.id);
            return true;
        });
    }
    eng::RectRef knob;
};

TEST_F(TouchFocus, FocusedObjectGetsEveryLaterPhaseOutsideItsBounds) {
    send(TouchPhase::Began, 100, 100, 3);
    send(TouchPhase::Moved, 400, 300, 3);
    send(TouchPhase::Ended, 400, 300, 3);
    EXPECT_EQ(joined(), "knob:began knob:moved knob:ended");
    // The focus ended with its touch: the next touch is hit-tested again.
    order.clear();
    send(TouchPhase::Began, 400, 300, 3);
    EXPECT_EQ(joined(), "background");
}

TEST_F(TouchFocus, ReleasedFocusHitTestsAgain) {
    send(TouchPhase::Began, 100, 100);
    touches.setFocus(nullptr);
    send(TouchPhase::Moved, 400, 300);
    EXPECT_EQ(joined(), "knob:began background");
}

TEST_F(TouchFocus, FocusDropsWithRemovedObjectOrHidingSubtree) {
    send(TouchPhase::Began, 100, 100);
    ASSERT_EQ(touches.focus(), knob);
    knob->removeSelf();
    touches.objectRemoved(*knob);
    EXPECT_EQ(touches.focus(), nullptr);
    send(TouchPhase::Moved, 400, 300);
    EXPECT_EQ(joined(), "knob:began background");

    // A focus inside a view that starts hiding goes too; one outside it stays.
    auto view = group(stage);
    auto inView = rect(view, 10, 10, 5, 5);
    touches.setFocus(inView, 0);
    touches.dropFocusWithin(*top);
    EXPECT_EQ(touches.focus(), inView);
    touches.dropFocusWithin(*view);
    EXPECT_EQ(touches.focus(), nullptr);
}

TEST_F(TouchFocus, CancelAllGoesToFocusOrToAFreshHitAtTheLastPoint) {
    touches.cancelAll();  // nothing down: nothing sent
    touches.dispatch(now);
    EXPECT_TRUE(order.empty());

    send(TouchPhase::Began, 100, 100);
    send(TouchPhase::Moved, 300, 200);
    touches.cancelAll();
    touches.dispatch(now);
    EXPECT_EQ(joined(), "knob:began knob:moved knob:cancelled");
    EXPECT_FALSE(touches.touchActive());

    order.clear();
    send(TouchPhase::Began, 300, 200);
    touches.cancelAll();
    touches.dispatch(now);
    EXPECT_EQ(joined(), "background background");
}

// [SECTION] Listener keys and changes during dispatch

TEST_F(TouchGraph, SameKeyRegistersOnceAndAbsentKeyRemovalIsHarmless) {
    auto r = rect(stage, 100, 100, 40, 40);
    int first = 0, second = 0;
    r->addTouchListener("tap", [&](eng::TouchEvent&) { return ++first, false; });
    r->addTouchListener("tap", [&](eng::TouchEvent&) { return ++second, false; });
    r->removeTouchListener("absent");
    send(TouchPhase::Began, 100, 100);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 0);
}

TEST_F(TouchGraph, ListenerChangesApplyFromTheNextEvent) {
    auto lower = rect(stage, 100, 100, 40, 40);
    auto upper = rect(stage, 100, 100, 40, 40);
    listen(lower, "lower");
    upper->addTouchListener("edit", [&](eng::TouchEvent& e) {
        if (e.phase == TouchPhase::Began) {
            lower->addTouchListener("late",
                                    [this](eng::TouchEvent&) { return order.push_back("late"), false; });
            lower->removeTouchListener("log");
        }
        return false;
    });
    send(TouchPhase::Began, 100, 100);
    EXPECT_EQ(joined(), "lower");
    order.clear();
    send(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(joined(), "late");
}

TEST_F(TouchGraph, ListenerRemovingItsOwnObjectLetsTheEventGoOn) {
    listen(rect(stage, 100, 100, 40, 40), "under");
    auto holder = group(stage);
    listen(holder, "holder");
    auto bubble = rect(holder, 100, 100, 40, 40);
    bubble->addTouchListener("pop", [&](eng::TouchEvent&) {
        order.push_back("pop");
        bubble->removeSelf();
        return false;
    });
    bubble->addTouchListener("after", [this](eng::TouchEvent&) { return order.push_back("after"), false; });
    send(TouchPhase::Began, 100, 100);
    // The removed bubble's remaining listener is skipped; its former parent still hears the event.
    EXPECT_EQ(joined(), "pop holder under");
    EXPECT_TRUE(bubble->isRemoved());
    order.clear();
    send(TouchPhase::Ended, 100, 100);
    EXPECT_EQ(joined(), "under");
}

TEST_F(TouchGraph, EntriesRemovedOrHiddenDuringDispatchAreSkipped) {
    auto removedBelow = rect(stage, 100, 100, 40, 40);
    listen(removedBelow, "removedBelow");
    auto hiddenBelow = rect(stage, 100, 100, 40, 40);
    listen(hiddenBelow, "hiddenBelow");
    listen(rect(stage, 100, 100, 40, 40), "kept");
    auto upper = rect(stage, 100, 100, 40, 40);
    upper->addTouchListener("clear", [&](eng::TouchEvent&) {
        removedBelow->removeSelf();
        hiddenBelow->setVisible(false);
        // A new object on top does not join this event's hit list.
        listen(rect(stage, 100, 100, 40, 40), "added");
        return false;
    });
    send(TouchPhase::Began, 100, 100);
    EXPECT_EQ(joined(), "kept");
}

TEST_F(TouchGraph, ScopeClosedDuringDispatchDropsListenerUnrun) {
    auto r = rect(stage, 100, 100, 40, 40);
    auto scope = std::make_unique<eng::Scope>();
    int later = 0;
    auto upper = rect(stage, 100, 100, 40, 40);
    upper->addTouchListener("leave", [&](eng::TouchEvent&) { return scope->close(), false; });
    r->addTouchListener(
        "bound", [&](eng::TouchEvent&) { return ++later, false; }, scope->token());
    send(TouchPhase::Began, 100, 100);
    EXPECT_EQ(later, 0);
}

// A scene that comes back registers again under the key of its earlier visit, bound to its new
// visit scope; the closed registration must not keep that key taken.
TEST_F(TouchGraph, KeyOfAClosedScopeIsFreeForANewRegistration) {
    enum class Kind { Object, Screen };
    struct Case {
        Kind kind;
        bool closeFirst;
        const char* expected;  // which registration hears the tap
    };
    const Case cases[] = {
        {Kind::Object, true, "second"},
        {Kind::Object, false, "first"},
        {Kind::Screen, true, "second"},
        {Kind::Screen, false, "first"},
    };
    for (const Case& c : cases) {
        touches = eng::TouchDispatcher{};
        SetUp();
        order.clear();
        auto button = rect(stage, 100, 100, 40, 40);
        auto firstVisit = std::make_unique<eng::Scope>();
        auto secondVisit = std::make_unique<eng::Scope>();
        auto add = [&](const char* who, const eng::Scope& visit) {
            auto fn = [this, who](eng::TouchEvent&) { return order.push_back(who), true; };
            if (c.kind == Kind::Object)
                button->addTouchListener("buttongate", fn, visit.token());
            else
                touches.addScreenListener("touchcarfunc", fn, visit.token());
        };
        add("first", *firstVisit);
        if (c.closeFirst) firstVisit->close();
        add("second", *secondVisit);
        EXPECT_EQ(touches.hasScreenListener("touchcarfunc"), c.kind == Kind::Screen);
        send(TouchPhase::Began, 100, 100);
        EXPECT_EQ(joined(), c.expected) << (c.kind == Kind::Object ? "object" : "screen")
                                        << (c.closeFirst ? " after close" : " while open");
        send(TouchPhase::Ended, 100, 100);
    }
}

// [SECTION] Queueing

TEST_F(TouchGraph, MovesCoalescePerFrameButBeganAndEndedStay) {
    auto r = rect(stage, 240, 160, 480, 320);
    std::vector<std::string> got;
    r->addTouchListener("rec", [&](eng::TouchEvent& e) {
        got.push_back(std::string(eng::phaseName(e.phase)) + "@" + std::to_string(int(e.x)) + "," +
                      std::to_string(int(e.y)) + " from " + std::to_string(int(e.xStart)));
        return true;
    });
    touches.queue(TouchPhase::Began, 10, 10, 0);
    for (int i = 1; i <= 5; ++i) touches.queue(TouchPhase::Moved, 10 + 10 * i, 20 + 10 * i, 0);
    EXPECT_EQ(touches.pendingCount(), 2u);
    touches.dispatch(1);
    touches.queue(TouchPhase::Moved, 100, 100, 0);
    touches.queue(TouchPhase::Moved, 110, 120, 0);
    touches.queue(TouchPhase::Ended, 110, 120, 0);
    // A quick second tap in the same frame keeps its own phases.
    touches.queue(TouchPhase::Began, 200, 200, 0);
    touches.queue(TouchPhase::Moved, 210, 200, 0);
    touches.queue(TouchPhase::Ended, 210, 200, 0);
    touches.dispatch(2);
    const std::vector<std::string> expected = {
        "began@10,10 from 10",    "moved@60,70 from 10",    "moved@110,120 from 10",  "ended@110,120 from 10",
        "began@200,200 from 200", "moved@210,200 from 200", "ended@210,200 from 200",
    };
    EXPECT_EQ(got, expected);
}

TEST_F(TouchGraph, SecondFingerIsIgnored) {
    auto r = rect(stage, 240, 160, 480, 320);
    std::vector<int> ids;
    r->addTouchListener("rec", [&](eng::TouchEvent& e) { return ids.push_back(e.id), true; });
    send(TouchPhase::Began, 10, 10, 1);
    send(TouchPhase::Began, 50, 50, 2);
    send(TouchPhase::Moved, 60, 60, 2);
    send(TouchPhase::Ended, 60, 60, 2);
    send(TouchPhase::Ended, 20, 20, 1);
    EXPECT_EQ(ids, (std::vector<int>{1, 1}));
    EXPECT_FALSE(touches.touchActive());
}

// [SECTION] Whole-screen listeners and errors

TEST_F(TouchGraph, WholeScreenListenersGetOnlyUnhandledTouches) {
    listen(rect(stage, 100, 100, 40, 40), "button", true);
    listen(rect(stage, 300, 100, 40, 40), "passer", false);
    std::vector<eng::TouchEvent> screen;
    int second = 0;
    touches.addScreenListener("screen", [&](eng::TouchEvent& e) { return screen.push_back(e), true; });
    touches.addScreenListener("second", [&](eng::TouchEvent&) { return ++second, true; });
    touches.addScreenListener("screen", [&](eng::TouchEvent&) { return ++second, true; });  // ignored

    send(TouchPhase::Began, 100, 100);
    send(TouchPhase::Ended, 100, 100);
    EXPECT_TRUE(screen.empty());
    send(TouchPhase::Began, 300, 100);  // the listener there lets it pass
    send(TouchPhase::Ended, 400, 300);  // nothing there
    ASSERT_EQ(screen.size(), 2u);
    EXPECT_EQ(screen[0].target, nullptr);
    EXPECT_EQ(screen[1].phase, TouchPhase::Ended);
    EXPECT_EQ(second, 0);  // the first one handled both

    touches.removeScreenListener("screen");
    touches.removeScreenListener("absent");
    send(TouchPhase::Began, 400, 300);
    EXPECT_EQ(second, 1);
    EXPECT_EQ(screen.size(), 2u);
}

TEST_F(TouchGraph, WholeScreenListenerBoundToClosedScopeIsDropped) {
    auto scope = std::make_unique<eng::Scope>();
    int calls = 0;
    touches.addScreenListener(
        "visit", [&](eng::TouchEvent&) { return ++calls, false; }, scope->token());
    send(TouchPhase::Began, 10, 10);
    scope->close();
    send(TouchPhase::Ended, 10, 10);
    EXPECT_EQ(calls, 1);
}

TEST_F(TouchGraph, ThrowingListenerCountsAsNotHandled) {
    listen(rect(stage, 100, 100, 40, 40), "lower");
    auto upper = rect(stage, 100, 100, 40, 40);
    upper->addTouchListener("boom", [](eng::TouchEvent&) -> bool { throw std::runtime_error("boom"); });
    int screen = 0;
    touches.addScreenListener("screen", [&](eng::TouchEvent&) { return ++screen, true; });
    const auto before = eng::errorListeners().reported();
    send(TouchPhase::Began, 100, 100);
    EXPECT_EQ(joined(), "lower");
    EXPECT_EQ(screen, 1);
    EXPECT_EQ(eng::errorListeners().reported(), before + 1);
}

}  // namespace
