// The podium's files in the built resource tree: the stage, the trophy glass and its liquid
// window, the next button, the confetti and star emitters and the celebration sounds.
#include <gtest/gtest.h>

#include "engine/display/picture.hpp"
#include "support/asset_checks.hpp"

namespace {

// clang-format off
const support::AssetPicture kPictures[] = {
    {"images/siegertreppe/bg_image.png", 570, 360},
    {"images/siegertreppe/sun.png", 307, 264},
    {"images/siegertreppe/foreground.png", 570, 360},
    {"images/siegertreppe/glas_back.png", 139, 282},
    {"images/siegertreppe/glas_fill.png", 139, 282},
    {"images/siegertreppe/glas_front.png", 139, 282},
    {"images/siegertreppe/nextbutton.png", 96, 96},
};
const support::AssetSound kSounds[] = {
    {"sounds/Win.mp3", 2500, 3500, false},
    {"sounds/Stars2.mp3", 700, 1300, false},
};
const char* const kEmitters[] = {"confetti.json", "buttonstarparticle.json"};
// clang-format on

TEST(PodiumAssets, PicturesSoundsAndEmittersAreBuilt) {
    support::expectPictures(kPictures);
    support::expectSounds(kSounds);
    support::expectEmitters(kEmitters);
    std::vector<std::string> listed = {"images/siegertreppe/glas_fillmask@2x.png"};
    for (const auto& p : kPictures) listed.push_back(p.path);
    for (const auto& s : kSounds) listed.push_back(s.path);
    for (const char* e : kEmitters) listed.push_back(e);
    support::expectListed(listed);
}

TEST(PodiumAssets, TheFillMaskOpensTheBowlOnlyAndIsBlackAtItsBorder) {
    // 278 x 564 px at mask scale 0.5 over the 139 x 282 glass: white inside the bowl (from about
    // 138 above the glass centre to 62 below it), black elsewhere, so the clamped edge hides.
    eng::Picture mask;
    int w = 0, h = 0;
    ASSERT_TRUE(support::picturePixelSize("images/siegertreppe/glas_fillmask@2x.png", w, h, &mask));
    ASSERT_EQ(w, 278);
    ASSERT_EQ(h, 564);
    auto grey = [&](int x, int y) { return mask.rgba[(y * w + x) * 4]; };
    for (int x = 0; x < w; ++x) EXPECT_LT(grey(x, 0), 10) << "top border at x " << x;
    for (int x = 0; x < w; ++x) EXPECT_LT(grey(x, h - 1), 10) << "bottom border at x " << x;
    EXPECT_GT(grey(139, 2 * 10), 245);   // just under the rim
    EXPECT_GT(grey(139, 2 * 195), 245);  // the bowl's bottom
    EXPECT_LT(grey(139, 2 * 230), 10);   // the stem
}

}  // namespace
