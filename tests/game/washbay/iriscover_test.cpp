// The iris cover on the engine clock: the close of the pre-wash and of the main wash, the bridge
// over the transit, the openings of the main wash and the podium, and the back key cutting in.
#include <gtest/gtest.h>

#include <cmath>

#include "washbay_fixture.hpp"

namespace {

using washbaytest::IrisFixture;
using washbaytest::kFrame;

constexpr double kEps = 1e-6;

// Steps frame by frame until pred holds; the clock time it first held, or -1.
template <class Pred>
double firstTime(support::Harness& h, Pred pred, double maxMs) {
    const double end = h.now() + maxMs;
    while (h.now() < end) {
        h.frames(1);
        if (pred()) return h.now();
    }
    return -1.0;
}

class IrisTest : public IrisFixture {};

TEST_F(IrisTest, PrewashArrivesBehindTheCurtainWithTheCoverAtRest) {
    enter("prewash");
    ASSERT_TRUE(h().advanceUntil([&] { return iris("prewash").blackscenebg->maskScaleX() == 1.25; }, 3000));
    const auto& cover = iris("prewash").blackscenebg;
    EXPECT_FALSE(cover->isVisible());
    EXPECT_DOUBLE_EQ(cover->maskX(), 240.0);
    EXPECT_DOUBLE_EQ(cover->maskY(), 160.0);
    EXPECT_DOUBLE_EQ(cover->maskScaleY(), 1.25);
    // The pre-wash's cover stands on the stage above the scene layer, under the letterbox bars.
    eng::Group& stage = *game().engine.stage();
    EXPECT_EQ(cover->parent(), &stage);
    EXPECT_GT(stage.indexOf(cover.get()), stage.indexOf(game().engine.sceneLayer().get()));
    EXPECT_LT(stage.indexOf(cover.get()), stage.indexOf(game().globals.blackborder_left.get()));
}

TEST_F(IrisTest, PrewashCloseTravelsToTheWorkerShrinksAndBridgesTheTransit) {
    enter("prewash");
    h().advance(3000);
    game::IrisCover& cover = iris("prewash");
    const double t0 = h().now();
    cover.irisoutto("mainwash", game().engine.scenes().currentScene()->visitScope());
    EXPECT_EQ(game().state.nextscene, "mainwash");
    EXPECT_TRUE(cover.blackscenebg->isVisible());

    // The offset is at the goal by 1701 ms and not before 1700; the scale by 2501.
    const double atGoal = firstTime(
        h(), [&] { return std::abs(cover.blackscenebg->maskX() - 168.0) < kEps; }, 3000);
    EXPECT_GE(atGoal - t0, 1701.0 - kEps);
    EXPECT_LT(atGoal - t0, 1701.0 + kFrame);
    EXPECT_NEAR(cover.blackscenebg->maskY(), 115.2 - 160.0, kEps);
    EXPECT_NEAR(cover.windowcentre().x, 0.85 * 480, kEps);
    EXPECT_NEAR(cover.windowcentre().y, 0.36 * 320, kEps);
    EXPECT_FALSE(blackrectStands());
    const double shut = firstTime(h(), [&] { return cover.blackscenebg->maskScaleX() == 0.001; }, 3000);
    EXPECT_GE(shut - t0, 2501.0 - kEps);
    EXPECT_LT(shut - t0, 2501.0 + kFrame);
    EXPECT_FALSE(blackrectStands()) << "the rectangle comes 1 ms after the pinhole";
    // Then the rectangle, and 10 ms later the move to the transit.
    const double rect = firstTime(h(), [&] { return blackrectStands(); }, 200);
    EXPECT_GE(rect - t0, 2502.0 - kEps);
    EXPECT_LT(rect - t0, 2502.0 + 2 * kFrame);
    const eng::ObjectRef& r = game().globals.blackrect;
    EXPECT_DOUBLE_EQ(r->width(), 480.0 - 2 * game().soX());
    EXPECT_DOUBLE_EQ(r->height(), 320.0 - 2 * game().soY());
    EXPECT_EQ(r->parent(), game().engine.stage().get());

    // From here until the main wash opens its window, the rectangle stays over every scene view.
    const double moved = firstTime(h(), [&] { return game().engine.scenes().isMoving(); }, 200);
    EXPECT_GE(moved - rect, 10.0 - kEps);
    EXPECT_LT(moved - rect, 10.0 + 2 * kFrame);
    bool sawTransit = false;
    ASSERT_TRUE(h().advanceUntil(
        [&] {
            if (current() == "loadnextscene") sawTransit = true;
            if (showDid("mainwash") > rect) return true;
            EXPECT_TRUE(blackrectStands()) << "at " << h().now();
            eng::Group& stage = *game().engine.stage();
            EXPECT_GT(stage.indexOf(game().globals.blackrect.get()), stage.indexOf(game().engine.sceneLayer().get()));
            return false;
        },
        3000));
    EXPECT_TRUE(sawTransit);
    EXPECT_EQ(current(), "mainwash");
}

TEST_F(IrisTest, MainwashOpensOnItsGoalAndClosesThereWithoutTravel) {
    enter("prewash");
    iris("prewash").irisoutto("mainwash", game().engine.scenes().currentScene()->visitScope());
    ASSERT_TRUE(h().advanceUntil([&] { return current() == "mainwash" && showDid("mainwash") > 0; }, 5000));
    // Show "did" of the main wash opened at once: a pinhole on (0.77 W, 0.36 H), rectangle gone.
    const double shown = showDid("mainwash");
    game::IrisCover& cover = iris("mainwash");
    EXPECT_FALSE(blackrectStands());
    EXPECT_EQ(game().globals.blackrect, nullptr);
    EXPECT_TRUE(cover.blackscenebg->isVisible());
    EXPECT_NEAR(cover.windowcentre().x, 369.6, kEps);
    EXPECT_NEAR(cover.windowcentre().y, 115.2, kEps);
    EXPECT_LT(cover.blackscenebg->maskScaleX(), 0.01);
    EXPECT_EQ(cover.blackscenebg->parent(), game().engine.scenes().currentScene()->view().get());

    const double grown = firstTime(h(), [&] { return cover.blackscenebg->maskScaleX() == 1.25; }, 3000);
    EXPECT_GE(grown - shown, 1702.0 - kEps);
    EXPECT_LT(grown - shown, 1702.0 + kFrame);
    EXPECT_TRUE(cover.blackscenebg->isVisible());
    const double hidden = firstTime(h(), [&] { return !cover.blackscenebg->isVisible(); }, 3000);
    EXPECT_GE(hidden - shown, 2502.0 - kEps);
    EXPECT_LT(hidden - shown, 2502.0 + kFrame);
    EXPECT_NEAR(cover.windowcentre().x, 369.6, kEps);

    // The close: the button row behind the background, the cover on top, and no travel at all.
    h().advance(500);
    const eng::GroupRef view = game().engine.scenes().currentScene()->view();
    cover.irisoutto("siegertreppe", game().engine.scenes().currentScene()->visitScope());
    EXPECT_EQ(view->indexOf(cover.gui.get()), 1);
    EXPECT_EQ(view->indexOf(cover.blackscenebg.get()), view->numChildren());
    ASSERT_TRUE(h().advanceUntil(
        [&] {
            EXPECT_NEAR(cover.windowcentre().x, 369.6, kEps);
            EXPECT_NEAR(cover.windowcentre().y, 115.2, kEps);
            return blackrectStands();
        },
        3000));
    eng::Group& stage = *game().engine.stage();
    EXPECT_EQ(stage.indexOf(game().globals.blackrect.get()), stage.numChildren()) << "brought to the front";
    ASSERT_TRUE(h().advanceUntil([&] { return current() == "siegertreppe" && showDid("siegertreppe") > shown; }, 3000));
}

TEST_F(IrisTest, PodiumFillWaitsForTheCoverOrStartsAtOnce) {
    // Through the iris: the continuation runs when the cover hides, 2502 ms after show "did".
    enter("mainwash");
    h().advance(3000);
    iris("mainwash").irisoutto("siegertreppe", game().engine.scenes().currentScene()->visitScope());
    ASSERT_TRUE(h().advanceUntil([&] { return current() == "siegertreppe" && showDid("siegertreppe") > 0; }, 5000));
    const double shown = showDid("siegertreppe");
    game::IrisCover& cover = iris("siegertreppe");
    EXPECT_NEAR(cover.windowcentre().x, 0.42 * 480, kEps);
    EXPECT_NEAR(cover.windowcentre().y, 0.4 * 320, kEps);
    EXPECT_EQ(rec_.continuations, 0);
    ASSERT_TRUE(h().advanceUntil([&] { return rec_.continuations > 0; }, 3000));
    EXPECT_GE(rec_.continued - shown, 2502.0 - kEps);
    EXPECT_LT(rec_.continued - shown, 2502.0 + kFrame);
    EXPECT_FALSE(cover.blackscenebg->isVisible());
    h().advance(1000);
    EXPECT_EQ(rec_.continuations, 1);

    // Without a rectangle: rest state, hidden, continuation at once.
    enter("prewash");
    enter("siegertreppe");
    EXPECT_EQ(rec_.continued, showDid("siegertreppe"));
    EXPECT_EQ(rec_.continuations, 2);
    EXPECT_FALSE(iris("siegertreppe").blackscenebg->isVisible());
    EXPECT_DOUBLE_EQ(iris("siegertreppe").blackscenebg->maskX(), 240.0);
    EXPECT_DOUBLE_EQ(iris("siegertreppe").blackscenebg->maskScaleX(), 1.25);
}

TEST_F(IrisTest, BackKeyDuringTheCloseCancelsItAndShowsTheCarSelection) {
    enter("prewash");
    h().advance(3000);
    iris("prewash").irisoutto("mainwash", game().engine.scenes().currentScene()->visitScope());
    h().advance(1200);
    h().back();
    h().advance(3000);
    EXPECT_EQ(current(), "carselectionscreen");
    EXPECT_FALSE(blackrectStands());
    EXPECT_NE(game().state.nextscene, "loadnextscene");
    // Nothing of the cut-off close stays over the car selection.
    EXPECT_EQ(h().findByName("blackscenebg"), nullptr);
}

TEST_F(IrisTest, BackKeyDuringTheTransitLeavesNoBlackScreen) {
    enter("prewash");
    h().advance(3000);
    iris("prewash").irisoutto("mainwash", game().engine.scenes().currentScene()->visitScope());
    ASSERT_TRUE(h().advanceUntil([&] { return current() == "loadnextscene"; }, 4000));
    ASSERT_TRUE(blackrectStands());
    h().back();
    h().advance(3000);
    EXPECT_EQ(current(), "carselectionscreen");
    EXPECT_FALSE(blackrectStands());
    EXPECT_EQ(h().findByName("blackrect"), nullptr);
}

}  // namespace
