#pragma once
// The game's entry point: everything the game does starts here, on an engine the caller made.
namespace eng {
class Engine;
}

namespace game {

// Runs the game's start-up on the engine.
void boot(eng::Engine& engine);

}  // namespace game
