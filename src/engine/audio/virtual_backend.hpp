#pragma once
// The headless mixer: plays against the engine clock instead of a device, so a test knows to the
// frame when a sound ends. It learns each sound's length once per file: MPEG audio from a scan of
// its frames, other files by decoding them through SDL_mixer on the dummy audio driver (no device
// is ever touched); when even that cannot open, a WAV's length is read from its header and other
// formats fail to load.
//
// A play ends at start + length x (loops + 1), never for loops -1, or at its cut if that is sooner;
// time spent paused moves the end later. Every play and every stop is recorded for tests; a
// session that runs silent for real (no sound device) keeps only the plays still sounding.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"

namespace eng {

struct GainPoint {
    double timeMs = 0.0;
    double gain = 0.0;
};

// One play as the virtual mixer saw it.
struct PlayRecord {
    std::uint64_t serial = 0;
    int channel = 0;
    std::string path;
    int loops = 0;
    double cutMs = -1.0;  // <= 0: none
    double fadeInMs = 0.0;
    double lengthMs = 0.0;  // one pass
    double startMs = 0.0;
    double endMs = 0.0;  // meaningful once end != Playing
    PlayEnd end = PlayEnd::Playing;
    double pausedMs = 0.0;  // total time held paused
    // Every gain the play was given, in time order; the first is its gain at the start.
    std::vector<GainPoint> gains;

    bool playing() const { return end == PlayEnd::Playing; }
    // The gain in force at timeMs (the first gain before the start).
    double gainAt(double timeMs) const;
};

// One halt: anything that ended a play other than its own end or cut.
struct StopRecord {
    double timeMs = 0.0;
    int channel = 0;
    std::uint64_t serial = 0;
    std::string path;
    PlayEnd reason = PlayEnd::Stopped;
};

class VirtualBackend : public AudioBackend {
  public:
    // Length of every sound is learnt once per file per process, so the harness can build many
    // engines that load the same music without decoding it again.
    VirtualBackend();
    DecodedSound decode(const std::string& file) override;
    bool start(const PlayStart& p) override;
    void halt(int channel, PlayEnd reason, double nowMs) override;
    void setGain(int channel, double gain, double nowMs) override;
    void pause(int channel, double nowMs) override;
    void resume(int channel, double nowMs) override;
    void poll(double nowMs, std::vector<PlayFinish>& out) override;

    // On (the default, for tests): every play, stop and gain is kept. Off: only the plays still
    // on a channel, each with its last gain, and no stops, so a long session stays the same size.
    void setKeepHistory(bool on);
    bool keepsHistory() const { return keepHistory_; }

    // [SECTION] Queries for tests
    // Every play in start order, ended ones included (without history: the live ones).
    const std::vector<PlayRecord>& plays() const { return plays_; }
    const std::vector<StopRecord>& stops() const { return stops_; }
    // The plays that ran on one channel, in start order.
    std::vector<const PlayRecord*> playsOn(int channel) const;
    // The play now on the channel, or null.
    const PlayRecord* current(int channel) const;
    // The last gain set on the channel (1 until set); 0 out of range.
    double gain(int channel) const;
    bool paused(int channel) const;

  private:
    struct Live {
        int record = -1;  // index into plays_, -1 = no play
        double endMs = 0.0;
        PlayEnd how = PlayEnd::Ended;
        bool paused = false;
        double pausedAtMs = 0.0;
    };
    static bool valid(int channel) { return channel >= 1 && channel <= kAudioChannels; }

    // Without history: drops the records no channel holds.
    void dropEnded();

    bool keepHistory_ = true;
    Live live_[kMixerChannels];
    double gains_[kMixerChannels];
    std::vector<PlayRecord> plays_;
    std::vector<StopRecord> stops_;
};

}  // namespace eng
