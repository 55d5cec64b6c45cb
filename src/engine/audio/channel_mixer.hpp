#pragma once
// The engine's audio API: sounds, channels 1..32 and the plays on them.
//
// Every rule lives here, the same for the app and the harness: automatic channel choice, cuts,
// volume ramps, fade-ins and fade-outs run on the engine clock, and completions are delivered on
// the game thread in the frame's sound phase. A backend (SDL_mixer, or the virtual mixer) only
// makes the sound. One play holds a channel from its start until it ends, is stopped, replaced,
// faded out or disposed; a play handle names that one play, so an old handle never touches a
// later play on the same channel.
//
// Game thread only. Times are engine-clock ms; volumes and gains are 0..1.
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/sound.hpp"
#include "engine/core/scope.hpp"

namespace eng {

class Clock;

// One play: its channel and a serial unique within the AudioSystem. Channel 0 = the empty handle.
struct PlayHandle {
    int channel = 0;
    std::uint64_t serial = 0;
    bool empty() const { return channel == 0; }
    explicit operator bool() const { return channel != 0; }
    friend bool operator==(const PlayHandle&, const PlayHandle&) = default;
};

class AudioSystem {
  public:
    // completed: true when the sound reached its end or its cut ran out; false when it was
    // stopped, replaced, faded out or its sound disposed.
    using CompletionFn = std::function<void(bool completed)>;
    static constexpr double kNoCut = -1.0;

    // The backend must outlive the AudioSystem (its sounds are freed through it).
    AudioSystem(const Clock& clock, AudioBackend& backend);
    ~AudioSystem();
    AudioSystem(const AudioSystem&) = delete;
    AudioSystem& operator=(const AudioSystem&) = delete;

    // [SECTION] Sounds
    // Folder that relative sound paths are read from; empty = the working directory.
    void setRoot(std::string folder) { root_ = std::move(folder); }
    // Decodes a whole WAV, MP3 or OGG file. Missing or bad: one log line naming it, empty handle.
    SoundHandle load(const std::string& path);
    // Stops the sound's plays (completions false), then frees it. Stale or second call: no-op.
    bool dispose(SoundHandle sound);
    bool isLoaded(SoundHandle sound) const { return sounds_.get(sound) != nullptr; }
    // One pass in ms; 0 for an empty or freed handle.
    double lengthMs(SoundHandle sound) const;

    // [SECTION] Channels
    // Keeps channels 1..k out of every automatic choice (k clamped to 0..32); explicit plays on
    // them still work. Returns the number now reserved.
    int reserveChannels(int k);
    int reservedChannels() const { return reserved_; }
    // First channel >= max(from, 1) that is neither reserved nor busy, or 0. A paused play keeps
    // its channel busy.
    int findFreeChannel(int from = 1);
    // True while a play holds the channel (paused included); false out of 1..32.
    bool isPlaying(int channel);
    // True while this play still holds its channel.
    bool isPlaying(PlayHandle play);
    // The play holding the channel, or the empty handle.
    PlayHandle playOn(int channel);

    // [SECTION] Playing
    // Plays a sound on `channel` (0 = the first free non-reserved channel). loops = extra passes,
    // -1 (or any negative) forever. cutMs > 0 ends the play that long after its start, across
    // loops. fadeInMs > 0 ramps the play's fade factor from 0 to 1. A busy channel's play is
    // halted and completes with false. onComplete runs once, in a later sound phase, unless
    // `scope` closed first. A play that cannot start (empty sound, no free channel, channel out
    // of range, device refusal) returns the empty handle and never calls onComplete.
    PlayHandle play(SoundHandle sound, int channel = 0, int loops = 0, double cutMs = kNoCut,
                    double fadeInMs = 0.0, CompletionFn onComplete = {}, ScopeToken scope = {},
                    std::source_location where = std::source_location::current());

    // Stops this play if it still holds its channel; an old handle never stops a later play.
    bool stop(PlayHandle play);
    // Stops the channel's play, if any (1..32; anything else does nothing).
    bool stop(int channel);
    // Stops every play, lowest channel first. Returns how many were stopped.
    int stopAll();

    // [SECTION] Volume
    // Sets the channel volume now (clamped to 0..1) and ends any running volume ramp.
    void setVolume(int channel, double volume);
    // The channel volume as of the last update (a running ramp moves it once per frame).
    double volume(int channel) const;
    // Ramps the channel volume linearly from where it stands to `volume` over timeMs
    // (<= 0: at once). Channel volumes outlive plays.
    void fade(int channel, double timeMs, double volume);
    // Ramps the current play's fade factor to 0 over timeMs, then stops the play (completion
    // false). The channel volume is left alone. Returns false when nothing plays there.
    bool fadeOut(int channel, double timeMs);
    // The gain last sent to the device: channel volume x play fade factor.
    double gain(int channel) const;

    // [SECTION] Suspend
    // Pauses every play where it stands; cuts, ramps and fades wait too. Plays started while
    // suspended start paused.
    void suspend();
    // Resumes everything where it stood.
    void resume();
    bool suspended() const { return suspended_; }

    // [SECTION] The sound phase
    // Called once per frame with the clock's now: applies due cuts and fade-out ends, takes the
    // plays the backend saw end, steps the ramps, then runs the completions posted so far in the
    // order the plays ended. Completions posted by these callbacks wait for the next frame.
    void advance(double nowMs);
    std::size_t pendingCompletions() const { return pending_.size(); }

  private:
    struct Ramp {
        bool active = false;
        double from = 0.0;
        double to = 0.0;
        double startMs = 0.0;
        double durationMs = 0.0;
        double at(double nowMs) const;
        double endMs() const { return startMs + durationMs; }
    };
    struct Play {
        std::uint64_t serial = 0;
        SoundHandle sound;
        double startMs = 0.0;
        double cutMs = kNoCut;
        Ramp factor;  // the play's own fade factor: fade-in and fade-out
        double factorValue = 1.0;
        bool fadingOut = false;
        CompletionFn onComplete;
        ScopeToken scope;
        ScopeToken owner;  // whose code started it (owner.hpp)
        std::source_location where;
    };
    struct Channel {
        bool busy = false;
        Play play;
        double volume = 1.0;
        Ramp volumeRamp;
        double sentGain = 1.0;  // both devices start every channel at full gain
    };
    struct Completion {
        CompletionFn fn;
        ScopeToken scope;
        bool completed = false;
        std::source_location where;
        ScopeToken owner;
    };
    struct EndEvent {
        double timeMs;
        int source;  // 0 = the backend saw it end, 1 = our own deadline
        int channel;
        std::uint64_t serial;
        PlayEnd how;
    };

    static bool valid(int channel) { return channel >= 1 && channel <= kAudioChannels; }
    double now() const;
    std::string resolve(const std::string& path) const;
    // Ends plays whose time has come, and those the backend saw end, in the order they ended.
    void syncEnds(double nowMs);
    // Takes the play off its channel, halting it at the backend unless it ended there by itself.
    void finish(int channel, PlayEnd how, bool haltBackend, double nowMs);
    void updateGains(double nowMs);
    void sendGain(int channel, double nowMs);
    double channelVolumeAt(const Channel& c, double nowMs) const;
    void deliver();

    const Clock& clock_;
    AudioBackend& backend_;
    SoundBank sounds_;
    std::string root_;
    Channel channels_[kMixerChannels];
    int reserved_ = 0;
    std::uint64_t nextSerial_ = 0;
    bool suspended_ = false;
    double suspendedAtMs_ = 0.0;
    std::vector<Completion> pending_;
    std::vector<PlayFinish> finishes_;
    std::vector<EndEvent> events_;
};

}  // namespace eng
