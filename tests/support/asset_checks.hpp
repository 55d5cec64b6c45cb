// Checks of the built resource tree that every scene's asset test shares: pictures at their drawn
// size with a twice-as-large twin, sheets holding their frame grids, sounds of the right format and
// length, emitter and skeleton files that read cleanly, fonts with the glyphs a text needs, and the
// pipeline's own list. Each scene's test keeps its own table of the game's facts and hands it here;
// every failure names the file.
#pragma once

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace eng {
struct Picture;
}

namespace support {

// The built resource tree and paths inside it.
std::string resourceFile(const std::string& path);
std::string doubledPath(const std::string& path);  // "a/b.png" -> "a/b@2x.png"
std::string readWholeFile(const std::string& file);

struct AssetPicture {
    const char* path;
    int w, h;                                // drawn size = the plain file's pixels
    int frameW = 0, frameH = 0, frames = 0;  // sheets only
};

struct AssetSound {
    const char* path;
    double minMs;  // the longest cut it is played at, or the low end of the wanted length
    double maxMs;  // 0 = no upper bound
    bool loops;    // repeated: the seam must not click
};

struct AssetSkeleton {
    const char* path;
    const char* folder;  // where its attachment pictures lie
    double scale;
    std::vector<std::pair<std::string, double>> animations;  // name, wanted seconds (0 = any)
};

// Loads a picture the way the engine does and gives its pixel size; false when missing.
bool picturePixelSize(const std::string& path, int& w, int& h, eng::Picture* keep = nullptr);

// Each adds a gtest failure per problem found.
void expectPicture(const std::string& path, int w, int h);
void expectPictures(std::span<const AssetPicture> rows);  // sizes, twins, file types, sheet grids
void expectSounds(std::span<const AssetSound> rows);
void expectEmitters(std::span<const char* const> paths);  // read without a warning, textures present
void expectSkeletons(std::span<const AssetSkeleton> rows);
// Every file the pipeline lists (assets/manifest.json and assets/manifest.d/*.json) was built, with
// its "@2x" twin where it has one, and no path is listed twice.
void expectEveryListedFileBuilt();
// Every path is built and listed by the pipeline (assets/manifest.json or assets/manifest.d/*.json).
void expectListed(const std::vector<std::string>& paths);

// The code points of text the font file has no glyph for, as " U+xxxx" each; "" when it has all.
// Needs TTF_Init.
std::string missingGlyphs(const std::string& fontFile, const std::string& text);

}  // namespace support
