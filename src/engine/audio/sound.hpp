#pragma once
// Sound data: a file decoded whole at load (long music: kept compressed, to stream), its length,
// and the generation-checked handles the game holds. The data is kept apart from what plays it:
// a channel plays a sound, a sound never knows its channels. Which backend decoded a sound
// decides what it keeps (a mixer chunk, the compressed bytes, or only the length).
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/slot_table.hpp"

// SDL_mixer's decoded sample buffer; only the backends and the decoder look inside.
struct Mix_Chunk;

namespace eng {

class AudioBackend;

struct SoundHandle : Handle {};

// What a backend keeps to play a sound. Destroying it frees the samples.
class SoundBuffer {
  public:
    virtual ~SoundBuffer() = default;
};

// One loaded sound.
struct SoundData {
    std::string path;       // as the game named it ("sounds/click.mp3"), for records and log lines
    double lengthMs = 0.0;  // one pass, loops not counted
    std::unique_ptr<SoundBuffer> buffer;  // null when the backend needs only the length
};

// The result of decoding one file: a buffer and length, or an error naming what went wrong.
struct DecodedSound {
    bool ok = false;
    double lengthMs = 0.0;
    std::unique_ptr<SoundBuffer> buffer;
    std::string error;  // empty when ok
};

// A decoded SDL_mixer chunk; frees it when destroyed. The mixer must still be open then.
class MixerChunkBuffer : public SoundBuffer {
  public:
    explicit MixerChunkBuffer(Mix_Chunk* chunk) : chunk_(chunk) {}
    ~MixerChunkBuffer() override;
    MixerChunkBuffer(const MixerChunkBuffer&) = delete;
    MixerChunkBuffer& operator=(const MixerChunkBuffer&) = delete;
    Mix_Chunk* chunk() const { return chunk_; }

  private:
    Mix_Chunk* chunk_ = nullptr;
};

// Decodes a whole WAV, MP3 or OGG file with Mix_LoadWAV. The mixer must be open (its output format
// is what the samples are converted to, and what the length is measured in). Game thread only.
DecodedSound decodeWithMixer(const std::string& file);
// Length in ms of a chunk of `bytes` bytes in the open mixer's output format; 0 if it is not open.
double mixerBytesToMs(std::uint32_t bytes);

// Length in ms read from a RIFF/WAVE file's header: the data chunk's size over the byte rate of its
// fmt chunk. Never calls SDL. Returns false with a reason for anything that is not a readable WAV.
bool wavLengthMs(std::span<const std::uint8_t> bytes, double& lengthMs, std::string& error);

// The table of loaded sounds, kept in the engine's slot table: slot 0 is the empty handle, and a
// freed slot is reused with a new generation, so an old handle never reaches a later sound.
class SoundBank {
  public:
    // Decodes `file` through the backend and stores it under `path`. A missing or bad file logs one
    // line naming `path` and gives the empty handle.
    SoundHandle load(AudioBackend& backend, const std::string& path, const std::string& file);
    // The sound, or null for an empty, stale or freed handle.
    const SoundData* get(SoundHandle h) const { return sounds_.get(h); }
    // Frees the sound; true if it was live. A second call, or a stale handle, does nothing.
    bool release(SoundHandle h) { return sounds_.erase(h); }
    // Frees every sound (the backend must still be alive).
    void clear();
    std::size_t liveCount() const { return sounds_.size(); }

  private:
    SlotTable<SoundData, SoundHandle> sounds_;
};

}  // namespace eng
