// The wash bay's shared pieces as a player sees them, drawn through the offscreen renderer with
// the built assets: a car in its pre-wash state beside the worker, and the iris half closed.
#include <gtest/gtest.h>

#include "pieces_fixture.hpp"
#include "support/picture_compare.hpp"

namespace {

using washbaytest::PiecesFixture;

support::HarnessOptions pictureOptions() {
    support::HarnessOptions o;
    o.pictures = true;
    o.pixelW = 480;
    o.pixelH = 320;
    return o;
}

// The exhaust puffs and the worker's idle sway move from frame to frame.
constexpr support::PictureTolerance kPieces{24, 0.03};

class ScenePictures : public PiecesFixture {
  protected:
    bool start(int carnumber) {
        boot(pictureOptions());
        if (!h().pictures()) return false;
        options_.car = carnumber;
        enter();
        h().advance(500);
        return true;
    }
};

TEST_F(ScenePictures, CarInThePrewashStateBesideTheWorker) {
    if (!start(11)) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    eng::RgbaImage frame;
    ASSERT_TRUE(h().frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "washbay_car_prewash", kPieces));
    // The driver shows through the clear window (not the sky, not the yellow body).
    const support::Rgba8 driver = support::pixelAt(frame, 216 + 14, 160 - 18 - 6);
    EXPECT_FALSE(driver.b > 200 && driver.r < 160) << "sky through the window";
    EXPECT_EQ(h().errorCount(), 0u);
}

TEST_F(ScenePictures, TheWaterCurtainIsCutAwayByTheBodyMask) {
    if (!start(2)) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    // Lowered so that the curtain's place, 256 above the body's centre, is on the screen: the sky
    // shows there, where the same curtain without the mask would paint its streaks.
    dynamic_cast<washbaytest::PiecesScene*>(scenes().currentScene())->placecar(216, 330);
    h().frames(2);
    eng::RgbaImage frame;
    ASSERT_TRUE(h().frame(frame));
    for (int x : {60, 140, 216, 300, 380}) {
        const support::Rgba8 p = support::pixelAt(frame, x, 330 - 256);
        EXPECT_NEAR(p.r, 140, 3) << x;
        EXPECT_NEAR(p.g, 209, 3) << x;
        EXPECT_NEAR(p.b, 250, 3) << x;
    }
    car().carGroup->setMask(nullptr);
    h().frames(2);
    ASSERT_TRUE(h().frame(frame));
    int changed = 0;
    for (int x : {60, 140, 216, 300, 380}) changed += support::pixelAt(frame, x, 330 - 256).r > 150 ? 1 : 0;
    EXPECT_GT(changed, 0) << "the probe sees the curtain once the mask is off";
}

TEST_F(ScenePictures, IrisHalfClosedOnTheWorker) {
    if (!start(5)) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    L().iris.irisoutto("gamescreen", scenes().currentScene()->visitScope());
    h().advance(1250);
    eng::RgbaImage frame;
    ASSERT_TRUE(h().frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "washbay_iris_half", kPieces));
    // Black in the corners, the scene in the shrinking window around its centre.
    const eng::Point c = L().iris.windowcentre();
    EXPECT_LT(support::pixelAt(frame, 2, 2).r + support::pixelAt(frame, 2, 2).g, 10);
    EXPECT_LT(support::pixelAt(frame, 2, 317).g, 10);
    const support::Rgba8 inside = support::pixelAt(frame, static_cast<int>(c.x), static_cast<int>(c.y));
    EXPECT_GT(inside.r + inside.g + inside.b, 120);
}

}  // namespace
