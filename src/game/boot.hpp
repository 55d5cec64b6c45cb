#pragma once
// The game's entry point: everything the game does starts here, on an engine the caller made.
#include "engine/platform/device.hpp"

namespace eng {
class Engine;
}

namespace game {

// Starts the game on the engine with what the device reports. The game lives until the process
// ends, so the engine's shutdown still finds it.
void boot(eng::Engine& engine, const eng::DeviceInfo& device);

// The same with the device as the desktop sees it: the preferred locale's language, and the model
// identifier from GLIMMERBAY_MODEL (empty when unset).
void boot(eng::Engine& engine);

}  // namespace game
