/*
 * Runs the short stop between two scenes: the scene being left stores its destination in
 * state.nextscene, and a visit here purges old scenes, checks that name and hands the onward move
 * to Game. The factory and the registration below let the scene manager make the scene when it is
 * needed.
 */
#include "game/shell/loadnextscene.hpp"

#include "engine/core/log.hpp"
#include "game/shell/scenekit.hpp"

namespace game {
namespace {

class LoadNextScene : public eng::Scene {
  public:
    explicit LoadNextScene(Game& game) : game_(game), kit_(game, *this, scenenames::loadnextscene) {}

    void show(eng::ScenePhase phase) override {
        if (phase != eng::ScenePhase::Did) return;
        kit_.purgescenes();
        std::string target = game_.state.nextscene;
        // An empty name is the state's starting value, so a transit reached before any move has
        // set it ends in the hub too.
        if (target.empty() || !game_.engine.scenes().isRegistered(target)) {
            eng::log("loadnextscene: next scene '", target, "' is no scene; going to the hub");
            target = scenenames::gamescreen;
        }
        game_.delayedmove(transitDelayMs, scenenames::loadnextscene, target,
                          {eng::SceneEffect::Fade, transitFadeMs, 0.0});
    }

    void hide(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) kit_.hidecleanup();
    }

  private:
    Game& game_;
    SceneKit kit_;
};

}  // namespace

std::unique_ptr<eng::Scene> makeloadnextscene(Game& game) { return std::make_unique<LoadNextScene>(game); }

void registerloadnextscene(Game& game) {
    game.engine.scenes().registerScene(scenenames::loadnextscene,
                                       [&game] { return makeloadnextscene(game); });
}

}  // namespace game
