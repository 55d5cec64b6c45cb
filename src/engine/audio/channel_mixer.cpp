/*
 * Tracks which play holds each channel and decides on the engine clock when it ends and how loud
 * it is. Queries and commands that depend on a channel being busy mostly call syncEnds() first, so
 * they see ends that came due since the last frame. However a play ends, it leaves through
 * finish(), which frees the channel and queues the completion in pending_. Callbacks run only from
 * advance(), by way of deliver(), so no other call here runs game code while channels are being
 * changed.
 */
#include "engine/audio/channel_mixer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/core/owner.hpp"

namespace eng {

namespace {
// NaN and both infinities become 0, so a bad volume is silent rather than loud.
double clamp01(double v) { return std::isfinite(v) ? std::clamp(v, 0.0, 1.0) : 0.0; }
// The tolerance keeps a deadline that rounding put just past now from slipping to the next frame.
bool reached(double nowMs, double dueMs) { return nowMs + kTimeEpsilonMs >= dueMs; }
}  // namespace

double AudioSystem::Ramp::at(double nowMs) const {
    // Returning `to` itself at the end makes a finished ramp land exactly on its target; the
    // duration test also guards the division below.
    if (!active || durationMs <= 0.0 || reached(nowMs, endMs())) return to;
    const double t = std::clamp((nowMs - startMs) / durationMs, 0.0, 1.0);
    // From 1 to 0 over 200 ms starting at 1000, the value at 1050 is 1 + (0 - 1) * 0.25 = 0.75.
    return from + (to - from) * t;
}

AudioSystem::AudioSystem(const Clock& clock, AudioBackend& backend) : clock_(clock), backend_(backend) {}

AudioSystem::~AudioSystem() {
    const double t = now();
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        // Plays are halted before sounds_ is cleared, since the backend was given pointers to that
        // sound data. Completions still queued are dropped without running.
        if (channels_[ch].busy) backend_.halt(ch, PlayEnd::Stopped, t);
    }
    pending_.clear();
    sounds_.clear();
}

double AudioSystem::now() const { return clock_.now(); }

std::string AudioSystem::resolve(const std::string& path) const {
    if (root_.empty() || path.empty() || path.front() == '/') return path;
    return root_.back() == '/' ? root_ + path : root_ + "/" + path;
}

// [SECTION] Sounds

SoundHandle AudioSystem::load(const std::string& path) { return sounds_.load(backend_, path, resolve(path)); }

bool AudioSystem::dispose(SoundHandle sound) {
    if (!sounds_.get(sound)) return false;
    const double t = now();
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        // Must come before the release below, while the sound data the backend plays from still
        // exists.
        if (channels_[ch].busy && channels_[ch].play.sound == sound) finish(ch, PlayEnd::Disposed, true, t);
    }
    return sounds_.release(sound);
}

double AudioSystem::lengthMs(SoundHandle sound) const {
    const SoundData* d = sounds_.get(sound);
    return d ? d->lengthMs : 0.0;
}

// [SECTION] Channels

int AudioSystem::reserveChannels(int k) {
    reserved_ = std::clamp(k, 0, kAudioChannels);
    return reserved_;
}

int AudioSystem::findFreeChannel(int from) {
    syncEnds(now());
    // With 4 channels reserved and from = 2 the search starts at 5; a start above 32 skips the
    // loop and gives 0.
    for (int ch = std::max({from, 1, reserved_ + 1}); ch <= kAudioChannels; ++ch) {
        if (!channels_[ch].busy) return ch;
    }
    return 0;
}

bool AudioSystem::isPlaying(int channel) {
    if (!valid(channel)) return false;
    syncEnds(now());
    return channels_[channel].busy;
}

bool AudioSystem::isPlaying(PlayHandle play) {
    if (!valid(play.channel)) return false;
    syncEnds(now());
    const Channel& c = channels_[play.channel];
    // The serial tells this play from a later one on the same channel.
    return c.busy && c.play.serial == play.serial;
}

PlayHandle AudioSystem::playOn(int channel) {
    if (!valid(channel)) return {};
    syncEnds(now());
    const Channel& c = channels_[channel];
    return c.busy ? PlayHandle{channel, c.play.serial} : PlayHandle{};
}

// [SECTION] Playing

PlayHandle AudioSystem::play(SoundHandle sound, int channel, int loops, double cutMs, double fadeInMs,
                             CompletionFn onComplete, ScopeToken scope, std::source_location where) {
    const SoundData* data = sounds_.get(sound);
    // A missing sound already logged its one line at load; playing it is silent.
    if (!data) return {};
    const double t = now();
    // Done before the channel is looked at, so a play that has already run out completes with true
    // instead of being counted as replaced.
    syncEnds(t);
    if (channel == 0) {
        channel = findFreeChannel(1);
        if (channel == 0) {
            log("audio: no free channel for '", data->path, "'");
            return {};
        }
    } else if (!valid(channel)) {
        log("audio: channel ", channel, " is out of range for '", data->path, "'");
        return {};
    }
    Channel& c = channels_[channel];
    // The old play is gone from here on, even if the backend then refuses the new one.
    if (c.busy) finish(channel, PlayEnd::Replaced, true, t);

    Play p;
    // Serials start at 1, so the 0 of an empty handle matches no play.
    p.serial = ++nextSerial_;
    p.sound = sound;
    p.startMs = t;
    p.cutMs = std::isfinite(cutMs) && cutMs > 0.0 ? cutMs : kNoCut;
    if (std::isfinite(fadeInMs) && fadeInMs > 0.0) {
        p.factor = Ramp{true, 0.0, 1.0, t, fadeInMs};
        p.factorValue = 0.0;
    }
    p.onComplete = std::move(onComplete);
    p.scope = std::move(scope);
    p.owner = OwnerScope::current();
    p.where = where;

    // Reads a running volume ramp at this moment; c.volume may still hold the value of the last
    // frame.
    const double volume = channelVolumeAt(c, t);
    PlayStart start;
    start.channel = channel;
    start.serial = p.serial;
    start.sound = data;
    start.loops = loops < 0 ? -1 : loops;
    start.cutMs = p.cutMs;
    start.fadeInMs = p.factor.active ? fadeInMs : 0.0;
    start.gain = volume * p.factorValue;
    start.nowMs = t;
    if (!backend_.start(start)) {
        log("audio: cannot start '", data->path, "' on channel ", channel);
        return {};
    }
    // Remembers what the backend was started with, so sendGain() stays quiet until the gain really
    // changes.
    c.sentGain = start.gain;
    c.busy = true;
    c.play = std::move(p);
    if (suspended_) backend_.pause(channel, t);
    return {channel, c.play.serial};
}

bool AudioSystem::stop(PlayHandle play) {
    if (!isPlaying(play)) return false;
    finish(play.channel, PlayEnd::Stopped, true, now());
    return true;
}

bool AudioSystem::stop(int channel) {
    if (!isPlaying(channel)) return false;
    finish(channel, PlayEnd::Stopped, true, now());
    return true;
}

int AudioSystem::stopAll() {
    const double t = now();
    syncEnds(t);
    int stopped = 0;
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        if (!channels_[ch].busy) continue;
        finish(ch, PlayEnd::Stopped, true, t);
        ++stopped;
    }
    return stopped;
}

void AudioSystem::syncEnds(double nowMs) {
    finishes_.clear();
    backend_.poll(nowMs, finishes_);
    events_.clear();
    for (const PlayFinish& f : finishes_) {
        if (!valid(f.channel)) continue;
        events_.push_back({f.timeMs, 0, f.channel, f.serial, PlayEnd::Ended});
    }
    // While suspended nothing moves on the engine clock, so no deadline can come due.
    if (!suspended_) {
        for (int ch = 1; ch <= kAudioChannels; ++ch) {
            const Channel& c = channels_[ch];
            if (!c.busy) continue;
            const Play& p = c.play;
            double due = INFINITY;
            PlayEnd how = PlayEnd::Playing;
            // The earlier deadline wins. With a cut due at 1500, a fade-out ending at 1400 gives
            // FadedOut; one ending at 1500 too leaves Cut, which completes with true.
            if (p.cutMs > 0.0) {
                due = p.startMs + p.cutMs;
                how = PlayEnd::Cut;
            }
            if (p.fadingOut && p.factor.endMs() < due) {
                due = p.factor.endMs();
                how = PlayEnd::FadedOut;
            }
            if (how != PlayEnd::Playing && reached(nowMs, due))
                events_.push_back({due, 1, ch, p.serial, how});
        }
    }
    if (events_.empty()) return;
    std::stable_sort(events_.begin(), events_.end(), [](const EndEvent& a, const EndEvent& b) {
        if (a.timeMs != b.timeMs) return a.timeMs < b.timeMs;
        // On a tie the backend's report goes first; the play's own deadline event then fails the
        // serial check below and is skipped.
        if (a.source != b.source) return a.source < b.source;
        return a.channel < b.channel;
    });
    for (const EndEvent& e : events_) {
        const Channel& c = channels_[e.channel];
        // A report for a play we already took off the channel is stale.
        if (!c.busy || c.play.serial != e.serial) continue;
        finish(e.channel, e.how, e.source == 1, nowMs);
    }
}

void AudioSystem::finish(int channel, PlayEnd how, bool haltBackend, double nowMs) {
    Channel& c = channels_[channel];
    if (!c.busy) return;
    if (haltBackend) backend_.halt(channel, how, nowMs);
    // Moved out before the channel is reset, so the callback and its scope survive into the queue.
    Play p = std::move(c.play);
    c.busy = false;
    c.play = Play{};
    if (p.onComplete) {
        const bool completed = how == PlayEnd::Ended || how == PlayEnd::Cut;
        pending_.push_back({std::move(p.onComplete), std::move(p.scope), completed, p.where, std::move(p.owner)});
    }
}

// [SECTION] Volume

double AudioSystem::channelVolumeAt(const Channel& c, double nowMs) const {
    return c.volumeRamp.active ? c.volumeRamp.at(nowMs) : c.volume;
}

void AudioSystem::setVolume(int channel, double volume) {
    if (!valid(channel)) return;
    Channel& c = channels_[channel];
    c.volume = clamp01(volume);
    // A ramp left active would overwrite this volume at the next updateGains().
    c.volumeRamp.active = false;
    sendGain(channel, now());
}

double AudioSystem::volume(int channel) const { return valid(channel) ? channels_[channel].volume : 0.0; }

void AudioSystem::fade(int channel, double timeMs, double volume) {
    if (!valid(channel)) return;
    if (!std::isfinite(timeMs) || timeMs <= 0.0) {
        setVolume(channel, volume);
        return;
    }
    Channel& c = channels_[channel];
    const double t = now();
    // Starts from the present value so that overlapping fades do not jump: 400 ms into a 1000 ms
    // fade from 1 to 0, a new fade begins at 0.6.
    c.volumeRamp = Ramp{true, channelVolumeAt(c, t), clamp01(volume), t, timeMs};
}

bool AudioSystem::fadeOut(int channel, double timeMs) {
    if (!isPlaying(channel)) return false;
    Channel& c = channels_[channel];
    const double t = now();
    if (!std::isfinite(timeMs) || timeMs <= 0.0) {
        finish(channel, PlayEnd::FadedOut, true, t);
        return true;
    }
    Play& p = c.play;
    // Continues from wherever a fade-in has got to: 50 ms into a 200 ms one, the factor falls from
    // 0.25 to 0.
    p.factor = Ramp{true, p.factor.active ? p.factor.at(t) : p.factorValue, 0.0, t, timeMs};
    // Makes syncEnds() treat the end of this ramp as the end of the play.
    p.fadingOut = true;
    return true;
}

double AudioSystem::gain(int channel) const { return valid(channel) ? channels_[channel].sentGain : 0.0; }

void AudioSystem::sendGain(int channel, double nowMs) {
    Channel& c = channels_[channel];
    // An idle channel counts as factor 1, so its gain returns to the plain channel volume after a
    // faded play.
    const double g = c.volume * (c.busy ? c.play.factorValue : 1.0);
    if (std::abs(g - c.sentGain) <= 1e-12) return;
    c.sentGain = g;
    backend_.setGain(channel, g, nowMs);
}

void AudioSystem::updateGains(double nowMs) {
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        Channel& c = channels_[ch];
        if (c.volumeRamp.active) {
            c.volume = c.volumeRamp.at(nowMs);
            // Cleared only after the line above has stored the final value, which c.volume keeps
            // from then on.
            if (reached(nowMs, c.volumeRamp.endMs())) c.volumeRamp.active = false;
        }
        if (c.busy && c.play.factor.active) {
            Play& p = c.play;
            p.factorValue = p.factor.at(nowMs);
            // A fade-out keeps its ramp: its end is the play's end, which syncEnds applies.
            if (!p.fadingOut && reached(nowMs, p.factor.endMs())) p.factor.active = false;
        }
        sendGain(ch, nowMs);
    }
}

// [SECTION] Suspend

void AudioSystem::suspend() {
    if (suspended_) return;
    const double t = now();
    // Must run before suspended_ is set, because syncEnds() ignores cuts and fade-outs while
    // suspended.
    syncEnds(t);
    suspended_ = true;
    suspendedAtMs_ = t;
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        if (channels_[ch].busy) backend_.pause(ch, t);
    }
}

void AudioSystem::resume() {
    if (!suspended_) return;
    const double t = now();
    // Everything timed moves later by the time it spent held: since the suspend, or since it
    // started if it started while suspended.
    const auto shift = [&](double& startMs) { startMs += t - std::max(suspendedAtMs_, startMs); };
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        Channel& c = channels_[ch];
        if (c.volumeRamp.active) shift(c.volumeRamp.startMs);
        if (!c.busy) continue;
        if (c.play.factor.active) shift(c.play.factor.startMs);
        // Suspended at 1000 and resumed at 1500, a play started at 200 moves by 500 to 700 and
        // keeps its 800 ms of progress; one started at 1200 moves by 300 to 1500 and has its whole
        // cut ahead.
        shift(c.play.startMs);
        backend_.resume(ch, t);
    }
    suspended_ = false;
}

// [SECTION] The sound phase

void AudioSystem::advance(double nowMs) {
    // Ends come first so that no gain is computed for a play that is already over. Completions are
    // delivered even while suspended.
    syncEnds(nowMs);
    if (!suspended_) updateGains(nowMs);
    deliver();
}

void AudioSystem::deliver() {
    if (pending_.empty()) return;
    std::vector<Completion> batch;
    // The swap lets callbacks start or stop plays, which may append to pending_, without
    // disturbing this loop.
    batch.swap(pending_);
    for (Completion& c : batch) {
        if (!c.scope.isOpen()) continue;
        const bool completed = c.completed;
        isStray(c.owner, "sound completion", c.where);
        // Runs the callback under the owner that play() recorded, not under whoever is current
        // during the sound phase.
        const OwnerScope as(c.owner);
        guarded("sound completion", c.where, [&] { c.fn(completed); });
    }
}

}  // namespace eng
