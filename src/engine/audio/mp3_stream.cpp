/*
 * Decodes MPEG audio from a byte buffer in memory through libmpg123. A StreamedSound loads the
 * file once and scans it with a short-lived decoder to learn its rate, channels and length. Each
 * Mp3Stream then opens its own decoder over those same bytes, with its own read position, so
 * several plays can share one sound. The decoder pulls compressed bytes through two callbacks,
 * while read() pulls samples out and rewinds between passes. Call open() successfully before
 * expecting samples from read().
 */
#include "engine/audio/mp3_stream.hpp"

#include <mpg123.h>
#include <sys/types.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>

namespace eng {

namespace {

void initOnce() {
    // A no-op in current libmpg123, required by older ones; once per process either way.
    static std::once_flag once;
    std::call_once(once, [] { mpg123_init(); });
}

using MemoryReader = Mp3MemoryReader;

// Keeping `at` within `size` stops the subtraction from wrapping. At the end this returns 0, which
// libmpg123 takes as end of file.
ssize_t readMemory(void* handle, void* out, size_t bytes) {
    auto* r = static_cast<MemoryReader*>(handle);
    const std::size_t n = std::min(bytes, r->size - r->at);
    std::memcpy(out, r->data + r->at, n);
    r->at += n;
    return static_cast<ssize_t>(n);
}

// SEEK_SET leaves the base at 0. With size 1000 and at 200, SEEK_CUR +50 gives 250 and SEEK_END
// -128 gives 872. Landing exactly on the size is allowed; a target outside the buffer returns -1
// and leaves the position alone.
off_t seekMemory(void* handle, off_t offset, int whence) {
    auto* r = static_cast<MemoryReader*>(handle);
    off_t base = 0;
    if (whence == SEEK_CUR) base = static_cast<off_t>(r->at);
    if (whence == SEEK_END) base = static_cast<off_t>(r->size);
    const off_t to = base + offset;
    if (to < 0 || to > static_cast<off_t>(r->size)) return -1;
    r->at = static_cast<std::size_t>(to);
    return to;
}

// A decoder reading from memory; null with a reason.
mpg123_handle* newDecoder(std::string& error) {
    initOnce();
    int err = MPG123_OK;
    mpg123_handle* mh = mpg123_new(nullptr, &err);
    if (!mh) {
        error = std::string("no MP3 decoder: ") + mpg123_plain_strerror(err);
        return nullptr;
    }
    mpg123_param(mh, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // The callbacks must be in place before mpg123_open_handle. The cleanup callback is null
    // because the decoder owns neither the reader nor the bytes.
    if (mpg123_replace_reader_handle(mh, &readMemory, &seekMemory, nullptr) != MPG123_OK) {
        error = std::string("MP3 decoder: ") + mpg123_strerror(mh);
        mpg123_delete(mh);
        return nullptr;
    }
    return mh;
}

}  // namespace

bool looksLikeMpeg(std::span<const std::uint8_t> head) {
    if (head.size() >= 3 && head[0] == 'I' && head[1] == 'D' && head[2] == '3') return true;
    // A frame sync is eleven set bits: 0xFF, then the top three bits of the next byte. FF FB
    // passes, as FB & E0 is E0; the 'R' of a RIFF header fails at once.
    return head.size() >= 2 && head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
}

std::unique_ptr<StreamedSound> StreamedSound::open(const std::string& file, std::string& error) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        error = "cannot open the file";
        return nullptr;
    }
    std::unique_ptr<StreamedSound> out(new StreamedSound());
    out->bytes_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (!looksLikeMpeg(out->bytes_)) {
        error = "not MPEG audio";
        return nullptr;
    }
    // The decoder keeps this local's address, so it has to be closed before the function returns.
    MemoryReader reader{out->bytes_.data(), out->bytes_.size(), 0};
    mpg123_handle* mh = newDecoder(error);
    if (!mh) return nullptr;
    long rate = 0;
    int channels = 0, encoding = 0;
    off_t frames = -1;
    // The scan walks every frame header without decoding, so the length is exact.
    const bool ok = mpg123_open_handle(mh, &reader) == MPG123_OK && mpg123_scan(mh) == MPG123_OK &&
                    mpg123_getformat(mh, &rate, &channels, &encoding) == MPG123_OK &&
                    (frames = mpg123_length(mh)) > 0 && rate > 0 && channels > 0;
    // The message is fetched while the handle still exists; both outcomes then share the cleanup
    // below.
    if (!ok) error = std::string("cannot read MPEG audio: ") + mpg123_strerror(mh);
    mpg123_close(mh);
    mpg123_delete(mh);
    if (!ok) return nullptr;
    out->rate_ = rate;
    out->channels_ = channels;
    out->frames_ = frames;
    return out;
}

std::optional<DecodedSound> streamIfLong(const std::string& file, std::uintmax_t minBytes) {
    std::error_code ec;
    const std::uintmax_t size = std::filesystem::file_size(file, ec);
    if (ec || size < minBytes) return std::nullopt;
    std::uint8_t head[3] = {};
    std::FILE* f = std::fopen(file.c_str(), "rb");
    if (!f) return std::nullopt;
    const std::size_t got = std::fread(head, 1, sizeof head, f);
    std::fclose(f);
    // Named .mp3, a file may still hold WAV data: that decodes whole.
    if (!looksLikeMpeg(std::span<const std::uint8_t>(head, got))) return std::nullopt;
    DecodedSound out;
    auto sound = StreamedSound::open(file, out.error);
    // The file is MPEG but unusable, so the caller gets ok false with the reason, not nullopt,
    // which would send it to the whole-file decoder.
    if (!sound) return out;
    out.ok = true;
    // Taken before the move below empties the pointer.
    out.lengthMs = sound->lengthMs();
    out.buffer = std::move(sound);
    return out;
}

Mp3Stream::~Mp3Stream() {
    if (!mh_) return;
    mpg123_close(mh_);
    mpg123_delete(mh_);
}

bool Mp3Stream::open(const StreamedSound& sound, long rate, int channels, int loops, std::string& error) {
    if (mh_) {
        error = "already open";
        return false;
    }
    if (channels != 1 && channels != 2) {
        error = "the device wants " + std::to_string(channels) + " channels";
        return false;
    }
    // The reader is a member because the decoder holds its address for as long as it is open.
    reader_ = {sound.bytes().data(), sound.bytes().size(), 0};
    MemoryReader* reader = &reader_;
    mh_ = newDecoder(error);
    if (!mh_) return false;
    long gotRate = 0;
    int gotChannels = 0, encoding = 0;
    // Only the device's format is allowed; the decoder converts channels and rate to it.
    const bool ok = mpg123_format_none(mh_) == MPG123_OK &&
                    mpg123_format(mh_, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                                  MPG123_ENC_SIGNED_16) == MPG123_OK &&
                    mpg123_open_handle(mh_, reader) == MPG123_OK &&
                    mpg123_getformat(mh_, &gotRate, &gotChannels, &encoding) == MPG123_OK &&
                    gotRate == rate && gotChannels == channels && encoding == MPG123_ENC_SIGNED_16;
    if (!ok) {
        error = std::string("cannot stream MPEG audio at ") + std::to_string(rate) + " Hz: " + mpg123_strerror(mh_);
        mpg123_close(mh_);
        mpg123_delete(mh_);
        // Null again, so the destructor skips it and a later open() can try once more.
        mh_ = nullptr;
        return false;
    }
    // Counts repeats after the first pass: 2 gives three passes.
    loopsLeft_ = loops < 0 ? -1 : loops;
    passBytes_ = 0;
    ended_ = false;
    return true;
}

// One call can span passes: asked for 4096 bytes with 1000 left in the pass, it takes the other
// 3096 from the start of the next, leaving no gap. Before open(), ended_ is true, so it returns 0
// without touching the null decoder.
std::size_t Mp3Stream::read(std::uint8_t* out, std::size_t bytes) {
    std::size_t done = 0;
    while (done < bytes && !ended_) {
        std::size_t got = 0;
        const int rc = mpg123_read(mh_, out + done, bytes - done, &got);
        done += got;
        passBytes_ += got;
        if (rc == MPG123_OK || rc == MPG123_NEW_FORMAT) continue;
        // An error that still delivered samples does not end the pass; decoding is tried again.
        if (rc != MPG123_DONE && got > 0) continue;
        // The end of a pass (or a broken frame, which ends it too). A pass that gave nothing
        // would loop for ever.
        if (loopsLeft_ == 0 || passBytes_ == 0 || mpg123_seek(mh_, 0, SEEK_SET) < 0) {
            ended_ = true;
            break;
        }
        // An endless stream stays at -1 and never reaches 0.
        if (loopsLeft_ > 0) --loopsLeft_;
        passBytes_ = 0;
    }
    return done;
}

}  // namespace eng
