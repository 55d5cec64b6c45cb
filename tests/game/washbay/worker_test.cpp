// The worker and the washing machine: which skeleton a count gives, the mood machine as a table,
// the sequences a real skeleton plays from a fresh load, jump requests and the wink-out, the
// per-frame update, and the machine's place at load.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "pieces_fixture.hpp"

namespace {

using washbaytest::PiecesFixture;

// Checks both sides of each limit: 24 still gives the first skeleton and 25 the second, 49 the
// second and 50 the third.
TEST(WorkerSkeleton, ChosenByTheWashedCarCount) {
    const std::pair<int, const char*> cases[] = {{0, "examples/worker1/skeleton.json"},  {24, "examples/worker1/skeleton.json"},
                                                 {25, "examples/worker2/skeleton.json"}, {49, "examples/worker2/skeleton.json"},
                                                 {50, "examples/worker3/skeleton.json"}, {51, "examples/worker3/skeleton.json"}};
    for (const auto& [count, file] : cases) EXPECT_EQ(game::workerskeleton(count), file) << count;
}

// One row of the mood table: the finished animation and the state before it, then the expected
// next animation and the state after it.
struct MoodCase {
    const char* completed;
    int mood;
    bool dojump, firststart;
    // The number handed out if the mood machine asks for a draw. 0 also means that no draw may
    // happen, so a real draw must not be written as 0.
    int draw;
    const char* next;
    int newmood;
    bool jumpafter, firstafter;
};

// Tests the decision alone, without a skeleton. The sequences in the later tests are these rows
// chained: each row's next animation and new mood are the input of the following step.
TEST(WorkerMood, EveryRuleOfTheTable) {
    const MoodCase cases[] = {
        // A jump request wins over every animation and mood, and is cleared.
        {"random", 1, true, true, 0, "jump1", 2, false, true},
        {"callingcar", 4, true, false, 0, "jump1", 2, false, false},
        {"jump1", 2, true, false, 0, "jump1", 2, false, false},
        {"winkoutcar", 0, true, false, 0, "jump1", 2, false, false},
        {"blinking", 0, true, false, 0, "jump1", 2, false, false},
        // The table.
        {"winkoutcar", 1, false, true, 0, "blinking", 0, false, true},
        {"winkoutcar", 4, false, false, 0, "blinking", 0, false, false},
        {"random", 1, false, true, 0, "callingcar", 4, false, false},
        {"smiling", 1, false, false, 0, "blinking", 0, false, false},
        {"random", 0, false, false, 0, "smiling", 1, false, false},
        {"callingcar", 0, false, false, 0, "smiling", 1, false, false},
        {"blinking", 0, false, false, 1, "smiling", 1, false, false},
        {"blinking", 0, false, false, 2, "random", 2, false, false},
        {"blinking", 0, false, false, 3, "blinking", 2, false, false},
        {"random", 2, false, false, 0, "random", 0, false, false},
        {"blinking", 2, false, false, 0, "random", 0, false, false},
        {"jump1", 2, false, true, 0, "random", 2, false, true},
        {"callingcar", 4, false, false, 0, "callingcar", 0, false, false},
        {"smiling", 4, false, false, 0, "callingcar", 0, false, false},
        {"random", 4, false, false, 0, "callingcar", 0, false, false},
    };
    for (const MoodCase& c : cases) {
        // Copies, because workermood changes both flags in place; the row keeps its inputs for the
        // messages.
        bool jump = c.dojump, first = c.firststart;
        int draws = 0;
        // The draw is a callback, so the test can fix its result and count how often it is asked
        // for.
        const game::MoodStep step = game::workermood(c.completed, c.mood, jump, first, [&] {
            ++draws;
            return c.draw;
        });
        const std::string what = std::string(c.completed) + " in mood " + std::to_string(c.mood);
        EXPECT_EQ(step.next, c.next) << what;
        EXPECT_EQ(step.mood, c.newmood) << what;
        EXPECT_EQ(jump, c.jumpafter) << what;
        EXPECT_EQ(first, c.firstafter) << what;
        EXPECT_EQ(draws, c.draw ? 1 : 0) << what << ": a draw only after blinking in mood 0";
    }
}

// Observes the real skeleton by polling track 0 after every frame. The tests compare the order of
// started animations, not their exact times.
class WorkerTest : public PiecesFixture {
  protected:
    // Steps frames for ms and lists the animations that start on track 0, in order (every new
    // entry, so one animation played twice appears twice). onStart runs as each one is seen.
    std::vector<std::string> watch(double ms, const std::function<void(const std::string&)>& onStart = {}) {
        std::vector<std::string> seen;
        const double end = h().now() + ms;
        while (h().now() < end) {
            h().frames(1);
            const auto info = game().globals.characterstate->getCurrent(0);
            // An empty track is skipped and last_ stays as it is, so a gap does not list the same
            // entry twice.
            if (!info) continue;
            // Compares entry handles, not names: "callingcar" followed by "callingcar" is two
            // entries and must be listed twice.
            if (!(info->entry == last_)) {
                // Kept across calls, so a second watch does not list the animation that was
                // already running when it began.
                last_ = info->entry;
                seen.push_back(info->name);
                // Runs between two frames, so a dojump set here is in place before the next update
                // can complete the animation.
                if (onStart) onStart(info->name);
            }
        }
        return seen;
    }
    // Enters the scene anew and notes the opening "random" as already seen, so watch lists only
    // what the mood machine starts after it.
    void fresh() {
        enter();
        // Cleared first, so no handle from the last visit remains if the assertion below ends this
        // function early.
        last_ = {};
        const auto info = game().globals.characterstate->getCurrent(0);
        ASSERT_TRUE(info);
        last_ = info->entry;
    }
    eng::TrackEntryHandle last_;
};

TEST_F(WorkerTest, BuiltFreshWithTheSkeletonOfTheCount) {
    // Each count is the lowest one that gives its skeleton.
    for (const auto& [count, file] : std::vector<std::pair<int, std::string>>{
             {0, "examples/worker1/skeleton.json"}, {25, "examples/worker2/skeleton.json"}, {50, "examples/worker3/skeleton.json"}}) {
        options_.completedcars = count;
        enter();
        game::Worker& w = worker();
        EXPECT_EQ(w.file, file);
        EXPECT_FALSE(w.view->isEmpty()) << file;
        EXPECT_EQ(game().globals.washingman, w.view->skeletonRef());
        EXPECT_EQ(game().globals.characterstate, w.view->stateRef());
        EXPECT_EQ(w.view->group()->parent(), scenes().currentScene()->view().get());
        // Pre-wash: at the car's workerpos, scale 1.
        EXPECT_DOUBLE_EQ(w.view->group()->x(), 0.85 * 480);
        // With the x above, the place is 408, 224 in the 480 by 320 layout.
        EXPECT_DOUBLE_EQ(w.view->group()->y(), 0.7 * 320);
        EXPECT_DOUBLE_EQ(w.view->group()->xScale(), 1.0);
    }
    EXPECT_EQ(h().errorCount(), 0u);
}

// The chain is "random" in mood 1 with firststart, then "callingcar" in mood 4, "callingcar" in
// mood 0, "smiling" in mood 1 and "blinking" in mood 0. From there the draw decides.
TEST_F(WorkerTest, FromAFreshLoadHeCallsTheCarTwiceThenSmilesAndBlinks) {
    fresh();
    EXPECT_EQ(worker().mood, 1);
    EXPECT_TRUE(worker().firststart);
    EXPECT_EQ(worker().current(), "random");
    // The opening animation loops; the end of its first round already counts as completed and
    // starts the chain.
    EXPECT_TRUE(game().globals.characterstate->getCurrent(0)->loop);
    const auto seen = watch(12000);
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"callingcar", "callingcar", "smiling", "blinking"}));
    EXPECT_FALSE(worker().firststart);
    // Only "random" in mood 1 with firststart set leads to mood 4 and the call. The flag is
    // cleared on that step, so the call cannot come back during the visit.
    for (std::size_t i = 4; i < seen.size(); ++i) EXPECT_NE(seen[i], "callingcar") << "once per visit";

    // A second visit starts over: mood 1, "random" looping, and the car is called again.
    fresh();
    EXPECT_EQ(worker().mood, 1);
    EXPECT_TRUE(worker().firststart);
    EXPECT_FALSE(worker().dojump);
    // The worker's clock holds seconds, while the harness counts milliseconds.
    EXPECT_NEAR(worker().clock, h().now() / 1000.0, 0.05);
    const auto again = watch(4000);
    ASSERT_FALSE(again.empty());
    EXPECT_EQ(again.front(), "callingcar");
}

// The request does not cut the call short. When "callingcar" completes, the jump replaces its
// second round; mood 2 then gives "random" twice, first staying in mood 2 and then going to mood
// 0, and after that "smiling".
TEST_F(WorkerTest, AJumpDuringTheCallIsServedWhenTheCallCompletes) {
    fresh();
    int calls = 0;
    const auto seen = watch(12000, [&](const std::string& started) {
        if (started == "callingcar" && ++calls == 1) worker().dojump = true;
    });
    ASSERT_GE(seen.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 5),
              (std::vector<std::string>{"callingcar", "jump1", "random", "random", "smiling"}));
    EXPECT_FALSE(worker().dojump);
}

// The flag is cleared when a jump is chosen, so setting it again while "jump1" plays is a new
// request. It is served when that jump completes.
TEST_F(WorkerTest, AJumpDuringAJumpGivesOneMoreJump) {
    fresh();
    int jumps = 0;
    const auto seen = watch(9000, [&](const std::string& started) {
        if (started == "callingcar" && jumps == 0) worker().dojump = true;
        // Only the first jump asks for another; without the count each jump would request the next
        // and "random" would never follow.
        if (started == "jump1" && ++jumps == 1) worker().dojump = true;
    });
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"callingcar", "jump1", "jump1", "random"}));
}

// The jump takes the step that would have started the call and leaves mood 2. Mood 1 later comes
// only with "smiling", so "random" never completes in mood 1 again.
TEST_F(WorkerTest, AJumpPendingAtTheFirstLoopMeansNoCarCallingThisVisit) {
    fresh();
    worker().dojump = true;
    const auto seen = watch(20000);
    ASSERT_GE(seen.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(seen.begin(), seen.begin() + 4),
              (std::vector<std::string>{"jump1", "random", "random", "smiling"}));
    // Still set, because only the step into the call clears it; a set flag alone does not bring
    // the call.
    EXPECT_TRUE(worker().firststart);
    for (const std::string& s : seen) EXPECT_NE(s, "callingcar");
}

// The wink is started from outside the mood machine, so its follow-up must be right in whatever
// mood he happens to be: "blinking", or a jump if one is pending.
TEST_F(WorkerTest, WinkingTheCarOutIsFollowedByBlinkingOrAJump) {
    for (bool jump : {false, true}) {
        for (int wait : {500, 3000, 5200}) {  // while idling, while calling the car, later
            fresh();
            watch(wait);
            // Replaces the running animation at once. last_ still names the old entry, so the next
            // watch lists "winkoutcar" first.
            worker().play("winkoutcar");
            EXPECT_EQ(worker().current(), "winkoutcar");
            const int moodBefore = worker().mood;
            if (jump) worker().dojump = true;
            const auto all = watch(4000);
            // The replaced animation never counts as completed: the first start after the wink is
            // the mood machine's answer to "winkoutcar".
            ASSERT_GE(all.size(), 2u) << "mood " << moodBefore;
            EXPECT_EQ(all[0], "winkoutcar");
            EXPECT_EQ(all[1], jump ? "jump1" : "blinking") << "after " << wait << " ms, mood " << moodBefore;
            if (!jump) {
                // What plays by now was started by the mood machine, and unlike the opening
                // "random" it does not loop.
                const auto info = game().globals.characterstate->getCurrent(0);
                EXPECT_FALSE(info->loop);
            }
        }
    }
}

TEST_F(WorkerTest, TheFirstUpdateTakesTheWholeTimeStampWithoutAStorm) {
    // Arrive late in the run: the first frame's step is the whole time stamp since start.
    boot();
    // Time passes before the scene is entered, so the worker's first update sees a step of about
    // 60 seconds, many rounds of the opening loop.
    h().advance(60000);
    fresh();
    EXPECT_GT(worker().clock, 59.0);
    const auto seen = watch(100);
    EXPECT_LE(seen.size(), 1u) << "at most one completion per update";
    EXPECT_EQ(h().errorCount(), 0u);
}

TEST_F(WorkerTest, SkeletonGlobalsOfARemovedGroupStayInert) {
    fresh();
    // Keeps the skeleton and state from before the removal, so they can still be driven and
    // compared afterwards.
    auto skeleton = game().globals.washingman;
    auto state = game().globals.characterstate;
    const eng::SkeletonViewRef view = worker().view;
    worker().view->group()->removeSelf();
    // The scene's per-frame updates stop with the group; calling the runtime does nothing harmful.
    view->update(5.0);
    view->apply();
    view->updateWorldTransform();
    state->setAnimation(0, "winkoutcar", false);
    // Removing the group does not reset the global; it still names the same skeleton.
    EXPECT_EQ(game().globals.washingman, skeleton);
    EXPECT_EQ(h().errorCount(), 0u);
}

// In the main wash the worker stands at 374.4, 198.4 and is drawn at 0.85 of his size. The machine
// is loaded along with him but stays invisible and idle.
TEST_F(WorkerTest, TheMainWashWorkerAndTheHiddenMachine) {
    options_.scene = game::WashScene::mainwash;
    options_.machine = true;
    enter();
    const eng::GroupRef& g = worker().view->group();
    EXPECT_DOUBLE_EQ(g->x(), 0.78 * 480);
    EXPECT_DOUBLE_EQ(g->y(), 0.62 * 320);
    EXPECT_DOUBLE_EQ(g->xScale(), 0.85);
    game::WashMachine& m = L().machine;
    ASSERT_TRUE(m.view && !m.view->isEmpty());
    EXPECT_EQ(game().globals.machine, m.view->skeletonRef());
    EXPECT_EQ(game().globals.machinestate, m.view->stateRef());
    EXPECT_DOUBLE_EQ(m.view->group()->x(), 0.92 * 480);
    EXPECT_DOUBLE_EQ(m.view->group()->y(), game().soY());
    EXPECT_DOUBLE_EQ(m.view->group()->alpha(), 0.0);
    EXPECT_FALSE(game().globals.machinestate->getCurrent(0)) << "nothing queued until the machine step";
    // The circle's x adds soX to the machine's 441.6, while the machine's own group does not.
    EXPECT_DOUBLE_EQ(m.theobject->x(), 0.92 * 480 + game().soX());
    EXPECT_DOUBLE_EQ(m.theobject->y(), 160.0);
    EXPECT_DOUBLE_EQ(m.theobject->radius(), 10.0);
    EXPECT_DOUBLE_EQ(m.theobject->alpha(), 0.0);
    // The same object is also stored under its name in the loader's table, so both ways of
    // reaching it must agree.
    EXPECT_EQ(L().gfx.at("theobject"), m.theobject);
    // The machine step queues "animation" once; the per-frame update plays it through.
    game().globals.machinestate->addAnimation(0, "animation", false, 0);
    h().advance(1000);
    const auto info = game().globals.machinestate->getCurrent(0);
    ASSERT_TRUE(info);
    EXPECT_EQ(info->name, "animation");
    // After one second of frames the animation stands at about 1.0 s, so the update runs it at
    // normal speed.
    EXPECT_NEAR(info->time, 1.0, 0.05);
    EXPECT_EQ(h().errorCount(), 0u);
}

}  // namespace
