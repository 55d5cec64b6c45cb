/*
 * Checks a drawn frame against a stored PNG pixel by pixel, or replaces that PNG when the update
 * variable is set. matchesGolden drives the rest: loadPng turns the reference into tightly packed
 * RGBA8, so one index addresses the same pixel in both pictures. A missing reference, a different
 * size and too many differing pixels all end in the same failure path, which saves the frame and a
 * diff picture and reports the reason. The environment is read anew on each call.
 */
#include "support/picture_compare.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace support {
namespace fs = std::filesystem;

namespace {

fs::path goldenDir() { return fs::path(GLIMMERBAY_SOURCE_DIR) / "tests" / "golden"; }

// A non-empty variable wins. Otherwise the folder sits beside the running executable, or in the
// working directory when the /proc link cannot be read.
fs::path actualDir() {
    if (const char* dir = std::getenv("GLIMMERBAY_GOLDEN_ACTUAL_DIR"); dir && *dir) return dir;
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return (ec ? fs::current_path() : exe.parent_path()) / "golden-actual";
}

bool updating() {
    const char* v = std::getenv("GLIMMERBAY_UPDATE_GOLDEN");
    // Only the exact text "1" turns updating on; "true" or "yes" leaves the comparison in force.
    return v && std::strcmp(v, "1") == 0;
}

// Differing pixels in red (stronger for larger differences) over a faded copy of the frame.
eng::RgbaImage diffImage(const eng::RgbaImage& actual, const eng::RgbaImage& golden, int channel) {
    eng::RgbaImage out = actual;
    for (std::size_t i = 0; i < out.pixels.size(); i += 4) {
        int worst = 0;
        // With different sizes the same index means different places, so no comparison is tried
        // and each pixel gets the largest difference.
        if (golden.w == actual.w && golden.h == actual.h)
            for (int c = 0; c < 4; ++c) worst = std::max(worst, std::abs(actual.pixels[i + c] - golden.pixels[i + c]));
        else
            worst = 255;
        std::uint8_t* p = &out.pixels[i];
        if (worst > channel) {
            // Starting at 128 keeps small differences visible: with a tolerance of 6, a difference
            // of 7 gives red 135, and from 127 upwards it stays at 255. Matching pixels are dimmed
            // to at most 63, so red stands out.
            p[0] = static_cast<std::uint8_t>(std::min(255, 128 + worst));
            p[1] = p[2] = 0;
        } else {
            const int grey = (p[0] + p[1] + p[2]) / 3;
            p[0] = p[1] = p[2] = static_cast<std::uint8_t>(grey / 4);
        }
        // Made opaque so that differences also show where the frame itself is transparent.
        p[3] = 255;
    }
    return out;
}

}  // namespace

bool loadPng(const std::string& file, eng::RgbaImage& out) {
    SDL_Surface* raw = IMG_Load(file.c_str());
    if (!raw) return false;
    // RGBA32 names the byte order in memory, R first on any machine, which is what the index
    // arithmetic here expects. The loaded surface is freed before the result is checked, so both
    // outcomes release it.
    SDL_Surface* rgba = SDL_ConvertSurfaceFormat(raw, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_FreeSurface(raw);
    if (!rgba) return false;
    out.w = rgba->w;
    out.h = rgba->h;
    out.pixels.resize(static_cast<std::size_t>(out.w) * out.h * 4);
    SDL_LockSurface(rgba);
    // Copied row by row because a surface row may be padded: its pitch can exceed the width times
    // 4, while out.pixels has no gaps.
    for (int y = 0; y < out.h; ++y)
        std::memcpy(&out.pixels[static_cast<std::size_t>(y) * out.w * 4],
                    static_cast<const std::uint8_t*>(rgba->pixels) + static_cast<std::size_t>(y) * rgba->pitch,
                    static_cast<std::size_t>(out.w) * 4);
    SDL_UnlockSurface(rgba);
    SDL_FreeSurface(rgba);
    return true;
}

bool savePng(const std::string& file, const eng::RgbaImage& image) {
    if (image.w <= 0 || image.h <= 0) return false;
    std::error_code ec;
    fs::create_directories(fs::path(file).parent_path(), ec);
    // The surface borrows the image's pixels instead of copying them, so it must be freed before
    // the image goes. The const_cast only satisfies SDL's signature; saving reads the pixels.
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.pixels.data()), image.w,
                                                        image.h, 32, image.w * 4, SDL_PIXELFORMAT_RGBA32);
    if (!s) return false;
    const bool ok = IMG_SavePNG(s, file.c_str()) == 0;
    SDL_FreeSurface(s);
    return ok;
}

Rgba8 pixelAt(const eng::RgbaImage& image, int x, int y) {
    // A probe outside the picture gives all zeros, which looks the same as a fully transparent
    // black pixel.
    if (x < 0 || y < 0 || x >= image.w || y >= image.h) return {};
    const std::uint8_t* p = &image.pixels[(static_cast<std::size_t>(y) * image.w + x) * 4];
    return {p[0], p[1], p[2], p[3]};
}

::testing::AssertionResult matchesGolden(const eng::RgbaImage& actual, const std::string& name,
                                         PictureTolerance tolerance) {
    const fs::path reference = goldenDir() / (name + ".png");
    // Update mode returns before anything is compared, so it passes whatever the frame shows,
    // provided the file can be written.
    if (updating()) {
        if (!savePng(reference.string(), actual))
            return ::testing::AssertionFailure() << "cannot write reference " << reference << ": " << SDL_GetError();
        return ::testing::AssertionSuccess() << "reference written: " << reference;
    }

    eng::RgbaImage golden;
    std::ostringstream why;
    std::size_t differing = 0;
    if (!loadPng(reference.string(), golden)) {
        why << "no reference " << reference << " (run with GLIMMERBAY_UPDATE_GOLDEN=1 to make it)";
    } else if (golden.w != actual.w || golden.h != actual.h) {
        why << "size " << actual.w << " x " << actual.h << " differs from the reference's " << golden.w << " x "
            << golden.h;
    } else {
        int worst = 0;
        for (std::size_t i = 0; i < actual.pixels.size(); i += 4) {
            int d = 0;
            // A pixel's difference is that of its worst channel, not the sum, and alpha counts
            // like the colours. With the default tolerance a difference of 6 is accepted and 7 is
            // counted.
            for (int c = 0; c < 4; ++c) d = std::max(d, std::abs(actual.pixels[i + c] - golden.pixels[i + c]));
            worst = std::max(worst, d);
            if (d > tolerance.channel) ++differing;
        }
        const double share = static_cast<double>(differing) / (static_cast<double>(actual.w) * actual.h);
        // At 480 x 320 there are 153600 pixels, so the default share of 0.002 allows 307 differing
        // ones and fails at 308.
        if (share <= tolerance.share) return ::testing::AssertionSuccess();
        why << differing << " pixels (" << share * 100 << " %) differ by more than " << tolerance.channel
            << ", worst " << worst;
    }

    const fs::path dir = actualDir();
    const fs::path actualFile = dir / (name + ".png");
    const fs::path diffFile = dir / (name + "-diff.png");
    savePng(actualFile.string(), actual);
    savePng(diffFile.string(), diffImage(actual, golden, tolerance.channel));
    return ::testing::AssertionFailure() << "picture '" << name << "': " << why.str() << "; wrote " << actualFile
                                         << " and " << diffFile;
}

}  // namespace support
