#pragma once
// The pre-wash's loader `loadprewashstuff`: builds the garage entrance on every visit (the yard
// with its sky life, the garage with its roll-up door and duck bucket, the traffic light, the
// chosen car, the worker, the washing machine with its hose, the water, the row of three fill
// bars and the back button; the iris cover on the stage above it all) and keeps it in its tables.
// It plays nothing: only the car's exhaust runs and the worker's idle is queued.
//
// One thread: the game thread. The loader lives as long as the Game; loadstuff refills it.
#include <array>
#include <memory>
#include <optional>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/carassembly.hpp"
#include "game/washbay/hoserope.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/waterbursts.hpp"
#include "game/washbay/worker.hpp"

namespace game {

// The garage door's four corner offsets: 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right.
struct DoorShape {
    std::array<double, 4> y{};
};
inline constexpr DoorShape kDoorRolledUp{{-150.0, -280.0, -310.0, -240.0}};
// Added to the undistorted offsets when the door comes down behind the car.
inline constexpr DoorShape kDoorDown{{20.0, -120.0, 40.0, -10.0}};

// One fill bar: the masked back (its track and the green rectangle), the unlit and lit frames.
struct FillBar {
    eng::GroupRef group, back;
    eng::ImageRef backpicture, off, on;
    eng::RectRef fill;  // anchored at its left edge
    double startpos = 0.0, goalpos = 0.0;
    bool full() const { return fill && fill->x() >= goalpos; }
};

struct loadprewashstuff : SceneLoader {
    static constexpr const char* kName = "loadprewashstuff";
    static constexpr double kBarW = 132.0, kBarH = 34.0;
    static constexpr double kBarStart = -66.0 - 0.72 * kBarW;  // 28% green at load
    static constexpr double kBarGoal = -66.0 - 0.03 * kBarW;   // counted full from here

    // Builds everything into view (the cover onto the stage). A missing colour channel gives
    // the state's default blue.
    void loadstuff(Game& game, const eng::GroupRef& view, int selectedcar, std::optional<double> color_R,
                   std::optional<double> color_G, std::optional<double> color_B, int completedcars, double addless);

    // The per-frame worker update, the water burst, and the two clean-up steps of the hose.
    void animcharacterfunc(const eng::FrameEvent& e) { worker.animcharacterfunc(e); }
    void onTimer() {
        if (hose) hose->onTimer();
    }
    void removeRuntimeListenernow() {
        if (hose) hose->removeRuntimeListenernow();
    }
    void deleteElements() {
        if (hose) hose->deleteElements();
    }

    struct Var {
        double loaderaddless = 1.0;
    } var;

    CarAssembly car;
    Worker worker;
    // Made on the first load (it needs the Game); its load() starts every visit afresh.
    std::unique_ptr<HoseRope> hose;
    IrisCover cover;
    // Left tyre, right tyre, body.
    std::array<FillBar, 3> bars;
    // The door's undistorted corner offsets (x1pos..x4pos, y1pos..y4pos): 0 for the fresh picture.
    std::array<double, 4> doorxpos{}, doorypos{};
    eng::Color bucketcolour;

    std::vector<eng::ObjectRef>& stars() { return lists["stars"]; }
};

}  // namespace game
