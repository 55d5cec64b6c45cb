#pragma once
// Start-up (the game's `main`): everything that outlives a scene is made here, in a fixed order,
// and then the game moves to the title. The app (game::boot) and the test harness both start the
// game through startgame, so they run the same steps.
#include <memory>

#include "engine/platform/device.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

// Makes the Game on an engine, registers the game's scenes and runs start-up. The Game must
// outlive every scene, so the caller keeps it until the engine has shut down.
std::unique_ptr<Game> startgame(eng::Engine& engine, const eng::DeviceInfo& device,
                                Links links = Links::fromBuild());

// The game's scenes by name: the transit scene, and the title unless one is registered already
// (until the title exists, a placeholder that leaves the preload picture standing).
void registerscenes(Game& game);

// The start-up steps, in their order:
//   1 system UI and the clear colour (0.2, 0.6, 1)    11 driver frames, activeScreen, idle clock, siren
//   2 gameurl                                          12 the curtain (seasonal picture), parked, alpha 0
//   3 layout (see Game)                                13 reserve channels 1-3; load the two tracks
//   4 the preload picture, behind every scene          14 shower, machinedragged
//   5 a garbage collection 1 ms later                  15 the registries
//   6 the safe wrappers (Game's own)                   16 sessioncounter, globallanguage
//   7 analytics                                        17 returnTo "nil"; the back-key listener
//   8 the physics world                                18 the letterbox bars
//   9 state and the banner counters                    19 a 1 ms tween on the preload picture, then
//  10 the state defaults                                  the default fade to "startscreen"
void startup(Game& game, const eng::DeviceInfo& device);

// The run's one physics world, 60 content units to the metre and gravity (0, 6) m/s²,
// never paused.
void startphysicsworld(Game& game);

}  // namespace game
