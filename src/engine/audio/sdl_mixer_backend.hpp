#pragma once
// The app's audio device: SDL_mixer with 33 channels (0 is never used).
//
// Features: whole-file chunks (WAV, MP3, OGG), per-channel volume, pause and resume, finish
// reports. Left to the AudioSystem on purpose: cuts, fade-ins, fade-outs and volume ramps, which
// run on the engine clock and reach the device as a Mix_Volume per frame (the mixer's own fades
// only go from or to silence). The mixer's -1 "any channel" is never used.
//
// Threads: SDL_mixer calls the finished hook on the audio thread when a chunk ends, and
// synchronously inside Mix_HaltChannel. The hook only posts (channel, the channel's recorded
// serial) into a locked queue; the game thread drains it in poll(). Before every halt we cause, the
// channel's serial is cleared, so the hook ignores that halt, and a report naming a serial that is
// no longer current is dropped upstream. Our lock is never held across a Mix_* call, because the
// hook runs with the audio lock held.
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_backend.hpp"

namespace eng {

class SdlMixerBackend : public AudioBackend {
  public:
    SdlMixerBackend() = default;
    // Closes the device if open. The AudioSystem using it must be gone first.
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    // Opens the device (SDL's audio subsystem included) and allocates the channels. Only one
    // backend may be open at a time, because SDL_mixer's finished hook has no user data. Returns
    // false when the device cannot open (lastError() says why); every call then does nothing.
    bool open(int frequency = 44100, int chunkSize = 1024);
    const std::string& lastError() const { return lastError_; }
    // Compressed files from this size on decode on a worker thread.
    static constexpr std::uintmax_t kBackgroundBytes = 256 * 1024;
    void close();
    bool isOpen() const { return open_; }

    DecodedSound decode(const std::string& file) override;
    bool start(const PlayStart& p) override;
    void halt(int channel, PlayEnd reason, double nowMs) override;
    void setGain(int channel, double gain, double nowMs) override;
    void pause(int channel, double nowMs) override;
    void resume(int channel, double nowMs) override;
    void poll(double nowMs, std::vector<PlayFinish>& out) override;

  private:
    static void onChannelFinished(int channel);
    void post(int channel);
    void forget(int channel);  // clears the serial so the hook ignores the coming halt
    static bool valid(int channel) { return channel >= 1 && channel <= kAudioChannels; }

    bool open_ = false;
    bool ownsSubsystem_ = false;
    std::string lastError_;
    // Sounds whose background decoding failed, logged once each.
    std::unordered_set<const SoundData*> undecodable_;
    int sentVolume_[kMixerChannels] = {};

    // Shared with the audio thread.
    std::mutex lock_;
    std::uint64_t serial_[kMixerChannels] = {};
    std::vector<std::pair<int, std::uint64_t>> posted_;
};

}  // namespace eng
