#include "engine/audio/sdl_mixer_backend.hpp"

// SDL_InitSubSystem for the audio subsystem.
#include <SDL.h>
// The mixer itself.
#include <SDL_mixer.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <filesystem>

#include "engine/core/log.hpp"

namespace eng {

namespace {
// The hook has no user data, so it finds the open backend here.
std::atomic<SdlMixerBackend*> gOpenBackend{nullptr};
}  // namespace

struct SdlMixerBackend::Stream {
    SdlMixerBackend* owner = nullptr;
    std::uint64_t serial = 0;
    Mp3Stream decoder;
    bool posted = false;  // audio thread
};

SdlMixerBackend::SdlMixerBackend() = default;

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
    // No changes allowed: whatever the hardware wants, SDL converts to it.
    if (Mix_OpenAudioDevice(frequency, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, chunkSize, nullptr, 0) < 0) {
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
    // A quarter second of silence: the looping chunk under every streamed play.
    silence_.assign(static_cast<std::size_t>(frequency) / 4 * 2 * MIX_DEFAULT_CHANNELS, 0);
    silentChunk_ = Mix_QuickLoad_RAW(silence_.data(), static_cast<Uint32>(silence_.size()));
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
    for (auto& stream : streams_) stream.reset();
    if (silentChunk_) Mix_FreeChunk(silentChunk_);
    silentChunk_ = nullptr;
    Mix_CloseAudio();
    if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    ownsSubsystem_ = false;
    open_ = false;
}

DecodedSound SdlMixerBackend::decode(const std::string& file) {
    // Long music stays compressed; it needs no device until it plays.
    if (auto streamed = streamIfLong(file, streamFrom_)) return std::move(*streamed);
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
    if (const auto* streamed = dynamic_cast<const StreamedSound*>(p.sound->buffer.get()))
        return startStream(p, *streamed);
    const auto* buffer = dynamic_cast<const MixerChunkBuffer*>(p.sound->buffer.get());
    Mix_Chunk* chunk = buffer ? buffer->chunk() : nullptr;
    if (!chunk) return false;
    // Starting over a playing chunk makes the mixer report the old one with the new serial, so
    // clear the channel ourselves first.
    haltOwn(p.channel);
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

bool SdlMixerBackend::startStream(const PlayStart& p, const StreamedSound& sound) {
    int frequency = 0, channels = 0;
    Uint16 format = 0;
    auto stream = std::make_unique<Stream>();
    stream->owner = this;
    stream->serial = p.serial;
    std::string error;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || format != AUDIO_S16SYS) {
        error = "the device does not take 16-bit samples";
    } else {
        stream->decoder.open(sound, frequency, channels, p.loops, error);
    }
    if (!error.empty()) {
        if (unstreamable_.insert(p.sound).second) log("audio: cannot stream '", p.sound->path, "': ", error);
        return false;
    }
    haltOwn(p.channel);
    setGain(p.channel, p.gain, p.nowMs);
    // Registered while the channel is idle, so the effect sees the play from its first sample.
    if (Mix_RegisterEffect(p.channel, &SdlMixerBackend::streamEffect, nullptr, stream.get()) == 0) {
        log("audio: SDL_mixer refused a stream for '", p.sound->path, "': ", Mix_GetError());
        return false;
    }
    {
        std::lock_guard<std::mutex> g(lock_);
        serial_[p.channel] = p.serial;
    }
    streams_[p.channel] = std::move(stream);
    if (Mix_PlayChannelTimed(p.channel, silentChunk_, -1, -1) < 0) {
        log("audio: SDL_mixer refused '", p.sound->path, "': ", Mix_GetError());
        forget(p.channel);
        Mix_UnregisterAllEffects(p.channel);
        streams_[p.channel].reset();
        return false;
    }
    return true;
}

void SdlMixerBackend::streamEffect(int channel, void* samples, int bytes, void* data) {
    auto* stream = static_cast<Stream*>(data);
    auto* out = static_cast<std::uint8_t*>(samples);
    const std::size_t want = bytes > 0 ? static_cast<std::size_t>(bytes) : 0;
    const std::size_t got = stream->decoder.read(out, want);
    if (got >= want) return;
    std::memset(out + got, 0, want - got);
    if (stream->posted) return;
    stream->posted = true;
    stream->owner->post(channel);
}

void SdlMixerBackend::haltOwn(int channel) {
    if (Mix_Playing(channel)) {
        forget(channel);
        Mix_HaltChannel(channel);
    }
    // The halt unregistered the effect under the audio lock: nothing uses the stream any more.
    streams_[channel].reset();
}

void SdlMixerBackend::halt(int channel, PlayEnd, double) {
    if (!open_ || !valid(channel)) return;
    forget(channel);
    Mix_HaltChannel(channel);
    streams_[channel].reset();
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
    const std::size_t first = out.size();
    {
        std::lock_guard<std::mutex> g(lock_);
        for (const auto& [channel, serial] : posted_) out.push_back({channel, serial, nowMs});
        posted_.clear();
    }
    // A stream that ended still loops its silence: take it off (its serial is already cleared,
    // so the hook ignores this halt). Outside our lock, as the hook takes it.
    for (std::size_t i = first; i < out.size(); ++i) {
        const int channel = out[i].channel;
        if (streams_[channel] && streams_[channel]->serial == out[i].serial) {
            Mix_HaltChannel(channel);
            streams_[channel].reset();
        }
    }
}

}  // namespace eng
