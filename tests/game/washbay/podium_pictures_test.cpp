// The podium as a player sees it once the glass has filled: the real start-up, scene and built
// assets drawn through the offscreen OpenGL renderer and compared with a reference picture.
#include <gtest/gtest.h>

#include "game/shell/gamestate.hpp"
#include "game/washbay/iriscover.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

TEST(PodiumPictures, TheGlassFilledAfterTwentyCars) {
    support::Harness h(support::scenePictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    ASSERT_TRUE(h.bootToTitle());
    game::Game& game = h.game();
    game.state.completedcars = 20;
    game::makeblackrect(game);
    game.state.nextscene = "siegertreppe";
    game.gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 10});
    // Through the iris (1.7 s open, 2.5 s in all), the rise (50 + 1400 ms) and the button's fade.
    h.advance(10000);
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    // Confetti and stars move every frame; a looser share absorbs them.
    EXPECT_TRUE(support::matchesGolden(frame, "scene_podium", {24, 0.05}));
    EXPECT_EQ(h.errorCount(), 0u);
}

}  // namespace
