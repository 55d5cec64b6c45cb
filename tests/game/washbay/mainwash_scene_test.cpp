// The main wash's arrival and clean-up: the hall as loaded, the count file read before the loader,
// the drive-in timeline on the engine clock, the back button, and leaving at any moment.
#include <fstream>

#include "mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

using eng::EmitterState;

TEST_F(MainWashTest, TheHallAsLoadedWaitsForPlay) {
    boot();
    arrive();
    game::loadmainwashmaterials& l = L();
    // Lamp on go, door rolled up, the hose and machine transparent.
    EXPECT_DOUBLE_EQ(l.light_on->alpha(), 1.0);
    EXPECT_DOUBLE_EQ(l.light_off->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(l.garagedoor->corners().y2, -280.0);
    EXPECT_DOUBLE_EQ(l.hose->toolGroup->alpha(), 0.0);
    // Hidden until their step: hand, tool sprite, bucket, shower head, bubbles, steam.
    EXPECT_FALSE(l.helperhand->isVisible());
    EXPECT_FALSE(l.toolsprite->isVisible());
    EXPECT_FALSE(l.eimer->isVisible());
    EXPECT_FALSE(l.showerhead->isVisible());
    for (const auto& b : l.plopbubbles()) EXPECT_FALSE(b->isVisible());
    for (const auto& c : l.steamclouds) EXPECT_DOUBLE_EQ(c->alpha(), 0.0);
    // Every emitter silent but the exhaust.
    for (const auto& [key, obj] : l.gfx) {
        auto e = std::dynamic_pointer_cast<eng::EmitterNode>(obj);
        if (!e) continue;
        if (key == "carsmoke_emitter")
            EXPECT_EQ(e->emitter().state(), EmitterState::Playing);
        else
            EXPECT_NE(e->emitter().state(), EmitterState::Playing) << key;
    }
    // The wash colour tints the bucket, the duck's water and the nozzle water.
    const eng::Color blue{22.0 / 255.0, 119.0 / 255.0, 228.0 / 255.0, 1.0};
    for (const char* k : {"eimer2", "eimer3", "duckbucketcolor", "water"}) {
        const eng::Color& c = l.gfx.at(k)->fillColor();
        EXPECT_NEAR(c.r, blue.r, 1e-9) << k;
        EXPECT_NEAR(c.b, blue.b, 1e-9) << k;
    }
    EXPECT_DOUBLE_EQ(l.gfx.at("eimer1")->fillColor().r, 1.0);
    // One pop sound of the two.
    EXPECT_TRUE(l.plopfile == "sounds/pop1.wav" || l.plopfile == "sounds/pop2.wav");
    // The buttons wait above the screen; the eighth is never seen.
    for (int n = 1; n <= 8; ++n) EXPECT_DOUBLE_EQ(button(n).group->y(), game().soY() - 44.8) << n;
    EXPECT_FALSE(button(8).group->isVisible());
    // The gui stands above the car, the machine above the gui, the iris cover last.
    const auto& kids = scene()->view()->children();
    auto index = [&](const eng::ObjectRef& o) { return std::find(kids.begin(), kids.end(), o) - kids.begin(); };
    EXPECT_LT(index(l.car.maskGroup), index(l.gui));
    EXPECT_LT(index(l.gui), index(l.machineGroup));
    EXPECT_EQ(kids.back(), l.gfx.at("blackscenebg"));
}

TEST_F(MainWashTest, ShowWillReadsTheCountBeforeTheLoaderAndStartsEachVisitClean) {
    boot();
    std::ofstream(h_->documents() / "washedcarsfree.txt") << "30\n";
    arrive();
    EXPECT_EQ(game().state.completedcars, 30);
    EXPECT_EQ(L().worker.file, "examples/worker2/skeleton.json");
    EXPECT_EQ(game().state.returnTo, "carselectionscreen");
    EXPECT_EQ(scene()->showwillsteps(), 12);
    EXPECT_EQ(scene()->step(), 1);
    // Work on a visit, then come again: flags, rings and the arm flag start over.
    at(7400);
    scene()->fillring(1, 200);
    scene()->fillring(1, 200);
    scene()->toolcontact("Karosserie", true);
    ASSERT_TRUE(button(1).complete);
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
    arrive();
    EXPECT_FALSE(button(1).complete);
    EXPECT_FALSE(button(1).finished);
    EXPECT_DOUBLE_EQ(button(1).top->rotation(), 0.0);
    EXPECT_FALSE(scene()->scenefuncs().contactarmed);
    EXPECT_EQ(scene()->scenefuncs().eimercheck, 0);
}

TEST_F(MainWashTest, ArrivalTimelineOnTheEngineClock) {
    boot();
    arrive();
    game::loadmainwashmaterials& l = L();
    const double soY = game().soY();
    // The hose and machine fade in from 1600 ms; the first button starts dropping at 2401.
    at(1590);
    EXPECT_DOUBLE_EQ(l.hose->toolGroup->alpha(), 0.0);
    at(2395);
    EXPECT_DOUBLE_EQ(button(1).group->y(), soY - 44.8);
    // The lamp turns to stop: stop in from 1800, go out from 2000 (300 ms each).
    at(2000);
    EXPECT_GT(l.light_off->alpha(), 0.5);
    at(2400);
    EXPECT_DOUBLE_EQ(l.light_on->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(l.light_off->alpha(), 1.0);
    // The engine at 2005 (cut 4970), the door at 2060 (cut 2800).
    auto car = plays(9, "sounds/carnormal.wav");
    ASSERT_EQ(car.size(), 1u);
    EXPECT_NEAR(car[0]->startMs - t0_, 2005, 17);
    EXPECT_DOUBLE_EQ(car[0]->cutMs, 4970);
    auto door = plays(6, "sounds/garagedoor1.wav");
    ASSERT_EQ(door.size(), 1u);
    EXPECT_NEAR(door[0]->startMs - t0_, 2060, 17);
    EXPECT_DOUBLE_EQ(door[0]->cutMs, 2800);
    // Button 1 lands at 3901, button 7 at 4501.
    at(3920);
    EXPECT_NEAR(button(1).group->y(), soY + 25.6, 1e-6);
    at(4480);
    EXPECT_NE(button(7).group->y(), soY + 25.6);
    at(4520);
    EXPECT_NEAR(button(7).group->y(), soY + 25.6, 1e-6);
    // The door closed at 4800.
    at(4820);
    EXPECT_DOUBLE_EQ(l.garagedoor->corners().y2, -120.0);
    // The car stands at 0.5 W from 7000; the back button fades in and listens from 7301.
    at(7010);
    EXPECT_DOUBLE_EQ(l.car.maskGroup->x(), 240.0);
    EXPECT_DOUBLE_EQ(l.car.tireGroup2->rotation(), 1080.0);
    EXPECT_FALSE(scene()->backbuttonlive());
    EXPECT_EQ(l.car.carsmoke_emitter->emitter().state(), EmitterState::Playing);
    at(7290);
    EXPECT_FALSE(scene()->backbuttonlive());
    at(7330);
    EXPECT_TRUE(scene()->backbuttonlive());
    EXPECT_DOUBLE_EQ(l.btn_back->alpha(), 1.0);
    EXPECT_NE(l.car.carsmoke_emitter->emitter().state(), EmitterState::Playing);
}

TEST_F(MainWashTest, BackButtonLeadsToTheCarSelectionBehindTheCurtain) {
    boot();
    arrived();
    game().globals.blackrect = game::makeblackrect(game());
    const eng::Point p = L().btn_back->localToContent(26, 26);
    // "began" hides the hose and the tools at once.
    L().toolsprite->setVisible(true);
    eng::TouchEvent began = touch(eng::TouchPhase::Began, L().btn_back, p.x, p.y);
    scene()->buttonlistener(began);
    EXPECT_FALSE(L().hose->hoseGroup->isVisible());
    EXPECT_FALSE(L().toolsprite->isVisible());
    eng::TouchEvent ended = touch(eng::TouchPhase::Ended, L().btn_back, p.x, p.y);
    scene()->buttonlistener(ended);
    EXPECT_EQ(game().state.buttonsactive, 0);
    EXPECT_EQ(game().globals.blackrect, nullptr);
    ASSERT_FALSE(plays(5, "sounds/clicksound.wav").empty());
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 6000));
    auto door = plays(6, "sounds/garagedoor1.wav");
    EXPECT_DOUBLE_EQ(door.back()->cutMs, 1450);
}

TEST_F(MainWashTest, BackReleaseThatCannotLeaveGivesTheToolsBack) {
    boot();
    arrived();
    L().sounds.erase("clicksound");
    L().toolsprite->setVisible(true);
    const eng::Point p = L().btn_back->localToContent(26, 26);
    h_->tap(p.x, p.y);
    h_->advance(500);
    EXPECT_EQ(engine().scenes().current(), "mainwash");
    EXPECT_EQ(game().state.buttonsactive, 1);
    EXPECT_TRUE(L().hose->hoseGroup->isVisible());
    EXPECT_TRUE(L().hose->toolGroup->isVisible());
    EXPECT_TRUE(L().toolsprite->isVisible());
}

TEST_F(MainWashTest, BackKeyDuringTheDriveInReleasesEverything) {
    boot();
    arrive();
    at(3000);
    // Hold the hose on the car so a water timer runs.
    const eng::Point car = L().car.carGroup->localToContent(0, 0);
    eng::TouchEvent e = touch(eng::TouchPhase::Began, L().car.carGroup, car.x, car.y);
    scene()->parttouch(e);
    ASSERT_TRUE(L().hose->watertimer.running());
    std::weak_ptr<eng::DisplayObject> maskgroup = L().car.maskGroup;
    const std::size_t bodies = engine().physics().bodyCount();
    EXPECT_GT(bodies, 0u);
    h_->back();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
    h_->advance(200);
    EXPECT_EQ(scene(), nullptr);
    EXPECT_FALSE(game().globals.washingman);
    EXPECT_FALSE(game().globals.characterstate);
    EXPECT_FALSE(game().globals.machine);
    EXPECT_FALSE(game().globals.machinestate);
    EXPECT_TRUE(L().sheets.empty());
    EXPECT_TRUE(L().gfx.empty());
    EXPECT_TRUE(L().masks.empty());
    EXPECT_TRUE(maskgroup.expired() || maskgroup.lock()->isRemoved());
    EXPECT_LT(engine().physics().bodyCount(), bodies);
    // Nothing of the visit moves or sounds afterwards.
    const std::size_t before = h_->mixer().plays().size();
    h_->advance(10000);
    EXPECT_EQ(h_->mixer().plays().size(), before);
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
}  // namespace mainwashtest
