#include "game/shell/onkeyevent.hpp"

#include "engine/core/log.hpp"

namespace game {

bool onKeyEvent(Game& game, const eng::KeyEvent& event) {
    eng::log("key ", event.phase == eng::KeyPhase::Up ? "up" : "down", " ", event.keyName);
    // A copy: the arriving scene rewrites returnTo while the move is being set up.
    const std::string target = game.state.returnTo;
    if (event.phase != eng::KeyPhase::Up || event.keyName != "back" || target.empty() ||
        target == scenenames::nil)
        return false;
    eng::log("previous scene ", target);
    // A wash's iris leaves a blackrect over the transit; going back past it must not leave the
    // arriving scene under it.
    game.removeblackrect();
    game.gotoScene(target, Game::defaultfade());
    return true;
}

}  // namespace game
