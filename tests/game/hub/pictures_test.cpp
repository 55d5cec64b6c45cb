// The title and the hub as a player sees them: the real start-up, scenes and built assets drawn
// through the offscreen OpenGL renderer, compared with reference pictures. The clock, the random
// seeds and the physics are the harness's own, so every run draws the same frames.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <cmath>

#include "game/hub/loadgamescreenstuff.hpp"
#include "game/hub/startscreen.hpp"
#include "game/shell/gamestate.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

bool settled(support::Harness& h, const std::string& name) {
    auto& s = h.engine().scenes();
    return s.current() == name && !s.isMoving() && !s.hasPendingMove();
}

// A harness that draws into a w x h pixel screen.
std::unique_ptr<support::Harness> shapedHarness(int w, int h) {
    support::HarnessOptions o = support::scenePictureOptions();
    o.pixelW = w;
    o.pixelH = h;
    return std::make_unique<support::Harness>(o);
}

// Faint sparkles (stars, glow, trail) move with every frame; a looser share absorbs them while
// still failing on a missing, moved or miscoloured picture.
constexpr support::PictureTolerance kScene{24, 0.03};

TEST(ScenePictures, TitleWithTheLogoOnItsChain) {
    support::Harness h(support::scenePictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    h.bootGame();
    ASSERT_TRUE(h.advanceUntil([&] { return settled(h, "startscreen"); }, 3000));
    h.advance(5000);  // risen with the logo swinging below the helicopter
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "scene_title", kScene));
    EXPECT_EQ(h.errorCount(), 0u);
}

TEST(ScenePictures, HubAfterItSettles) {
    support::Harness h(support::scenePictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    h.bootGame();
    ASSERT_TRUE(h.advanceUntil([&] { return settled(h, "gamescreen"); }, 40000));
    h.advance(3000);
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "scene_hub", kScene));
    EXPECT_EQ(h.errorCount(), 0u);
}

// JPEG's ringing beside dark outlines reaches further than a drawing difference would hide.
constexpr int kNear = 64;
bool near(const support::Rgba8& p, const support::Rgba8& q) {
    return std::abs(p.r - q.r) <= kNear && std::abs(p.g - q.g) <= kNear && std::abs(p.b - q.b) <= kNear;
}

// Of the pixels outside `skip`, the share that differ by more than kNear in a channel from every
// pixel around the same place in the other picture (so an edge resampled half a pixel away still
// agrees).
double differingShare(const eng::RgbaImage& a, const eng::RgbaImage& b, const std::vector<bool>& skip) {
    int differ = 0, all = 0;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            if (skip[static_cast<std::size_t>(y) * a.w + x]) continue;
            const support::Rgba8 p = support::pixelAt(a, x, y);
            bool close = false;
            for (int dy = -1; dy <= 1 && !close; ++dy)
                for (int dx = -1; dx <= 1 && !close; ++dx)
                    close = near(p, support::pixelAt(b, std::clamp(x + dx, 0, b.w - 1), std::clamp(y + dy, 0, b.h - 1)));
            ++all;
            if (!close) ++differ;
        }
    return all ? static_cast<double>(differ) / all : 1.0;
}

// The pixels that change between two frames.
std::vector<bool> changed(const eng::RgbaImage& a, const eng::RgbaImage& b) {
    std::vector<bool> out(static_cast<std::size_t>(a.w) * a.h);
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x)
            out[static_cast<std::size_t>(y) * a.w + x] = !near(support::pixelAt(a, x, y), support::pixelAt(b, x, y));
    return out;
}

class QuietTitle : public eng::Scene {};

TEST(ScenePictures, TheHubReadsOnEveryScreenShape) {
    // From 4:3 to 21:9 the laboratory and the shop show almost whole beside the garage, the shop
    // inside the screen, and the ground runs on to the bottom edge.
    for (const auto& [w, h] : {std::pair{480, 360}, std::pair{480, 320}, std::pair{568, 320}, std::pair{747, 320}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto drawn = shapedHarness(w, h);
        support::Harness& harness = *drawn;
        if (!harness.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
        harness.bootGame();
        harness.engine().scenes().registerScene("startscreen", [] { return std::make_unique<QuietTitle>(); });
        ASSERT_TRUE(harness.advanceUntil([&] { return settled(harness, "startscreen"); }, 3000));
        harness.game().gotoScene("gamescreen", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(harness.advanceUntil([&] { return settled(harness, "gamescreen"); }, 1000));
        auto& L = harness.game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
        L.groups.at("car")->setVisible(false);
        auto shot = [&](eng::RgbaImage& out) {
            harness.frames(1);
            ASSERT_TRUE(harness.frame(out));
        };
        eng::RgbaImage all, noGarage, noLab, noShop;
        shot(all);
        L.groups.at("garage")->setVisible(false);
        shot(noGarage);
        L.groups.at("laboratory")->setVisible(false);
        shot(noLab);
        L.groups.at("laboratory")->setVisible(true);
        L.groups.at("shop")->setVisible(false);
        shot(noShop);
        const std::vector<bool> garage = changed(all, noGarage);
        for (const auto& [name, without] : {std::pair{"laboratory", &noLab}, std::pair{"shop", &noShop}}) {
            const std::vector<bool> building = changed(noGarage, *without);
            int drawn = 0, seen = 0, atEdge = 0;
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const std::size_t i = static_cast<std::size_t>(y) * w + x;
                    if (!building[i]) continue;
                    ++drawn;
                    seen += garage[i] ? 0 : 1;
                    atEdge += (x < 2 || x >= w - 2) ? 1 : 0;
                }
            ASSERT_GT(drawn, w * h / 20) << name;
            EXPECT_GE(static_cast<double>(seen) / drawn, 0.9) << name << ": " << drawn - seen << " of " << drawn
                                                              << " pixels behind the garage";
            EXPECT_EQ(atEdge, 0) << name << " runs past the screen's edge";
        }
        // The meadow runs on to the bottom edge: no strip of road or paving along it (the
        // letterbox bars aside).
        int ground = 0, meadow = 0;
        for (int x = 0; x < w; ++x) {
            const support::Rgba8 p = support::pixelAt(all, x, h - 1);
            if (p.r + p.g + p.b <= 30) continue;
            ++ground;
            meadow += (p.g > p.r + 20 && p.g > p.b) ? 1 : 0;
        }
        ASSERT_GT(ground, w / 2);
        EXPECT_GE(meadow, ground * 9 / 10) << "the bottom row is not meadow";
    }
}

TEST(ScenePictures, TheChimneySmokeIsAPalePuffOnTheSky) {
    auto drawn = shapedHarness(480, 320);
    support::Harness& h = *drawn;
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    h.bootGame();
    ASSERT_TRUE(h.advanceUntil([&] { return settled(h, "gamescreen"); }, 40000));
    h.advance(4000);
    eng::RgbaImage smoky, bare;
    ASSERT_TRUE(h.frame(smoky));
    auto& L = h.game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    const eng::Point mouth = L.gfx.at("emitter")->localToContent(0, 0);
    L.gfx.at("emitter")->setVisible(false);
    h.frames(1);
    ASSERT_TRUE(h.frame(bare));
    // The puffs rise from the hat's mouth: over the box above it they only ever lighten the sky.
    const auto luma = [](const support::Rgba8& p) { return 0.3 * p.r + 0.59 * p.g + 0.11 * p.b; };
    double lighter = 0;
    int darker = 0, pixels = 0;
    for (int y = std::max(0, static_cast<int>(mouth.y) - 50); y < static_cast<int>(mouth.y); ++y)
        for (int x = static_cast<int>(mouth.x) - 20; x < static_cast<int>(mouth.x) + 30; ++x) {
            const double d = luma(support::pixelAt(smoky, x, y)) - luma(support::pixelAt(bare, x, y));
            lighter += d;
            darker += d < -6 ? 1 : 0;
            ++pixels;
        }
    EXPECT_GT(lighter / pixels, 2.0) << "the smoke shows";
    EXPECT_LT(darker, pixels / 50) << "the smoke darkens the sky";
}

bool reachedStep(support::Harness& h, const std::string& step) {
    auto* title = dynamic_cast<game::startscreen*>(h.engine().scenes().find("startscreen"));
    return title && title->reached(step);
}

TEST(ScenePictures, TheTitlesLastFrameIsTheHubsFirst) {
    // Below the sky (whose clouds take their angles from the clock), the title's picture of the
    // hub and the hub as it first shows agree: the same buildings, places, layers and tints.
    for (const auto& [w, h] : {std::pair{480, 320}, std::pair{570, 320}, std::pair{480, 360}}) {
        SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
        auto drawn = shapedHarness(w, h);
        support::Harness& harness = *drawn;
        if (!harness.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
        harness.bootGame();
        ASSERT_TRUE(harness.advanceUntil([&] { return reachedStep(harness, "tohub"); }, 40000));
        eng::RgbaImage title, hub;
        ASSERT_TRUE(harness.frame(title));
        ASSERT_TRUE(harness.advanceUntil([&] { return settled(harness, "gamescreen"); }, 1000));
        ASSERT_TRUE(harness.frame(hub));
        // Where the sky shows (clouds at the clock's angles, between and above the buildings), and
        // the car (lower by a top margin, already in its first pose): what changes when they are
        // hidden for a frame.
        auto& L = harness.game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
        for (const char* key : {"sky", "rainbow", "sunbeam"}) L.gfx.at(key)->setVisible(false);
        for (const char* key : {"clouds", "car"}) L.groups.at(key)->setVisible(false);
        for (const auto& star : L.stars()) star->setVisible(false);
        harness.frames(1);
        eng::RgbaImage bare;
        ASSERT_TRUE(harness.frame(bare));
        // Edges against the sky blend with the clouds behind them: 2 pixels around it go too.
        std::vector<bool> skip(static_cast<std::size_t>(hub.w) * hub.h);
        for (int y = 0; y < hub.h; ++y)
            for (int x = 0; x < hub.w; ++x)
                if (!near(support::pixelAt(hub, x, y), support::pixelAt(bare, x, y)))
                    for (int dy = -2; dy <= 2; ++dy)
                        for (int dx = -2; dx <= 2; ++dx)
                            skip[static_cast<std::size_t>(std::clamp(y + dy, 0, hub.h - 1)) * hub.w +
                                 std::clamp(x + dx, 0, hub.w - 1)] = true;
        // The car stands lower by a top margin, which the flat picture cannot know: both of its
        // places go as well.
        const double scale = hub.h / (320.0 - 2 * harness.game().soY());
        for (const double carY : {238.6, 238.6 - harness.game().soY()})
            for (int y = 0; y < hub.h; ++y)
                for (int x = 0; x < hub.w; ++x) {
                    const double cx = x / scale + harness.game().soX(), cy = y / scale + harness.game().soY();
                    if (std::abs(cx - 240) <= 96 && std::abs(cy - carY) <= 64)
                        skip[static_cast<std::size_t>(y) * hub.w + x] = true;
                }
        const int kept = static_cast<int>(std::count(skip.begin(), skip.end(), false));
        EXPECT_GT(kept, hub.w * hub.h * 4 / 10) << "the buildings and the ground fill much of the screen";
        const double share = differingShare(title, hub, skip);
        EXPECT_LT(share, 0.01);
        if (share >= 0.01) {
            support::savePng("handover-title-" + std::to_string(w) + "x" + std::to_string(h) + ".png", title);
            support::savePng("handover-hub-" + std::to_string(w) + "x" + std::to_string(h) + ".png", hub);
        }
    }
}

}  // namespace
