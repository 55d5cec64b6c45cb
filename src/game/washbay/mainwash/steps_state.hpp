#pragma once
// What the main wash's steps keep for one visit, beside the scene's own table: it lives in
// MainWashState (`steps`), so every show "will" starts it afresh.
#include <array>
#include <functional>
#include <memory>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/washbay/mainwash/steps_logic.hpp"

namespace game {

struct MainWashStepState {
    // Step 1: ring 1's closing has begun (the jet may still hit the fading spot).
    bool ring1closing = false;
    // Step 3: the foam slots have wrapped.
    bool foamwrapped = false;
    // Step 4: the foam sweep is on; ring 4's chain; the plop bubbles' wobble legs.
    bool sweepactive = false;
    std::shared_ptr<std::function<void()>> ring4tick;
    // Step 6: the mist and its wiper, the nozzle schedule's calls (cancelled when ring 6 fills),
    // ring 6's chain and the steam clouds' drift flags (`checker1` .. `checker8`).
    eng::SnapshotRef snapshot;
    washsteps::MistWiper wiper;
    std::vector<eng::TimerHandle> steamcues;
    std::shared_ptr<std::function<void()>> ring6tick;
    std::array<bool, 8> checker{};
    // Step 8: the glow stars in the order made.
    std::vector<eng::SpriteRef> glowstars;
};

}  // namespace game
