// The hub's scenes by name, and stand-ins for the scenes the hub leads to until they exist.
#include "engine/app/engine.hpp"
#include "game/hub/gamescreen.hpp"
#include "game/hub/startscreen.hpp"

namespace game {

namespace {

// Catches a move to a scene that is not built yet: raises the curtain so the road can be walked,
// and takes the back key back to the hub. Shows nothing of its own.
class StandInScene : public eng::Scene {
public:
    StandInScene(Game& game, const std::string& name) : kit_(game, *this, name) {}
    void show(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) {
            kit_.setreturnto();
            return;
        }
        kit_.opengaragedoor([] {});
        kit_.purgescenes();
    }
    void hide(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) kit_.hidecleanup();
    }

private:
    SceneKit kit_;
};

}  // namespace

void registerHubScenes(Game& game) {
    eng::SceneManager& scenes = game.engine.scenes();
    Game* g = &game;
    scenes.registerScene(scenenames::startscreen, [g] { return std::make_unique<startscreen>(*g); });
    scenes.registerScene(scenenames::gamescreen, [g] { return std::make_unique<gamescreen>(*g); });
    for (const char* name : {scenenames::carselectionscreen, scenenames::infoscreen, scenenames::laboratory})
        if (!scenes.isRegistered(name))
            scenes.registerScene(name, [g, n = std::string(name)] { return std::make_unique<StandInScene>(*g, n); });
}

}  // namespace game
