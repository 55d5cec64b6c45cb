// The main wash as a player sees it once the car has arrived and the step buttons have dropped in:
// the real start-up, scene and built assets drawn through the offscreen OpenGL renderer and
// compared with a reference picture.
#include <gtest/gtest.h>

#include "game/shell/gamestate.hpp"
#include "game/washbay/iriscover.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

TEST(MainWashPictures, TheBayWithTheButtonsDroppedIn) {
    support::Harness h(support::scenePictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    ASSERT_TRUE(h.bootToTitle());
    game::Game& game = h.game();
    if (game.globals.loading_top) game.globals.loading_top->setAlpha(0.0);
    game::makeblackrect(game);
    game.state.nextscene = "mainwash";
    game.gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 10});
    // Through the iris (4.2 s), the drive-in (7 s) and the back button's fade.
    h.advance(9000);
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    // Clouds, stars, smoke and the worker move; a looser share absorbs them.
    EXPECT_TRUE(support::matchesGolden(frame, "scene_mainwash", {24, 0.05}));
    EXPECT_EQ(h.errorCount(), 0u);
}

}  // namespace
