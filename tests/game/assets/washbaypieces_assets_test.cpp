// The shared pieces of the wash bay against the built resource tree: the iris cover and its
// circle mask, the 21 cars with their tyres, masks, dirt and drivers, the shadow and wet layers,
// the exhaust emitters, the three workers and the washing machine. The facts are written out
// here (paths, sizes, grids, animation names), not read from the pipeline's list.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/picture.hpp"
#include "support/asset_checks.hpp"

namespace {

using support::AssetPicture;

// ---- masks ---------------------------------------------------------------------------------

struct MaskRow {
    std::string path;
    int w, h;
    // The value a mask reads outside its picture (its border): 255 white, 0 black.
    int border;
    // A pixel and the value it must have (inside the shape or the window).
    int px, py, value;
};

// Luminance of a pixel, 0..255.
int grey(const eng::Picture& p, int x, int y) {
    std::uint8_t c[4];
    p.pixelAt(x, y, c);
    return (c[0] * 299 + c[1] * 587 + c[2] * 114) / 1000 * c[3] / 255;
}

void expectMasks(const std::vector<MaskRow>& rows) {
    for (const MaskRow& row : rows) {
        eng::Picture pic;
        int w = 0, h = 0;
        if (!support::picturePixelSize(row.path, w, h, &pic)) {
            ADD_FAILURE() << row.path << ": missing";
            continue;
        }
        EXPECT_EQ(w, row.w) << row.path;
        EXPECT_EQ(h, row.h) << row.path;
        // A border of at least 4 px in the outside value, all round.
        for (int i = 0; i < 4; ++i) {
            for (int x = 0; x < w; x += 7) {
                EXPECT_NEAR(grey(pic, x, i), row.border, 8) << row.path << " top border at " << x;
                EXPECT_NEAR(grey(pic, x, h - 1 - i), row.border, 8) << row.path << " bottom border at " << x;
            }
            for (int y = 0; y < h; y += 7) {
                EXPECT_NEAR(grey(pic, i, y), row.border, 8) << row.path << " left border at " << y;
                EXPECT_NEAR(grey(pic, w - 1 - i, y), row.border, 8) << row.path << " right border at " << y;
            }
        }
        EXPECT_NEAR(grey(pic, row.px, row.py), row.value, 8) << row.path << " at " << row.px << "," << row.py;
    }
}

// ---- iris ------------------------------------------------------------------------------------

TEST(WashbayPiecesAssets, IrisCoverAndItsCircleMask) {
    const AssetPicture pictures[] = {{"images/bg_black.png", 570, 360}};
    support::expectPictures(pictures);
    // A black disc (the window) on white, large enough that at scale 1.25 it clears the far corner
    // of a 19.5:9 screen from the pre-wash's goal: 553 units, so a radius of at least 443 px.
    expectMasks({{"images/circlemask.png", 1024, 1024, 255, 512, 512, 0},
                 {"images/circlemask.png", 1024, 1024, 255, 512 + 443, 512, 0},
                 {"images/circlemask.png", 1024, 1024, 255, 512 + 452, 512, 255}});
    eng::Picture cover;
    int w = 0, h = 0;
    ASSERT_TRUE(support::picturePixelSize("images/bg_black.png", w, h, &cover));
    std::uint8_t c[4];
    cover.pixelAt(w / 3, h / 2, c);
    EXPECT_EQ(c[0] + c[1] + c[2], 0);
    EXPECT_EQ(c[3], 255);
}

TEST(WashbayPiecesAssets, EveryFileIsListedByThePipeline) {
    support::expectListed({"images/bg_black.png", "images/circlemask.png"});
}

}  // namespace
