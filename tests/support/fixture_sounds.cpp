/*
 * Assembles silent WAV files as bytes in memory and places them in a fresh temporary folder that
 * is deleted together with its owner. The put helpers append to one growing buffer, so the order
 * of the calls in writeSilentWav is the layout of the file. The constructor first claims a folder
 * name nobody else holds, then writes one file per entry below it.
 */
#include "support/fixture_sounds.hpp"

#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <fstream>

namespace support {
namespace {

// Low byte first, as WAV requires: 44100 (0xAC44) becomes 44 AC. put32 relies on this order and
// sends its low half first.
void put16(std::vector<std::uint8_t>& b, std::uint32_t v) {
    b.push_back(static_cast<std::uint8_t>(v & 0xff));
    b.push_back(static_cast<std::uint8_t>((v >> 8) & 0xff));
}
void put32(std::vector<std::uint8_t>& b, std::uint32_t v) {
    put16(b, v & 0xffff);
    put16(b, v >> 16);
}
void putTag(std::vector<std::uint8_t>& b, const char* tag) {
    for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(tag[i]));
}

}  // namespace

void writeSilentWav(const std::filesystem::path& file, double ms) {
    constexpr std::uint32_t kRate = 44100;
    // Rounded to the nearest frame: 250 ms gives 11025 frames, hence 22050 bytes of samples.
    const auto frames = static_cast<std::uint32_t>(std::lround(ms * kRate / 1000.0));
    const std::uint32_t dataSize = frames * 2u;
    std::vector<std::uint8_t> b;
    putTag(b, "RIFF");
    // The RIFF size leaves out its own tag and size field, so it is the 44 header bytes less 8,
    // plus the samples.
    put32(b, 36 + dataSize);
    putTag(b, "WAVE");
    putTag(b, "fmt ");
    put32(b, 16);
    put16(b, 1);  // PCM
    put16(b, 1);  // mono
    put32(b, kRate);
    put32(b, kRate * 2u);
    put16(b, 2);
    put16(b, 16);
    putTag(b, "data");
    put32(b, dataSize);
    b.resize(b.size() + dataSize, 0);
    // An output stream does not create folders, so a path such as "sounds/clicksound.wav" needs
    // its parent made first.
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

FixtureResources::FixtureResources(const std::vector<std::pair<std::string, double>>& sounds) {
    static int counter = 0;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        root_ = base / ("glimmerbay-res-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::error_code ec;
        // A folder that already exists yields false, and the loop moves on to the next number.
        if (std::filesystem::create_directory(root_, ec)) break;
    }
    for (const auto& [path, ms] : sounds) writeSilentWav(root_ / path, ms);
}

FixtureResources::~FixtureResources() {
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace support
