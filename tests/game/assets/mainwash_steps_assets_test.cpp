// The main wash steps' assets: foam, plop bubble and burst, polish sparkle, floor nozzles, steam
// clouds, the mist and its wiping dab, the steps' emitters and the machine and pop sounds.
#include <gtest/gtest.h>

#include "engine/display/picture.hpp"
#include "support/asset_checks.hpp"

namespace {

TEST(MainWashStepsAssets, PicturesAndSheets) {
    const support::AssetPicture rows[] = {
        {"images/mainwash/bubblesheet.png", 512, 512, 64, 64, 64},
        {"images/mainwash/bubble1.png", 64, 64},
        {"images/mainwash/bubble_plopsheet.png", 256, 64, 64, 64, 4},
        {"images/mainwash/glowstarsheet.png", 288, 32, 32, 32, 9},
        {"images/mainwash/steamemittersheet.png", 128, 32, 32, 32, 4},
        {"images/mainwash/steamcloudsheet.png", 512, 256, 128, 128, 8},
        {"images/mainwash/windowsteam.png", 570, 360},
        {"brush.png", 40, 40},
    };
    support::expectPictures(rows);
    std::vector<std::string> paths;
    for (const auto& r : rows) paths.push_back(r.path);
    support::expectListed(paths);
}

// Mean alpha (0..1) of a band of rows of a picture.
double bandalpha(const eng::Picture& p, int y0, int y1) {
    double sum = 0.0;
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = 0; x < p.pixelW; ++x, ++n) sum += p.rgba[4 * (static_cast<std::size_t>(y) * p.pixelW + x) + 3];
    return sum / (255.0 * n);
}

TEST(MainWashStepsAssets, MistLeavesTheButtonRowReadableAndTheDabWipesInItsMiddle) {
    eng::Picture mist;
    int w = 0, h = 0;
    ASSERT_TRUE(support::picturePixelSize("images/mainwash/windowsteam.png", w, h, &mist));
    // The step buttons sit 20 to 72 units below the artwork's top edge.
    EXPECT_LT(bandalpha(mist, 20, 72), 0.3);
    EXPECT_GT(bandalpha(mist, 140, 360), 0.7);
    eng::Picture dab;
    ASSERT_TRUE(support::picturePixelSize("brush.png", w, h, &dab));
    EXPECT_EQ(dab.rgba[4 * (20 * 40 + 20) + 3], 255);
    EXPECT_LT(dab.rgba[4 * (20 * 40 + 0) + 3], 64);
}

TEST(MainWashStepsAssets, Emitters) {
    const char* const files[] = {"dirtparticles.json", "dirtparticles2.json", "dirtparticles3.json", "tirewash.json",
                                 "machine.json",       "shower.json",         "fountain.json",       "steam.json",
                                 "foen.json",          "sternchen.json"};
    support::expectEmitters(files);
    support::expectListed({std::begin(files), std::end(files)});
}

TEST(MainWashStepsAssets, Sounds) {
    const support::AssetSound rows[] = {
        {"sounds/pop1.wav", 80, 250, false},
        {"sounds/pop2.wav", 80, 250, false},
        // Six plays cover the machine's 25 s sweep.
        {"sounds/carwashmachine.wav", 4200, 4600, false},
    };
    support::expectSounds(rows);
    support::expectListed({"sounds/pop1.wav", "sounds/pop2.wav", "sounds/carwashmachine.wav"});
}

}  // namespace
