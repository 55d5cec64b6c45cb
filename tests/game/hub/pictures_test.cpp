// The title and the hub as a player sees them: the real start-up, scenes and built assets drawn
// through the offscreen OpenGL renderer, compared with reference pictures. The clock, the random
// seeds and the physics are the harness's own, so every run draws the same frames.
#include <gtest/gtest.h>

#include "game/shell/gamestate.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

bool settled(support::Harness& h, const std::string& name) {
    auto& s = h.engine().scenes();
    return s.current() == name && !s.isMoving() && !s.hasPendingMove();
}

support::HarnessOptions pictureOptions() {
    support::HarnessOptions o;
    o.pictures = true;
    o.pixelW = 570;  // a 16:9-ish window shows the letterbox margins of the full-screen art
    o.pixelH = 320;
    return o;
}

// Faint sparkles (stars, glow, trail) move with every frame; a looser share absorbs them while
// still failing on a missing, moved or miscoloured picture.
constexpr support::PictureTolerance kScene{24, 0.03};

TEST(ScenePictures, TitleWithTheLogoOnItsChain) {
    support::Harness h(pictureOptions());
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
    support::Harness h(pictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    h.bootGame();
    ASSERT_TRUE(h.advanceUntil([&] { return settled(h, "gamescreen"); }, 40000));
    h.advance(3000);
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "scene_hub", kScene));
    EXPECT_EQ(h.errorCount(), 0u);
}

}  // namespace
