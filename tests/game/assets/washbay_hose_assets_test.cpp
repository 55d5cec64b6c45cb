// The wash bays' hose assets: the pump cart (whose outline becomes its body), the two nozzles and
// the water spurt sheet read at two frame sizes.
#include <gtest/gtest.h>

#include "engine/display/picture.hpp"
#include "engine/physics/outline_trace.hpp"
#include "support/asset_checks.hpp"

namespace {

TEST(WashbayHoseAssets, PicturesAndSheet) {
    const support::AssetPicture rows[] = {
        {"images/washingmachine.png", 110, 70},
        {"images/btn_hose.png", 128, 64},
        {"images/mainwash/btn_hose_strong.png", 128, 64},
        // Main wash: 4 frames of 64 x 64; the pre-wash reads the same file as 4 of 32 x 32.
        {"images/sprites/hosesprite.png", 256, 64, 64, 64, 4},
    };
    support::expectPictures(rows);
    std::vector<std::string> paths;
    for (const auto& r : rows) paths.push_back(r.path);
    support::expectListed(paths);
}

TEST(WashbayHoseAssets, JetAndSplashEmitters) {
    const char* const files[] = {"strahler.json", "splash.json"};
    support::expectEmitters(files);
    support::expectListed({"strahler.json", "splash.json"});
}

TEST(WashbayHoseAssets, TheMachineTracesToOneSolidBody) {
    eng::Picture pic;
    int w = 0, h = 0;
    ASSERT_TRUE(support::picturePixelSize("images/washingmachine.png", w, h, &pic));
    std::vector<std::uint8_t> alpha(static_cast<std::size_t>(pic.pixelW) * pic.pixelH);
    for (std::size_t i = 0; i < alpha.size(); ++i) alpha[i] = pic.rgba[4 * i + 3];
    const eng::TracedOutline o = eng::traceOutline({pic.pixelW, pic.pixelH, alpha}, 110, 70, 2, "washingmachine");
    EXPECT_EQ(o.loops.size(), 1u);
    EXPECT_FALSE(o.pieces.empty());
}

}  // namespace
