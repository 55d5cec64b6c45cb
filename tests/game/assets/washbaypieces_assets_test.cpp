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

// ---- cars ------------------------------------------------------------------------------------

int tireSize(int t) {
    if (t == 7 || t == 16) return 140;
    if (t == 8 || t == 12 || t == 13 || t == 17) return 120;
    return 90;
}

std::vector<std::string> carPaths() {
    std::vector<std::string> p;
    for (int n = 1; n <= 21; ++n) {
        p.push_back("images/cars/car_" + std::to_string(n) + ".jpg");
        p.push_back("images/cars/mask_car_" + std::to_string(n) + "@2x.png");
    }
    for (int t = 1; t <= 18; ++t) {
        p.push_back("images/cars/tires/tire_" + std::to_string(t) + ".jpg");
        p.push_back("images/cars/tires/mask_tire_" + std::to_string(t) + "@2x.png");
    }
    for (int f = 1; f <= 16; ++f) p.push_back("images/mainwash/dirtmask_" + std::to_string(f) + ".png");
    return p;
}

TEST(WashbayPiecesAssets, CarBodiesTyresAndTheirMasks) {
    std::vector<std::string> paths;  // keeps the strings the rows point at alive
    std::vector<AssetPicture> pictures;
    std::vector<MaskRow> masks;
    paths.reserve(64);
    for (int n = 1; n <= 21; ++n) {
        paths.push_back("images/cars/car_" + std::to_string(n) + ".jpg");
        pictures.push_back({paths.back().c_str(), 512, 256});
        // Black border; white on the body between the tyres (high on the big-wheeled four).
        const bool big = n == 7 || n == 12 || n == 13 || n == 20;
        masks.push_back({"images/cars/mask_car_" + std::to_string(n) + "@2x.png", 1024, 512, 0, 512, big ? 256 : 356, 255});
    }
    for (int t = 1; t <= 18; ++t) {
        const int s = tireSize(t);
        paths.push_back("images/cars/tires/tire_" + std::to_string(t) + ".jpg");
        pictures.push_back({paths.back().c_str(), s, s});
        masks.push_back({"images/cars/tires/mask_tire_" + std::to_string(t) + "@2x.png", 2 * s, 2 * s, 0, s, s, 255});
    }
    support::expectPictures(pictures);
    expectMasks(masks);
}

TEST(WashbayPiecesAssets, EachCarShowsItsDriverThroughAClearWindow) {
    // Driver places from the catalogue; the window over the head is clear (black) in the mask.
    const int driver[21][2] = {{-38, 20}, {16, -20}, {-8, -6}, {-9, -36}, {88, -30}, {-8, 21}, {-48, -66},
                               {86, -54}, {56, -32}, {70, -50}, {14, -18}, {-88, -72}, {-12, -68}, {66, -30},
                               {-38, 20}, {-8, -6},  {-9, -36}, {86, -54}, {88, -30}, {-48, -66}, {-9, -36}};
    std::vector<MaskRow> rows;
    for (int n = 1; n <= 21; ++n) {
        const int px = (driver[n - 1][0] + 256) * 2, py = (driver[n - 1][1] - 8 + 128) * 2;
        rows.push_back({"images/cars/mask_car_" + std::to_string(n) + "@2x.png", 1024, 512, 0, px, py, 0});
    }
    expectMasks(rows);
}

TEST(WashbayPiecesAssets, MudDriversWetLayersAndShadow) {
    const AssetPicture pictures[] = {
        {"images/cars/car_1_water.png", 512, 256},
        {"images/cars/car_1_watercurtain.png", 512, 256},
        {"images/cars/car_1_shadow.png", 512, 256},
        {"images/cars/schmutzsheet.png", 512, 512, 128, 128, 16},
        {"images/mainwash/dirt.png", 1024, 1024, 128, 128, 64},
        {"images/characters/head_sheet.png", 512, 512, 64, 64, 64},
        {"images/characters/cloth_sheet.png", 512, 512, 64, 64, 64},
        {"images/characters/eyes_sheet.png", 512, 512, 64, 64, 64},
        {"images/characters/hair_sheet.png", 512, 512, 64, 64, 64},
        {"images/characters/window_sheet.png", 408, 296, 102, 74, 16},
    };
    support::expectPictures(pictures);
    std::vector<MaskRow> masks;
    for (int f = 1; f <= 16; ++f) masks.push_back({"images/mainwash/dirtmask_" + std::to_string(f) + ".png", 128, 128, 0, 64, 64, 255});
    expectMasks(masks);
    const char* const emitters[] = {"carsmoke1.json", "carsmoke2.json", "carsmoke3.json"};
    support::expectEmitters(emitters);
    // The engine as the car drives in and out: its longest cut is 4970 ms.
    const support::AssetSound sounds[] = {{"sounds/carnormal.wav", 4970, 0, false}};
    support::expectSounds(sounds);
}

// ---- skeletons -------------------------------------------------------------------------------

TEST(WashbayPiecesAssets, WorkersAndTheWashingMachine) {
    const std::vector<std::pair<std::string, double>> worker = {{"random", 0},   {"callingcar", 0}, {"smiling", 0},
                                                                {"blinking", 0}, {"winkoutcar", 0}, {"jump1", 0}};
    const support::AssetSkeleton rows[] = {
        {"examples/worker1/skeleton.json", "examples/worker1/", 0.22, worker},
        {"examples/worker2/skeleton.json", "examples/worker2/", 0.22, worker},
        {"examples/worker3/skeleton.json", "examples/worker3/", 0.22, worker},
        // The brush waits 4 s, rolls left in 8.8 s, rests 3.9 s and rolls back in 8.6 s.
        {"examples/machine/skeleton.json", "examples/machine/", 0.22, {{"animation", 25.3}}},
    };
    support::expectSkeletons(rows);
}

TEST(WashbayPiecesAssets, EveryFileIsListedByThePipeline) {
    std::vector<std::string> paths = carPaths();
    for (const char* p : {"images/bg_black.png", "images/circlemask.png", "images/cars/car_1_water.png",
                          "images/cars/car_1_watercurtain.png", "images/cars/car_1_shadow.png", "images/cars/schmutzsheet.png",
                          "images/mainwash/dirt.png", "images/characters/head_sheet.png", "images/characters/cloth_sheet.png",
                          "images/characters/eyes_sheet.png", "images/characters/hair_sheet.png",
                          "images/characters/window_sheet.png", "carsmoke1.json", "carsmoke2.json", "carsmoke3.json", "sounds/carnormal.wav",
                          "examples/worker1/skeleton.json", "examples/worker2/skeleton.json",
                          "examples/worker3/skeleton.json", "examples/machine/skeleton.json"})
        paths.push_back(p);
    support::expectListed(paths);
}

}  // namespace
