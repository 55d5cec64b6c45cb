// The pre-wash as a player sees it mid-spray: the car in the bay, the nozzle on the left tyre with
// the water running, the bars part filled, drawn through the offscreen renderer and compared with
// a reference picture.
#include <gtest/gtest.h>

#include "game/shell/gamestate.hpp"
#include "game/washbay/prewash/loadprewashstuff.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

TEST(PrewashPictures, TheBayMidSpray) {
    support::Harness h(support::scenePictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    ASSERT_TRUE(h.bootToTitle());
    game::Game& game = h.game();
    game.gotoScene("prewash", {eng::SceneEffect::None, 10, 0});
    auto& L = game.loader<game::loadprewashstuff>(game::loadprewashstuff::kName);
    ASSERT_TRUE(h.advanceUntil([&] { return L.hose && L.hose->started(); }, 5000));
    h.advance(7500);
    const eng::Point tyre = L.car.tireGroup1->localToContent(0, 0);
    eng::TouchDispatcher& touches = h.engine().touches();
    touches.queue(eng::TouchPhase::Began, tyre.x, tyre.y, 1);
    h.frames(1);
    for (int i = 1; i <= 60; ++i) {
        touches.queue(eng::TouchPhase::Moved, tyre.x + (i % 2 ? 2.0 : -2.0), tyre.y, 1);
        h.frames(1);
    }
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    // The water, the stars and the exhaust move every frame; a looser share absorbs them.
    EXPECT_TRUE(support::matchesGolden(frame, "scene_prewash_midspray", {24, 0.06}));
    EXPECT_EQ(h.errorCount(), 0u);
}

}  // namespace
