// Picture tests of the SDL renderer on the offscreen OpenGL driver: transforms, blending,
// letterboxing, sheets, strokes, fills, captures. Probes check the numbers that matter; a few
// small reference pictures catch everything else.
#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"
#include "engine/render/offscreen.hpp"
#include "engine/render/picture_cache.hpp"
#include "support/fixture_pictures.hpp"
#include "support/picture_compare.hpp"

namespace {

using namespace eng;
using support::Pixel;
using support::Rgba8;
using support::pictureFrom;

// Red, green / blue, white quadrants.
PictureRef quadrants(int size) {
    return pictureFrom(size, size, [size](int x, int y) -> Pixel {
        const bool right = x >= size / 2, bottom = y >= size / 2;
        if (!bottom) return right ? Pixel{0, 255, 0, 255} : Pixel{255, 0, 0, 255};
        return right ? Pixel{255, 255, 255, 255} : Pixel{0, 0, 255, 255};
    });
}

::testing::AssertionResult near(Rgba8 got, int r, int g, int b, int tolerance = 3) {
    return support::nearColour(got, r, g, b, tolerance);
}

using Render = support::OffscreenStage;

#define OPEN_OR_SKIP(w, h) \
    if (!open(w, h)) GTEST_SKIP() << "no offscreen OpenGL renderer; SDL's reason is in the log"

// [SECTION] Transforms, tint and alpha

TEST_F(Render, TintedRotatedScaledImageInGroupLandsWhereTheDisplayListSaysItIs) {
    OPEN_OR_SKIP(240, 160);
    auto group = add(make<Group>());
    group->setPosition(240, 160);
    group->setRotation(30);
    group->setAlpha(0.8);
    auto img = add(make<Image>(quadrants(16), 80, 40), group.get());
    img->setPosition(10, -5);
    img->setScale(1.5, -1.0);  // mirrored vertically: red and green at the bottom on screen
    img->setFillColor(1.0, 1.0, 0.5);
    const RgbaImage frame = draw();

    // Quadrant centres in the image's frame; the renderer must agree with localToContent.
    EXPECT_TRUE(near(atLocal(frame, *img, -20, -10), 204, 0, 0));
    EXPECT_TRUE(near(atLocal(frame, *img, 20, -10), 0, 204, 0));
    EXPECT_TRUE(near(atLocal(frame, *img, -20, 10), 0, 0, 102));
    EXPECT_TRUE(near(atLocal(frame, *img, 20, 10), 204, 204, 102));
    EXPECT_TRUE(near(atLocal(frame, *img, 0, 30), 0, 0, 0));  // outside the box
    EXPECT_TRUE(support::matchesGolden(frame, "render_image_transform"));
}

TEST_F(Render, TreeRulesForVisibilityAlphaScaleMissingPicturesAndClipping) {
    OPEN_OR_SKIP(240, 160);
    // Invisible subtree.
    auto hidden = add(make<Group>());
    hidden->setVisible(false);
    add(make<Rect>(40, 40), hidden.get())->setPosition(40, 40);
    // Alpha multiplies down the tree: 0.5 × 0.5 of white.
    auto faded = add(make<Group>());
    faded->setAlpha(0.5);
    auto half = add(make<Rect>(40, 40), faded.get());
    half->setPosition(120, 40);
    half->setAlpha(0.5);
    // Zero scale draws nothing.
    auto flat = add(make<Rect>(40, 40));
    flat->setPosition(200, 40);
    flat->setXScale(0);
    // A missing picture is a grey box of the drawn size.
    auto missing = std::make_shared<Picture>();
    missing->path = "nowhere.png";
    add(make<Image>(missing, 40, 20))->setPosition(280, 40);
    // A container clips its children to its own box.
    auto box = add(make<Container>(40, 40));
    box->setPosition(400, 40);
    add(make<Rect>(100, 100), box.get())->setFillColor(0, 1, 0);
    const RgbaImage frame = draw();

    EXPECT_TRUE(near(at(frame, 40, 40), 0, 0, 0)) << "invisible";
    EXPECT_TRUE(near(at(frame, 120, 40), 64, 64, 64)) << "alpha down the tree";
    EXPECT_TRUE(near(at(frame, 200, 40), 0, 0, 0)) << "zero scale";
    EXPECT_TRUE(near(at(frame, 280, 40), 128, 128, 128)) << "missing picture";
    EXPECT_TRUE(near(at(frame, 280, 56), 0, 0, 0)) << "missing box keeps the drawn size";
    EXPECT_TRUE(near(at(frame, 400, 40), 0, 255, 0)) << "inside the container";
    EXPECT_TRUE(near(at(frame, 400, 66), 0, 0, 0)) << "clipped below";
    EXPECT_TRUE(near(at(frame, 374, 40), 0, 0, 0)) << "clipped left";
}

// [SECTION] Blending

struct BlendCase {
    const char* source;  // "rect", "straight" or "premultiplied" picture
    BlendMode mode;
    double objectAlpha;
};

TEST_F(Render, BlendModesMatchTheTableForStraightAndPremultipliedSources) {
    OPEN_OR_SKIP(48, 32);
    EXPECT_TRUE(renderer().customBlendModes()) << "the GL driver should take the custom modes";
    const double S[3] = {0.8, 0.4, 0.2};
    const double coverage = 0.6;  // tint alpha for the rect, pixel alpha for the pictures
    const double D = 128.0 / 255.0;
    renderer().setClearColor(D, D, D);
    const auto straight = pictureFrom(4, 4, [&](int, int) {
        return Pixel{204, 102, 51, 153};
    });
    const auto premultiplied = pictureFrom(4, 4, [&](int, int) {
        return Pixel{122, 61, 31, 153};
    }, true);

    const BlendCase cases[] = {
        {"rect", BlendMode::Normal, 1.0},          {"rect", BlendMode::Add, 0.5},
        {"rect", BlendMode::Multiply, 1.0},        {"rect", BlendMode::Screen, 0.5},
        {"straight", BlendMode::Normal, 0.5},      {"straight", BlendMode::Add, 1.0},
        {"straight", BlendMode::Multiply, 0.5},    {"straight", BlendMode::Screen, 1.0},
        {"premultiplied", BlendMode::Normal, 0.5}, {"premultiplied", BlendMode::Add, 1.0},
        {"premultiplied", BlendMode::Multiply, 1.0}, {"premultiplied", BlendMode::Screen, 0.5},
    };
    for (const BlendCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.source << " mode " << static_cast<int>(c.mode) << " alpha "
                                          << c.objectAlpha);
        stage = make<Stage>();
        ObjectRef obj;
        const std::string source = c.source;
        if (source == "rect") {
            auto r = make<Rect>(480, 320);
            r->setFillColor(S[0], S[1], S[2], coverage);
            obj = r;
        } else {
            obj = make<Image>(source == "straight" ? straight : premultiplied, 480, 320);
        }
        obj->setPosition(240, 160);
        obj->setAlpha(c.objectAlpha);
        obj->setBlendMode(c.mode);
        stage->insert(obj);
        const Rgba8 got = at(draw(), 240, 160);

        const double A = coverage * c.objectAlpha;
        int want[3];
        for (int k = 0; k < 3; ++k) {
            double v = 0;
            switch (c.mode) {
                case BlendMode::Normal: v = S[k] * A + D * (1 - A); break;
                case BlendMode::Add: v = D + S[k] * A; break;
                case BlendMode::Screen: v = S[k] * A * (1 - D) + D; break;
                // SDL's multiply keeps the destination where the source is transparent; a
                // premultiplied source brings its alpha in its colour.
                case BlendMode::Multiply: v = (source == "premultiplied" ? S[k] * A : S[k]) * D + D * (1 - A); break;
                case BlendMode::Erase: break;  // canvas-only, not in this table
            }
            want[k] = static_cast<int>(std::lround(std::min(1.0, v) * 255));
        }
        EXPECT_TRUE(near(got, want[0], want[1], want[2], 4));
    }
}

TEST_F(Render, AdditiveCirclesSumWhereTheyOverlap) {
    OPEN_OR_SKIP(240, 160);
    auto red = add(make<Circle>(60));
    red->setPosition(200, 160);
    red->setFillColor(1, 0, 0);
    red->setBlendMode(BlendMode::Add);
    auto green = add(make<Circle>(60));
    green->setPosition(280, 160);
    green->setFillColor(0, 1, 0);
    green->setBlendMode(BlendMode::Add);
    const RgbaImage frame = draw();

    EXPECT_TRUE(near(at(frame, 240, 160), 255, 255, 0));
    EXPECT_TRUE(near(at(frame, 160, 160), 255, 0, 0));
    EXPECT_TRUE(near(at(frame, 320, 160), 0, 255, 0));
    EXPECT_TRUE(near(at(frame, 240, 110), 0, 0, 0));
    EXPECT_TRUE(support::matchesGolden(frame, "render_add_circles"));
}

// [SECTION] Letterbox

struct FitCase {
    const char* name;
    int w, h;
    double scale;
    double marginX, marginY;  // pixels of clear colour on each side
};

TEST(Letterbox, ContentIsCentredAndFillsOneAxis) {
    const FitCase cases[] = {
        {"3:2", 960, 640, 2.0, 0.0, 0.0},
        {"4:3", 1024, 768, 1024.0 / 480.0, 0.0, (768.0 - 320.0 * 1024.0 / 480.0) / 2.0},
        {"16:9", 1920, 1080, 3.375, 150.0, 0.0},
        {"19.5:9", 2532, 1170, 3.65625, 388.5, 0.0},
    };
    for (const FitCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Letterbox box = Letterbox::fit(c.w, c.h);
        EXPECT_NEAR(box.scale, c.scale, 1e-9);
        EXPECT_NEAR(box.toPixelX(0), c.marginX, 1e-6);
        EXPECT_NEAR(box.toPixelX(480), c.w - c.marginX, 1e-6);
        EXPECT_NEAR(box.toPixelY(0), c.marginY, 1e-6);
        EXPECT_NEAR(box.toPixelY(320), c.h - c.marginY, 1e-6);
        EXPECT_LE(box.soX, 0.0);
        EXPECT_LE(box.soY, 0.0);
        // Touches map back through the inverse.
        EXPECT_NEAR(box.toContentX(box.toPixelX(123.25)), 123.25, 1e-9);
        EXPECT_NEAR(box.toContentY(box.toPixelY(-17.5)), -17.5, 1e-9);
    }
}

TEST_F(Render, WideWindowShowsClearMarginsAndArtReachingIntoThem) {
    OPEN_OR_SKIP(195, 90);  // 19.5:9: 135 content pixels wide, 30 px margins
    renderer().setClearColor(0, 0, 1);
    auto content = add(make<Rect>(480, 320));
    content->setPosition(240, 160);
    content->setFillColor(1, 1, 1);
    // Wider art than the content area fills the margins: the viewport must not clip it.
    auto bar = add(make<Rect>(700, 40));
    bar->setPosition(240, 280);
    bar->setFillColor(1, 0, 0);
    const RgbaImage frame = draw();

    EXPECT_TRUE(near(support::pixelAt(frame, 5, 30), 0, 0, 255)) << "left margin";
    EXPECT_TRUE(near(support::pixelAt(frame, 189, 30), 0, 0, 255)) << "right margin";
    EXPECT_TRUE(near(support::pixelAt(frame, 97, 30), 255, 255, 255)) << "content";
    EXPECT_TRUE(near(support::pixelAt(frame, 31, 30), 255, 255, 255)) << "content's left edge";
    EXPECT_TRUE(near(support::pixelAt(frame, 5, 79), 255, 0, 0)) << "art in the margin";
    EXPECT_TRUE(support::matchesGolden(frame, "render_letterbox_19_5x9"));
}

// [SECTION] Sheets and sprites

TEST_F(Render, SheetFramesUseTheDeclaredContentSize) {
    OPEN_OR_SKIP(240, 160);
    // Four 8 × 8 pixel frames in a file declared as 64 × 16 content: frames of 16 × 16 units.
    const Pixel colours[4] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 255, 0, 255}};
    auto sheet = std::make_shared<ImageSheet>();
    sheet->picture = pictureFrom(32, 8, [&](int x, int) { return colours[x / 8]; });
    sheet->frameW = 16;
    sheet->frameH = 16;
    sheet->frameCount = 4;
    sheet->contentW = 64;
    sheet->contentH = 16;

    struct {
        int frame;
        int r, g, b;
    } const cases[] = {{1, 255, 0, 0}, {2, 0, 255, 0}, {3, 0, 0, 255}, {4, 255, 255, 0}, {5, 128, 128, 128}};
    double x = 60;
    for (const auto& c : cases) {
        add(make<Image>(sheet, c.frame, 60, 60))->setPosition(x, 100);
        x += 80;
    }
    Sequence seq;
    seq.name = "back";
    seq.frames = {4, 2};
    auto sprite = add(make<Sprite>(sheet, std::vector<Sequence>{seq}, 60, 60));
    sprite->setPosition(140, 220);
    sprite->setFrame(2);
    const RgbaImage frame = draw();

    x = 60;
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "frame " << c.frame);
        EXPECT_TRUE(near(at(frame, x, 100), c.r, c.g, c.b));
        x += 80;
    }
    EXPECT_TRUE(near(at(frame, 140, 220), 0, 255, 0)) << "sprite entry 2 shows frame 2";
    EXPECT_TRUE(support::matchesGolden(frame, "render_sheet_frames"));
}

// [SECTION] Polylines

TEST_F(Render, PolylineMitersGentleJoinsAndBevelsSharpOnes) {
    OPEN_OR_SKIP(240, 160);
    auto line = add(make<Polyline>());
    line->points = {{60, 250}, {180, 100}, {300, 250}, {330, 80}};
    line->strokeWidth = 24;
    line->setStroke(1, 1, 0);
    const RgbaImage frame = draw();
    const double h = 12;

    auto unit = [](Point a, Point b) {
        const double l = std::hypot(b.x - a.x, b.y - a.y);
        return Point{(b.x - a.x) / l, (b.y - a.y) / l};
    };
    auto probe = [&](Point p, Point dir, double dist) { return at(frame, p.x + dir.x * dist, p.y + dir.y * dist); };
    // Joins at points 2 (turn of about 103°: mitered) and 3 (about 131°: bevelled).
    for (int j = 1; j <= 2; ++j) {
        SCOPED_TRACE(::testing::Message() << "join " << j);
        const Point p = line->points[j];
        const Point d1 = unit(line->points[j - 1], p), d2 = unit(p, line->points[j + 1]);
        const double cosHalf = std::sqrt((1 + d1.x * d2.x + d1.y * d2.y) / 2);
        const Point out = unit({0, 0}, {d1.x - d2.x, d1.y - d2.y});
        if (j == 1) {
            EXPECT_TRUE(near(probe(p, out, h / cosHalf - 3), 255, 255, 0)) << "miter tip";
        } else {
            EXPECT_TRUE(near(probe(p, out, h * cosHalf - 3), 255, 255, 0)) << "bevel";
            EXPECT_TRUE(near(probe(p, out, h * cosHalf + 4), 0, 0, 0)) << "no miter past the limit";
        }
    }
    // Butt caps end at the end points.
    const Point first = line->points[0];
    const Point d = unit(first, line->points[1]);
    EXPECT_TRUE(near(at(frame, first.x + d.x * 4, first.y + d.y * 4), 255, 255, 0));
    EXPECT_TRUE(near(at(frame, first.x - d.x * 4, first.y - d.y * 4), 0, 0, 0));
    EXPECT_TRUE(support::matchesGolden(frame, "render_polyline"));
}

// [SECTION] Image fills and corner distortion

TEST_F(Render, ImageFillsWrapPerAxis) {
    OPEN_OR_SKIP(240, 160);
    // Tiles of 100 × 60 over a 200 × 120 rect centred on a tile: the outer columns and rows
    // show whatever the wrap mode makes of tile coordinates beyond [0, 1].
    struct {
        WrapMode wrapX, wrapY;
        double lx, ly;  // probe in the rect's frame
        int r, g, b;
    } const cases[] = {
        {WrapMode::Repeat, WrapMode::Repeat, -25, -15, 255, 0, 0},       // tile (0, 0), top-left
        {WrapMode::Repeat, WrapMode::Repeat, 75, -15, 255, 0, 0},        // repeated to the right
        {WrapMode::Clamp, WrapMode::Repeat, 75, -15, 0, 255, 0},         // clamped: the right edge stretches
        {WrapMode::MirroredRepeat, WrapMode::Repeat, 75, -15, 0, 255, 0},  // mirrored: right half first
        {WrapMode::Repeat, WrapMode::MirroredRepeat, -25, 45, 0, 0, 255},  // mirrored row: flipped upside down
        {WrapMode::Repeat, WrapMode::Repeat, -25, 45, 255, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "wrap " << static_cast<int>(c.wrapX) << "/" << static_cast<int>(c.wrapY)
                                          << " at " << c.lx << ", " << c.ly);
        stage = make<Stage>();
        auto rect = add(make<Rect>(200, 120));
        rect->setPosition(240, 160);
        TextureFill fill;
        fill.picture = quadrants(8);
        fill.scaleX = fill.scaleY = 0.5;
        rect->setTextureFill(fill);
        rect->textureFillMut()->wrapX = c.wrapX;
        rect->textureFillMut()->wrapY = c.wrapY;
        EXPECT_TRUE(near(atLocal(draw(), *rect, c.lx, c.ly), c.r, c.g, c.b));
    }
}

TEST_F(Render, RotatedWobblingFillAndDistortedCorners) {
    OPEN_OR_SKIP(240, 160);
    DisplayObject::setTimeSource([] { return 400.0; });
    auto rect = add(make<Rect>(200, 140));
    rect->setPosition(130, 160);
    TextureFill fill;
    fill.picture = quadrants(8);
    fill.scaleX = fill.scaleY = 0.25;
    fill.rotationDeg = 40;
    fill.offsetX = 0.25;
    fill.wrapX = WrapMode::Repeat;
    fill.effect = FillEffect::Wobble;
    fill.wobbleAmplitude = 6;
    rect->setTextureFill(fill);
    rect->textureFillMut()->wrapX = WrapMode::Repeat;
    rect->textureFillMut()->wrapY = WrapMode::MirroredRepeat;

    // A door pulled in at the top right and pushed down at the bottom left.
    auto door = add(make<Image>(quadrants(16), 120, 140));
    door->setPosition(370, 160);
    door->setCorners({0, 0, -20, 30, 0, 0, -50, 20});
    const RgbaImage frame = draw();
    DisplayObject::setTimeSource({});

    // The fill never leaves its rectangle: border vertices stay put under the wobble.
    EXPECT_TRUE(near(atLocal(frame, *rect, 0, -72), 0, 0, 0));
    EXPECT_TRUE(near(atLocal(frame, *rect, -102, 0), 0, 0, 0));
    const Rgba8 inside = atLocal(frame, *rect, -97, 0);
    EXPECT_GT(std::max({inside.r, inside.g, inside.b}), 200) << "the fill reaches its left edge";
    // The distorted door: the top-right corner moved in, the bottom-left one down.
    EXPECT_TRUE(near(atLocal(frame, *door, 55, -65), 0, 0, 0)) << "top right pulled in";
    EXPECT_TRUE(near(atLocal(frame, *door, -75, 85), 0, 0, 255)) << "bottom left pushed out";
    EXPECT_TRUE(support::matchesGolden(frame, "render_fill_corners"));
}

// [SECTION] Captures

TEST_F(Render, CaptureRendersTheGroupAtItsBoundsInStraightAlpha) {
    OPEN_OR_SKIP(240, 160);
    auto holder = add(make<Group>());
    holder->setPosition(100, 50);
    holder->setScale(2, 2);
    auto car = add(make<Group>(), holder.get());
    auto body = add(make<Rect>(20, 10), car.get());
    body->setFillColor(1, 0, 0);
    body->setAlpha(0.5);
    auto wheel = add(make<Rect>(4, 4), car.get());
    wheel->setPosition(8, 3);
    wheel->setFillColor(0, 0, 1);

    const PictureRef shot = renderer().capture(*car, 2.0);
    ASSERT_TRUE(shot);
    EXPECT_EQ(shot->pixelW, 80);  // 20 units × parent scale 2 × 2 px per unit
    EXPECT_EQ(shot->pixelH, 40);
    EXPECT_FALSE(shot->premultiplied);
    auto texel = [&](int x, int y) {
        const std::uint8_t* p = &shot->rgba[(static_cast<std::size_t>(y) * shot->pixelW + x) * 4];
        return Rgba8{p[0], p[1], p[2], p[3]};
    };
    const Rgba8 half = texel(10, 20);
    EXPECT_TRUE(near(half, 255, 0, 0, 4)) << "straight colour of a half-transparent red";
    EXPECT_NEAR(half.a, 128, 3);
    EXPECT_TRUE(near(texel(72, 34), 0, 0, 255)) << "the wheel, bottom right";
    EXPECT_EQ(texel(72, 34).a, 255);

    // The window is drawn again afterwards, with the captured picture on it.
    holder->removeSelf();
    auto copy = add(make<Image>(shot, 40, 20));
    copy->setPosition(240, 160);
    const RgbaImage frame = draw();
    EXPECT_TRUE(near(atLocal(frame, *copy, 16, 6), 0, 0, 255));
    EXPECT_TRUE(near(atLocal(frame, *copy, -10, -6), 128, 0, 0, 4));
}

// [SECTION] Batching

PictureRef solid(int w, int h, Pixel p) {
    return pictureFrom(w, h, [p](int, int) { return p; });
}

TEST_F(Render, ConsecutiveDrawsOfOneBlendBecomeOneCallInTheirOrder) {
    OPEN_OR_SKIP(240, 160);
    // Small pictures share texture pages, and untextured shapes join them: red image, blue
    // rect over it, green image over both, all normal blending.
    auto red = add(make<Image>(solid(8, 8, {255, 0, 0, 255}), 60, 60));
    red->setPosition(100, 80);
    auto blue = add(make<Rect>(60, 60));
    blue->setFillColor(0, 0, 1);
    blue->setPosition(130, 80);
    auto green = add(make<Image>(solid(16, 4, {0, 255, 0, 255}), 60, 60));
    green->setPosition(160, 80);
    draw();
    std::uint64_t before = renderer().geometryCalls();
    RgbaImage frame = draw();
    EXPECT_EQ(renderer().geometryCalls() - before, 1u);
    // Later draws stay on top where they overlap.
    EXPECT_TRUE(near(at(frame, 85, 80), 255, 0, 0));
    EXPECT_TRUE(near(at(frame, 115, 80), 0, 0, 255));
    EXPECT_TRUE(near(at(frame, 145, 80), 0, 255, 0));
    EXPECT_TRUE(near(at(frame, 175, 80), 0, 255, 0));

    // Another blend mode in the middle splits the run in three; the order still holds.
    blue->setBlendMode(BlendMode::Add);
    before = renderer().geometryCalls();
    frame = draw();
    EXPECT_EQ(renderer().geometryCalls() - before, 3u);
    EXPECT_TRUE(near(at(frame, 115, 80), 255, 0, 255));  // red + blue
    EXPECT_TRUE(near(at(frame, 145, 80), 0, 255, 0));

    // A large picture has a texture of its own: drawn between the two, it splits them too.
    blue->setBlendMode(BlendMode::Normal);
    auto big = add(make<Image>(solid(300, 20, {255, 255, 0, 128}), 40, 40));
    big->setPosition(130, 80);
    big->toBack();
    red->toBack();
    before = renderer().geometryCalls();
    frame = draw();
    EXPECT_EQ(renderer().geometryCalls() - before, 3u);
    EXPECT_TRUE(near(at(frame, 92, 80), 255, 0, 0));
    EXPECT_TRUE(near(at(frame, 128, 80), 0, 0, 255));
}

TEST_F(Render, PicturesSharingAPageShowNothingOfTheirNeighbours) {
    OPEN_OR_SKIP(240, 160);
    // Placed side by side in a page; each drawn 20 times magnified, where linear filtering
    // reaches past its edge texels.
    auto red = add(make<Image>(solid(4, 4, {255, 0, 0, 255}), 80, 80));
    red->setPosition(60, 80);
    auto green = add(make<Image>(solid(4, 4, {0, 255, 0, 255}), 80, 80));
    green->setPosition(180, 80);
    const RgbaImage frame = draw();
    for (const double d : {-39.5, 0.0, 39.5}) {
        EXPECT_TRUE(near(at(frame, 60 + d, 80), 255, 0, 0, 0)) << d;
        EXPECT_TRUE(near(at(frame, 60, 80 + d), 255, 0, 0, 0)) << d;
        EXPECT_TRUE(near(at(frame, 180 + d, 80), 0, 255, 0, 0)) << d;
        EXPECT_TRUE(near(at(frame, 180, 80 + d), 0, 255, 0, 0)) << d;
    }
}

TEST_F(Render, OpaquePicturesStillBlendBelowFullAlpha) {
    OPEN_OR_SKIP(240, 160);
    auto back = add(make<Rect>(480, 320));
    back->setFillColor(0, 0, 1);
    back->setPosition(240, 160);
    // Large enough for a texture of its own.
    auto photo = add(make<Image>(solid(300, 300, {255, 0, 0, 255}), 100, 100));
    photo->setPosition(120, 80);
    auto tinted = add(make<Image>(solid(300, 300, {255, 0, 0, 255}), 100, 100));
    tinted->setPosition(360, 80);
    tinted->setFillColor(1, 1, 1, 0.5);
    photo->setAlpha(0.5);
    RgbaImage frame = draw();
    EXPECT_TRUE(near(at(frame, 120, 80), 128, 0, 127));
    EXPECT_TRUE(near(at(frame, 360, 80), 128, 0, 127));
    photo->setAlpha(1.0);
    frame = draw();
    EXPECT_TRUE(near(at(frame, 120, 80), 255, 0, 0));
}

// [SECTION] Pictures' memory once uploaded

// Quadrants written to a PNG and read back as the cache would, file name and all.
PictureRef quadrantsFromFile(const std::string& file) {
    const PictureRef made = quadrants(8);
    made->rgba[3] = 0;  // one see-through corner pixel
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(made->rgba.data(), 8, 8, 32, 8 * 4, SDL_PIXELFORMAT_RGBA32);
    EXPECT_EQ(IMG_SavePNG(s, file.c_str()), 0) << SDL_GetError();
    SDL_FreeSurface(s);
    auto pic = std::make_shared<Picture>();
    pic->path = "quadrants.png";
    EXPECT_TRUE(loadPictureFile(file, *pic));
    pic->file = file;
    return pic;
}

TEST_F(Render, AnUploadedFilePictureKeepsOnlyItsAlphaAndReadsItsColoursAgain) {
    OPEN_OR_SKIP(240, 160);
    const std::string file = (std::filesystem::temp_directory_path() / "glimmerbay_render_drop.png").string();
    const PictureRef pic = quadrantsFromFile(file);
    add(make<Image>(pic, 80, 80))->setPosition(120, 80);
    const PictureRef made = quadrants(8);  // no file: kept whole
    add(make<Image>(made, 20, 20))->setPosition(20, 20);
    RgbaImage frame = draw();
    EXPECT_TRUE(near(at(frame, 100, 60), 255, 0, 0));
    EXPECT_TRUE(near(at(frame, 140, 100), 255, 255, 255));
    EXPECT_TRUE(pic->rgba.empty());
    EXPECT_FALSE(pic->hasPixels());
    EXPECT_EQ(made->rgba.size(), 8u * 8 * 4);
    // Hit tests and outlines read the kept alpha.
    EXPECT_EQ(pic->alphaAt(0, 0), 0);
    EXPECT_EQ(pic->alphaAt(5, 5), 255);
    const std::vector<std::uint8_t> alpha = pic->alphaPlane();
    ASSERT_EQ(alpha.size(), 64u);
    EXPECT_EQ(alpha[0], 0);
    EXPECT_EQ(alpha[63], 255);

    // A colour asked for is read from the file again.
    std::uint8_t c[4];
    pic->pixelAt(6, 1, c);
    EXPECT_TRUE(near(Rgba8{c[0], c[1], c[2], c[3]}, 0, 255, 0, 0));
    EXPECT_TRUE(pic->hasPixels());

    // A fresh device uploads again from those pixels, and drops them again.
    pic->texture.reset();
    frame = draw();
    EXPECT_TRUE(near(at(frame, 140, 60), 0, 255, 0));
    EXPECT_TRUE(pic->rgba.empty());

    // The file gone: the shape still draws and hits, in white.
    std::filesystem::remove(file);
    pic->texture.reset();
    frame = draw();
    EXPECT_TRUE(near(at(frame, 100, 100), 255, 255, 255));
    EXPECT_EQ(pic->alphaAt(0, 0), 0);
    pic->pixelAt(0, 7, c);
    EXPECT_EQ(c[3], 255);
}

}  // namespace
