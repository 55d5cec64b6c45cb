// The step buttons' progress rings: steps to full, the once-only full reaction, the pointing hand.
#include "mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

TEST_F(MainWashTest, RingStepsToFull) {
    boot();
    arrived();
    struct Case {
        int ring;
        double d;
        int steps;
    };
    const Case cases[] = {{1, 0.5, 720}, {2, 0.69, 522}, {3, 0.675, 534}, {4, 0.25, 1440}, {5, 0.625, 576}};
    for (const Case& c : cases) {
        int steps = 0;
        while (!scene()->ringfull(c.ring) && steps < 5000) {
            scene()->advancering(c.ring, c.d);
            ++steps;
            if (c.d == 0.69 && steps == 261) {
                EXPECT_NEAR(button(c.ring).below->rotation(), 180.09, 1e-9);
            }
            if (c.d == 0.69 && steps == 262) {
                EXPECT_DOUBLE_EQ(button(c.ring).below->rotation(), 180.0);
            }
        }
        EXPECT_EQ(steps, c.steps) << "d " << c.d;
        // A full ring takes no further step.
        scene()->advancering(c.ring, c.d);
        EXPECT_DOUBLE_EQ(button(c.ring).below->rotation(), 180.0);
        EXPECT_LT(button(c.ring).top->rotation(), 180.0 + c.d + 1e-9);
        const double top = button(c.ring).top->rotation();
        scene()->advancering(c.ring, c.d);
        EXPECT_DOUBLE_EQ(button(c.ring).top->rotation(), top);
    }
}

TEST_F(MainWashTest, AFullRingLightsItsButtonOnce) {
    boot();
    arrived();
    game::StepButton& b = button(3);
    EXPECT_DOUBLE_EQ(b.below->alpha(), 0.0);
    for (int i = 0; i < 600; ++i) scene()->fillring(3, 0.69);
    ASSERT_TRUE(b.complete);
    EXPECT_DOUBLE_EQ(b.top->rotation(), 180.0);
    EXPECT_DOUBLE_EQ(b.icon->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(b.iconoff->alpha(), 0.0);
    EXPECT_EQ(b.group->touchListeners().size(), 1u);
    // The burst stands on the lit icon, the chime plays on channel 11 once.
    const eng::Point icon = b.icon->localToContent(0, 0);
    const eng::Point burst = L().sternchenemitter1->localToContent(0, 0);
    EXPECT_NEAR(burst.x, icon.x, 1e-6);
    EXPECT_NEAR(burst.y, icon.y, 1e-6);
    EXPECT_EQ(L().sternchenemitter1->emitter().state(), eng::EmitterState::Playing);
    EXPECT_EQ(plays(11, "sounds/Stars2.mp3").size(), 1u);
    // More work, and the reaction itself again, change nothing.
    scene()->fillring(3, 0.69);
    scene()->completering(3);
    EXPECT_EQ(b.group->touchListeners().size(), 1u);
    EXPECT_EQ(plays(11, "sounds/Stars2.mp3").size(), 1u);
    // The hand points at button 3 and goes after 6000 ms.
    EXPECT_TRUE(L().helperhand->isVisible());
    EXPECT_DOUBLE_EQ(L().var.movetoX, 168.0);
    h_->advance(5900);
    EXPECT_TRUE(L().helperhand->isVisible());
    h_->advance(200);
    EXPECT_FALSE(L().helperhand->isVisible());
}

TEST_F(MainWashTest, HandSwingsAboutItsGoalAndFollowsANewOne) {
    boot();
    arrive();
    const double soY = game().soY();
    double minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
    L().var.movetoX = L().var.goalX[2];
    h_->advance(1300);  // within two legs the swing is about 168
    for (int i = 0; i < 150; ++i) {
        h_->frames(1);
        const eng::ImageRef& hand = L().helperhand;
        minX = std::min(minX, hand->x());
        maxX = std::max(maxX, hand->x());
        minY = std::min(minY, hand->y());
        maxY = std::max(maxY, hand->y());
    }
    EXPECT_NEAR(minX, 168 - 32, 0.5);
    EXPECT_NEAR(maxX, 168 + 32, 0.5);
    EXPECT_NEAR(minY, soY + 32, 0.5);
    EXPECT_NEAR(maxY, soY + 64, 0.5);
    // Cancelling the tag stops it for good.
    engine().tweens().cancelTag("hand");
    const double x = L().helperhand->x();
    h_->advance(1500);
    EXPECT_DOUBLE_EQ(L().helperhand->x(), x);
}

TEST_F(MainWashTest, ATapOnAnUnlitButtonReachesWhatLiesBelow) {
    boot();
    arrived();
    const eng::Point p = button(2).group->localToContent(0, 0);
    EXPECT_TRUE(button(2).group->touchListeners().empty());
    const auto before = game().globals.timewithoutpush;
    h_->advance(1100);
    h_->tap(p.x, p.y);
    EXPECT_FALSE(button(2).finished);
    // The background below stamped the idle clock.
    EXPECT_GT(game().globals.timewithoutpush, before);
    EXPECT_TRUE(button(8).group->touchListeners().empty());
    EXPECT_FALSE(button(8).group->isVisible());
}

}  // namespace
}  // namespace mainwashtest
