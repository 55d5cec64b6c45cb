// Large pictures drawn as their parts: clear cells left out, opaque cells overwriting, the rest
// blended. The split must never change a pixel: cells count the texels linear filtering reads
// beyond their edges, premultiplied colour at alpha 0 still shows, and the parts tile the quad
// exactly.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/render/alpha_cells.hpp"
#include "support/fixture_pictures.hpp"

namespace {

using namespace eng;
using support::Pixel;
using support::pictureFrom;

// [SECTION] Cells

// The texels of a w × h picture as at(x, y) gives them.
std::vector<std::uint8_t> texels(int w, int h, const std::function<Pixel(int, int)>& at) {
    std::vector<std::uint8_t> out(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(x, y);
            std::copy(p.begin(), p.end(), &out[(static_cast<std::size_t>(y) * w + x) * 4]);
        }
    return out;
}

TEST(AlphaCells, ACellCountsOneTexelBeyondItsEdges) {
    // Clear left of x = 32, opaque from it; cells are 16 texels wide.
    const auto t = texels(64, 16, [](int x, int) { return x < 32 ? Pixel{255, 0, 0, 0} : Pixel{0, 0, 255, 255}; });
    const AlphaCells cells(t.data(), 64, 16, false);
    ASSERT_EQ(cells.cols(), 4);
    ASSERT_EQ(cells.rows(), 1);
    EXPECT_EQ(cells.at(0, 0), AlphaCells::Clear);
    EXPECT_EQ(cells.at(1, 0), AlphaCells::Mixed);  // reaches x = 32
    EXPECT_EQ(cells.at(2, 0), AlphaCells::Mixed);  // reaches x = 31
    EXPECT_EQ(cells.at(3, 0), AlphaCells::Opaque);
    EXPECT_TRUE(cells.worthSplitting());

    // Partial alpha anywhere, or a single texel of it at a cell's edge, makes the cell mixed.
    const auto soft = texels(40, 20, [](int x, int y) { return Pixel{0, 0, 0, std::uint8_t(x == 16 && y == 5 ? 10 : 0)}; });
    const AlphaCells softCells(soft.data(), 40, 20, false);
    ASSERT_EQ(softCells.cols(), 3);
    ASSERT_EQ(softCells.rows(), 2);
    EXPECT_EQ(softCells.at(0, 0), AlphaCells::Mixed);
    EXPECT_EQ(softCells.at(1, 0), AlphaCells::Mixed);
    EXPECT_EQ(softCells.at(2, 0), AlphaCells::Clear);
    EXPECT_EQ(softCells.at(0, 1), AlphaCells::Clear);  // rows from 16 on reach back to 15 only
}

TEST(AlphaCells, PremultipliedColourAtZeroAlphaIsNotClear) {
    const auto glow = texels(32, 32, [](int x, int) { return x < 16 ? Pixel{0, 90, 0, 0} : Pixel{0, 0, 0, 0}; });
    const AlphaCells premultiplied(glow.data(), 32, 32, true);
    EXPECT_EQ(premultiplied.at(0, 0), AlphaCells::Mixed);
    EXPECT_EQ(premultiplied.at(1, 0), AlphaCells::Mixed);  // its margin reaches x = 15
    // Straight texels at alpha 0 show nothing, whatever their colour.
    const AlphaCells straight(glow.data(), 32, 32, false);
    EXPECT_EQ(straight.at(0, 0), AlphaCells::Clear);
    EXPECT_FALSE(AlphaCells(texels(32, 32, [](int, int) { return Pixel{9, 9, 9, 128}; }).data(), 32, 32, false)
                     .worthSplitting());
}

double area(const Mesh& m) {
    double a = 0;
    for (std::size_t k = 0; k + 2 < m.indices.size(); k += 3) {
        const MeshVertex &p = m.vertices[m.indices[k]], &q = m.vertices[m.indices[k + 1]],
                         &r = m.vertices[m.indices[k + 2]];
        a += std::abs((q.x - p.x) * (r.y - p.y) - (r.x - p.x) * (q.y - p.y)) / 2;
    }
    return a;
}

TEST(AlphaCells, SplitMergesRowsOfOneKindAndKeepsTheQuadsOuterEdges) {
    // 64 × 64: clear rows 0..31, opaque from 32; cell rows clear, mixed, mixed, opaque.
    const auto t = texels(64, 64, [](int, int y) { return y < 32 ? Pixel{0, 0, 0, 0} : Pixel{1, 2, 3, 255}; });
    const AlphaCells cells(t.data(), 64, 64, false);
    const Bounds box{-10.0, -20.0, 22.0, 12.0, false};  // half a unit per texel
    Mesh opaque, mixed;
    ASSERT_TRUE(cells.split(box, {0, 0, 1, 1}, false, opaque, mixed));
    ASSERT_EQ(opaque.vertices.size(), 4u);
    ASSERT_EQ(mixed.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mixed.vertices[0].y, -12.0f);  // texel row 16
    EXPECT_FLOAT_EQ(mixed.vertices[1].y, 4.0f);    // texel row 48
    EXPECT_FLOAT_EQ(mixed.vertices[1].v, 0.75f);
    EXPECT_FLOAT_EQ(opaque.vertices[1].y, 12.0f);
    EXPECT_FLOAT_EQ(opaque.vertices[2].x, 22.0f);
    EXPECT_FLOAT_EQ(opaque.vertices[2].u, 1.0f);
    EXPECT_DOUBLE_EQ(area(opaque) + area(mixed), 32.0 * 24.0);

    // Below full alpha the opaque parts blend with the rest: one quad from row 16 down.
    opaque.vertices.clear();
    opaque.indices.clear();
    mixed.vertices.clear();
    mixed.indices.clear();
    ASSERT_TRUE(cells.split(box, {0, 0, 1, 1}, true, opaque, mixed));
    EXPECT_TRUE(opaque.empty());
    ASSERT_EQ(mixed.vertices.size(), 4u);
    EXPECT_FLOAT_EQ(mixed.vertices[0].y, -12.0f);
    EXPECT_FLOAT_EQ(mixed.vertices[1].y, 12.0f);

    // A sheet frame: part of the picture, its own edges exact, cells cut where they cross it.
    Mesh o2, m2;
    ASSERT_TRUE(cells.split(box, {0.125, 0.0625, 0.625, 1.0}, false, o2, m2));
    float xMin = 1e9f, xMax = -1e9f, uMin = 9, uMax = -9;
    for (const Mesh* m : {&o2, &m2})
        for (const MeshVertex& v : m->vertices) {
            xMin = std::min(xMin, v.x);
            xMax = std::max(xMax, v.x);
            uMin = std::min(uMin, v.u);
            uMax = std::max(uMax, v.u);
        }
    EXPECT_EQ(xMin, -10.0f);
    EXPECT_EQ(xMax, 22.0f);
    EXPECT_EQ(uMin, 0.125f);
    EXPECT_EQ(uMax, 0.625f);
    EXPECT_NEAR(area(o2) + area(m2), 32.0 * (32.0 - 12.0 * 32.0 / 60.0), 1e-3);  // rows 4..15 are clear

    // Degenerate or outside the picture: nothing.
    Mesh o3, m3;
    EXPECT_FALSE(cells.split(box, {0.5, 0, 0.5, 1}, false, o3, m3));
    EXPECT_FALSE(cells.split(box, {0, 0, 1.5, 1}, false, o3, m3));
    EXPECT_TRUE(o3.empty() && m3.empty());
}

// [SECTION] Drawn

using CellPictures = support::OffscreenStage;

// (r, g, b) of src over dst with straight alpha.
std::array<int, 3> over(const Pixel& src, std::array<int, 3> dst) {
    for (int c = 0; c < 3; ++c) dst[c] = int(std::lround((src[c] * src[3] + dst[c] * (255 - src[3])) / 255.0));
    return dst;
}

TEST_F(CellPictures, APictureWithClearAndOpaquePartsDrawsEveryPixelAsTheWholeQuadWould) {
    // 480 × 320 pixels for 480 × 320 units: one texel per pixel.
    if (!open(480, 320)) GTEST_SKIP() << "no offscreen OpenGL renderer; SDL's reason is in the log";
    auto back = add(make<Rect>(480, 320));
    back->setFillColor(0, 0, 1);
    back->setPosition(240, 160);
    // Clear sky (coloured, at alpha 0), a soft band, then solid striped ground.
    const auto at = [](int x, int y) -> Pixel {
        if (y < 100) return {255, 0, 0, 0};
        if (y < 140) return {0, 255, 0, std::uint8_t((y - 100) * 6)};
        return (x / 7 + y / 5) % 2 ? Pixel{255, 255, 0, 255} : Pixel{0, 128, 0, 255};
    };
    auto ground = add(make<Image>(pictureFrom(300, 260, at), 300, 260));
    ground->setPosition(200, 150);  // texels land on pixels 50..349 × 20..279
    draw();
    const std::uint64_t before = renderer().geometryCalls();
    const RgbaImage frame = draw();
    // The back, the ground's opaque parts, the rest.
    EXPECT_EQ(renderer().geometryCalls() - before, 3u);
    int wrong = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x) {
            const bool inside = x >= 50 && x < 350 && y >= 20 && y < 280;
            const std::array<int, 3> want = inside ? over(at(x - 50, y - 20), {0, 0, 255}) : std::array<int, 3>{0, 0, 255};
            const support::Rgba8 got = support::pixelAt(frame, x, y);
            if (std::abs(got.r - want[0]) > 1 || std::abs(got.g - want[1]) > 1 || std::abs(got.b - want[2]) > 1)
                if (++wrong <= 5) ADD_FAILURE() << "pixel " << x << ", " << y << ": " << got.r << " " << got.g << " " << got.b;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(CellPictures, PremultipliedGlowAtZeroAlphaStillAddsLight) {
    if (!open(480, 320)) GTEST_SKIP() << "no offscreen OpenGL renderer; SDL's reason is in the log";
    auto back = add(make<Rect>(480, 320));
    back->setFillColor(0, 0, 0.5);
    back->setPosition(240, 160);
    // Left half pure glow (colour, no alpha), right half nothing at all.
    auto glow = add(make<Image>(
        pictureFrom(320, 200, [](int x, int) { return x < 160 ? Pixel{0, 100, 0, 0} : Pixel{0, 0, 0, 0}; }, true),
        320, 200));
    glow->setPosition(240, 160);
    glow->setBlendMode(BlendMode::Add);
    const RgbaImage frame = draw();
    EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 120, 160), 0, 100, 128, 2));
    EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 360, 160), 0, 0, 128, 2));
    glow->setBlendMode(BlendMode::Normal);
    const RgbaImage normal = draw();
    EXPECT_TRUE(support::nearColour(support::pixelAt(normal, 120, 160), 0, 100, 128, 2));
}

// [SECTION] Sampling

TEST_F(CellPictures, OnePictureDrawnOnAndOffThePixelGridIsFilteredOnlyWhereItIsOff) {
    if (!open(480, 320)) GTEST_SKIP() << "no offscreen OpenGL renderer; SDL's reason is in the log";
    // Red left of texel 150, blue from it; large enough for a texture of its own.
    const PictureRef pic = pictureFrom(300, 20, [](int x, int) { return x < 150 ? Pixel{255, 0, 0, 255} : Pixel{0, 0, 255, 255}; });
    auto onGrid = add(make<Image>(pic, 300, 20));
    onGrid->setPosition(160, 40);  // texel x on pixel 10 + x
    auto offGrid = add(make<Image>(pic, 300, 20));
    offGrid->setPosition(160.5, 100);  // half a pixel to the right
    auto stretched = add(make<Image>(pic, 600, 20));
    stretched->setPosition(310, 160);  // two pixels a texel
    for (int round = 0; round < 2; ++round) {
        const RgbaImage frame = draw();
        EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 159, 40), 255, 0, 0, 0)) << round;
        EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 160, 40), 0, 0, 255, 0)) << round;
        // Pixel 160's centre falls between texels 149 and 150.
        EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 160, 100), 128, 0, 128, 3)) << round;
        // Texel 149's right half and texel 150's left half, each a quarter of the way across.
        EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 309, 160), 191, 0, 64, 3)) << round;
        EXPECT_TRUE(support::nearColour(support::pixelAt(frame, 310, 160), 64, 0, 191, 3)) << round;
    }
}

}  // namespace
