// The road through the pre-wash with the real scenes: the car selection's start button leads
// behind the curtain into the pre-wash with the chosen car, the player sprays it, and the iris
// exit moves on to the main wash by name.
#include <gtest/gtest.h>

#include "game/carselection/loadcarselectionstuff.hpp"
#include "prewash_fixture.hpp"

namespace {

using prewashtest::PrewashFixture;

class PrewashRoad : public PrewashFixture {};

TEST_F(PrewashRoad, FromTheCarSelectionThroughTheBayToTheMainWash) {
    h_ = std::make_unique<support::Harness>();
    h_->bootGame();
    engine().scenes().registerScene("startscreen", [] { return std::make_unique<washtest::QuietScene>(); });
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    game().state.selectedcar = 5;
    game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
    h_->advance(4000);  // the start button has slid in
    auto& C = game().loader<game::loadcarselectionstuff>(game::loadcarselectionstuff::kName);
    const eng::ObjectRef start = C.gfx.at("btn_startwash");
    const eng::Point button = start->localToContent(0, -0.5 * start->height());  // anchored at its bottom
    h_->tap(button.x, button.y);
    ASSERT_TRUE(h_->advanceUntil([&] { return scene() && L().hose && L().hose->started(); }, 10000));
    start_ = h_->now();
    EXPECT_EQ(game().state.returnTo, "carselectionscreen");
    // The car in front when the button was pressed is the one in the bay.
    const int car = game().state.selectedcar;
    const auto thecar = std::dynamic_pointer_cast<eng::Image>(gfx("thecar"));
    EXPECT_EQ(thecar->picture()->path, "images/cars/car_" + std::to_string(game::carrecord(car).carimage) + ".jpg");
    until(7400);
    ASSERT_TRUE(scene()->backlive());
    // The washing machine stands in front of this car's right tyre: the player drags it aside.
    const eng::ObjectRef machine = gfx("washingmachine");
    const eng::Point m{machine->x(), machine->y()};
    h_->drag({{m.x, m.y, 0}, {m.x + 40, m.y, 200}, {m.x + 80, m.y, 400}, {m.x + 90, m.y, 600}});
    h_->advance(1000);
    EXPECT_GT(machine->x(), m.x + 50);
    EXPECT_FALSE(game().globals.machinedragged);
    fillall();
    L().worker.play("random");
    finishmove();
    EXPECT_TRUE(scene()->finished());
    ASSERT_TRUE(h_->advanceUntil([&] { return game().state.nextscene == "mainwash"; }, 10000));
    ASSERT_TRUE(h_->advanceUntil([&] { return engine().scenes().current() == "loadnextscene"; }, 5000));
    EXPECT_TRUE(game().globals.blackrect);
    ASSERT_TRUE(h_->advanceUntil([&] { return scene() == nullptr; }, 5000)) << "the transit removed the pre-wash";
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
