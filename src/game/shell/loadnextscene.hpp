#pragma once
// The transit scene `loadnextscene`: shows nothing of its own (the curtain, or after an iris move
// the blackrect, covers the screen), destroys the scene just left under that cover, and moves on
// to state.nextscene.
#include <memory>

#include "game/shell/gamestate.hpp"

namespace game {

// The transit's wait before it moves on, and the fade of that move (ms).
inline constexpr double transitDelayMs = 10.0;
inline constexpr double transitFadeMs = 200.0;

// Makes one visit of the transit scene. In show "did" it removes "carselectionscreen" by name and
// then every hidden scene, reads state.nextscene and 10 ms later goes there with a 200 ms fade,
// unless another move was asked for meanwhile or it is no longer the current scene. A nextscene
// that names no scene logs one line and goes to the hub instead. Hide "will" cancels both
// registries and every running tween.
std::unique_ptr<eng::Scene> makeloadnextscene(Game& game);

// Registers the transit scene under "loadnextscene".
void registerloadnextscene(Game& game);

}  // namespace game
