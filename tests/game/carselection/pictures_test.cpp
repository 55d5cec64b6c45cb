// The carousel as a player sees it, drawn through the offscreen OpenGL renderer: at rest with car
// 1 in front, and mid-swipe with the finger held 100 units to the left. The cars are plain
// coloured fixtures (car n's body is (200, 10 n, 40)), so the pictures check where the carousel
// puts them, not how they are painted.
#include "carselection_fixture.hpp"
#include "support/fixture_pictures.hpp"

namespace {

using carseltest::CarSelFixture;

constexpr support::PictureTolerance kScene{24, 0.03};

class CarSelectionScenePictures : public CarSelFixture {
  protected:
    void SetUp() override {
        support::HarnessOptions o;
        o.pictures = true;
        boot({.cars = true}, o);
        if (!h_->pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
        arrive();
        h_->advance(3000);  // the hint has run and the start-wash button is up
    }
    support::Rgba8 at(double x, double y) {
        eng::RgbaImage frame;
        EXPECT_TRUE(h_->frame(frame));
        return support::pixelAt(frame, static_cast<int>(x), static_cast<int>(y));
    }
    bool isCar(support::Rgba8 p, int n) { return bool(support::nearColour(p, 200, 10 * n, 40, 12)); }
};

TEST_F(CarSelectionScenePictures, AtRestAndMidSwipe) {
    eng::RgbaImage frame;
    ASSERT_TRUE(h_->frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "carselection_rest", kScene));
    EXPECT_TRUE(isCar(at(240, 110), 1)) << "car 1 in front, in the upper middle";
    EXPECT_FALSE(isCar(at(60, 150), 1));

    // The finger moves left by 100 and stays down: car 1 turns by -10 degrees about the hub at
    // (240, 800), its centre now at about (123, 138); car 2 at 80 degrees is still far right.
    engine().touches().queue(eng::TouchPhase::Began, 240, 128, 1);
    h_->frames(1);
    for (int i = 1; i <= 10; ++i) {
        engine().touches().queue(eng::TouchPhase::Moved, 240 - 10 * i, 128, 1);
        h_->frames(1);
    }
    h_->frames(1);
    ASSERT_NEAR(rotation(1), -10.0, 1e-9);
    ASSERT_NEAR(rotation(2), 80.0, 1e-9);
    ASSERT_TRUE(h_->frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "carselection_midswipe", kScene));
    EXPECT_TRUE(isCar(at(123, 138), 1)) << "car 1 swung left";
    EXPECT_TRUE(isCar(at(60, 150), 1));
    EXPECT_FALSE(isCar(at(330, 110), 1)) << "and left the middle";
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
