#pragma once
// The wash bay's worker and washing machine, both animated skeletons.
//
// The worker (`washingman`, its animation state `characterstate`) is chosen by the washed-car
// count: below 25 worker 1, 25 to 49 worker 2, 50 and more worker 3. Track 0 starts with "random",
// looping; each completion runs the mood machine `workermood`, which starts the next animation
// once. A jump request (`dojump`) wins over everything; "winkoutcar" is started from outside by the
// pre-wash's finish.
//
// The washing machine of the main wash (`machine`, `machinestate`) stands hidden at the top of the
// screen with nothing on its track until the washing-machine step queues "animation".
//
// Both are advanced only by their per-frame callbacks (`animcharacterfunc`, `animmachine`), which
// the scenes register in show "did" and remove in hide "will". The skeleton globals outlive the
// scene; once the skeleton's group is removed they stay valid and do nothing. One thread.
#include <functional>
#include <string>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/carassembly.hpp"

namespace game {

// The worker's skeleton file for a washed-car count.
std::string workerskeleton(int completedcars);

// What the mood machine decides when the animation on track 0 has completed.
struct MoodStep {
    std::string next;  // played once, at once
    int mood = 0;
};

// The mood machine. Reads and clears the jump request and the first-start flag; draw gives a whole
// number 1..3 (asked for only after "blinking" in mood 0). A pairing the table does not know
// (never reached from a fresh load) logs one line and goes on with "random" in mood 0.
MoodStep workermood(const std::string& completed, int mood, bool& dojump, bool& firststart,
                    const std::function<int()>& draw);

// The worker of one visit, kept by the wash scene's loader.
class Worker {
  public:
    // Reads the skeleton for the count at 0.22 into a new group in parent, replaces the globals,
    // places the group (pre-wash: at pos, scale 1, on top of parent; main wash: at (0.78 W,
    // 0.62 H), scale 0.85), sets the setup pose, puts "random" on track 0 looping and resets the
    // mood machine: mood 1, no jump request, first start, clock 0.
    void build(Game& game, const eng::GroupRef& parent, int completedcars, WashScene scene, eng::Point pos = {});

    // `animcharacterfunc`: advances the worker by the frame's time stamp less the clock.
    void animcharacterfunc(const eng::FrameEvent& event);

    // The animation now on track 0, or "" when none.
    std::string current() const;
    // Starts a named animation on track 0 at once, played once (the pre-wash's "winkoutcar").
    void play(const std::string& animation);

    eng::SkeletonViewRef view;
    std::string file;
    int mood = 1;
    bool dojump = false;
    bool firststart = true;
    double clock = 0.0;  // seconds: the time stamp of the previous update

  private:
    Game* game_ = nullptr;
};

// The washing machine of the main wash, kept by its loader.
class WashMachine {
  public:
    // Reads "examples/machine/skeleton.json" at 0.22 into parent at (0.92 W, soY), alpha 0, replaces
    // the globals, sets the setup pose and lastTime 0; puts the brush point `theobject` (an
    // invisible circle of radius 10) at (0.92 W + soX, 0.5 H) in parent and into the loader's gfx.
    void build(Game& game, SceneLoader& loader, const eng::GroupRef& parent);
    // `animmachine`: the same update as the worker's.
    void animmachine(const eng::FrameEvent& event);

    eng::SkeletonViewRef view;
    eng::CircleRef theobject;
    double lastTime = 0.0;
};

}  // namespace game
