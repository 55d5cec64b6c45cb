#include "engine/audio/virtual_backend.hpp"

// SDL_InitSubSystem and the audio driver hint, to decode on the dummy driver only.
#include <SDL.h>
// Mix_OpenAudio and Mix_Init for that decoding mixer.
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <unordered_map>

#include "engine/audio/mp3_stream.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/log.hpp"

namespace eng {

namespace {

// The process-wide mixer the virtual backend decodes with. It is opened on the dummy driver so a
// headless run never claims a sound card, and kept open until exit because every harness engine
// would otherwise pay for reopening it.
class DecodingMixer {
  public:
    static DecodingMixer& instance() {
        static DecodingMixer mixer;
        return mixer;
    }
    bool ready() const { return ready_; }

    ~DecodingMixer() {
        if (!ready_) return;
        Mix_CloseAudio();
        if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }

  private:
    DecodingMixer() {
        if (SDL_WasInit(SDL_INIT_AUDIO) == 0) {
            // Only this init is forced onto the dummy driver; the hint goes back to whatever the
            // environment says afterwards.
            SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "dummy", SDL_HINT_OVERRIDE);
            const int rc = SDL_InitSubSystem(SDL_INIT_AUDIO);
            SDL_ResetHint(SDL_HINT_AUDIODRIVER);
            if (rc < 0) {
                log("audio: virtual mixer cannot start the dummy audio driver (", SDL_GetError(),
                    "); only WAV lengths can be read");
                return;
            }
            ownsSubsystem_ = true;
        }
        Mix_Init(MIX_INIT_MP3 | MIX_INIT_OGG);
        // The same format as the app's mixer, so the two share one open mixer when a process has
        // both, and lengths come out the same.
        if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, MIX_DEFAULT_CHANNELS, 1024) < 0) {
            log("audio: virtual mixer cannot open the dummy device (", SDL_GetError(),
                "); only WAV lengths can be read");
            if (ownsSubsystem_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
            ownsSubsystem_ = false;
            return;
        }
        ready_ = true;
    }

    bool ready_ = false;
    bool ownsSubsystem_ = false;
};

struct KnownLength {
    std::uintmax_t fileSize = 0;
    double lengthMs = 0.0;
};

// Lengths already decoded, by file. The size guards against a file rewritten in place.
std::unordered_map<std::string, KnownLength>& knownLengths() {
    static std::unordered_map<std::string, KnownLength> known;
    return known;
}

DecodedSound lengthFromHeader(const std::string& file) {
    DecodedSound out;
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        out.error = "cannot open the file";
        return out;
    }
    const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in),
                                          std::istreambuf_iterator<char>()};
    double ms = 0.0;
    if (!wavLengthMs(bytes, ms, out.error)) return out;
    out.ok = true;
    out.lengthMs = ms;
    return out;
}

}  // namespace

double PlayRecord::gainAt(double timeMs) const {
    if (gains.empty()) return 0.0;
    double g = gains.front().gain;
    for (const GainPoint& p : gains) {
        if (p.timeMs > timeMs + kTimeEpsilonMs) break;
        g = p.gain;
    }
    return g;
}

VirtualBackend::VirtualBackend() { std::fill(std::begin(gains_), std::end(gains_), 1.0); }

DecodedSound VirtualBackend::decode(const std::string& file) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec) {
        DecodedSound out;
        out.error = "no such file";
        return out;
    }
    auto& known = knownLengths();
    if (auto it = known.find(file); it != known.end() && it->second.fileSize == size) {
        DecodedSound out;
        out.ok = true;
        out.lengthMs = it->second.lengthMs;
        return out;
    }
    // MPEG audio is measured by a scan of its frames, as exact as decoding it and far quicker.
    DecodedSound out;
    if (auto scanned = streamIfLong(file, 0)) {
        out = std::move(*scanned);
    } else if (!DecodingMixer::instance().ready()) {
        return lengthFromHeader(file);
    } else {
        // Decoded here, on the game thread: the mixer's decoders are not safe to run on two
        // threads at once.
        out = decodeWithMixer(file);
    }
    if (!out.ok) return out;
    // Only the length matters here; the samples are dropped at once.
    out.buffer.reset();
    known[file] = {size, out.lengthMs};
    return out;
}

bool VirtualBackend::start(const PlayStart& p) {
    if (!valid(p.channel) || !p.sound) return false;
    const double lengthMs = p.sound->lengthMs;
    // The mixer halts before it starts; a play still here would be a bookkeeping fault upstream.
    if (live_[p.channel].record >= 0) halt(p.channel, PlayEnd::Replaced, p.nowMs);

    if (!keepHistory_) dropEnded();
    PlayRecord r;
    r.serial = p.serial;
    r.channel = p.channel;
    r.path = p.sound->path;
    r.loops = p.loops;
    r.cutMs = p.cutMs;
    r.fadeInMs = p.fadeInMs;
    r.lengthMs = lengthMs;
    r.startMs = p.nowMs;
    r.gains.push_back({p.nowMs, p.gain});
    plays_.push_back(std::move(r));

    Live& l = live_[p.channel];
    l = Live{};
    l.record = static_cast<int>(plays_.size() - 1);
    l.endMs = p.loops < 0 ? INFINITY : p.nowMs + lengthMs * (p.loops + 1);
    l.how = PlayEnd::Ended;
    if (p.cutMs > 0.0 && p.nowMs + p.cutMs < l.endMs) {
        l.endMs = p.nowMs + p.cutMs;
        l.how = PlayEnd::Cut;
    }
    gains_[p.channel] = p.gain;
    return true;
}

void VirtualBackend::halt(int channel, PlayEnd reason, double nowMs) {
    if (!valid(channel) || live_[channel].record < 0) return;
    Live& l = live_[channel];
    PlayRecord& r = plays_[l.record];
    if (l.paused) r.pausedMs += nowMs - l.pausedAtMs;
    r.end = reason;
    r.endMs = nowMs;
    if (keepHistory_) stops_.push_back({nowMs, channel, r.serial, r.path, reason});
    l = Live{};
}

void VirtualBackend::setKeepHistory(bool on) {
    keepHistory_ = on;
    if (on) return;
    stops_.clear();
    stops_.shrink_to_fit();
    dropEnded();
}

void VirtualBackend::dropEnded() {
    // In place and in start order: a record stays when a channel still holds it.
    int holder[kMixerChannels];
    int held = 0;
    for (int ch = 1; ch <= kAudioChannels; ++ch)
        if (live_[ch].record >= 0) holder[held++] = ch;
    std::sort(holder, holder + held, [this](int a, int b) { return live_[a].record < live_[b].record; });
    for (int k = 0; k < held; ++k) {
        Live& l = live_[holder[k]];
        if (l.record != k) plays_[k] = std::move(plays_[l.record]);
        l.record = k;
    }
    plays_.resize(held);
}

void VirtualBackend::setGain(int channel, double gain, double nowMs) {
    if (!valid(channel)) return;
    gains_[channel] = gain;
    const Live& l = live_[channel];
    if (l.record < 0) return;
    std::vector<GainPoint>& g = plays_[l.record].gains;
    if (!g.empty() && (g.back().timeMs == nowMs || !keepHistory_)) {
        g.back() = {nowMs, gain};
    } else {
        g.push_back({nowMs, gain});
    }
}

void VirtualBackend::pause(int channel, double nowMs) {
    if (!valid(channel)) return;
    Live& l = live_[channel];
    if (l.record < 0 || l.paused) return;
    l.paused = true;
    l.pausedAtMs = nowMs;
}

void VirtualBackend::resume(int channel, double nowMs) {
    if (!valid(channel)) return;
    Live& l = live_[channel];
    if (l.record < 0 || !l.paused) return;
    const double held = std::max(0.0, nowMs - l.pausedAtMs);
    l.endMs += held;
    plays_[l.record].pausedMs += held;
    l.paused = false;
}

void VirtualBackend::poll(double nowMs, std::vector<PlayFinish>& out) {
    const std::size_t first = out.size();
    for (int ch = 1; ch <= kAudioChannels; ++ch) {
        Live& l = live_[ch];
        if (l.record < 0 || l.paused || nowMs + kTimeEpsilonMs < l.endMs) continue;
        PlayRecord& r = plays_[l.record];
        r.end = l.how;
        r.endMs = l.endMs;
        out.push_back({ch, r.serial, l.endMs});
        l = Live{};
    }
    std::stable_sort(out.begin() + static_cast<std::ptrdiff_t>(first), out.end(),
                     [](const PlayFinish& a, const PlayFinish& b) { return a.timeMs < b.timeMs; });
}

std::vector<const PlayRecord*> VirtualBackend::playsOn(int channel) const {
    std::vector<const PlayRecord*> out;
    for (const PlayRecord& r : plays_) {
        if (r.channel == channel) out.push_back(&r);
    }
    return out;
}

const PlayRecord* VirtualBackend::current(int channel) const {
    if (!valid(channel) || live_[channel].record < 0) return nullptr;
    return &plays_[live_[channel].record];
}

double VirtualBackend::gain(int channel) const { return valid(channel) ? gains_[channel] : 0.0; }

bool VirtualBackend::paused(int channel) const { return valid(channel) && live_[channel].paused; }

}  // namespace eng
