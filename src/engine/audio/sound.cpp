/*
 * Turns sound files into playable buffers and works out how long they last. The mixer path decodes
 * a whole file into a chunk and derives its length from the chunk's byte count and the device
 * format, so it depends on an open device. The WAV path needs no device: it reads the length from
 * the headers of bytes already in memory. SoundBank takes what a backend decoded, moves the buffer
 * into its own store and hands back a handle.
 */
#include "engine/audio/sound.hpp"

// Mix_LoadWAV, Mix_QuerySpec and Mix_FreeChunk for the mixer decoder.
#include <SDL_mixer.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "engine/audio/audio_backend.hpp"
#include "engine/core/log.hpp"

namespace eng {

const char* toString(PlayEnd e) {
    switch (e) {
        case PlayEnd::Playing:
            return "playing";
        case PlayEnd::Ended:
            return "ended";
        case PlayEnd::Cut:
            return "cut";
        case PlayEnd::Stopped:
            return "stopped";
        case PlayEnd::Replaced:
            return "replaced";
        case PlayEnd::FadedOut:
            return "faded out";
        case PlayEnd::Disposed:
            return "disposed";
    }
    // Reached only by a value outside the cases above.
    return "?";
}

MixerChunkBuffer::~MixerChunkBuffer() {
    if (chunk_) Mix_FreeChunk(chunk_);
}

// The bytes must be in the device's format. At 44100 Hz, stereo, 16-bit, a second is 176400 bytes,
// so 88200 bytes give 500 ms. Without an open device the result is 0.
double mixerBytesToMs(std::uint32_t bytes) {
    int frequency = 0;
    Uint16 format = 0;
    int channels = 0;
    if (Mix_QuerySpec(&frequency, &format, &channels) == 0 || frequency <= 0 || channels <= 0) return 0.0;
    const double bytesPerSecond =
        static_cast<double>(frequency) * channels * static_cast<double>(SDL_AUDIO_BITSIZE(format) / 8);
    if (bytesPerSecond <= 0.0) return 0.0;
    // Multiplying first keeps whole-millisecond lengths exact.
    return static_cast<double>(bytes) * 1000.0 / bytesPerSecond;
}

DecodedSound decodeWithMixer(const std::string& file) {
    DecodedSound out;
    Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
    if (!chunk) {
        out.error = SDL_GetError();
        if (out.error.empty()) out.error = "cannot decode";
        return out;
    }
    out.ok = true;
    // Mix_LoadWAV has already converted the samples to the device format, so their byte count can
    // be measured against it.
    out.lengthMs = mixerBytesToMs(chunk->alen);
    // The buffer owns the chunk from here and frees it in its destructor.
    out.buffer = std::make_unique<MixerChunkBuffer>(chunk);
    return out;
}

namespace {
// Little-endian whatever the host. Widening each byte before the shift keeps a top byte of 0x80 or
// more out of the sign bit of an int.
std::uint32_t readU32(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
           static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}
std::uint16_t readU16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }
}  // namespace

// Walks the chunks after the 12-byte RIFF header until the first data chunk, which settles the
// length. The fmt chunk has to come before it, and other chunks are skipped by their size. On
// failure lengthMs stays 0 and error holds the reason.
bool wavLengthMs(std::span<const std::uint8_t> bytes, double& lengthMs, std::string& error) {
    lengthMs = 0.0;
    if (bytes.size() < 12 || std::memcmp(bytes.data(), "RIFF", 4) != 0 ||
        std::memcmp(bytes.data() + 8, "WAVE", 4) != 0) {
        error = "not a RIFF/WAVE file";
        return false;
    }
    std::uint32_t byteRate = 0;
    std::uint16_t blockAlign = 0;
    bool haveFormat = false;
    std::size_t at = 12;
    while (at + 8 <= bytes.size()) {
        const std::uint8_t* head = bytes.data() + at;
        const std::uint32_t size = readU32(head + 4);
        const std::size_t body = at + 8;
        if (std::memcmp(head, "fmt ", 4) == 0) {
            if (size < 16 || body + 16 > bytes.size()) {
                error = "short fmt chunk";
                return false;
            }
            const std::uint16_t channels = readU16(bytes.data() + body + 2);
            const std::uint32_t rate = readU32(bytes.data() + body + 4);
            byteRate = readU32(bytes.data() + body + 8);
            blockAlign = readU16(bytes.data() + body + 12);
            // The block size and byte rate are divisors further down, so zero must be stopped
            // here.
            if (channels == 0 || rate == 0 || byteRate == 0 || blockAlign == 0) {
                error = "fmt chunk with a zero rate or channel count";
                return false;
            }
            haveFormat = true;
        } else if (std::memcmp(head, "data", 4) == 0) {
            if (!haveFormat) {
                error = "data chunk before the fmt chunk";
                return false;
            }
            // A header may promise more than the file holds; only what is there can play.
            const std::size_t held = std::min<std::size_t>(size, bytes.size() - body);
            // A trailing partial sample frame is dropped: 1003 bytes with a block size of 4 count
            // as 1000.
            const std::size_t whole = held - held % blockAlign;
            lengthMs = static_cast<double>(whole) * 1000.0 / byteRate;
            return true;
        }
        // Chunks are padded to an even size.
        at = body + size + (size & 1u);
    }
    error = haveFormat ? "no data chunk" : "no fmt chunk";
    return false;
}

// Each successful call adds a new entry, even for a path loaded before. A failure is logged and
// gives a default handle, with nothing stored.
SoundHandle SoundBank::load(AudioBackend& backend, const std::string& path, const std::string& file) {
    DecodedSound decoded = backend.decode(file);
    if (!decoded.ok) {
        log("audio: cannot load sound '", path, "': ", decoded.error);
        return {};
    }
    SoundData data;
    data.path = path;
    data.lengthMs = decoded.lengthMs;
    data.buffer = std::move(decoded.buffer);
    return sounds_.emplace(std::move(data));
}

void SoundBank::clear() {
    for (SoundHandle h : sounds_.handles()) sounds_.erase(h);
}

}  // namespace eng
