// The car selection's own files in the built resource tree: both skies, the badge sheet, the
// buttons with the start-wash mask, the hint hand and the swipe sound. The car bodies, tyres and
// their masks belong to the wash bay's table; the click, door sound and sparkle star to the
// shell's and the hub's.
#include <gtest/gtest.h>

#include "engine/display/picture.hpp"
#include "support/asset_checks.hpp"

namespace {

// clang-format off
const support::AssetPicture kPictures[] = {
    {"images/carselection/sel_bg.png", 570, 360},
    {"images/carselection/sel_bg_xmas.png", 570, 360},
    {"images/carselection/carnumbers.png", 512, 512, 64, 64, 64},
    {"images/carselection/btn_startwash.png", 128, 98},
    {"images/mainmenu/btn_info.png", 64, 64},
    {"images/carselection/btn_back.png", 64, 64},
    {"images/hand.png", 64, 64},
};
// The swipe plays once per step while the car swings over in 500 ms.
const support::AssetSound kSounds[] = {
    {"sounds/slide-1.wav", 350, 500, false},
};
// clang-format on

TEST(CarSelectionAssets, PicturesAndSheetHaveTheirSizesAndTwins) { support::expectPictures(kPictures); }

TEST(CarSelectionAssets, TheStartButtonMaskHasTwoPixelsAUnitAndNoTwin) {
    // Loaded exactly as named and applied at mask scale 0.5 over the 128 x 98 button.
    int w = 0, h = 0;
    ASSERT_TRUE(support::picturePixelSize("images/carselection/btn_mask@2x.png", w, h));
    EXPECT_EQ(w, 256);
    EXPECT_EQ(h, 196);
    EXPECT_FALSE(support::picturePixelSize("images/carselection/btn_mask@2x@2x.png", w, h));
}

TEST(CarSelectionAssets, BothSkiesAreFullyOpaque) {
    for (const char* path : {"images/carselection/sel_bg.png", "images/carselection/sel_bg_xmas.png"}) {
        eng::Picture pic;
        int w = 0, h = 0;
        if (!support::picturePixelSize(path, w, h, &pic)) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        std::size_t seeThrough = 0;
        for (std::size_t i = 3; i < pic.rgba.size(); i += 4) seeThrough += pic.rgba[i] < 255;
        EXPECT_EQ(seeThrough, 0u) << path << ": " << seeThrough << " pixels are not opaque";
    }
}

TEST(CarSelectionAssets, SwipeSoundLengthAndFormat) { support::expectSounds(kSounds); }

TEST(CarSelectionAssets, EveryFileIsListedByThePipeline) {
    std::vector<std::string> paths = {"images/carselection/btn_mask@2x.png"};
    for (const auto& p : kPictures) paths.push_back(p.path);
    for (const auto& s : kSounds) paths.push_back(s.path);
    support::expectListed(paths);
}

}  // namespace
