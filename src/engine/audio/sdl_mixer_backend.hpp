#pragma once
// The app's audio device: SDL_mixer with 33 channels (0 is never used).
//
// Features: whole-file chunks (WAV, MP3, OGG), long MP3 music streamed while it plays,
// per-channel volume, pause and resume, finish reports. Left to the AudioSystem on purpose: cuts, fade-ins, fade-outs and volume ramps, which
// run on the engine clock and reach the device as a Mix_Volume per frame (the mixer's own fades
// only go from or to silence). The mixer's -1 "any channel" is never used.
//
// Threads: SDL_mixer calls the finished hook on the audio thread when a chunk ends, and
// synchronously inside Mix_HaltChannel. The hook only posts (channel, the channel's recorded
// serial) into a locked queue; the game thread drains it in poll(). Before every halt we cause, the
// channel's serial is cleared, so the hook ignores that halt, and a report naming a serial that is
// no longer current is dropped upstream. Our lock is never held across a Mix_* call, because the
// hook runs with the audio lock held.
//
// A streamed play is a silent chunk looping on its channel with an effect that writes the play's
// own decoder's samples over it, so the mixer's volume, pause and halt work on it as on any
// chunk. The effect runs on the audio thread only; its decoder is made before the effect is
// registered and freed after the channel's halt (which unregisters it under the audio lock). When
// its last pass ends, the effect posts the end like the hook does, and poll() halts the channel.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/mp3_stream.hpp"

namespace eng {

class SdlMixerBackend : public AudioBackend {
  public:
    SdlMixerBackend();
    // Closes the device if open. The AudioSystem using it must be gone first.
    ~SdlMixerBackend() override;
    SdlMixerBackend(const SdlMixerBackend&) = delete;
    SdlMixerBackend& operator=(const SdlMixerBackend&) = delete;

    // Opens the device (SDL's audio subsystem included) and allocates the channels. Only one
    // backend may be open at a time, because SDL_mixer's finished hook has no user data. Returns
    // false when the device cannot open (lastError() says why); every call then does nothing.
    // The format is fixed (SDL converts for the hardware), so streams decode straight into it.
    bool open(int frequency = 44100, int chunkSize = 1024);
    const std::string& lastError() const { return lastError_; }
    void close();
    bool isOpen() const { return open_; }
    // MPEG files from this size on stream (kStreamFromBytes unless a test says otherwise).
    void setStreamFromBytes(std::uintmax_t bytes) { streamFrom_ = bytes; }
    // True while the channel holds a streamed play.
    bool streaming(int channel) const { return valid(channel) && streams_[channel] != nullptr; }

    DecodedSound decode(const std::string& file) override;
    bool start(const PlayStart& p) override;
    void halt(int channel, PlayEnd reason, double nowMs) override;
    void setGain(int channel, double gain, double nowMs) override;
    void pause(int channel, double nowMs) override;
    void resume(int channel, double nowMs) override;
    void poll(double nowMs, std::vector<PlayFinish>& out) override;

  private:
    struct Stream;
    static void onChannelFinished(int channel);
    static void streamEffect(int channel, void* samples, int bytes, void* stream);
    bool startStream(const PlayStart& p, const StreamedSound& sound);
    // Halts the channel as ours (no report) and frees its stream, if any.
    void haltOwn(int channel);
    void post(int channel);
    void forget(int channel);  // clears the serial so the hook ignores the coming halt
    static bool valid(int channel) { return channel >= 1 && channel <= kAudioChannels; }

    bool open_ = false;
    bool ownsSubsystem_ = false;
    std::string lastError_;
    std::uintmax_t streamFrom_ = kStreamFromBytes;
    // Streamed sounds that could not start, logged once each.
    std::unordered_set<const SoundData*> unstreamable_;
    int sentVolume_[kMixerChannels] = {};
    // What a streamed play's channel loops: silence for its effect to write over.
    std::vector<std::uint8_t> silence_;
    Mix_Chunk* silentChunk_ = nullptr;
    // Game thread: made before the effect is registered, freed after the channel's halt.
    std::unique_ptr<Stream> streams_[kMixerChannels];

    // Shared with the audio thread.
    std::mutex lock_;
    std::uint64_t serial_[kMixerChannels] = {};
    std::vector<std::pair<int, std::uint64_t>> posted_;
};

}  // namespace eng
