// The pre-wash's spraying on the real scene: which touches turn the water on, how counted moves
// fill the three bars, the lit bars and the finish, the water timer and the hose sound.
#include <cmath>

#include "prewash_fixture.hpp"

namespace {

using prewashtest::PrewashFixture;

class PrewashSpray : public PrewashFixture {};

TEST_F(PrewashSpray, ASmokeVisit) {
    boot();
    arrived();
    ASSERT_TRUE(scene()->backlive());
    scrub(tire1(), 10);
    EXPECT_NEAR(L().bars[0].fill->x(), -161.04 + 9 * 0.728, 1e-6);
}

}  // namespace
