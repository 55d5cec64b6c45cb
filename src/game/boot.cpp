#include "game/boot.hpp"

#include "engine/app/engine.hpp"

namespace game {

void boot(eng::Engine& engine) {
    // Start-up's clear colour: the sky blue that fills the letterbox margins.
    engine.renderer().setClearColor(0.2, 0.6, 1.0);
}

}  // namespace game
