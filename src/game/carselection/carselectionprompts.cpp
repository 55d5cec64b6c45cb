#include "game/carselection/carselectionprompts.hpp"

#include "game/shell/gamestate.hpp"

namespace game {

GamePrompts::GamePrompts(Game& game)
    : game_(game),
      gate_(game),
      werbung_(game, gate_),
      popup_(game, [this](const std::string& link) { gate_.bannergate(link); }) {}

void GamePrompts::showratingpopup(const eng::GroupRef& view) {
    // The popup's delayed calls end with the visit of the scene whose view it fills.
    eng::ScopeToken scope = view ? view->lifeToken() : eng::ScopeToken{};
    if (const eng::Scene* scene = game_.engine.scenes().find(scenenames::carselectionscreen))
        if (scene->view() == view) scope = scene->visitScope();
    popup_.showratingpopup(view, scope);
}

}  // namespace game
