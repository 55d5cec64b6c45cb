#pragma once
// Helpers the main wash's step files share (steps_handtools.cpp, steps_machine.cpp,
// steps_steam.cpp, finish.cpp). Internal to those files.
#include "engine/app/engine.hpp"
#include "game/washbay/mainwash/steps_logic.hpp"

namespace game {

class Game;
class mainwash;

namespace steps {

// The object exists and is not removed.
bool alive(const eng::ObjectRef& o);
// The content position of an object's origin.
eng::Point at(const eng::ObjectRef& o);
// Puts an object's origin at a content position, whatever its parent.
void place(const eng::ObjectRef& o, double x, double y);
// Draws from the game's generator.
washsteps::Draw draw(Game& game);
// Switches the tool sprite to its working form and starts it, unless it runs.
void toolon(mainwash& m);
// One star-polisher move over the body or the window (finish.cpp).
void polish(mainwash& m);

}  // namespace steps
}  // namespace game
