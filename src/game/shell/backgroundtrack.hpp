#pragma once
// The two background tracks (`backgroundtrack`): the menu music on channel 1 and the ambient track
// on channel 2, both loaded once at start-up. At most one of them plays under the program's
// control: starting one stops the other.
#include "game/shell/gamestate.hpp"

namespace game {

enum class Track { MenuMusic, NatureNoise };

// Starts a track: stops its own channel if its play handle is set, plays it looping forever on
// its channel (fadeInMs > 0 ramps it in) and keeps the play as its handle, then stops the other
// track's channel if that handle is set and clears it. A track that failed to load plays
// nothing; the other one is stopped all the same.
void backgroundtrack(Game& game, Track track, double fadeInMs = 0.0);

// Stops a track's channel if its handle is set, and clears the handle.
void stopbackgroundtrack(Game& game, Track track);

// Whether the track's channel is playing now.
bool backgroundtrackplaying(Game& game, Track track);

}  // namespace game
