// The main wash's frame in the built resource tree: the hall and its exit garage, the lamp, the
// shower head, the hand tools' sheet, the bucket, the step buttons with their ring halves and
// masks, the step icons, and the working sounds the sound gate plays.
#include <gtest/gtest.h>

#include "engine/display/picture.hpp"
#include "support/asset_checks.hpp"

namespace {

// clang-format off
const support::AssetPicture kPictures[] = {
    {"images/bg_garageentrybg_mw.png", 92, 360},
    {"images/bg_garageentry_mw.png", 570, 360},
    {"images/bg_garageentry_mw_overlay.png", 570, 360},
    {"images/bg_garageentry_top_main.png", 92, 360},
    {"images/ampelsheet2.png", 64, 32, 32, 32, 2},
    {"images/mainwash/btn_hose_showerhead.png", 64, 64},
    {"images/mainwash/btn_hose_showerhead_overlay.png", 64, 64},
    {"images/mainwash/actionsprites.png", 512, 512, 128, 128, 16},
    {"images/mainwash/eimer_01.png", 128, 178},
    {"images/mainwash/eimer_02.png", 128, 178},
    {"images/mainwash/eimer_03.png", 128, 178},
    {"images/mainwash/eimer_04.png", 128, 178},
    {"images/mainwash/buttonfx/actionbtn_back.png", 128, 128},
    {"images/mainwash/buttonfx/glowfx_top.png", 128, 64},
    {"images/mainwash/buttonfx/glowfx_bottom.png", 128, 64},
    {"images/mainwash/actionbuttons.png", 512, 512, 128, 128, 16},
};
const support::AssetSound kSounds[] = {
    {"sounds/strahler.wav", 800, 0, true},
    {"sounds/wasserstrahler1.wav", 1000, 2000, true},
    {"sounds/felgen1.wav", 900, 0, false},
    {"sounds/Slick_Splash.mp3", 700, 1500, false},
    {"sounds/wischen2.wav", 600, 0, false},
    {"sounds/rauschen1.wav", 800, 0, false},
    {"sounds/dusche1.wav", 1000, 2000, true},
    {"sounds/dreckweg.wav", 1000, 2000, true},
    {"sounds/foen1.wav", 800, 0, true},
    {"sounds/rotatecleaner.wav", 800, 0, true},
};
// clang-format on

TEST(MainWashAssets, PicturesAndGateSoundsAreBuiltAndListed) {
    support::expectPictures(kPictures);
    support::expectSounds(kSounds);
    std::vector<std::string> listed = {"images/mainwash/buttonfx/mask_for_top@2x.png",
                                       "images/mainwash/buttonfx/mask_for_below@2x.png"};
    for (const auto& p : kPictures) listed.push_back(p.path);
    for (const auto& s : kSounds) listed.push_back(s.path);
    support::expectListed(listed);
}

TEST(MainWashAssets, RingMasksLetTheTurningHalvesThroughOnOppositeSides) {
    // 256 x 256 px at mask scale 0.5 over the 128-unit button. The upper half's mask shows only
    // below the centre and the lower half's only above it, so the lower half turning clockwise
    // from its rest draws the left half-circle first. Both are black at their border.
    struct Case {
        const char* path;
        bool whiteabove;
    };
    for (const Case c : {Case{"images/mainwash/buttonfx/mask_for_top@2x.png", false},
                         Case{"images/mainwash/buttonfx/mask_for_below@2x.png", true}}) {
        eng::Picture mask;
        int w = 0, h = 0;
        ASSERT_TRUE(support::picturePixelSize(c.path, w, h, &mask)) << c.path;
        ASSERT_EQ(w, 256);
        ASSERT_EQ(h, 256);
        auto grey = [&](int x, int y) { return mask.rgba[(y * w + x) * 4]; };
        for (int i = 0; i < w; ++i) {
            EXPECT_LT(grey(i, 0), 10) << c.path;
            EXPECT_LT(grey(i, h - 1), 10) << c.path;
            EXPECT_LT(grey(0, i), 10) << c.path;
        }
        EXPECT_EQ(grey(128, 60) > 245, c.whiteabove) << c.path;
        EXPECT_EQ(grey(128, 196) > 245, !c.whiteabove) << c.path;
    }
}

}  // namespace
