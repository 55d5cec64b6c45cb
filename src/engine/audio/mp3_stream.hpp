#pragma once
// Long music kept compressed in memory and decoded a little at a time while it plays, so loading
// a track costs reading its file and a scan of its frames, not a minute of samples (about 11 MB
// a track). MPEG audio through libmpg123, which SDL_mixer uses for MP3 as well, so a streamed
// track is exactly as long as the same file decoded whole.
//
// Threads: a StreamedSound is made and freed on the game thread and only read afterwards; each
// play has its own Mp3Stream (its own decoder), used by one thread at a time.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "engine/audio/sound.hpp"

struct mpg123_handle_struct;

namespace eng {

// The decoder's view of a file held in memory.
struct Mp3MemoryReader {
    const std::uint8_t* data = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
};

// True when the bytes start like MPEG audio: an ID3 tag or a frame sync.
bool looksLikeMpeg(std::span<const std::uint8_t> head);

// An MP3 file's bytes and what a scan of its frames told: kept by the sound, shared by its plays.
class StreamedSound : public SoundBuffer {
  public:
    // Reads and scans the file; null with a reason when it cannot be read or holds no MPEG audio.
    static std::unique_ptr<StreamedSound> open(const std::string& file, std::string& error);

    const std::vector<std::uint8_t>& bytes() const { return bytes_; }
    long rate() const { return rate_; }
    int channels() const { return channels_; }
    std::int64_t frames() const { return frames_; }
    double lengthMs() const { return rate_ > 0 ? static_cast<double>(frames_) * 1000.0 / rate_ : 0.0; }

  private:
    StreamedSound() = default;
    std::vector<std::uint8_t> bytes_;
    long rate_ = 0;
    int channels_ = 0;
    std::int64_t frames_ = 0;
};

// Long files of MPEG audio stream: from this size on.
inline constexpr std::uintmax_t kStreamFromBytes = 256 * 1024;

// For a file that streams (MPEG audio, at least minBytes long): the decoded sound with its length
// and a StreamedSound buffer, or ok false with the reason. nullopt: the file is to be decoded
// whole (short, another format, or missing: the whole decoder names that).
std::optional<DecodedSound> streamIfLong(const std::string& file, std::uintmax_t minBytes = kStreamFromBytes);

// One play's decoder over a StreamedSound: 16-bit native-endian samples at the rate and channel
// count asked for, the file's passes repeated as the loops say (-1 forever).
class Mp3Stream {
  public:
    Mp3Stream() = default;
    ~Mp3Stream();
    Mp3Stream(const Mp3Stream&) = delete;
    Mp3Stream& operator=(const Mp3Stream&) = delete;

    // False with a reason when the decoder cannot give that format. The sound must outlive it.
    bool open(const StreamedSound& sound, long rate, int channels, int loops, std::string& error);
    // Writes up to `bytes` bytes of samples; fewer only once the last pass has ended.
    std::size_t read(std::uint8_t* out, std::size_t bytes);
    bool ended() const { return ended_; }

  private:
    mpg123_handle_struct* mh_ = nullptr;
    Mp3MemoryReader reader_;
    int loopsLeft_ = 0;
    std::size_t passBytes_ = 0;  // decoded in the pass under way
    bool ended_ = true;
};

}  // namespace eng
