// Masks, snapshots, captures and turned clipping: picture tests on the offscreen OpenGL driver
// (probes for the numbers that matter, small reference pictures for the rest), and logic tests
// without a GPU for masked hits, snapshot bookkeeping and the mask geometry.
#include <algorithm>
#include <cstdlib>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine/core/log.hpp"
#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"
#include "engine/display/snapshot.hpp"
#include "engine/input/hit_test.hpp"
#include "engine/render/mask_renderer.hpp"
#include "engine/render/offscreen.hpp"
#include "support/fixture_pictures.hpp"
#include "support/picture_compare.hpp"

namespace {

using namespace eng;
using support::greyMask;
using support::Pixel;
using support::Rgba8;
using support::pictureFrom;

// One flat colour over the whole picture means a probe reads the same value wherever it lands,
// however far the 4 × 4 pixels are stretched.
PictureRef solid(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    return pictureFrom(4, 4, [=](int, int) { return Pixel{r, g, b, 255}; });
}

// The iris: white all round, a black disc of radius 24 pixels in the middle of 64 × 64. Over a
// black cover it leaves a pinhole that grows and shrinks with the mask scale.
constexpr int kIrisSize = 64;
constexpr double kIrisRadius = 24.0;
MaskRef irisMask() {
    return greyMask(kIrisSize, kIrisSize, [](int x, int y) -> std::uint8_t {
        // Measured from pixel centres, so the disc is symmetric: columns 31 and 32 lie at −0.5 and
        // +0.5 from the middle. Without the half pixel the hole would sit off centre and the edge
        // probes 3 units either side of the radius would lose their margin.
        const double dx = x + 0.5 - kIrisSize / 2.0, dy = y + 0.5 - kIrisSize / 2.0;
        return dx * dx + dy * dy < kIrisRadius * kIrisRadius ? 0 : 255;
    });
}

// 40 × 40: the left half white, the right half black above and mid-grey below.
MaskRef halvesMask() {
    // The seams lie at column and row 20, the exact middle, so a mask centred on an object changes
    // value at the object's own centre. Three different values tell a shifted mask from a mirrored
    // one.
    return greyMask(40, 40, [](int x, int y) -> std::uint8_t { return x < 20 ? 255 : (y < 20 ? 0 : 128); });
}

::testing::AssertionResult near(Rgba8 got, int r, int g, int b, int tolerance = 4) {
    // The default of 4 steps out of 255 absorbs rounding: half coverage is 127.5, which may be
    // read back as 127 or 128.
    return support::nearColour(got, r, g, b, tolerance);
}

// Shared stage and renderer for the picture tests. A test opens the renderer first, then builds
// objects, calls draw() and probes the returned frame with at(). Probe positions are content
// units, so the same numbers hold at larger output sizes.
class MaskPictures : public support::OffscreenStage {
protected:
    // The position is the rectangle's centre, not its corner, and colours run from 0 to 1 while
    // probes read 0 to 255. Returns the handle so that a caller can go on to turn or mask it.
    RectRef rect(Group* parent, double x, double y, double w, double h, double r, double g, double b) {
        auto rc = add(make<Rect>(w, h), parent);
        rc->setPosition(x, y);
        rc->setFillColor(r, g, b);
        return rc;
    }

};

// A macro rather than a helper function, because GTEST_SKIP returns from the function it stands
// in; inside a helper it would leave only the helper and the test body would carry on without a
// renderer.
#define OPEN_OR_SKIP(w, h) \
    if (!open(w, h)) GTEST_SKIP() << "no offscreen OpenGL renderer; SDL's reason is in the log"

// [SECTION] Masked subtrees

TEST_F(MaskPictures, MaskedGroupAndPictureShowTheirCoverageAtTheEffectiveAlpha) {
    OPEN_OR_SKIP(480, 320);
    // Masking depends on custom blend modes; without them masks draw unmasked and the probes below
    // would fail for a reason that has nothing to do with the geometry.
    ASSERT_TRUE(renderer().customBlendModes());
    // A group whose turned child does not turn the mask: the mask follows the group only.
    auto group = add(make<Group>());
    group->setPosition(120, 160);
    group->setMask(halvesMask());
    group->setMaskScaleX(2);
    group->setMaskScaleY(2);
    // Even when turned, the square reaches the far probes: (215, 140) is (95, −20) from the
    // centre, which turned back by 30 degrees is about (72, −65), within the half size of 80.
    // Black there therefore comes from the mask and not from a missing fill.
    rect(group.get(), 0, 0, 160, 160, 1, 1, 0)->setRotation(30);

    // A half-transparent picture anchored at its corner: its mask still sits on its centre
    // (360, 160), moved 20 to the right.
    auto img = add(make<Image>(solid(0, 255, 255), 120, 120));
    img->setAnchor(0, 0);
    img->setPosition(300, 100);
    img->setAlpha(0.5);
    img->setMask(halvesMask());
    img->setMaskScaleX(2);
    img->setMaskScaleY(2);
    img->setMaskX(20);
    const RgbaImage frame = draw();

    // At scale 2 the 40-pixel mask spans x 80 to 160 and y 120 to 200, with its seams at x = 120
    // and y = 160. Beyond that span the nearest edge pixel goes on, which the probes at x = 45 and
    // x = 215 check.
    EXPECT_TRUE(near(at(frame, 80, 140), 255, 255, 0)) << "white: shown";
    EXPECT_TRUE(near(at(frame, 160, 140), 0, 0, 0)) << "black: hidden";
    EXPECT_TRUE(near(at(frame, 160, 180), 128, 128, 0)) << "grey: half";
    EXPECT_TRUE(near(at(frame, 45, 160), 255, 255, 0)) << "past the mask's white edge: shown";
    EXPECT_TRUE(near(at(frame, 215, 140), 0, 0, 0)) << "past its black edge: hidden";

    // The moved mask is centred on x = 380 and spans 340 to 420. So 370 is on the white side and
    // 390 on the black or grey side; had the shift been ignored, the seam would be at 360 and 370
    // would be black. Grey at alpha 0.5 gives 0.5 × 0.5 × 255 = 64.
    EXPECT_TRUE(near(at(frame, 370, 140), 0, 128, 128)) << "left of the moved mask centre, alpha 0.5";
    EXPECT_TRUE(near(at(frame, 390, 140), 0, 0, 0));
    EXPECT_TRUE(near(at(frame, 390, 180), 0, 64, 64)) << "grey × alpha";
    EXPECT_TRUE(near(at(frame, 305, 110), 0, 128, 128)) << "left edge extends";
    EXPECT_TRUE(support::matchesGolden(frame, "mask_group_and_picture"));
}

TEST_F(MaskPictures, IrisCoverIsBlackAroundAPinholeThatFollowsTheMaskScale) {
    OPEN_OR_SKIP(480, 320);
    // Stripes under the cover show through the pinhole.
    const double stripe[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
    for (int i = 0; i < 4; ++i)
        rect(stage.get(), 60 + 120 * i, 160, 120, 320, stripe[i][0], stripe[i][1], stripe[i][2]);
    // Added after the stripes so that it is drawn over them. It fills the whole content area,
    // which leaves the pinhole as the only place where a stripe can show.
    auto cover = rect(stage.get(), 240, 160, 480, 320, 0, 0, 0);
    cover->setMask(irisMask());

    struct Case {
        double scale;
        const char* golden;
    } const cases[] = {{1.0, "mask_iris_1"}, {0.001, "mask_iris_0_001"}, {1.25, "mask_iris_1_25"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "mask scale " << c.scale);
        cover->setMaskScaleX(c.scale);
        cover->setMaskScaleY(c.scale);
        const RgbaImage frame = draw();
        // One mask pixel is one content unit at scale 1, so the hole's radius is 24 there and 30
        // at scale 1.25.
        const double radius = kIrisRadius * c.scale;
        if (c.scale >= 1.0) {
            // Ten units left of the centre, because x = 240 is the seam between the green and the
            // blue stripe and a probe on it could read either colour.
            EXPECT_TRUE(near(at(frame, 230, 160), 0, 255, 0)) << "the pinhole's middle";
            EXPECT_TRUE(near(at(frame, 240 + radius - 3, 160), 0, 0, 255)) << "just inside its edge";
            EXPECT_TRUE(near(at(frame, 240 + radius + 3, 160), 0, 0, 0)) << "just outside";
            EXPECT_TRUE(near(at(frame, 240, 160 - radius - 3), 0, 0, 0));
        } else {
            // All black but at most a dot.
            int lit = 0;
            // Steps over whole RGBA pixels and looks at the brightest of the three colour
            // channels; alpha is left out because it says nothing about how light the pixel is.
            // The threshold of 16 ignores faint filtering residue.
            for (std::size_t i = 0; i < frame.pixels.size(); i += 4)
                if (std::max({frame.pixels[i], frame.pixels[i + 1], frame.pixels[i + 2]}) > 16) ++lit;
            // The hole is 0.024 units in radius and centred on (240, 160), a corner where four
            // pixels meet, so up to four of them may catch some light.
            EXPECT_LE(lit, 4);
        }
        // The mask picture itself is only 64 units wide, or 80 at scale 1.25, so these corners lie
        // far outside it and are black only if its white edge is extended.
        EXPECT_TRUE(near(at(frame, 10, 10), 0, 0, 0)) << "far away: the mask's white border";
        EXPECT_TRUE(near(at(frame, 470, 310), 0, 0, 0));
        EXPECT_TRUE(support::matchesGolden(frame, c.golden));
    }
}

TEST_F(MaskPictures, NestedMasksCutByBothEachInItsOwnObjectsFrame) {
    OPEN_OR_SKIP(480, 320);
    const auto topHalf = greyMask(40, 40, [](int, int y) -> std::uint8_t { return y < 20 ? 255 : 0; });
    const auto leftHalf = greyMask(40, 40, [](int x, int) -> std::uint8_t { return x < 20 ? 255 : 0; });
    // Left: the outer group keeps the top half, the picture its left half: the top-left quarter.
    // Right: the same, with the picture turned a quarter clockwise, so its "left" is up on screen.
    for (int side = 0; side < 2; ++side) {
        auto outer = add(make<Group>());
        outer->setPosition(120 + 240 * side, 160);
        outer->setMask(topHalf);
        outer->setMaskScaleX(2);
        outer->setMaskScaleY(2);
        auto img = add(make<Image>(solid(255, 0, 255), 100, 100), outer.get());
        img->setRotation(90 * side);
        // This mask belongs to the turned picture and turns with it, while the outer mask stays
        // upright with its group. On the right, local left (−1, 0) becomes screen up (0, −1) after
        // the quarter turn, so both masks keep the same top half.
        img->setMask(leftHalf);
        img->setMaskScaleX(2);
        img->setMaskScaleY(2);
    }
    const RgbaImage frame = draw();

    EXPECT_TRUE(near(at(frame, 100, 140), 255, 0, 255));
    EXPECT_TRUE(near(at(frame, 140, 140), 0, 0, 0));
    EXPECT_TRUE(near(at(frame, 100, 180), 0, 0, 0));
    EXPECT_TRUE(near(at(frame, 140, 180), 0, 0, 0));
    // Both masks keep the upper half here, so the two upper probes are lit. If the inner mask had
    // not turned with its picture, the one at x = 380 would be black as on the left side.
    EXPECT_TRUE(near(at(frame, 340, 140), 255, 0, 255));
    EXPECT_TRUE(near(at(frame, 380, 140), 255, 0, 255));
    EXPECT_TRUE(near(at(frame, 340, 180), 0, 0, 0));
    EXPECT_TRUE(support::matchesGolden(frame, "mask_nested"));
}

TEST_F(MaskPictures, TurnedContainerClipsToItsTurnedRectangle) {
    OPEN_OR_SKIP(480, 320);
    auto box = add(make<Container>(100, 100));
    box->setPosition(240, 160);
    box->setRotation(45);
    // Turned back by the same 45 degrees, the child is upright on screen and covers x 90 to 390
    // and y 10 to 310. That includes every probe, so black can only mean that the container
    // clipped it.
    rect(box.get(), 0, 0, 300, 300, 1, 0.5, 0)->setRotation(-45);
    box->setAlpha(0.5);
    const RgbaImage frame = draw();

    EXPECT_TRUE(near(at(frame, 240, 160), 128, 64, 0));
    EXPECT_TRUE(near(at(frame, 240, 100), 128, 64, 0)) << "towards the top corner (70.7 away)";
    // A point is inside the diamond when |dx| + |dy| is below 70.7. Here that sum is 45 + 45 = 90,
    // yet each offset alone is below 70.7, so clipping to the upright bounding box would wrongly
    // show it.
    EXPECT_TRUE(near(at(frame, 195, 115), 0, 0, 0)) << "in the bounding box, outside the diamond";
    EXPECT_TRUE(near(at(frame, 240, 85), 0, 0, 0)) << "past the corner";
    EXPECT_TRUE(support::matchesGolden(frame, "mask_turned_container"));
}

TEST_F(MaskPictures, ScreenBlendLightensByTheComplement) {
    OPEN_OR_SKIP(480, 320);
    rect(stage.get(), 120, 160, 240, 320, 0.5, 0.5, 0.5);
    rect(stage.get(), 360, 160, 240, 320, 0, 0, 0.4);
    auto glow = add(make<Circle>(100));
    glow->setPosition(240, 160);
    glow->setFillColor(1, 0.8, 0);
    glow->setBlendMode(BlendMode::Screen);
    glow->setAlpha(0.5);
    const RgbaImage frame = draw();

    // screen = s·a·(1 − d) + d
    auto screen = [](double s, double d) { return static_cast<int>(std::lround((s * 0.5 * (1 - d) + d) * 255)); };
    // The 0.5 in the formula is the disc's alpha. Red over the grey half gives 1 × 0.5 × (1 − 0.5)
    // + 0.5 = 0.75, or 191, where ordinary alpha blending of the same red would also give 0.75;
    // the green and blue channels tell the two apart.
    EXPECT_TRUE(near(at(frame, 200, 160), screen(1, 0.5), screen(0.8, 0.5), screen(0, 0.5)));
    EXPECT_TRUE(near(at(frame, 280, 160), screen(1, 0), screen(0.8, 0), screen(0, 0.4)));
    EXPECT_TRUE(near(at(frame, 30, 30), 128, 128, 128)) << "outside the disc";
    EXPECT_TRUE(support::matchesGolden(frame, "blend_screen"));
}

// [SECTION] Snapshots

TEST_F(MaskPictures, EraseCanvasOverAFilledSnapshotPersistsAndSurvivesResets) {
    OPEN_OR_SKIP(480, 320);
    ASSERT_TRUE(renderer().customBlendModes());
    rect(stage.get(), 240, 160, 480, 320, 0, 1, 0);
    // Centred on (240, 160), it covers x 140 to 340 and y 110 to 210. Positions in its group and
    // canvas count from that centre, so a canvas object at x = −50 shows up at 190 in the frame.
    auto snap = add(make<Snapshot>(200, 100));
    snap->setPosition(240, 160);
    rect(snap->group().get(), 0, 0, 200, 100, 1, 0, 0);
    EXPECT_TRUE(near(at(draw(), 240, 160), 255, 0, 0)) << "a new snapshot paints its group";

    // A hard brush wipes a hole.
    auto hard = add(make<Circle>(20), snap->canvas().get());
    hard->setPosition(-50, 0);
    hard->setBlendMode(BlendMode::Erase);
    // Takes the objects off the canvas at once and keeps them as a batch; the pixels change with
    // the next draw. That is why the child count can be checked before anything is drawn.
    snap->invalidateCanvas();
    EXPECT_EQ(snap->canvas()->numChildren(), 0) << "drawn canvas objects are discarded";
    RgbaImage frame = draw();
    EXPECT_TRUE(near(at(frame, 190, 160), 0, 255, 0)) << "erased: the background shows";
    EXPECT_TRUE(near(at(frame, 290, 160), 255, 0, 0));

    // A soft brush and a normal draw later: the first hole stays.
    auto softPic = pictureFrom(32, 32, [](int x, int y) {
        // Distance from the middle as a share of the radius. The alpha of 1.5 − 1.5 · d is
        // clamped, so the brush is fully opaque up to a third of the radius and fades to nothing
        // at the rim.
        const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16) / 16;
        return Pixel{255, 255, 255, static_cast<std::uint8_t>(std::lround(255 * std::clamp(1.5 - 1.5 * d, 0.0, 1.0)))};
    });
    auto soft = add(make<Image>(softPic, 40, 40), snap->canvas().get());
    soft->setPosition(50, 0);
    soft->setBlendMode(BlendMode::Erase);
    // Shares a batch with the soft brush but uses normal blending, so one batch has to handle both
    // modes. The bar spans x 230 to 250 over the full height and stays clear of both holes.
    rect(snap->canvas().get(), 0, 0, 20, 100, 1, 1, 1);
    snap->invalidateCanvas();
    frame = draw();
    EXPECT_TRUE(near(at(frame, 190, 160), 0, 255, 0)) << "marks persist";
    EXPECT_TRUE(near(at(frame, 290, 160), 0, 255, 0)) << "the soft brush's opaque middle";
    // Sixteen units from the brush centre on a radius of 20 is d = 0.8, so the alpha is about 0.3.
    // Roughly 70 per cent of the red remains and 30 per cent of the green shows through, both well
    // above 40.
    const Rgba8 rim = at(frame, 306, 160);
    EXPECT_GT(rim.r, 40) << "its soft rim erases only part";
    EXPECT_GT(rim.g, 40);
    EXPECT_TRUE(near(at(frame, 240, 160), 255, 255, 255)) << "a normal canvas draw";
    EXPECT_TRUE(near(at(frame, 240, 130), 255, 255, 255));
    EXPECT_TRUE(support::matchesGolden(frame, "mask_snapshot_erase"));

    // The picture only changes when asked: a changed group shows after the next repaint.
    auto fill = std::static_pointer_cast<Rect>(snap->group()->child(1));
    // This is the red rectangle, the group's only child; child() counts from 1.
    fill->setFillColor(1, 0, 1);
    EXPECT_TRUE(near(at(draw(), 150, 130), 255, 0, 0)) << "no invalidate, no repaint";

    // Lost target contents (and a lost device) repaint the group as it is now and replay every
    // canvas draw since the last invalidate.
    struct Reset {
        bool deviceLost;
        double r, g, b;
    } const resets[] = {{false, 1, 0, 1}, {true, 1, 1, 0}};
    // The order matters further down: the last case leaves the painted picture yellow, and the
    // half-transparent probe after the loop relies on that.
    for (const Reset& c : resets) {
        SCOPED_TRACE(c.deviceLost ? "device reset" : "targets reset");
        fill->setFillColor(c.r, c.g, c.b);
        // The new fill colour was set without an invalidate, so seeing it afterwards proves that
        // the group was painted again and not that an old texture happened to survive.
        renderer().handleReset(c.deviceLost);
        const RgbaImage again = draw();
        EXPECT_TRUE(near(at(again, 150, 130), int(c.r * 255), int(c.g * 255), int(c.b * 255))) << "repainted";
        EXPECT_TRUE(near(at(again, 190, 160), 0, 255, 0)) << "hard brush replayed";
        EXPECT_TRUE(near(at(again, 290, 160), 0, 255, 0)) << "soft brush replayed";
        EXPECT_TRUE(near(at(again, 240, 160), 255, 255, 255)) << "normal canvas draw replayed";
    }

    // An ordinary object: its alpha composites the whole picture; invalidate() starts over.
    fill->setFillColor(1, 0, 0);
    snap->setAlpha(0.5);
    // The red set just above is not painted yet, as nothing has asked for a repaint. Yellow at
    // half over green gives 128 in red, while green is full in both layers and stays 255.
    EXPECT_TRUE(near(at(draw(), 150, 130), 128, 255, 0)) << "yellow at half over green";
    snap->setAlpha(1);
    // Drops the stored batches and paints the group afresh, so the holes and the white bar go and
    // the waiting red fill appears.
    snap->invalidate();
    frame = draw();
    EXPECT_TRUE(near(at(frame, 190, 160), 255, 0, 0)) << "erase marks are gone";
    EXPECT_TRUE(near(at(frame, 240, 160), 255, 0, 0));
    EXPECT_TRUE(snap->history().empty());
}

TEST_F(MaskPictures, SnapshotsAndCapturesUseAtMostTwoPixelsPerUnit) {
    struct Case {
        int w, h;
        int snapPixels;   // width of the 200-unit snapshot's texture
        int capturePixels;  // width of the 100-unit capture
        bool isDouble;
    } const cases[] = {{480, 320, 200, 100, false}, {960, 640, 400, 200, true}, {1440, 960, 400, 200, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.w << " x " << c.h);
        // Each output size starts from an empty stage, otherwise the snapshot and the group of the
        // previous round would be drawn as well.
        stage = make<Stage>();
        if (!open(c.w, c.h)) GTEST_SKIP() << "no offscreen OpenGL renderer";
        // Gives 1, 2 and 3 for the three sizes. The third one exercises the cap: the 200-unit
        // snapshot stays at 400 pixels instead of growing to 600.
        const double scale = Letterbox::fit(c.w, c.h).scale;
        auto snap = add(make<Snapshot>(200, 100));
        snap->setPosition(240, 160);
        rect(snap->group().get(), 0, 0, 200, 100, 0, 0, 1);
        auto hole = add(make<Circle>(20), snap->canvas().get());
        hole->setBlendMode(BlendMode::Erase);
        snap->invalidateCanvas();
        const RgbaImage frame = draw();
        EXPECT_EQ(snap->renderState().pixelW, c.snapPixels);
        EXPECT_TRUE(near(at(frame, 240, 160), 0, 0, 0)) << "the erased middle, at the same content place";
        EXPECT_TRUE(near(at(frame, 200, 160), 0, 0, 255));

        // A masked group captured with its mask: the left half only.
        auto car = add(make<Group>());
        car->setPosition(100, 60);
        rect(car.get(), 0, 0, 100, 40, 1, 1, 0);
        // Two pixels at scale 50 make a mask 100 units across, exactly the group's width, with the
        // seam at its centre.
        car->setMask(greyMask(2, 2, [](int x, int) -> std::uint8_t { return x == 0 ? 255 : 0; }));
        car->setMaskScaleX(50);
        car->setMaskScaleY(50);
        const PictureRef shot = renderer().capture(*car, scale);
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->pixelW, c.capturePixels);
        EXPECT_EQ(shot->isDouble, c.isDouble);
        EXPECT_DOUBLE_EQ(shot->naturalW(), 100.0) << "the natural size is the group's size";
        EXPECT_DOUBLE_EQ(shot->naturalH(), 40.0);
        std::uint8_t left[4], right[4];
        // One eighth and seven eighths of the width keep both samples far from the seam in the
        // middle, where filtering could mix the two halves.
        shot->pixelAt(shot->pixelW / 8, shot->pixelH / 2, left);
        shot->pixelAt(shot->pixelW * 7 / 8, shot->pixelH / 2, right);
        EXPECT_EQ(left[3], 255);
        EXPECT_EQ(left[0], 255);
        EXPECT_EQ(right[3], 0) << "masked out in the capture";
    }
}

// [SECTION] Drivers without custom blend modes

TEST(MaskDegrade, SoftwareRendererLogsOnceAndDrawsMasksUnmasked) {
    // Brings up the offscreen video driver (and keeps it up while our own window lives).
    auto video = OffscreenRenderer::create(16, 16);
    if (!video) GTEST_SKIP() << "no offscreen video";
    SDL_Window* window = SDL_CreateWindow("software", 0, 0, 480, 320, SDL_WINDOW_HIDDEN);
    if (!window) GTEST_SKIP() << "no window: " << SDL_GetError();
    std::vector<std::string> lines;
    // The sink writes into a local vector through a reference, so it has to be replaced before
    // this test returns.
    setLogSink([&](std::uint64_t, std::string_view line) { lines.emplace_back(line); });
    SdlRendererOptions options;
    options.driver = "software";
    options.vsync = false;
    // The environment's choice outranks the renderer's hint; step it aside for this one.
    unsetenv("SDL_RENDER_DRIVER");
    auto soft = SdlRenderer::create(window, options);
    // Set again straight after creation and ahead of the early exit below, so that tests running
    // later in this process find the OpenGL driver chosen whichever way this one ends.
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    // Only what was logged during create() is counted: the notice about masks is expected there,
    // once, and not at the first masked object.
    setLogSink({});
    if (!soft || soft->driverName() != "software") {
        SDL_DestroyWindow(window);
        GTEST_SKIP() << "no software renderer here";
    }
    soft->setKeepFrames(true);
    EXPECT_FALSE(soft->customBlendModes());
    const auto refusals =
        std::count_if(lines.begin(), lines.end(), [](const std::string& l) { return l.find("masks draw unmasked") != std::string::npos; });
    EXPECT_EQ(refusals, 1);

    auto stage = make<Stage>();
    auto top = make<Group>();
    auto masked = make<Rect>(100, 100);
    masked->setPosition(120, 160);
    masked->setFillColor(1, 0, 0);
    // An all-black mask would hide the rectangle completely, so the red found at its centre can
    // only mean that the mask was not applied.
    masked->setMask(greyMask(2, 2, [](int, int) -> std::uint8_t { return 0; }));
    stage->insert(masked);
    auto snap = make<Snapshot>(100, 100);
    snap->setPosition(360, 160);
    stage->insert(snap);
    auto fill = make<Rect>(100, 100);
    fill->setFillColor(0, 0, 1);
    snap->group()->insert(fill);
    auto brush = make<Circle>(30);
    brush->setBlendMode(BlendMode::Erase);
    snap->canvas()->insert(brush);
    snap->invalidateCanvas();
    soft->drawFrame(*stage, *top, Letterbox::fit(480, 320));
    RgbaImage frame;
    ASSERT_TRUE(soft->readPixels(frame));
    EXPECT_TRUE(near(support::pixelAt(frame, 120, 160), 255, 0, 0)) << "unmasked";
    // The brush sits on the snapshot's centre, exactly under this probe. Drawn as an ordinary
    // circle or as a working eraser, it would have changed the blue.
    EXPECT_TRUE(near(support::pixelAt(frame, 360, 160), 0, 0, 255)) << "erase does nothing";
    // The renderer draws into this window, so it goes first.
    soft.reset();
    SDL_DestroyWindow(window);
}

// [SECTION] Logic without a GPU: masked hits

// A black cover over the whole content area with the iris mask on it: a point hits the cover
// unless it lies in the pinhole.
TEST(MaskedHits, IrisCoverIsHitEverywhereButInThePinholeAtEveryScale) {
    auto stage = make<Stage>();
    stage->setAnchor(0, 0);
    auto cover = make<Rect>(480, 320);
    cover->setPosition(240, 160);
    cover->setMask(irisMask());
    stage->insert(cover);
    ASSERT_TRUE(cover->isHitTestMasked()) << "on once a mask is set";

    struct Case {
        double scale;
        double dx, dy;  // from the pinhole's centre
        bool hit;
        const char* where;
    } const cases[] = {
        {1.0, 0, 0, false, "inside"},          {1.0, 23, 0, false, "edge, in"},
        {1.0, 0, -25, true, "edge, out"},      {1.0, 200, 140, true, "far"},
        {0.001, 0, 0, false, "inside"},        {0.001, 0.5, 0, true, "edge, out"},
        {0.001, -200, -150, true, "far"},      {1.25, -29, 0, false, "edge, in"},
        {1.25, 0, 31, true, "edge, out"},      {1.25, 5, 5, false, "inside"},
        {1.25, 230, -150, true, "far"},
    };
    // The edge cases sit one unit either side of the hole's radius: 23 and 25 around 24 at scale
    // 1, 29 and 31 around 30 at scale 1.25. At 0.001 half a unit is already outside the whole mask
    // picture, so the hit relies on its white edge being extended.
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "scale " << c.scale << ", " << c.where);
        cover->setMaskScaleX(c.scale);
        cover->setMaskScaleY(c.scale);
        const auto hits = buildHitList(stage, nullptr, {240 + c.dx, 160 + c.dy});
        // An empty list and a list led by another object both count as a miss.
        EXPECT_EQ(!hits.empty() && hits.front() == cover, c.hit);
    }
}

TEST(MaskedHits, MaskScalesBelowTheFloorAndOffCentreAnchorsStillPlaceTheMask) {
    auto stage = make<Stage>();
    stage->setAnchor(0, 0);
    auto cover = make<Rect>(100, 100);
    cover->setAnchor(1, 1);  // the picture's centre is at (−50, −50) in its frame
    cover->setPosition(200, 200);
    cover->setMask(irisMask());
    stage->insert(cover);
    // Zero and negative scales are raised to the smallest positive one. A scale of exactly zero
    // would leave no way to map a touch point back into the mask.
    cover->setMaskScaleX(0);
    cover->setMaskScaleY(-3);
    EXPECT_DOUBLE_EQ(cover->maskScaleX(), 1e-6);
    EXPECT_DOUBLE_EQ(cover->maskScaleY(), 1e-6);
    EXPECT_TRUE(buildHitList(stage, nullptr, {150.0, 150.0}).empty()) << "the dot at the picture's centre";
    // Two units away is far beyond the mask's extent of 64 millionths of a unit, so the white edge
    // decides and the cover is hit.
    EXPECT_FALSE(buildHitList(stage, nullptr, {152.0, 150.0}).empty());
}

// [SECTION] Logic without a GPU: snapshots and captures

TEST(SnapshotLogic, CanvasDrawsMoveIntoTheHistoryUntilTheNextInvalidate) {
    auto snap = make<Snapshot>(570, 360);
    EXPECT_TRUE(snap->workPending()) << "a new snapshot paints its group on first draw";
    // Nothing is drawn in this test, so the flag for the first paint is cleared by hand; the later
    // workPending() check then speaks for the waiting canvas batches.
    snap->renderState().repaint = false;

    auto mist = make<Rect>(570, 360);
    snap->canvas()->insert(mist);
    // Moved after the insert but before the batch is taken. The batch has to record the canvas's
    // place at that moment, or a replay would put the old marks wherever the canvas is by then.
    snap->canvas()->setPosition(10, 0);
    snap->invalidateCanvas();
    auto dab = make<Circle>(8);
    dab->setBlendMode(BlendMode::Erase);
    snap->canvas()->insert(dab);
    snap->invalidateCanvas();
    snap->invalidateCanvas();  // nothing new on the canvas: no empty batch

    EXPECT_EQ(snap->canvas()->numChildren(), 0);
    ASSERT_EQ(snap->history().size(), 2u);
    // The batch becomes the parent of the drawn object, which is what keeps it alive and unremoved
    // for replays until invalidate().
    EXPECT_EQ(mist->parent(), snap->history()[0].get());
    EXPECT_EQ(dab->parent(), snap->history()[1].get());
    EXPECT_DOUBLE_EQ(snap->history()[0]->localMatrix().tx, 10.0) << "where the canvas was when drawn";
    EXPECT_FALSE(mist->isRemoved()) << "kept for replays";
    EXPECT_TRUE(snap->workPending());

    snap->invalidate();
    EXPECT_TRUE(snap->history().empty());
    EXPECT_TRUE(mist->isRemoved());
    EXPECT_TRUE(dab->isRemoved());
    EXPECT_TRUE(snap->renderState().repaint);
}

TEST(SnapshotLogic, IsAnOrdinaryBoxAndRemovalFreesEverythingItHolds) {
    auto stage = make<Stage>();
    stage->setAnchor(0, 0);
    auto snap = make<Snapshot>(200, 100);
    snap->setPosition(240, 160);
    stage->insert(snap);
    auto inGroup = make<Rect>(10, 10);
    snap->group()->insert(inGroup);
    auto drawn = make<Circle>(5);
    snap->canvas()->insert(drawn);
    snap->invalidateCanvas();
    // Left on the canvas without an invalidateCanvas(), so removal is tested for each place that
    // can hold an object: the group, the history and the canvas.
    auto waiting = make<Circle>(5);
    snap->canvas()->insert(waiting);

    // The touch area is w × h about the anchor; what it holds takes no touches of its own.
    const auto inside = buildHitList(stage, nullptr, {335, 205});
    ASSERT_EQ(inside.size(), 1u);
    EXPECT_EQ(inside.front(), snap);
    EXPECT_TRUE(buildHitList(stage, nullptr, {345, 160}).empty());
    EXPECT_DOUBLE_EQ(snap->contentBounds().xMin, 140);
    // The width grows about the centre, so the left edge moves from 240 − 100 = 140 to 240 − 150 =
    // 90.
    snap->setWidth(300);
    EXPECT_DOUBLE_EQ(snap->contentBounds().xMin, 90);

    // Removal: the texture goes, and so do the groups and everything in them.
    auto token = std::make_shared<int>(1);
    std::weak_ptr<int> watch = token;
    // Stands in for a texture: this form of shared_ptr shares ownership with the token, so the
    // weak pointer shows when the snapshot lets go of it.
    snap->renderState().texture = std::shared_ptr<void>(token, token.get());
    token.reset();
    snap->removeSelf();
    // The test still holds the snapshot itself, so the release must come from removeSelf() and not
    // from the object's destruction.
    EXPECT_TRUE(watch.expired());
    EXPECT_TRUE(inGroup->isRemoved());
    EXPECT_TRUE(drawn->isRemoved());
    EXPECT_TRUE(waiting->isRemoved());
    EXPECT_TRUE(snap->history().empty());
    snap->invalidate();  // safe on a removed handle
    snap->invalidateCanvas();
    EXPECT_EQ(stage->numChildren(), 0);
}

TEST(SnapshotLogic, NullRendererCapturesAreSizedLikeDrawnOnes) {
    NullRenderer null;
    auto group = make<Group>();
    auto body = make<Rect>(81, 40);
    group->insert(body);
    group->setScale(2, 1);
    for (const double scale : {0.5, 1.0, 1.49, 1.5, 2.0, 3.375}) {
        SCOPED_TRACE(::testing::Message() << "content scale " << scale);
        const PictureRef shot = null.capture(*group, scale);
        // The density switches at 1.5 and stops at 2: a scale of 1.49 gives 162 × 40 pixels, 1.5
        // gives 324 × 80, and 3.375 gives the same. The 162 is the child's 81 units times the
        // group's own scale of 2.
        const int d = scale >= 1.5 ? 2 : 1;
        EXPECT_EQ(shot->pixelW, 162 * d);
        EXPECT_EQ(shot->pixelH, 40 * d);
        EXPECT_DOUBLE_EQ(shot->naturalW(), 162);
        EXPECT_EQ(shot->isDouble, d == 2);
        EXPECT_EQ(shot->rgba.size(), static_cast<std::size_t>(shot->pixelW) * shot->pixelH * 4);
    }
}

// [SECTION] Logic without a GPU: mask geometry

TEST(MaskGeometry, ClampedMaskCoversTheReachWithEdgeTexelsPinned) {
    struct Case {
        const char* name;
        Bounds mask, reach;
        // Rectangles expected in the mesh. The mask's edges cut the reach into at most 3 × 3; a
        // side on which the reach does not pass the mask adds no column or row, so the third case
        // has two columns and one row.
        int cells;
    };
    auto box = [](double x0, double y0, double x1, double y1) {
        Bounds b;
        b.add(Point{x0, y0});
        b.add(Point{x1, y1});
        return b;
    };
    const Case cases[] = {
        {"reach all round", box(-1, -1, 1, 1), box(-10, -8, 12, 6), 9},
        {"reach inside the mask", box(-10, -10, 10, 10), box(-2, -2, 2, 2), 1},
        {"reach off to the right", box(-1, -1, 1, 1), box(0, -1, 30, 1), 2},
        {"a dot of a mask", box(-0.0001, -0.0001, 0.0001, 0.0001), box(-100, -100, 100, 100), 9},
    };
    // Different sizes, so that a mix-up of the two axes gives wrong coordinates: the half texel is
    // 0.0625 across and 0.125 down.
    const int W = 8, H = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Mesh mesh;
        appendClampedMask(mesh, c.mask, c.reach, W, H);
        ASSERT_EQ(mesh.indices.size(), static_cast<std::size_t>(c.cells) * 6);
        Bounds covered, want = c.mask;
        want.add(c.reach);
        double area = 0;
        for (std::size_t t = 0; t < mesh.indices.size(); t += 3) {
            const MeshVertex& a = mesh.vertices[mesh.indices[t]];
            const MeshVertex& b = mesh.vertices[mesh.indices[t + 1]];
            const MeshVertex& d = mesh.vertices[mesh.indices[t + 2]];
            // Half the cross product of two sides, taken as an absolute value so that the winding
            // of a triangle does not matter.
            area += std::abs((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
        }
        for (const MeshVertex& v : mesh.vertices) {
            covered.add(Point{v.x, v.y});
            // Outside the mask picture the coordinates sit on edge texel centres.
            if (v.x < c.mask.xMin - 1e-6) {
                // At the centre of an edge texel, linear filtering returns that texel alone.
                // Closer to the border, it could blend in whatever lies beyond the picture.
                EXPECT_NEAR(v.u, 0.5 / W, 1e-6);
            }
            if (v.x > c.mask.xMax + 1e-6) {
                EXPECT_NEAR(v.u, 1 - 0.5 / W, 1e-6);
            }
            if (v.y < c.mask.yMin - 1e-6) {
                EXPECT_NEAR(v.v, 0.5 / H, 1e-6);
            }
            if (v.y > c.mask.yMax + 1e-6) {
                EXPECT_NEAR(v.v, 1 - 0.5 / H, 1e-6);
            }
        }
        EXPECT_NEAR(covered.xMin, want.xMin, 1e-4);
        EXPECT_NEAR(covered.xMax, want.xMax, 1e-4);
        EXPECT_NEAR(covered.yMin, want.yMin, 1e-4);
        EXPECT_NEAR(covered.yMax, want.yMax, 1e-4);
        // With the outer bounds already matched, a gap would make the sum too small and an overlap
        // too large. The tolerance is relative because the areas run from 62 to 40000.
        EXPECT_NEAR(area, want.width() * want.height(), 1e-3 * want.width() * want.height()) << "no gaps, no overlaps";
    }
}

TEST(MaskGeometry, TurnedOutlinesAreCutToTheTargetAndAxisAlignmentIsRecognised) {
    std::vector<Point> diamond = {{0, -10}, {10, 0}, {0, 10}, {-10, 0}};
    Bounds right;
    right.add(Point{0, -20});
    right.add(Point{20, 20});
    // Cuts the outline in place. What remains is the triangle (0, −10), (10, 0), (0, 10), whose
    // area is 20 × 10 / 2 = 100.
    clipConvexToBox(diamond, right);
    ASSERT_GE(diamond.size(), 3u);
    double area = 0;
    // The shoelace sum, with the last corner joined back to the first. It does not mind repeated
    // points, which may arise where corners lie exactly on the cutting line.
    for (std::size_t i = 0; i < diamond.size(); ++i) {
        const Point a = diamond[i], b = diamond[(i + 1) % diamond.size()];
        area += a.x * b.y - b.x * a.y;
    }
    EXPECT_NEAR(std::abs(area) / 2, 100.0, 1e-9) << "the right half of a diamond of area 200";
    for (const Point& p : diamond) EXPECT_GE(p.x, -1e-12);

    std::vector<Point> away = {{50, 50}, {60, 50}, {60, 60}};
    clipConvexToBox(away, right);
    // A shape wholly outside must leave no points at all, not a flattened outline along the edge
    // of the box.
    EXPECT_TRUE(away.empty());

    // Mirroring and quarter turns still map an upright rectangle to an upright one, so they count
    // as aligned; even half a degree of turn does not.
    EXPECT_TRUE(isAxisAligned(Affine::trs(3, 4, 0, 2, -1)));
    EXPECT_TRUE(isAxisAligned(Affine::trs(3, 4, 90, 2, 3)));
    EXPECT_TRUE(isAxisAligned(Affine::trs(3, 4, 180, 0.5, 3)));
    EXPECT_FALSE(isAxisAligned(Affine::trs(3, 4, 45, 1, 1)));
    EXPECT_FALSE(isAxisAligned(Affine::trs(0, 0, 0.5, 1, 1)));
}

}  // namespace
