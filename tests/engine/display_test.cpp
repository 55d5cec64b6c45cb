#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <vector>

#include "support/harness.hpp"

namespace {

using eng::make;

TEST(DisplayTree, InsertAtIndexFrontAndBack) {
    auto g = make<eng::Group>();
    auto a = make<eng::Rect>(1, 1), b = make<eng::Rect>(1, 1), c = make<eng::Rect>(1, 1), d = make<eng::Rect>(1, 1);
    g->insert(a);
    g->insert(b);
    g->insert(1, c);   // to the back
    g->insert(99, d);  // past the end: on top
    ASSERT_EQ(g->numChildren(), 4);
    EXPECT_EQ(g->child(1), c);
    EXPECT_EQ(g->child(4), d);
    a->toFront();
    EXPECT_EQ(g->child(4), a);
    d->toBack();
    EXPECT_EQ(g->child(1), d);
    EXPECT_EQ(g->child(0), nullptr);
    EXPECT_EQ(g->child(5), nullptr);
}

TEST(DisplayTree, ReparentingKeepsLocalNumbersAndRefusesCycles) {
    auto outer = make<eng::Group>();
    auto inner = make<eng::Group>();
    outer->insert(inner);
    inner->setPosition(100, 50);
    auto r = make<eng::Rect>(10, 10);
    r->setPosition(5, 6);
    r->setRotation(30);
    outer->insert(r);
    inner->insert(r);  // moves, keeps (5, 6, 30)
    EXPECT_EQ(outer->numChildren(), 1);
    EXPECT_EQ(r->parent(), inner.get());
    EXPECT_DOUBLE_EQ(r->x(), 5);
    EXPECT_DOUBLE_EQ(r->rotation(), 30);
    EXPECT_FALSE(inner->insert(outer));  // into its own descendant
    EXPECT_FALSE(inner->insert(inner));
    EXPECT_EQ(outer->parent(), nullptr);
}

TEST(DisplayTree, RemovedHandlesStaySafe) {
    auto g = make<eng::Group>();
    auto kid = make<eng::Rect>(4, 4);
    g->insert(kid);
    kid->setPosition(3, 4);
    kid->setAlpha(0.5);
    g->removeSelf();
    EXPECT_TRUE(kid->isRemoved());  // children go with their group
    kid->setPosition(100, 100);     // ignored
    kid->setAlpha(1);
    EXPECT_DOUBLE_EQ(kid->x(), 3);  // reads give the last values
    EXPECT_DOUBLE_EQ(kid->alpha(), 0.5);
    g->removeSelf();  // second remove: no-op
    auto other = make<eng::Group>();
    EXPECT_FALSE(other->insert(kid));  // a removed object never comes back
    EXPECT_EQ(other->numChildren(), 0);
}

TEST(DisplayProps, AlphaIsClampedOnEveryWrite) {
    auto r = make<eng::Rect>(1, 1);
    r->setAlpha(1.7);
    EXPECT_EQ(r->alpha(), 1.0);
    r->setAlpha(-0.2);
    EXPECT_EQ(r->alpha(), 0.0);
    r->setAlpha(std::nan(""));
    EXPECT_EQ(r->alpha(), 0.0);
    r->setProp(eng::Prop::Alpha, 3);
    EXPECT_EQ(r->alpha(), 1.0);
}

struct BoundsCase {
    double rotation, xScale, yScale, anchorX, anchorY;
    eng::Bounds expected;
};

TEST(DisplayBounds, GroupBoundsFollowRotationMirrorAndAnchor) {
    const BoundsCase cases[] = {
        {0, 1, 1, 0.5, 0.5, {-20, -10, 20, 10, false}},
        {90, 1, 1, 0.5, 0.5, {-10, -20, 10, 20, false}},
        {0, -1, 1, 0, 0, {-40, 0, 0, 20, false}},    // mirrored about the anchor
        {0, 2, -1, 0.5, 1, {-40, 0, 40, 20, false}},  // anchored at the bottom, flipped
        {180, 1, 1, 0, 0, {-40, -20, 0, 0, false}},
    };
    for (const auto& c : cases) {
        auto g = make<eng::Group>();
        auto r = make<eng::Rect>(40, 20);
        r->setAnchor(c.anchorX, c.anchorY);
        r->setRotation(c.rotation);
        r->setScale(c.xScale, c.yScale);
        g->insert(r);
        const eng::Bounds b = g->localBounds();
        EXPECT_NEAR(b.xMin, c.expected.xMin, 1e-9) << c.rotation << " " << c.xScale;
        EXPECT_NEAR(b.yMin, c.expected.yMin, 1e-9) << c.rotation << " " << c.xScale;
        EXPECT_NEAR(b.xMax, c.expected.xMax, 1e-9) << c.rotation << " " << c.xScale;
        EXPECT_NEAR(b.yMax, c.expected.yMax, 1e-9) << c.rotation << " " << c.xScale;
    }
}

TEST(DisplayBounds, EmptyGroupSitsAtItsOriginAndInvisibleChildrenCount) {
    auto g = make<eng::Group>();
    g->setPosition(30, 40);
    const eng::Bounds e = g->contentBounds();
    EXPECT_DOUBLE_EQ(e.xMin, 30);
    EXPECT_DOUBLE_EQ(e.yMax, 40);
    auto hidden = make<eng::Rect>(10, 10);
    hidden->setAlpha(0);
    hidden->setVisible(false);
    hidden->setPosition(100, 0);
    g->insert(hidden);
    EXPECT_DOUBLE_EQ(g->localBounds().xMax, 105);
}

TEST(DisplayBounds, AnchorChildrenPutsTheBoundsAnchorAtTheOrigin) {
    // An invisible arm 22 x 640 with a visible cloud at its top: anchored at the bottom centre,
    // the arm's lower end sits at the group's origin, so rotating the group swings the cloud.
    auto arm = make<eng::Group>();
    auto stick = make<eng::Rect>(22, 640);
    stick->setAlpha(0);
    stick->setPosition(0, 0);
    arm->insert(stick);
    auto cloud = make<eng::Rect>(100, 50);
    cloud->setPosition(0, -300);
    arm->insert(cloud);
    arm->setAnchor(0.5, 1);
    arm->setAnchorChildren(true);
    arm->setPosition(240, 800);
    const eng::Point bottom = stick->localToContent(0, 320);
    EXPECT_NEAR(bottom.x, 240, 1e-9);
    EXPECT_NEAR(bottom.y, 800, 1e-9);
    arm->setRotation(90);
    const eng::Point cloudCentre = cloud->localToContent(0, 0);
    EXPECT_NEAR(cloudCentre.x, 240 + 620, 1e-9);
    EXPECT_NEAR(cloudCentre.y, 800, 1e-9);
}

TEST(DisplayCoordinates, LocalToContentAndBackThroughTheStage) {
    support::Harness h;
    auto& e = h.engine();
    auto g = e.newGroup(e.stage());
    g->setPosition(100, 50);
    g->setRotation(90);
    g->setScale(2, 2);
    auto r = e.newRect(g, 10, 0, 4, 4);
    e.stage()->setY(-360);
    const eng::Point p = r->localToContent(0, 0);
    EXPECT_NEAR(p.x, 100, 1e-9);
    EXPECT_NEAR(p.y, 50 + 20 - 360, 1e-9);
    const eng::Point back = r->contentToLocal(p.x, p.y);
    EXPECT_NEAR(back.x, 0, 1e-9);
    EXPECT_NEAR(back.y, 0, 1e-9);
    g->setXScale(0);
    const eng::Point singular = r->contentToLocal(5, 5);
    EXPECT_EQ(singular.x, 0);
    EXPECT_EQ(singular.y, 0);
}

TEST(DisplayPictures, MissingPictureKeepsItsDrawnSizeAndLogsOnce) {
    support::Harness h;
    auto img = h.engine().newImageRect(h.engine().stage(), "images/nothing-here.png", 120, 80);
    auto again = h.engine().newImageRect(h.engine().stage(), "images/nothing-here.png", 10, 10);
    EXPECT_FALSE(img->picture()->loaded);
    EXPECT_DOUBLE_EQ(img->width(), 120);
    int lines = 0;
    for (const auto& l : h.logLines()) lines += l.find("nothing-here.png") != std::string::npos;
    EXPECT_EQ(lines, 1);
    auto natural = h.engine().newImage(nullptr, "images/also-missing.png");
    EXPECT_DOUBLE_EQ(natural->width(), 32);
}

struct DoubleName {
    const char* in;
    const char* out;
};

TEST(DisplayPictures, DoubledNamesNeverDoubleTwice) {
    const DoubleName cases[] = {{"images/a.png", "images/a@2x.png"},
                                {"images/mask_car_1@2x.png", ""},
                                {"images/x.y/b.jpg", "images/x.y/b@2x.jpg"},
                                {"noext", "noext@2x"}};
    for (const auto& c : cases) EXPECT_EQ(eng::PictureCache::doubledName(c.in), c.out) << c.in;
}

TEST(DisplaySheets, FramesAreCountedFromOneAcrossRowsAndScaledToPixels) {
    auto pic = std::make_shared<eng::Picture>();
    pic->loaded = true;
    pic->pixelW = 256;
    pic->pixelH = 64;
    eng::ImageSheet s{pic, 32, 32, 4, 128, 32};  // a 256 x 64 file declared as 128 x 32
    double x, y, w, hh;
    ASSERT_TRUE(s.frameRect(3, x, y, w, hh));
    EXPECT_DOUBLE_EQ(x, 128);
    EXPECT_DOUBLE_EQ(w, 64);
    EXPECT_FALSE(s.frameRect(0, x, y, w, hh));
    EXPECT_FALSE(s.frameRect(5, x, y, w, hh));
    eng::ImageSheet grid{pic, 32, 16, 8, 128, 32};
    ASSERT_TRUE(grid.frameRect(6, x, y, w, hh));
    EXPECT_DOUBLE_EQ(x, 64);  // second row, second column
    EXPECT_DOUBLE_EQ(y, 32);
}

TEST(DisplaySprites, SequencesAreTimedByTheClock) {
    support::Harness h;
    auto& e = h.engine();
    auto sheet = e.newImageSheet("images/missing-sheet.png", 32, 32, 16, 512, 32);
    eng::Sequence fly{"fly", 1, 16, {}, 320, 0, nullptr};  // 20 ms per entry
    eng::Sequence plop{"plop", 0, 0, {9, 3, 3}, 60, 1, nullptr};
    auto s = e.newSprite(e.stage(), sheet, {fly, plop});
    EXPECT_EQ(s->sequence(), "fly");
    EXPECT_FALSE(s->isPlaying());
    s->play();
    h.frames(6);  // 100 ms: entry 6
    EXPECT_EQ(s->frame(), 6);
    s->setSequence("plop");
    EXPECT_EQ(s->frame(), 9);
    EXPECT_FALSE(s->isPlaying());
    s->play();
    h.frames(2);  // 33 ms: second entry
    EXPECT_EQ(s->frame(), 3);
    h.frames(3);
    EXPECT_FALSE(s->isPlaying());  // played once, rests on its last entry
    EXPECT_EQ(s->frame(), 3);
    EXPECT_EQ(s->entry(), 3);
    s->play();  // a finished play-once sequence restarts at entry 1
    EXPECT_EQ(s->frame(), 9);
    s->setSequence("unknown");
    EXPECT_EQ(s->sequence(), "plop");
    EXPECT_TRUE(h.logged("unknown sequence"));
}

// Absurd sheet and sequence numbers (a frame a hair wide, a pass of 1e-300 ms) stay inside what
// an int holds; the sanitizer build checks every conversion.
TEST(DisplaySprites, AbsurdSheetNumbersStayInRange) {
    support::Harness h;
    auto& e = h.engine();
    auto hair = e.newImageSheet("images/missing-sheet.png", 1e-300, 32, 4, 512, 32);
    EXPECT_GE(hair->columns(), 1);
    auto s = e.newSprite(e.stage(), hair, {eng::Sequence{"blink", 1, 4, {}, 1e-300, 0, nullptr}});
    s->play();
    h.frames(3);
    EXPECT_GE(s->frame(), 1);
    EXPECT_LE(s->frame(), 4);
    EXPECT_EQ(h.errorCount(), 0u);
}

// After a play-once sequence ran out, only a bare play() restarts it at entry 1; a jump or a new
// sequence first makes play() start from the entry they set.
TEST(DisplaySprites, PlayAfterAFinishedPassStartsFromTheEntrySetSinceThen) {
    enum class Then { Nothing, SetFrame, SetSequence, SetSequenceAndFrame };
    struct Case {
        Then then;
        const char* sequence;  // after play()
        int entry;             // right after play()
        int frameLater;        // sheet frame one entry (20 ms) further
    };
    const Case cases[] = {
        {Then::Nothing, "once", 1, 2},
        {Then::SetFrame, "once", 3, 4},
        {Then::SetSequence, "other", 1, 6},
        {Then::SetSequenceAndFrame, "other", 2, 7},
    };
    for (const Case& c : cases) {
        support::Harness h;
        auto& e = h.engine();
        auto sheet = e.newImageSheet("images/missing-sheet.png", 32, 32, 16, 512, 32);
        eng::Sequence once{"once", 1, 4, {}, 80, 1, nullptr};    // frames 1-4, 20 ms each, one pass
        eng::Sequence other{"other", 5, 4, {}, 80, 1, nullptr};  // frames 5-8
        auto s = e.newSprite(e.stage(), sheet, {once, other});
        s->play();
        h.frames(6);  // 100 ms: the pass is over
        ASSERT_FALSE(s->isPlaying());
        ASSERT_EQ(s->entry(), 4);
        if (c.then == Then::SetFrame) s->setFrame(3);
        if (c.then == Then::SetSequence || c.then == Then::SetSequenceAndFrame) s->setSequence("other");
        if (c.then == Then::SetSequenceAndFrame) s->setFrame(2);
        s->play();
        EXPECT_EQ(s->sequence(), c.sequence);
        EXPECT_EQ(s->entry(), c.entry) << static_cast<int>(c.then);
        h.frames(2);  // 33 ms: one entry on
        EXPECT_EQ(s->frame(), c.frameLater) << static_cast<int>(c.then);
        EXPECT_TRUE(s->isPlaying());
    }
}

TEST(DisplaySprites, ThrowingSpriteListenerIsReportedAndPlaybackGoesOn) {
    support::Harness h;
    auto& e = h.engine();
    auto sheet = e.newImageSheet("images/missing-sheet.png", 32, 32, 16, 512, 32);
    auto s = e.newSprite(e.stage(), sheet, {eng::Sequence{"loop", 1, 4, {}, 80, 0, nullptr}});
    std::vector<eng::SpritePhase> seen;
    s->setSpriteListener([&](eng::Sprite&, eng::SpritePhase p) {
        seen.push_back(p);
        if (p == eng::SpritePhase::Next) throw std::runtime_error("sprite boom");
    });
    s->play();
    h.frames(6);  // 100 ms: entries 2, 3, 4, then the loop back to 1 and on to 2
    EXPECT_EQ(s->frame(), 2);
    EXPECT_TRUE(s->isPlaying());
    EXPECT_EQ(std::count(seen.begin(), seen.end(), eng::SpritePhase::Loop), 1);
    EXPECT_EQ(h.errorCount(), static_cast<std::size_t>(std::count(seen.begin(), seen.end(), eng::SpritePhase::Next)));
    EXPECT_TRUE(h.logged("sprite boom"));
}

support::HarnessOptions screen(int pixelW, int pixelH) {
    support::HarnessOptions o;
    o.pixelW = pixelW;
    o.pixelH = pixelH;
    return o;
}

// Captures a group at `at` holding one w × h rect with its top-left corner at the group's origin.
eng::ImageRef captureRect(support::Harness& h, eng::Point at, double w, double rectH) {
    auto& e = h.engine();
    auto g = e.newGroup(e.stage());
    g->setPosition(at.x, at.y);
    auto r = e.newRect(g, 0, 0, w, rectH);
    r->setAnchor(0, 0);
    return e.capture(g);
}

// A capture measures its group's bounds exactly, also where they are not whole pixels.
TEST(DisplayCaptures, ImageMeasuresTheBoundsAndSitsAtTheirCentre) {
    struct Case {
        int pixelW, pixelH;  // the screen, which decides 1 or 2 px per unit
        double w, h;
    };
    const Case cases[] = {{480, 320, 100.3, 40.5}, {960, 640, 100.3, 40.5}, {480, 320, 12, 7}};
    for (const Case& c : cases) {
        support::Harness h(screen(c.pixelW, c.pixelH));
        auto shot = captureRect(h, {50, 60}, c.w, c.h);
        EXPECT_DOUBLE_EQ(shot->width(), c.w) << c.pixelW << " " << c.w;
        EXPECT_DOUBLE_EQ(shot->height(), c.h) << c.pixelW << " " << c.h;
        EXPECT_DOUBLE_EQ(shot->x(), 50 + c.w / 2);
        EXPECT_DOUBLE_EQ(shot->y(), 60 + c.h / 2);
        const double density = c.pixelW >= 720 ? 2.0 : 1.0;
        EXPECT_EQ(shot->picture()->pixelW, static_cast<int>(std::ceil(c.w * density)));
    }
}

// A capture past the largest texture (8192 px on the null renderer) allocates nothing: it logs
// one line and gives a transparent stand-in of the group's size.
TEST(DisplayCaptures, PastTheLargestTextureFailsSoftly) {
    struct Case {
        int pixelW, pixelH;
        double w;
        int picturePixels;  // of the result: exact, or 1 for the stand-in
    };
    const Case cases[] = {
        {480, 320, 8000, 8000},  // within, at 1 px per unit
        {480, 320, 20000, 1},    {960, 640, 5000, 1},  // 10000 px at 2 px per unit
        {480, 320, 2e9, 1},      {480, 320, 1e12, 1},  // past what an int holds
    };
    for (const Case& c : cases) {
        support::Harness h(screen(c.pixelW, c.pixelH));
        auto shot = captureRect(h, {0, 0}, c.w, 2);
        ASSERT_TRUE(shot) << c.w;
        EXPECT_DOUBLE_EQ(shot->width(), c.w);
        EXPECT_EQ(shot->picture()->pixelW, c.picturePixels) << c.w;
        EXPECT_EQ(h.logged("largest texture"), c.picturePixels == 1) << c.w;
        EXPECT_EQ(h.errorCount(), 0u);
    }
}

struct LetterboxCase {
    int w, h;
    double scale, soX, soY;
};

TEST(Letterbox, FitsTheContentAreaIntoAnyWindow) {
    const LetterboxCase cases[] = {
        {960, 640, 2.0, 0, 0},             // 3:2
        {1024, 768, 2.1333333333333333, 0, -20},   // 4:3
        {1920, 1080, 3.375, -0.0 - 44.444444444444443, 0},  // 16:9
        {2532, 1170, 3.65625, -106.25641025641026, 0},     // 19.5:9
    };
    for (const auto& c : cases) {
        const eng::Letterbox l = eng::Letterbox::fit(c.w, c.h);
        EXPECT_NEAR(l.scale, c.scale, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(l.soX, c.soX, 1e-6) << c.w << "x" << c.h;
        EXPECT_NEAR(l.soY, c.soY, 1e-6) << c.w << "x" << c.h;
        // The content area's corners land inside the window, centred.
        EXPECT_NEAR(l.toPixelX(0) + l.toPixelX(480), c.w, 1e-6);
        EXPECT_NEAR(l.toPixelY(0) + l.toPixelY(320), c.h, 1e-6);
    }
}

}  // namespace
