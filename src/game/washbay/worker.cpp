/*
 * Loads the worker and machine skeletons, steps them by frame time and picks the worker's next
 * animation. Worker::build installs a completion callback that passes the finished animation and
 * the mood to workermood, then plays the answer once without looping, so each completion starts
 * the next animation. play cuts into this chain from outside, and dojump waits for the next
 * completion. The Game's globals share the skeleton and its state with other code.
 */
#include "game/washbay/worker.hpp"

#include "engine/core/log.hpp"
#include "game/shell/skeletonfiles.hpp"

namespace game {

namespace {

constexpr double kSkeletonScale = 0.22;
constexpr const char* kMachineFile = "examples/machine/skeleton.json";

// One per-frame update of a skeleton: the step is the time stamp less the previous one.
void advance(const eng::SkeletonViewRef& view, double& clock, const eng::FrameEvent& event) {
    const double t = event.time / 1000.0;
    const double step = t - clock;
    // The clock moves on even without a view, so the time spent without one is not caught up in a
    // single step later.
    clock = t;
    if (!view) return;
    view->update(step);
    view->apply();
    view->updateWorldTransform();
}

}  // namespace

// Cars 0 to 24 give the first worker, 25 to 49 the second, and 50 or more the third.
std::string workerskeleton(int completedcars) {
    if (completedcars < 25) return "examples/worker1/skeleton.json";
    if (completedcars < 50) return "examples/worker2/skeleton.json";
    return "examples/worker3/skeleton.json";
}

MoodStep workermood(const std::string& completed, int mood, bool& dojump, bool& firststart,
                    const std::function<int()>& draw) {
    // A requested jump beats every other rule and is used up here, so one request gives one jump.
    // Mood 2 then leads back through "random" twice to "smiling".
    if (dojump) {
        dojump = false;
        return {"jump1", 2};
    }
    // play doesn't touch the mood, so the wink can end in any mood and is handled before the
    // switch.
    if (completed == "winkoutcar") return {"blinking", 0};
    switch (mood) {
        case 0:
            if (completed == "random" || completed == "callingcar") return {"smiling", 1};
            if (completed == "blinking") {
                switch (draw ? draw() : 1) {
                    case 2: return {"random", 2};
                    case 3: return {"blinking", 2};
                    default: return {"smiling", 1};
                }
            }
            break;
        case 1:
            // Opens the visit: "random" in mood 1 leads to "callingcar" in mood 4, that to
            // "callingcar" again in mood 0, then "smiling" in mood 1 and "blinking" in mood 0,
            // where the draw decides. firststart keeps the call from coming back later.
            if (completed == "random" && firststart) {
                firststart = false;
                return {"callingcar", 4};
            }
            if (completed == "smiling") return {"blinking", 0};
            break;
        case 2:
            if (completed == "random" || completed == "blinking") return {"random", 0};
            if (completed == "jump1") return {"random", 2};
            break;
        case 4:
            if (completed == "callingcar" || completed == "smiling" || completed == "random") return {"callingcar", 0};
            break;
        default:
            break;
    }
    eng::log("worker: no mood rule for '", completed, "' in mood ", mood, "; going on with 'random'");
    // Animations after the first don't loop, so without an answer here he would stop moving.
    return {"random", 0};
}

void Worker::build(Game& game, const eng::GroupRef& parent, int completedcars, WashScene scene, eng::Point pos) {
    game_ = &game;
    file = workerskeleton(completedcars);
    // A skeleton left by an earlier visit is dropped first.
    game.globals.washingman.reset();
    game.globals.characterstate.reset();
    view = loadskeleton(game.engine, parent, file, kSkeletonScale);
    const eng::GroupRef& g = view->group();
    g->name = "washingman";
    if (scene == WashScene::prewash) {
        g->setPosition(pos.x, pos.y);
        g->setScale(1.0, 1.0);
        g->toFront();
    } else {
        g->setPosition(0.78 * W, 0.62 * H);
        g->setScale(0.85, 0.85);
    }
    game.globals.washingman = view->skeletonRef();
    game.globals.characterstate = view->stateRef();
    // Mood 1 together with firststart makes him call the car once the first "random" has run
    // through.
    mood = 1;
    dojump = false;
    firststart = true;
    clock = 0.0;
    eng::AnimationState& state = view->state();
    state.setAnimation(0, "random", true);
    eng::Engine* engine = &game.engine;
    // The callback holds this, so the Worker must stay at its address for as long as the view can
    // report.
    state.onComplete([this, engine](int track, const std::string& name) {
        if (track != 0 || !view) return;
        const MoodStep step = workermood(name, mood, dojump, firststart,
                                         [engine] { return static_cast<int>(engine->random().random(1, 3)); });
        mood = step.mood;
        view->state().setAnimation(0, step.next, false);
    });
    // Poses him at once: in the pre-wash the frame updates begin only in the later show phase.
    view->apply();
    view->updateWorldTransform();
}

void Worker::animcharacterfunc(const eng::FrameEvent& event) { advance(view, clock, event); }

std::string Worker::current() const {
    if (!view) return {};
    const auto info = view->state().getCurrent(0);
    return info ? info->name : std::string();
}

void Worker::play(const std::string& animation) {
    // Replaces whatever runs on track 0; when it completes, workermood continues from the mood
    // left by the earlier step.
    if (view) view->state().setAnimation(0, animation, false);
}

void WashMachine::build(Game& game, SceneLoader& loader, const eng::GroupRef& parent) {
    game.globals.machine.reset();
    game.globals.machinestate.reset();
    view = loadskeleton(game.engine, parent, kMachineFile, kSkeletonScale);
    const eng::GroupRef& g = view->group();
    g->name = "machine";
    g->setPosition(0.92 * W, 0.0 + game.soY());
    // The machine and the circle below start at alpha 0, so building them shows nothing yet.
    g->setAlpha(0.0);
    game.globals.machine = view->skeletonRef();
    game.globals.machinestate = view->stateRef();
    lastTime = 0.0;
    view->apply();
    view->updateWorldTransform();
    theobject = game.engine.newCircle(parent, 0.92 * W + game.soX(), 0.5 * H, 10.0);
    theobject->name = "theobject";
    theobject->setAlpha(0.0);
    loader.gfx["theobject"] = theobject;
}

void WashMachine::animmachine(const eng::FrameEvent& event) { advance(view, lastTime, event); }

}  // namespace game
