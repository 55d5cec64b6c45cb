#include "engine/skeleton/animation_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::AnimationState;
using eng::Skeleton;
using eng::SkeletonData;

constexpr double kFrame = 1.0 / 60.0;

// A: play-once 1 s (rotates the root 0 -> 90); B: 0.5 s (slides it 0 -> 50); Q: 0.25 s (swaps the
// slot's picture); Z: zero length.
const char* kRig = R"({"skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root", "rotation": 5}],
  "slots": [{"name": "s", "bone": "root", "attachment": "a"}],
  "skins": [{"name": "default", "attachments": {"s": {"a": {}, "b": {}}}}],
  "animations": {
    "A": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1, "angle": 90}]}}},
    "B": {"bones": {"root": {"translate": [{"time": 0, "x": 0}, {"time": 0.5, "x": 50}]}}},
    "Q": {"slots": {"s": {"attachment": [{"time": 0, "name": "b"}, {"time": 0.25, "name": "b"}]}}},
    "Z": {}
  }})";

using support::LogCapture;

// A state with listeners that record what fired and what getCurrent said inside `end`.
struct Rig {
    std::shared_ptr<const SkeletonData> data;
    Skeleton skeleton;
    AnimationState state;
    std::vector<std::string> events;
    std::function<void(const std::string&)> whenComplete, whenEnd;

    Rig() : data(eng::loadSkeletonData(kRig, 1.0, "rig.json").value), skeleton(data), state(data) {
        state.onComplete([this](int, const std::string& name) {
            events.push_back("complete " + name);
            if (whenComplete) whenComplete(name);
        });
        state.onEnd([this](int, const std::string& name) {
            const auto cur = state.getCurrent(0);
            events.push_back("end " + name + " current=" + (cur ? cur->name : "none"));
            if (whenEnd) whenEnd(name);
        });
        // Spend the first-update clamp, which has its own test.
        state.update(0.0);
    }
    void frames(int n) {
        for (int i = 0; i < n; ++i) state.update(kFrame);
    }
    std::string current() const {
        const auto c = state.getCurrent(0);
        return c ? c->name : "none";
    }
    double time() const {
        const auto c = state.getCurrent(0);
        return c ? c->time : -1.0;
    }
};

using Strings = std::vector<std::string>;

// The track's rules, one row per situation: a setup, an action, the events the action fires, and a
// check of the state afterwards.
TEST(AnimationState, TrackTable) {
    struct Row {
        const char* name;
        std::function<void(Rig&)> setup;
        std::function<void(Rig&)> action;
        Strings events;
        std::function<void(Rig&)> after;
    };
    const std::vector<Row> rows = {
        {"play-once passes its duration",
         [](Rig& r) { r.state.setAnimation(0, "A", false); },
         [](Rig& r) { r.frames(61); },
         {"complete A", "end A current=A"},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "none");
             r.state.apply(r.skeleton);
             r.skeleton.updateWorldTransform();
             EXPECT_NEAR(r.skeleton.bones()[0].rotation, 95.0, 1e-9);  // the true last frame
         }},
        {"looping, 2.5 loops in frames",
         [](Rig& r) { r.state.setAnimation(0, "A", true); },
         [](Rig& r) { r.frames(150); },
         {"complete A", "complete A"},
         [](Rig& r) { EXPECT_EQ(r.current(), "A"); }},
        {"looping, 3 loops in one update",
         [](Rig& r) { r.state.setAnimation(0, "A", true); },
         [](Rig& r) {
             r.state.update(3.0);
             r.state.update(0.0);
         },
         {"complete A"},
         [](Rig& r) { EXPECT_EQ(r.current(), "A"); }},
        {"set B over A",
         [](Rig& r) {
             r.state.setAnimation(0, "A", true);
             r.frames(10);
         },
         [](Rig& r) { r.state.setAnimation(0, "B", false); },
         {"end A current=A"},
         [](Rig& r) { EXPECT_EQ(r.current(), "B"); }},
        {"set B over A with Q queued",
         [](Rig& r) {
             r.state.setAnimation(0, "A", false);
             r.state.addAnimation(0, "Q", false, 0);
             r.frames(10);
         },
         [](Rig& r) { r.state.setAnimation(0, "B", false); },
         {"end A current=A"},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "B");
             EXPECT_FALSE(r.state.getCurrent(0)->hasNext);
             r.frames(120);
             for (const auto& e : r.events) EXPECT_EQ(e.find(" Q"), std::string::npos) << e;
         }},
        {"add B behind a play-once A",
         [](Rig& r) {
             r.state.setAnimation(0, "A", false);
             r.state.addAnimation(0, "B", false, 0);
         },
         [](Rig& r) { r.frames(61); },
         {"complete A", "end A current=A"},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "B");
             EXPECT_NEAR(r.time(), 61 * kFrame - 1.0, 1e-9);  // the overshoot
         }},
        {"add B on an empty track",
         [](Rig&) {},
         [](Rig& r) { r.state.addAnimation(0, "B", false, 0); },
         {},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "B");
             r.frames(1);
             EXPECT_NEAR(r.time(), kFrame, 1e-12);
         }},
        {"add B with delay 0.5 on an empty track",
         [](Rig&) {},
         [](Rig& r) { r.state.addAnimation(0, "B", false, 0.5); },
         {},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "B");
             r.frames(29);
             EXPECT_EQ(r.time(), 0.0);  // holding its first pose
             r.state.apply(r.skeleton);
             EXPECT_EQ(r.skeleton.bones()[0].x, 0.0);
             r.frames(2);
             EXPECT_NEAR(r.time(), kFrame, 1e-9);
         }},
        {"add B behind looping A at 1.3 loops",
         [](Rig& r) {
             r.state.setAnimation(0, "A", true);
             r.frames(78);
             r.events.clear();
         },
         [](Rig& r) {
             r.state.addAnimation(0, "B", false, 0);
             r.frames(41);  // 1.98 s
             EXPECT_TRUE(r.events.empty());
             EXPECT_EQ(r.current(), "A");
             r.frames(2);  // past 2.0 s
         },
         {"complete A", "end A current=A"},
         [](Rig& r) { EXPECT_EQ(r.current(), "B"); }},
        {"complete(A) sets B",
         [](Rig& r) {
             r.state.setAnimation(0, "A", false);
             r.whenComplete = [&r](const std::string& n) {
                 if (n == "A") r.state.setAnimation(0, "B", true);
             };
         },
         [](Rig& r) { r.frames(61); },
         {"complete A", "end A current=A"},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "B");
             EXPECT_TRUE(r.state.getCurrent(0)->loop);
         }},
        {"end(A) sets B",
         [](Rig& r) {
             r.state.setAnimation(0, "A", false);
             r.whenEnd = [&r](const std::string& n) {
                 if (n != "A") return;
                 r.state.setAnimation(0, "B", false);
                 // Deferred: A is still the current entry here.
                 r.events.push_back("after set: " + r.current());
             };
         },
         [](Rig& r) { r.frames(61); },
         {"complete A", "end A current=A", "after set: A"},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "B");
             EXPECT_LE(r.time(), kFrame + 1e-12);  // started afresh at A's end
         }},
        {"set an unknown name",
         [](Rig& r) {
             r.state.setAnimation(0, "A", true);
             r.frames(5);
         },
         [](Rig& r) {
             LogCapture log;
             EXPECT_FALSE(r.state.setAnimation(0, "nope", false));
             EXPECT_FALSE(r.state.addAnimation(0, "nope", false, 0));
             EXPECT_FALSE(r.state.setAnimation(1, "A", false));
             EXPECT_EQ(log.lines.size(), 3u);
         },
         {},
         [](Rig& r) {
             EXPECT_EQ(r.current(), "A");
             EXPECT_NEAR(r.time(), 5 * kFrame, 1e-12);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Rig r;
        row.setup(r);
        r.events.clear();
        row.action(r);
        EXPECT_EQ(r.events, row.events);
        row.after(r);
    }
}

TEST(AnimationState, FirstUpdateIsClampedAndBadStepsCountAsZero) {
    const auto data = eng::loadSkeletonData(kRig, 1.0, "rig.json").value;
    AnimationState st(data);
    st.setAnimation(0, "A", true);
    st.update(12.5);  // a scene's first dt: all the time since start
    EXPECT_NEAR(st.getCurrent(0)->time, kFrame, 1e-12);
    st.update(0.25);
    EXPECT_NEAR(st.getCurrent(0)->time, kFrame + 0.25, 1e-12);
    st.update(std::nan(""));
    st.update(-3.0);
    st.update(-INFINITY);
    EXPECT_NEAR(st.getCurrent(0)->time, kFrame + 0.25, 1e-12);

    // The clamp belongs to the state's first update, even if the track was empty then.
    AnimationState late(data);
    late.update(5.0);
    late.setAnimation(0, "A", true);
    late.update(0.5);
    EXPECT_NEAR(late.getCurrent(0)->time, 0.5, 1e-12);
}

TEST(AnimationState, OneCompletionAndOneHandOverPerUpdate) {
    Rig r;
    r.state.setAnimation(0, "A", false);
    r.state.addAnimation(0, "Q", false, 0);
    r.state.addAnimation(0, "B", false, 0);
    EXPECT_TRUE(r.state.getCurrent(0)->hasNext);
    r.state.update(0.1);  // 0.1 s, the step clamp of a scene is not the state's business
    r.state.update(2.0);  // far past A's end and Q's length
    EXPECT_EQ(r.events, (Strings{"complete A", "end A current=A"}));
    EXPECT_EQ(r.current(), "Q");
    // Q overshot its own end during the hand-over; comparing loop counts still completes it.
    r.events.clear();
    r.state.update(0.0);
    EXPECT_EQ(r.events, (Strings{"complete Q", "end Q current=Q"}));
    EXPECT_EQ(r.current(), "B");
}

TEST(AnimationState, DelayedAddTakesOverWithoutCompletingAndOutsideSetGivesNoComplete) {
    Rig r;
    r.state.setAnimation(0, "A", true);
    r.state.addAnimation(0, "B", false, 0.4);
    r.frames(25);  // 0.417 s
    EXPECT_EQ(r.events, (Strings{"end A current=A"}));
    EXPECT_EQ(r.current(), "B");
    EXPECT_NEAR(r.time(), 25 * kFrame - 0.4, 1e-9);

    // Replaced at 0.9 of a loop from outside: end only, even though the loop was nearly done.
    Rig s;
    s.state.setAnimation(0, "A", true);
    s.frames(54);
    s.state.setAnimation(0, "Q", false);
    EXPECT_EQ(s.events, (Strings{"end A current=A"}));
}

TEST(AnimationState, EndFiresOnceAndItsCallsWaitForTheOperation) {
    Rig r;
    r.state.setAnimation(0, "A", true);
    // The end handler answers A's end by setting Z; that waits until set(B) is done, then
    // replaces B (which therefore gets its end).
    int endsOfA = 0;
    r.whenEnd = [&](const std::string& n) {
        if (n != "A") return;
        ++endsOfA;
        r.state.setAnimation(0, "Z", true);
        r.state.addAnimation(0, "Q", false, 0);
    };
    r.frames(3);
    const eng::TrackEntryHandle b = r.state.setAnimation(0, "B", false);
    EXPECT_EQ(endsOfA, 1);
    EXPECT_EQ(r.events, (Strings{"end A current=A", "end B current=B"}));
    EXPECT_FALSE(r.state.isLive(b));
    EXPECT_EQ(r.current(), "Z");
    EXPECT_TRUE(r.state.getCurrent(0)->hasNext);

    // A zero-length loop completes once, then hands over to the queued Q at once.
    r.events.clear();
    r.frames(3);
    EXPECT_EQ(r.events, (Strings{"complete Z", "end Z current=Z"}));
    EXPECT_EQ(r.current(), "Q");
}

TEST(AnimationState, HandlesGoStaleAndThrowingListenersDoNotBreakTheTrack) {
    LogCapture log;
    Rig r;
    const eng::TrackEntryHandle a = r.state.setAnimation(0, "A", false);
    EXPECT_TRUE(r.state.isLive(a));
    EXPECT_EQ(r.state.getCurrent(0)->entry, a);
    r.state.onComplete([](int, const std::string&) { throw std::runtime_error("listener broke"); });
    r.frames(61);
    // The thrown complete is reported, and end still fires and clears the track.
    EXPECT_EQ(r.events, (Strings{"end A current=A"}));
    EXPECT_EQ(r.current(), "none");
    EXPECT_FALSE(r.state.isLive(a));
    const eng::TrackEntryHandle b = r.state.setAnimation(0, "B", false);
    EXPECT_NE(a, b);
    EXPECT_FALSE(r.state.isLive(a));

    // An empty state (from a broken file) answers everything with nothing.
    AnimationState empty;
    EXPECT_FALSE(empty.setAnimation(0, "A", false));
    EXPECT_FALSE(empty.addAnimation(0, "A", true, 1));
    empty.update(kFrame);
    Skeleton none;
    empty.apply(none);
    EXPECT_FALSE(empty.getCurrent(0).has_value());
}

TEST(AnimationState, ApplyStartsEachNewEntryFromTheSetupPose) {
    Rig r;
    r.state.setAnimation(0, "A", false);
    r.frames(30);
    r.state.apply(r.skeleton);
    EXPECT_NEAR(r.skeleton.bones()[0].rotation, 5.0 + 45.0, 1e-9);

    // B leaves the rotation unkeyed: it shows the setup value, not A's leftover.
    r.state.setAnimation(0, "B", true);
    r.frames(15);
    r.state.apply(r.skeleton);
    EXPECT_NEAR(r.skeleton.bones()[0].rotation, 5.0, 1e-9);
    EXPECT_NEAR(r.skeleton.bones()[0].x, 25.0, 1e-9);
    // Looping: 1.5 loops poses the middle again.
    r.frames(30);
    r.state.apply(r.skeleton);
    EXPECT_NEAR(r.skeleton.bones()[0].x, 25.0, 1e-9);

    // Q swaps the slot's picture; a new entry puts the setup picture back.
    r.state.setAnimation(0, "Q", false);
    r.state.apply(r.skeleton);
    EXPECT_EQ(r.skeleton.attachmentName(0), "b");
    EXPECT_NEAR(r.skeleton.bones()[0].x, 0.0, 1e-9);
    r.state.setAnimation(0, "A", false);
    r.state.apply(r.skeleton);
    EXPECT_EQ(r.skeleton.attachmentName(0), "a");

    // A skeleton of other data is left alone.
    const auto other = eng::loadSkeletonData(kRig, 1.0, "rig.json").value;
    Skeleton foreign(other);
    foreign.bones()[0].rotation = 77.0;
    r.state.apply(foreign);
    EXPECT_EQ(foreign.bones()[0].rotation, 77.0);
}

}  // namespace
