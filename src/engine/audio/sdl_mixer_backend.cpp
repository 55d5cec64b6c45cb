#include "engine/audio/sdl_mixer_backend.hpp"

// SDL_InitSubSystem for the audio subsystem.
#include <SDL.h>
// The mixer itself.
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>

#include "engine/core/log.hpp"

namespace eng {

namespace {
// The hook has no user data, so it finds the open backend here.
std::atomic<SdlMixerBackend*> gOpenBackend{nullptr};
}  // namespace

SdlMixerBackend::~SdlMixerBackend() { close(); }

bool SdlMixerBackend::open(int frequency, int chunkSize) {
    if (open_) return true;
    SdlMixerBackend* expected = nullptr;
    if (!gOpenBackend.compare_exchange_strong(expected, this)) {
        lastError_ = "another SDL_mixer backend is already open";
        return false;
    }
    if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) < 0) {
            lastError_ = std::string("cannot start SDL audio: ") + SDL_GetError();
            gOpenBackend = nullptr;
            return false;
        }
        ownsSubsystem_ = true;
    }
    Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
    if (Mix_OpenAudio(frequency, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, chunkSize) < 0) {
        lastError_ = SDL_GetError();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        ownsSubsystem_ = false;
        gOpenBackend = nullptr;
        return false;
    }
    lastError_.clear();
    Mix_AllocateChannels(kMixerChannels);
    {
        std::lock_guard<std::mutex> g(lock_);
        std::fill(std::begin(serial_), std::end(serial_), 0);
        posted_.clear();
        // Reports arrive on the audio thread; room up front keeps it from allocating there.
        posted_.reserve(4 * kMixerChannels);
    }
    Mix_ChannelFinished(&SdlMixerBackend::onChannelFinished);
    for (int ch = 0; ch < kMixerChannels; ++ch) {
        Mix_Volume(ch, MIX_MAX_VOLUME);
        sentVolume_[ch] = MIX_MAX_VOLUME;
    }
    open_ = true;
    return true;
}

void SdlMixerBackend::close() {
    if (!open_) return;
    // Unhook first: the halts below are ours and must not be reported.
    Mix_ChannelFinished(nullptr);
    gOpenBackend = nullptr;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    open_ = false;
}

DecodedSound SdlMixerBackend::decode(const std::string& file) {
    if (!open_) {
        DecodedSound out;
        out.error = "the audio device is not open";
        return out;
    }
    // Every sound decodes here, on the game thread: the mixer's decoders are not safe to run on
    // two threads at once, and a decode that failed under a race would silence the music.
    return decodeWithMixer(file);
}

void SdlMixerBackend::onChannelFinished(int channel) {
    if (SdlMixerBackend* b = gOpenBackend.load()) b->post(channel);
}

void SdlMixerBackend::post(int channel) {
    if (!valid(channel)) return;
    std::lock_guard<std::mutex> g(lock_);
    // Serial 0: a halt we caused, or a channel we never started.
    if (serial_[channel] == 0) return;
    posted_.emplace_back(channel, serial_[channel]);
    serial_[channel] = 0;
}

void SdlMixerBackend::forget(int channel) {
    std::lock_guard<std::mutex> g(lock_);
    serial_[channel] = 0;
}

bool SdlMixerBackend::start(const PlayStart& p) {
    if (!open_ || !valid(p.channel) || !p.sound) return false;
    Mix_Chunk* chunk = nullptr;
    if (const auto* buffer = dynamic_cast<const MixerChunkBuffer*>(p.sound->buffer.get())) {
        chunk = buffer->chunk();
    } else if (const auto* later = dynamic_cast<const BackgroundChunkBuffer*>(p.sound->buffer.get())) {
        chunk = later->chunk();
        if (!chunk) {
            if (undecodable_.insert(p.sound).second)
                log("audio: cannot decode '", p.sound->path, "': ", later->error());
            return false;
        }
    }
    if (!chunk) return false;
    // Starting over a playing chunk makes the mixer report the old one with the new serial, so
    // clear the channel ourselves first.
    if (Mix_Playing(p.channel)) {
        forget(p.channel);
        Mix_HaltChannel(p.channel);
    }
    setGain(p.channel, p.gain, p.nowMs);
    {
        std::lock_guard<std::mutex> g(lock_);
        serial_[p.channel] = p.serial;
    }
    // The cut is applied on the engine clock, so the mixer plays the whole thing.
    if (Mix_PlayChannelTimed(p.channel, chunk, p.loops < 0 ? -1 : p.loops, -1) < 0) {
        forget(p.channel);
        log("audio: SDL_mixer refused '", p.sound->path, "': ", Mix_GetError());
        return false;
    }
    return true;
}

void SdlMixerBackend::halt(int channel, PlayEnd, double) {
    if (!open_ || !valid(channel)) return;
    forget(channel);
    Mix_HaltChannel(channel);
}

void SdlMixerBackend::setGain(int channel, double gain, double) {
    if (!open_ || !valid(channel)) return;
    const int v = static_cast<int>(std::lround(std::clamp(gain, 0.0, 1.0) * MIX_MAX_VOLUME));
    if (v == sentVolume_[channel]) return;
    sentVolume_[channel] = v;
    Mix_Volume(channel, v);
}

void SdlMixerBackend::pause(int channel, double) {
    if (open_ && valid(channel)) Mix_Pause(channel);
}

void SdlMixerBackend::resume(int channel, double) {
    if (open_ && valid(channel)) Mix_Resume(channel);
}

void SdlMixerBackend::poll(double nowMs, std::vector<PlayFinish>& out) {
    if (!open_) return;
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& [channel, serial] : posted_) out.push_back({channel, serial, nowMs});
    posted_.clear();
}

}  // namespace eng
