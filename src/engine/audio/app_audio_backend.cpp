/*
 * Lets the game start plays before it is known whether a sound device exists. Until device_ is
 * settled, start(), halt(), setGain(), pause() and resume() only edit a per-channel record in
 * held_; afterwards they go straight to target(). The probe runs on the opening_ thread. poll()
 * notices its end or settle() waits for it, and both then use handOver() to pick the mixer and
 * start the held plays.
 */
#include "engine/audio/app_audio_backend.hpp"

// SDL_TLSCleanup, for the opening thread.
#include <SDL.h>

#include "engine/audio/mp3_stream.hpp"
#include "engine/audio/sdl_mixer_backend.hpp"
#include "engine/audio/virtual_backend.hpp"
#include "engine/core/log.hpp"

namespace eng {

AppAudioBackend::AppAudioBackend() : mixer_(std::make_unique<SdlMixerBackend>()) {}

AppAudioBackend::~AppAudioBackend() {
    // Destroying a std::thread that is still joinable terminates the program, and the worker may
    // still be using mixer_.
    if (opening_.joinable()) opening_.join();
}

void AppAudioBackend::startOpening() {
    if (device_ != Device::NotAsked) return;
    device_ = Device::Opening;
    opening_ = std::thread([this] {
        opened_ = mixer_->open();
        // SDL keeps its error text per thread; a thread it did not make must free it itself.
        SDL_TLSCleanup();
        // The release store publishes opened_ to the acquire load in poll(); settle() gets the
        // same guarantee from join().
        openingDone_.store(true, std::memory_order_release);
    });
}

SdlMixerBackend* AppAudioBackend::mixer() const { return device_ == Device::Open ? mixer_.get() : nullptr; }

void AppAudioBackend::settle(double nowMs) {
    if (settled()) return;
    startOpening();
    opening_.join();
    handOver(nowMs);
}

void AppAudioBackend::handOver(double nowMs) {
    if (opening_.joinable()) opening_.join();
    if (opened_) {
        device_ = Device::Open;
    } else {
        log("audio: no sound device (", mixer_->lastError(), "); running silent");
        mixer_.reset();
        silent_ = std::make_unique<VirtualBackend>();
        // Nobody reads the records of a silent session: keep only what still sounds.
        silent_->setKeepHistory(false);
        device_ = Device::Silent;
    }
    AudioBackend& to = target();
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        Held& h = held_[ch];
        if (!h.live) continue;
        h.live = false;
        PlayStart s = h.start;
        // Restamped: a play asked for at 1000 and handed over at 1100 starts with nowMs 1100.
        s.nowMs = nowMs;
        if (!to.start(s)) {
            // start() already answered true for this play, so the refusal has to come back as a
            // finish.
            refused_.push_back({ch, s.serial, nowMs});
            continue;
        }
        if (h.paused) to.pause(ch, nowMs);
    }
}

AudioBackend& AppAudioBackend::target() {
    if (device_ == Device::Open) return *mixer_;
    return *silent_;
}

DecodedSound AppAudioBackend::decode(const std::string& file) {
    if (!settled()) {
        if (auto streamed = streamIfLong(file)) return std::move(*streamed);
        // decode() is given no time, so it uses the last one a call brought. Blocks until the
        // probe ends, so the mixer that will play the sound also decodes it.
        settle(lastNowMs_);
    }
    return target().decode(file);
}

bool AppAudioBackend::start(const PlayStart& p) {
    lastNowMs_ = p.nowMs;
    if (settled()) return target().start(p);
    if (!valid(p.channel) || !p.sound) return false;
    held_[p.channel] = {true, false, p};
    return true;
}

void AppAudioBackend::halt(int channel, PlayEnd reason, double nowMs) {
    lastNowMs_ = nowMs;
    if (settled()) return target().halt(channel, reason, nowMs);
    if (valid(channel)) held_[channel].live = false;
}

void AppAudioBackend::setGain(int channel, double gain, double nowMs) {
    lastNowMs_ = nowMs;
    if (settled()) return target().setGain(channel, gain, nowMs);
    if (valid(channel) && held_[channel].live) held_[channel].start.gain = gain;
}

void AppAudioBackend::pause(int channel, double nowMs) {
    lastNowMs_ = nowMs;
    if (settled()) return target().pause(channel, nowMs);
    if (valid(channel)) held_[channel].paused = true;
}

void AppAudioBackend::resume(int channel, double nowMs) {
    lastNowMs_ = nowMs;
    if (settled()) return target().resume(channel, nowMs);
    if (valid(channel)) held_[channel].paused = false;
}

void AppAudioBackend::poll(double nowMs, std::vector<PlayFinish>& out) {
    lastNowMs_ = nowMs;
    if (device_ == Device::Opening && openingDone_.load(std::memory_order_acquire)) handOver(nowMs);
    out.insert(out.end(), refused_.begin(), refused_.end());
    refused_.clear();
    if (settled()) target().poll(nowMs, out);
}

}  // namespace eng
