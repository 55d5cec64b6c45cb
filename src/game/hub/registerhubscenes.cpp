// The hub's scenes by name: the title and the hub.
#include "engine/app/engine.hpp"
#include "game/hub/gamescreen.hpp"
#include "game/hub/startscreen.hpp"

namespace game {

void registerHubScenes(Game& game) {
    eng::SceneManager& scenes = game.engine.scenes();
    Game* g = &game;
    scenes.registerScene(scenenames::startscreen, [g] { return std::make_unique<startscreen>(*g); });
    scenes.registerScene(scenenames::gamescreen, [g] { return std::make_unique<gamescreen>(*g); });
}

}  // namespace game
