#pragma once
// The audio device seam. The channel mixer (AudioSystem) owns every rule about channels, plays,
// cuts, ramps and completions; a backend only decodes, starts, halts, pauses and sets gains on
// mixer channels 1..32, and reports plays that ended by themselves. Two implementations: SDL_mixer
// for the app, and a virtual mixer on the engine clock for the harness.
//
// All calls come from the game thread. Times are engine-clock ms.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/sound.hpp"

namespace eng {

// Game channels are 1..32; mixer channel 0 is allocated and never used.
inline constexpr int kAudioChannels = 32;
inline constexpr int kMixerChannels = kAudioChannels + 1;

// How a play left its channel.
enum class PlayEnd : std::uint8_t {
    Playing,   // not over yet
    Ended,     // reached the end of its last loop
    Cut,       // its cut ran out
    Stopped,   // stop(handle), stop(channel) or stopAll()
    Replaced,  // another play took its channel
    FadedOut,  // a fadeOut reached silence
    Disposed,  // its sound was disposed
};

const char* toString(PlayEnd e);

// Everything a backend needs to start one play.
struct PlayStart {
    int channel = 0;           // 1..32, free at the backend (the mixer halted any earlier play)
    std::uint64_t serial = 0;  // names this play in finish reports
    const SoundData* sound = nullptr;
    int loops = 0;          // extra passes, -1 forever
    double cutMs = -1.0;    // from the start across loops; <= 0 means none
    double fadeInMs = 0.0;  // for records: the mixer ramps the gain itself
    double gain = 1.0;      // 0..1, applied before the first sample
    double nowMs = 0.0;
};

// A play that ended by itself (its end or its cut), as the backend saw it.
struct PlayFinish {
    int channel = 0;
    std::uint64_t serial = 0;
    double timeMs = 0.0;  // when it ended, if the backend knows, else the time of the poll
};

class AudioBackend {
  public:
    virtual ~AudioBackend() = default;

    // Decodes a whole file (a real path). Failure gives ok == false and a reason.
    virtual DecodedSound decode(const std::string& file) = 0;
    // Starts a play; false if the device could not (the play then never existed).
    virtual bool start(const PlayStart& p) = 0;
    // Stops the channel's play now, for the given reason. The backend reports no finish for it.
    virtual void halt(int channel, PlayEnd reason, double nowMs) = 0;
    // Sets the channel's gain, 0..1.
    virtual void setGain(int channel, double gain, double nowMs) = 0;
    // Pauses or resumes the channel's play where it stands.
    virtual void pause(int channel, double nowMs) = 0;
    virtual void resume(int channel, double nowMs) = 0;
    // Appends the plays that ended by themselves up to nowMs, in the order they ended.
    virtual void poll(double nowMs, std::vector<PlayFinish>& out) = 0;
};

}  // namespace eng
