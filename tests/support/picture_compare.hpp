#pragma once
// Compares a drawn frame with a reference PNG in tests/golden/ within a tolerance.
//
// On a mismatch (or a missing reference) the frame is written as golden-actual/<name>.png with
// <name>-diff.png beside it, in $GLIMMERBAY_GOLDEN_ACTUAL_DIR or next to the test binary.
// With GLIMMERBAY_UPDATE_GOLDEN=1 the frame becomes the reference instead and the check passes.
#include <string>

#include <gtest/gtest.h>

#include "engine/render/renderer.hpp"

namespace support {

struct PictureTolerance {
    // A pixel differs when any channel is further than this from the reference (0..255).
    int channel = 6;
    // The check fails when more than this share of the pixels differ.
    double share = 0.002;
};

// Use as EXPECT_TRUE(matchesGolden(frame, "name")).
::testing::AssertionResult matchesGolden(const eng::RgbaImage& actual, const std::string& name,
                                         PictureTolerance tolerance = {});

// Reads and writes PNGs as RGBA8 (straight alpha); false when the file cannot be read or written.
bool loadPng(const std::string& file, eng::RgbaImage& out);
bool savePng(const std::string& file, const eng::RgbaImage& image);

// The pixel at (x, y) as 0..255 channels, for probes in picture tests.
struct Rgba8 {
    int r = 0, g = 0, b = 0, a = 0;
};
Rgba8 pixelAt(const eng::RgbaImage& image, int x, int y);

}  // namespace support
