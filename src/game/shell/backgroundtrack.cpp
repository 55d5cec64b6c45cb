/*
 * Each function here first calls slotOf, which pairs a track's sound and channel with a pointer to
 * its play handle in the game's globals, so no state is kept in this code.
 */
#include "game/shell/backgroundtrack.hpp"

#include "game/shell/channelplan.hpp"

namespace game {
namespace {

struct TrackSlot {
    eng::SoundHandle sound;
    // Points into game.globals, so a write through it outlives this temporary slot.
    eng::PlayHandle* handle;
    int channel;
};

TrackSlot slotOf(Game& game, Track track) {
    Globals& g = game.globals;
    return track == Track::MenuMusic
               ? TrackSlot{g.backgroundMusic, &g.backgroundMusicChannel, channelplan::backgroundMusic}
               : TrackSlot{g.naturenoiseSound, &g.natureSoundChannel, channelplan::naturenoiseSound};
}

}  // namespace

void stopbackgroundtrack(Game& game, Track track) {
    TrackSlot s = slotOf(game, track);
    if (s.handle->empty()) return;
    // The track's channel is reserved for it, so stopping the channel stops only the track.
    game.engine.audio().stop(s.channel);
    *s.handle = {};
}

void backgroundtrack(Game& game, Track track, double fadeInMs) {
    // Must come before the play: run afterwards, it would find the new handle and stop the new
    // sound.
    stopbackgroundtrack(game, track);
    TrackSlot s = slotOf(game, track);
    *s.handle = game.engine.audio().play(s.sound, s.channel, -1, eng::AudioSystem::kNoCut, fadeInMs);
    stopbackgroundtrack(game, track == Track::MenuMusic ? Track::NatureNoise : Track::MenuMusic);
}

bool backgroundtrackplaying(Game& game, Track track) {
    // Asks about the channel and ignores the stored handle.
    return game.engine.audio().isPlaying(slotOf(game, track).channel);
}

}  // namespace game
