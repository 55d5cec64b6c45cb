// The step machine: the confirming tap, startaction with and without its click, the per-step
// extras, the bucket of the sponge step, and the dryer and polisher set-ups.
#include "mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

using game::mainwashlook::orange;
using game::mainwashlook::violet;

TEST_F(MainWashTest, ATapOnALitButtonConfirmsItsStepOnce) {
    boot();
    arrived();
    fill(1);
    const eng::Point p = button(1).group->localToContent(0, 0);
    h_->tap(p.x, p.y);
    EXPECT_TRUE(button(1).finished);
    EXPECT_EQ(scene()->step(), 2);
    EXPECT_TRUE(button(1).group->touchListeners().empty());
    const auto clicks = plays(5, "sounds/clicksound.wav").size();
    EXPECT_EQ(clicks, 1u);
    h_->tap(p.x, p.y);
    EXPECT_EQ(plays(5, "sounds/clicksound.wav").size(), clicks);
}

TEST_F(MainWashTest, TouchEndingOverTheLitButtonConfirmsATouchLeavingItOnlyHidesTheTool) {
    boot();
    arrived();
    fill(1);
    const eng::Point p = button(1).group->localToContent(0, 0);
    // Begins on the button, released elsewhere: the tool goes, the step stays.
    h_->drag({{p.x, p.y, 0}, {p.x, 200, 50}, {p.x, 250, 100}});
    EXPECT_FALSE(button(1).finished);
    EXPECT_FALSE(L().hose->hoseGroup->isVisible());
    // Begins on the car, released over the button: confirmed.
    h_->drag({{240, 200, 0}, {p.x, 100, 50}, {p.x, p.y, 100}});
    EXPECT_TRUE(button(1).finished);
}

TEST_F(MainWashTest, TheNextStepIsSetUpWhenTheClickEndsOrAtOnceWithoutOne) {
    for (bool click : {true, false}) {
        boot();
        arrived();
        if (!click) L().sounds.erase("clicksound");
        fill(1);
        const eng::Point p = button(1).group->localToContent(0, 0);
        h_->tap(p.x, p.y);
        ASSERT_TRUE(button(1).finished);
        if (click) {
            // Orange and the enlarging wait for the click.
            EXPECT_NE(button(1).top->fillColor(), orange);
            ASSERT_TRUE(h_->advanceUntil([&] { return button(1).top->fillColor() == orange; }, 3000));
        } else {
            EXPECT_EQ(button(1).top->fillColor(), orange);
        }
        h_->advance(600);
        EXPECT_NEAR(button(1).group->xScale(), 0.4, 1e-9);
        // The rim brush: "tool_1_off", id "Tool 2", shown at full alpha.
        EXPECT_TRUE(L().toolsprite->isVisible());
        EXPECT_EQ(L().toolsprite->sequence(), "tool_1_off");
        EXPECT_EQ(L().toolsprite->name, "Tool 2");
        EXPECT_DOUBLE_EQ(L().toolsprite->alpha(), 1.0);
        EXPECT_FALSE(L().hose->hoseGroup->isVisible());
    }
}

TEST_F(MainWashTest, EachConfirmationLeavesOneOrangeRingAndOneEnlargedButton) {
    boot();
    arrived();
    for (int n = 1; n <= 7; ++n) {
        confirm(n);
        h_->advance(2000);
        int oranges = 0, large = 0;
        for (int k = 1; k <= 7; ++k) {
            if (button(k).top->fillColor() == orange) ++oranges;
            if (std::abs(button(k).group->xScale() - 0.4) < 1e-9) ++large;
        }
        EXPECT_EQ(oranges, 1) << "after step " << n;
        EXPECT_EQ(large, 1) << "after step " << n;
        EXPECT_EQ(button(n).top->fillColor(), orange);
        if (n > 1) {
            EXPECT_EQ(button(n - 1).top->fillColor(), violet);
        }
    }
    EXPECT_EQ(scene()->step(), 8);
}

TEST_F(MainWashTest, PerStepExtrasAndTheToolOfEachStep) {
    boot();
    arrived();
    struct Expect {
        int step;          // confirmed
        std::string id;    // the tool sprite's id afterwards
        std::string seq;   // "" = not checked
        bool toolshown;
        bool hoselistens;
    };
    const Expect table[] = {
        {1, "Tool 2", "tool_1_off", true, false}, {2, "Tool 3", "tool_2_off", true, false},
        {3, "Tool 4", "", true, false},           {4, "Tool 4", "", false, true},  // the shower hides the tool
        {5, "Tool 4", "", false, false},          {6, "Tool 6", "tool_3_off", true, false},
        {7, "Tool 7", "tool_4_off", true, false},
    };
    for (const Expect& e : table) {
        confirm(e.step);
        // The machine step parks the tool far above the screen.
        if (e.step == 4) {
            EXPECT_LT(L().toolsprite->y(), -game::H);
        }
        h_->advance(1500);
        EXPECT_EQ(L().toolsprite->name, e.id) << e.step;
        if (!e.seq.empty()) {
            EXPECT_EQ(L().toolsprite->sequence(), e.seq) << e.step;
        }
        EXPECT_EQ(L().toolsprite->isVisible(), e.toolshown) << e.step;
        bool hose = false;
        for (const auto& l : L().hose->hoseGroup->touchListeners()) hose = hose || l.key == "tooltouch";
        EXPECT_EQ(hose, e.hoselistens) << e.step;
        if (e.step >= 6) {
            bool tool = false;
            for (const auto& l : L().toolsprite->touchListeners()) tool = tool || l.key == "tooltouch";
            EXPECT_TRUE(tool) << e.step;
            EXPECT_DOUBLE_EQ(L().toolsprite->alpha(), 1.0);
        }
    }
    EXPECT_EQ(L().foenemitter, nullptr);
}

TEST_F(MainWashTest, TheBucketComesOnceAndTheSpongeFloats) {
    boot();
    arrived();
    confirm(1);
    confirm(2);
    ASSERT_TRUE(h_->advanceUntil([&] { return L().eimer->isVisible(); }, 2000));
    // The bucket slides in with its sound, cut at 799.
    auto slide = plays(23, "sounds/rauschen1.wav");
    ASSERT_EQ(slide.size(), 1u);
    EXPECT_DOUBLE_EQ(slide[0]->cutMs, 799);
    EXPECT_TRUE(L().eimer->isVisible());
    const eng::Point front = L().eimerpics[3]->localToContent(0, 0);
    h_->advance(900);
    // Arrived: the front pictures stand in the view where they stood, the barrier has its body.
    EXPECT_EQ(L().eimerpics[3]->parent(), scene()->view().get());
    EXPECT_NEAR(L().eimerpics[3]->x(), 0.5 * game::W, 1e-6);
    (void)front;
    EXPECT_TRUE(L().spongebarrierActive);
    EXPECT_TRUE(engine().physics().isAlive(eng::bodyOf(L().spongebarrier)));
    // The sponge's listener is back 1200 ms after the arrival.
    auto listens = [&] {
        for (const auto& l : L().toolsprite->touchListeners())
            if (l.key == "tooltouch") return true;
        return false;
    };
    EXPECT_FALSE(listens());
    h_->advance(1300);
    EXPECT_TRUE(listens());
    // The first counted moves send the bucket away.
    scene()->toolcontact("background", true);
    scene()->toolcontact("background", true);
    EXPECT_FALSE(L().spongebarrierActive);
    EXPECT_FALSE(engine().physics().isAlive(eng::bodyOf(L().spongebarrier)));
    EXPECT_EQ(L().eimerpics[3]->parent(), L().eimer.get());
    EXPECT_EQ(plays(23, "sounds/rauschen1.wav").back()->cutMs, 800);
    h_->advance(800);
    EXPECT_FALSE(L().eimer->isVisible());
    EXPECT_EQ(scene()->scenefuncs().eimercheck, 1);
}

}  // namespace
}  // namespace mainwashtest
