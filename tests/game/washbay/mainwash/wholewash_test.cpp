// One whole wash of the main wash by a scripted finger: the jet on the dirt spots, the rim brush,
// the sponge, the machine waited out, the shower, the steam waited out, the dryer and the star
// polisher, each step confirmed by a tap on its lit button, then the finish: the count file holds
// one car more before anything moves, and the iris leads to the podium.
#include <filesystem>
#include <fstream>
#include <sstream>

#include "../mainwash_fixture.hpp"

namespace mainwashtest {
namespace {

std::string readfile(const std::filesystem::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class WholeWash : public MainWashTest {
  protected:
    // The first car part under a content point, or "".
    std::string partat(double x, double y) {
        // The topmost object under the point, and the first car part among its groups.
        const std::vector<eng::ObjectRef> hits = h_->hitList(x, y);
        if (hits.empty()) return {};
        for (const eng::DisplayObject* o = hits.front().get(); o; o = o->parent())
            if (game::iscarpart(o->name)) return o->name;
        return {};
    }
    // A touch that moves n times (one move a frame) around (x, y), then ends there.
    void rub(double x, double y, int n, double reach = 3.0) {
        std::vector<support::Harness::DragPoint> path;
        const double dt = 1000.0 / 60.0;
        path.push_back({x, y, 0.0});
        for (int i = 1; i <= n; ++i) path.push_back({x + ((i % 2) ? reach : -reach), y + ((i % 4) < 2 ? 1.0 : -1.0), dt * i});
        path.push_back({x, y, dt * (n + 1)});
        h_->drag(path);
    }
    void tapbutton(int n) {
        ASSERT_TRUE(button(n).complete) << "ring " << n << " is not full";
        const eng::Point p = button(n).group->localToContent(0, 0);
        h_->tap(p.x, p.y);
        ASSERT_TRUE(button(n).finished) << "step " << n;
        // The click, then the next step's set-up.
        h_->advance(1200);
    }
    eng::Point centre(const eng::ObjectRef& o) { return o->localToContent(0, 0); }
};

TEST_F(WholeWash, EightStepsByFingerToThePodiumCountingTheCarOnce) {
    boot();
    std::ofstream(h_->documents() / "washedcarsfree.txt") << "7\n";
    arrived();
    h_->advance(2000);  // the buttons have dropped
    game::loadmainwashmaterials& l = L();
    game::MainWashState& S = scene()->scenefuncs();
    ASSERT_EQ(game().state.completedcars, 7);

    // 1. The jet: the finger held where the jet meets each spot still showing, until ring 1 lights.
    for (int round = 0; round < 12 && !button(1).complete; ++round) {
        for (const eng::ObjectRef& spot : l.lists["dirt"]) {
            if (button(1).complete) break;
            if (!spot->isVisible() || spot->alpha() <= 0.0) continue;
            const eng::Point c = centre(spot);
            // The hose hangs 10 above the finger; the jet point lies (-72.8, +32.2) from the hose.
            double fx = c.x + 72.8, fy = c.y - 22.2;
            if (partat(fx, fy).empty()) fy = c.y - 22.2 + 15.0;
            std::vector<support::Harness::DragPoint> path{{fx, fy, 0}};
            for (int i = 1; i <= 170; ++i) path.push_back({fx + (i % 2 ? 0.2 : -0.2), fy, i * 1000.0 / 60.0});
            h_->drag(path);
        }
    }
    ASSERT_TRUE(button(1).complete) << "the jet did not fill ring 1";
    h_->advance(300);
    for (const eng::ObjectRef& spot : l.lists["dirt"]) EXPECT_FALSE(spot->isVisible());
    tapbutton(1);

    // 2. The rim brush on the left tyre.
    h_->advance(800);  // the brush fades in and drops
    const eng::Point t1 = centre(l.car.tireGroup1);
    ASSERT_EQ(partat(t1.x, t1.y), "Tire 1");
    const eng::Point t2 = centre(l.car.tireGroup2);
    ASSERT_EQ(partat(t2.x, t2.y), "Tire 2");
    // One tyre alone clears after 400 moves, before the ring is full: both need brushing.
    rub(t1.x, t1.y, 300);
    rub(t2.x, t2.y, 300);
    ASSERT_TRUE(button(2).complete);
    EXPECT_DOUBLE_EQ(l.gfx.at("tire_l_schmutz")->alpha(), 0.0);
    EXPECT_DOUBLE_EQ(l.gfx.at("tire_r_schmutz")->alpha(), 0.0);
    tapbutton(2);

    // 3. The sponge: out of the bucket and over the body.
    h_->advance(3000);
    const eng::Point body = centre(l.car.carGroup);
    ASSERT_EQ(partat(body.x, body.y), "Karosserie");
    rub(body.x, body.y, 540, 20.0);
    ASSERT_TRUE(button(3).complete);
    EXPECT_GT(l.bubbles().size(), 100u);
    tapbutton(3);

    // 4. The machine: waited out; its sweep takes every foam bubble.
    ASSERT_TRUE(h_->advanceUntil([&] { return button(4).complete; }, 16000));
    h_->advance(2000);
    EXPECT_TRUE(l.bubbles().empty());
    EXPECT_DOUBLE_EQ(l.gfx.at("schmutz")->alpha(), 0.0);
    tapbutton(4);

    // 5. The shower over the body, the head inside the zone.
    h_->advance(500);
    rub(body.x, body.y, 740, 20.0);
    ASSERT_TRUE(button(5).complete);
    tapbutton(5);

    // 6. The steam: the mist comes, the ring fills by itself; the tap goes through the mist.
    ASSERT_TRUE(S.steps.snapshot);
    ASSERT_TRUE(h_->advanceUntil([&] { return button(6).complete; }, 30000));
    tapbutton(6);

    // 7. The dryer.
    h_->advance(1500);
    rub(body.x, body.y, 540, 20.0);
    ASSERT_TRUE(button(7).complete);
    tapbutton(7);

    // 8. The star polisher until the finishing move; the count file gains one car, before the car
    // moves.
    h_->advance(1500);
    const double parkedx = l.car.maskGroup->x();
    bool finished = false;
    std::vector<eng::Point> starsat;
    for (int round = 0; round < 40 && !finished; ++round) {
        std::vector<support::Harness::DragPoint> path{{body.x, body.y, 0}};
        for (int i = 1; i <= 100; ++i) {
            path.push_back({body.x + (i % 2 ? 15.0 : -15.0), body.y, i * 1000.0 / 60.0});
        }
        // Step frame by frame so the finishing frame is caught.
        for (std::size_t i = 0; i < path.size() && !finished; ++i) {
            if (S.steps.glowstars.size() == 30 && starsat.empty())
                for (const auto& star : S.steps.glowstars) starsat.push_back(centre(star));
            engine().touches().queue(i == 0 ? eng::TouchPhase::Began : eng::TouchPhase::Moved, path[i].x, path[i].y, 1);
            h_->frames(1);
            finished = S.carfinished;
        }
        if (!finished) {
            engine().touches().queue(eng::TouchPhase::Ended, body.x, body.y, 1);
            h_->frames(1);
        }
    }
    ASSERT_TRUE(finished) << "no finish after 4000 moves";
    EXPECT_EQ(S.starcounter, 31);
    EXPECT_EQ(game().state.completedcars, 8);
    EXPECT_EQ(readfile(h_->documents() / "washedcarsfree.txt"), "8\n");
    const double tfinish = h_->now();
    EXPECT_DOUBLE_EQ(l.car.maskGroup->x(), parkedx);
    // The thirty stars ride in the car, where they shone.
    ASSERT_EQ(S.steps.glowstars.size(), 30u);
    ASSERT_EQ(starsat.size(), 30u);
    for (std::size_t i = 0; i < 30; ++i) {
        EXPECT_EQ(S.steps.glowstars[i]->parent(), l.car.maskGroup.get());
        EXPECT_NEAR(centre(S.steps.glowstars[i]).x, starsat[i].x, 1e-6);
        EXPECT_NEAR(centre(S.steps.glowstars[i]).y, starsat[i].y, 1e-6);
    }
    // More moves after the finish change nothing, and the stars stay off.
    for (int i = 0; i < 30; ++i) {
        engine().touches().queue(eng::TouchPhase::Moved, body.x + (i % 2 ? 10 : -10), body.y, 1);
        h_->frames(1);
    }
    engine().touches().queue(eng::TouchPhase::Ended, body.x, body.y, 1);
    h_->frames(1);
    EXPECT_NE(l.sternwerferemitter->emitter().state(), eng::EmitterState::Playing);
    EXPECT_EQ(game().state.completedcars, 8);

    // The drive-out ends at 7000 ms, when the iris starts to close towards the podium.
    h_->advance(tfinish + 6950 - h_->now());
    EXPECT_LT(l.car.maskGroup->x(), 1.5 * game::W);
    EXPECT_FALSE(l.cover.blackscenebg->isVisible());
    h_->advance(100);
    EXPECT_DOUBLE_EQ(l.car.maskGroup->x(), 1.5 * game::W);
    EXPECT_TRUE(l.cover.blackscenebg->isVisible());
    ASSERT_TRUE(h_->advanceUntil([&] { return game().state.nextscene == "siegertreppe"; }, 12000));
    ASSERT_TRUE(h_->advanceUntil([&] { return engine().scenes().current() == "siegertreppe"; }, 12000));
    EXPECT_EQ(readfile(h_->documents() / "washedcarsfree.txt"), "8\n");
}

}  // namespace
}  // namespace mainwashtest
