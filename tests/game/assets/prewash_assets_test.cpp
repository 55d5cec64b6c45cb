// The pre-wash's own files: the yard and the garage, the traffic light and the fill-bar sheets,
// the bars' mask, the hose water and the chime; and every other file its loader reads, which the
// wash bay's shared lists carry.
#include <gtest/gtest.h>

#include <cstdio>

#include "engine/display/picture.hpp"
#include "support/asset_checks.hpp"

namespace {

TEST(PrewashAssets, PicturesAndSheets) {
    const support::AssetPicture rows[] = {
        {"images/bg_front2.jpg", 570, 360},
        {"images/bg_garageentrybg.jpg", 92, 360},
        {"images/duckbucket1_colorimg.png", 39, 41},
        {"images/duckbucket1.png", 39, 41},
        {"images/bg_garagedoor.png", 90, 312},
        {"images/bg_garageentry_top.png", 92, 360},
        {"images/bg_garageentry.png", 570, 360},
        {"images/ampelsheet.png", 64, 32, 32, 32, 2},
        {"images/loadingbars.png", 264, 272, 132, 34, 16},
    };
    support::expectPictures(rows);
}

TEST(PrewashAssets, TheBarMaskOpensTheTrackOnly) {
    // 264 x 68 px at mask scale 0.5 over the 132 x 34 bar: white along the track, black at the
    // border, so the green never shows outside the bar.
    int w = 0, h = 0;
    eng::Picture mask;
    ASSERT_TRUE(support::picturePixelSize("images/loadingbars_mask@2x.png", w, h, &mask));
    EXPECT_EQ(w, 264);
    EXPECT_EQ(h, 68);
    auto grey = [&](int x, int y) { return mask.rgba[(y * w + x) * 4]; };
    EXPECT_GT(grey(132, 34), 200);
    EXPECT_GT(grey(40, 34), 200);
    EXPECT_LT(grey(1, 1), 30);
    EXPECT_LT(grey(262, 66), 30);
    EXPECT_LT(grey(132, 2), 30);
}

TEST(PrewashAssets, Sounds) {
    const support::AssetSound rows[] = {
        {"sounds/wasserschlauch2.wav", 1000, 2000, true},
        {"sounds/stars3.wav", 700, 1500, false},
    };
    support::expectSounds(rows);
}

TEST(PrewashAssets, EveryFileTheLoaderReadsIsListed) {
    std::vector<std::string> paths = {
        "images/bg_front2.jpg", "images/bg_garageentrybg.jpg", "images/duckbucket1_colorimg.png",
        "images/duckbucket1.png", "images/duck.png", "images/bg_garagedoor.png", "images/bg_garageentry_top.png",
        "images/bg_garageentry.png", "images/ampelsheet.png", "images/loadingbars.png",
        "images/loadingbars_mask@2x.png", "images/mainmenu/cloudssheet.png", "images/mainmenu/helicopter.png",
        "images/characters/window_sheet.png", "images/particles/p_star.png", "images/carselection/btn_back.png",
        "images/btn_hose.png", "images/washingmachine.png", "images/sprites/hosesprite.png", "images/bg_black.png",
        "images/circlemask.png", "sounds/clicksound.wav", "sounds/garagedoor1.wav", "sounds/helicopter1.wav",
        "sounds/carnormal.wav", "sounds/wasserschlauch2.wav", "sounds/stars3.wav"};
    for (int n = 1; n <= 16; ++n) {
        char p[32];
        std::snprintf(p, sizeof p, "sounds/guy_%02d.wav", n);
        paths.push_back(p);
    }
    support::expectListed(paths);
    const char* const emitters[] = {"carsmoke1.json", "carsmoke2.json", "carsmoke3.json"};
    support::expectEmitters(emitters);
}

}  // namespace
