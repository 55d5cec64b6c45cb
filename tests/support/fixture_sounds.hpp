#pragma once
// Small resource trees for game tests: silent WAV files of chosen lengths under the paths the
// game names, so a test knows to the millisecond when a click or a door sound ends. A file named
// ".mp3" still holds a WAV; the decoder goes by the contents.
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace support {

// Writes a 16-bit mono 44.1 kHz WAV of silence lasting ms.
void writeSilentWav(const std::filesystem::path& file, double ms);

// A temporary resource folder, removed when it goes.
class FixtureResources {
  public:
    // Each entry: a game path ("sounds/clicksound.wav") and its length in ms.
    explicit FixtureResources(const std::vector<std::pair<std::string, double>>& sounds);
    ~FixtureResources();
    FixtureResources(const FixtureResources&) = delete;
    FixtureResources& operator=(const FixtureResources&) = delete;
    std::string root() const { return root_.string(); }

  private:
    std::filesystem::path root_;
};

}  // namespace support
