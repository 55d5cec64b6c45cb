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
    // The water curtain above the body is cut away by the body's mask: the sky shows there.
    const support::Rgba8 above = support::pixelAt(frame, 216, 160 - 150);
    EXPECT_NEAR(above.b, 250, 12);
    EXPECT_NEAR(above.r, 140, 12);
    // The driver shows through the clear window (not the sky, not the yellow body).
    const support::Rgba8 driver = support::pixelAt(frame, 216 + 14, 160 - 18 - 6);
    EXPECT_FALSE(driver.b > 200 && driver.r < 160) << "sky through the window";
    EXPECT_EQ(h().errorCount(), 0u);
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
