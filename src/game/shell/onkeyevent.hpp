#pragma once
// The back key (`onKeyEvent`), registered at start-up for the whole run.
#include "game/shell/gamestate.hpp"

namespace game {

// Every key event writes its phase and key name to the console. Only the release ("up") of
// "back" is handled, and only while state.returnTo names a scene (set and not "nil"): it writes
// "previous scene" and the name, removes a blackrect left standing, goes straight to that scene
// with the default fade (no curtain, no transit) and returns true. Everything else returns false
// and is left to the system.
bool onKeyEvent(Game& game, const eng::KeyEvent& event);

}  // namespace game
