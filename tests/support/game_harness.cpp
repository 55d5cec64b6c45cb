// The game's part of the harness: only tests of the game link it, so the engine's tests build and
// run without src/game.
#include "engine/app/engine.hpp"
#include "game/shell/startup.hpp"
#include "support/harness.hpp"

namespace support {

game::Game& Harness::bootGame() {
    std::shared_ptr<game::Game> booted = game::startgame(*engine_, platform().device());
    game_ = booted;
    return *booted;
}

bool Harness::bootToTitle() {
    bootGame();
    eng::SceneManager& scenes = engine_->scenes();
    return advanceUntil(
        [&] { return scenes.current() == "startscreen" && !scenes.isMoving() && !scenes.hasPendingMove(); }, 3000);
}

game::Game& Harness::game() { return *static_cast<game::Game*>(game_.get()); }

}  // namespace support
