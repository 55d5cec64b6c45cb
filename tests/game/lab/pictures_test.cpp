// The laboratory as a player sees it: the built assets drawn through the offscreen OpenGL
// renderer, with the flask about half full of two poured colours that have begun to mix.
#include "lab_fixture.hpp"
#include "support/picture_compare.hpp"

namespace {

using labtest::LabFixture;

class LabPictures : public LabFixture {};

TEST_F(LabPictures, FlaskHalfFullOfMixedLiquid) {
    bootAndArrive(support::scenePictureOptions());
    if (!h_->pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    // Blue from the funnel for a while, then pink on top of it.
    press("farbzeiger");
    h_->advance(3000);
    for (int i = 0; i < 4; ++i) press("colorbtn1");
    h_->advance(3000);
    ASSERT_GT(liquid()->count(), 600u);
    eng::RgbaImage frame;
    ASSERT_TRUE(h_->frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "scene_laboratory", {24, 0.03}));
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
