// The hose: its collision filters, the drawn Bezier, the rope hanging, following, falling and
// staying in the frame, the pre-wash machine drag, and a scene left at any moment leaving nothing.
#include <box2d/box2d.h>

#include <cmath>

#include "rope_fixture.hpp"

namespace {

using washtest::RopeFixture;

// Both helpers here work from outside the drawing code: curve() recomputes where the hose should
// run from the live positions of its pieces, and hoselines() finds what was really drawn. A test
// compares the two within one instant, since a physics step moves the pieces on.
class Rope : public RopeFixture {
  protected:
    void SetUp() override { bootwithrope(); }

    // Cubic Bezier with the nozzle at t = 0 and the machine at t = 1. The two chain pieces are
    // control points, so they pull the line without it having to pass through them. At t = 0.5 the
    // four weights are 1/8, 3/8, 3/8 and 1/8.
    eng::Point curve(const game::HoseRope& r, double t) {
        const eng::Point p[4] = {{r.hoseGroup->x(), r.hoseGroup->y()},
                                 {r.chainpoints[0]->x(), r.chainpoints[0]->y()},
                                 {r.chainpoints[1]->x(), r.chainpoints[1]->y()},
                                 {r.washingmachine->x(), r.washingmachine->y()}};
        const double u = 1 - t;
        return {u * u * u * p[0].x + 3 * t * u * u * p[1].x + 3 * t * t * u * p[2].x + t * t * t * p[3].x,
                u * u * u * p[0].y + 3 * t * u * u * p[1].y + 3 * t * t * u * p[2].y + t * t * t * p[3].y};
    }
    // The groups in toolGroup that hold a hose line.
    std::vector<eng::PolylineRef> hoselines(const game::HoseRope& r) {
        // Looks exactly two levels down: a polyline placed straight in toolGroup, or nested
        // deeper, is not found. Callers expect one entry, so a redraw that left the previous line
        // in place would show up as a second.
        std::vector<eng::PolylineRef> out;
        for (const auto& c : r.toolGroup->children())
            if (auto g = std::dynamic_pointer_cast<eng::Group>(c))
                for (const auto& cc : g->children())
                    if (auto l = std::dynamic_pointer_cast<eng::Polyline>(cc)) out.push_back(l);
        return out;
    }
    // Visible screen bounds.
    double left() { return game().soX(); }
    // The offset counts on both sides: with soX() at -20 the visible range runs from -20 to W +
    // 20. bottom() mirrors top() in the same way.
    double right() { return game::W - game().soX(); }
    double top() { return game().soY(); }
    double bottom() { return game::H - game().soY(); }
};

// The moving pieces and the tool collide with the four frame bodies and with nothing else, so the
// hose can't push itself or the tool about. The table is symmetric: a changed cell needs its
// mirror changed too.
TEST_F(Rope, CollisionMatrix) {
    enter("mainwash");
    game::HoseRope& r = rope("mainwash");
    const char* names[] = {"nozzle", "chain1", "chain2", "machine", "wall1", "wall2", "ceiling", "ground", "tool"};
    const eng::ObjectRef objs[] = {r.hoseGroup, r.chainpoints[0], r.chainpoints[1], r.washingmachine, r.frame.wall1,
                                   r.frame.wall2, r.frame.ceiling, r.frame.ground, tool};
    // 1 = the pair collides. Rows and columns in the order of names.
    const char* expected[] = {
        "000011110", "000011110", "000011110", "000011110", "111100001",
        "111100001", "111100001", "111100001", "000011110",
    };
    // Reads the first fixture of the body only. A missing body is reported and gets a default
    // filter, so the loop goes on; ASSERT can't be used in a lambda that returns a value.
    auto filterOf = [&](const eng::ObjectRef& o) {
        b2Body* b = world().box2dBody(eng::bodyOf(o));
        EXPECT_NE(b, nullptr);
        return b ? b->GetFixtureList()->GetFilterData() : b2Filter{};
    };
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j) {
            // One body never meets itself, so the diagonal of the table is not read.
            if (i == j) continue;
            const b2Filter a = filterOf(objs[i]), b = filterOf(objs[j]);
            // Each side must accept the other's category; one willing mask is not enough.
            const bool collide = (a.categoryBits & b.maskBits) && (b.categoryBits & a.maskBits);
            EXPECT_EQ(collide, expected[i][j] == '1') << names[i] << " x " << names[j];
        }
}

TEST_F(Rope, TheLineRunsFromTheNozzleToJustShortOfTheMachine) {
    enter("prewash");
    game::HoseRope& r = rope("prewash");
    // Frame listeners run in the order they were made, so this one sees each frame's redraw
    // before the physics step moves the rope on.
    int checked = 0;
    // The listener's token comes from this scope. It captures locals by reference, so the scope is
    // declared after checked and closed once the frames are done.
    eng::Scope probe;
    engine().timers().onFrame(
        [&](const eng::FrameEvent&) {
            auto lines = hoselines(r);
            // A failed ASSERT leaves only this callback, not the test. The frame then goes
            // uncounted, and the total of 40 below fails as well.
            ASSERT_EQ(lines.size(), 1u) << "frame " << checked;
            const auto& pts = lines[0]->points;
            // Fifty points in steps of 1/50 start at t = 0 and end at 49/50 = 0.98, which is why
            // the line stops short of the machine.
            ASSERT_EQ(pts.size(), 50u);
            EXPECT_DOUBLE_EQ(pts.front().x, r.hoseGroup->x());
            EXPECT_DOUBLE_EQ(pts.front().y, r.hoseGroup->y());
            const eng::Point last = curve(r, 0.98);
            EXPECT_NEAR(pts.back().x, last.x, 1e-9);
            EXPECT_NEAR(pts.back().y, last.y, 1e-9);
            EXPECT_EQ(lines[0]->strokeWidth, 8.0);
            EXPECT_NEAR(lines[0]->strokeColor.b, 15.0 / 255.0, 1e-12);
            ++checked;
        },
        probe.token());
    h_->frames(40);
    EXPECT_EQ(checked, 40);
    probe.close();
    // Under the nozzle and the machine: the machine on top, then the nozzle.
    const auto& kids = r.toolGroup->children();
    EXPECT_EQ(kids.back(), r.washingmachine);
    EXPECT_EQ(kids[kids.size() - 2], r.hoseGroup);
}

TEST_F(Rope, TheStartLineHasAHundredPointsToNinetyNinePercent) {
    enter("prewash");
    game::HoseRope& r = rope("prewash");
    r.removeRuntimeListenernow();
    // No frame runs between this call and the checks, so curve() sees the same positions the line
    // was drawn from. With 100 points the last lies at 99/100 = 0.99.
    r.setupBezier(100);
    auto lines = hoselines(r);
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_EQ(lines[0]->points.size(), 100u);
    const eng::Point last = curve(r, 0.99);
    EXPECT_NEAR(lines[0]->points.back().x, last.x, 1e-9);
    EXPECT_NEAR(lines[0]->points.back().y, last.y, 1e-9);
}

TEST_F(Rope, TheMainWashLineFollowsTheShowerOnTheNextFrame) {
    enter("mainwash");
    game::HoseRope& r = rope("mainwash");
    struct Case {
        bool shower;
        double width;
        double red, green;
    };
    // Off, on, off: the third row proves that the line goes back to its thin form. Colours are
    // written as 0 to 255 and compared as fractions, so 216 becomes about 0.847.
    const Case cases[] = {{false, 6, 0, 28}, {true, 12, 216, 61}, {false, 6, 0, 28}};
    for (const Case& c : cases) {
        game().globals.shower = c.shower;
        h_->frames(1);
        auto lines = hoselines(r);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0]->strokeWidth, c.width) << c.shower;
        EXPECT_NEAR(lines[0]->strokeColor.r, c.red / 255.0, 1e-12);
        EXPECT_NEAR(lines[0]->strokeColor.g, c.green / 255.0, 1e-12);
    }
    game().globals.shower = false;
}

TEST_F(Rope, TheNozzleHangsFollowsAHoldAndFallsOntoTheGroundWhenLetGo) {
    for (const char* scene : {"prewash", "mainwash"}) {
        enter(scene);
        game::HoseRope& r = rope(scene);
        // The main wash's chain starts clear of the ceiling, below the visible top edge.
        EXPECT_GE(r.chainpoints[0]->y(), top()) << scene;
        EXPECT_GE(r.chainpoints[1]->y(), top()) << scene;
        // The distance from nozzle to first chain piece, taken before the nozzle is moved. After
        // the hold it must be the same to within 1, so the link may turn but not stretch.
        const double len0 = std::hypot(r.hoseGroup->x() - r.chainpoints[0]->x(), r.hoseGroup->y() - r.chainpoints[0]->y());
        // Held: the nozzle is where the finger puts it and the chain hangs from it.
        r.holdnozzle(240, 120);
        h_->advance(1500);
        // Compared exactly: the weight of the chain must not shift a held nozzle at all.
        EXPECT_EQ(r.hoseGroup->x(), 240);
        EXPECT_EQ(r.hoseGroup->y(), 120);
        EXPECT_NEAR(std::hypot(240 - r.chainpoints[0]->x(), 120 - r.chainpoints[0]->y()), len0, 1.0) << scene;
        EXPECT_GT(r.chainpoints[0]->y(), 120) << scene << ": the chain hangs below the held nozzle";
        // Let go: dynamic 1 ms later, it falls and comes to rest on the ground.
        r.letgonozzle();
        double highest = 1e9, lowest = -1e9;
        bool inside = true;
        for (int f = 0; f < 300; ++f) {
            h_->frames(1);
            std::vector<eng::ObjectRef> bodies = {r.hoseGroup, r.chainpoints[0], r.chainpoints[1]};
            // The main wash's machine is static and can sit outside the view, so it would fail the
            // bounds check without anything being wrong.
            if (std::string(scene) == "prewash") bodies.push_back(r.washingmachine);  // dynamic there
            for (const eng::ObjectRef& o : bodies) {
                // Gathered over all 300 frames, so a piece that slips out for a single frame fails
                // the test even if it comes back.
                inside = inside && o->x() > left() && o->x() < right() && o->y() > top() && o->y() < bottom();
            }
            highest = std::min(highest, r.hoseGroup->y());
            lowest = std::max(lowest, r.hoseGroup->y());
        }
        EXPECT_TRUE(inside) << scene;
        // The polygon's lowest corner lies 10 below the origin; the ground's top is 10 above the edge.
        EXPECT_NEAR(r.hoseGroup->y() + 10.0, bottom() - 10.0, 1.5) << scene;
        // The height alone could be met in passing; a vertical speed near zero shows that the
        // nozzle has come to rest.
        EXPECT_NEAR(world().linearVelocity(eng::bodyOf(r.hoseGroup)).y, 0.0, 2.0) << scene;
    }
}

TEST_F(Rope, ThePrewashMachineIsDraggedInsideTheFrameWhileTheNozzleDrops) {
    enter("prewash");
    game::HoseRope& r = rope("prewash");
    h_->advance(1500);  // the machine settles on the ground
    r.holdnozzle(240, 120);
    r.wateron();
    h_->frames(2);
    // Without this the later check that the timer has stopped would pass for water that never ran.
    ASSERT_TRUE(r.watertimer.running());
    // Counted with the nozzle already held, so the one extra joint seen below belongs to the drag.
    const std::size_t joints = world().jointCount();
    const double mx = r.washingmachine->x(), my = r.washingmachine->y();
    auto& touches = engine().touches();
    touches.queue(eng::TouchPhase::Began, mx, my, 1);
    // Touches are queued, so a frame has to run before their effect can be checked.
    h_->frames(1);
    EXPECT_TRUE(game().globals.machinedragged);
    EXPECT_EQ(world().jointCount(), joints + 1);
    // Grabbing the machine releases the held nozzle and shuts off its water, with no call to
    // letgonozzle() here.
    EXPECT_EQ(world().type(eng::bodyOf(r.hoseGroup)), eng::BodyType::Dynamic);
    EXPECT_FALSE(r.water->isVisible());
    EXPECT_FALSE(r.watertimer.running());
    // Far past the right edge: the machine stops at the frame.
    bool dragged = true, inside = true;
    // The finger goes 8 right and 3 up per frame, ending 480 right and 180 up, so only the right
    // and top edges are tested.
    for (int i = 1; i <= 60; ++i) {
        touches.queue(eng::TouchPhase::Moved, mx + 8 * i, my - 3 * i, 1);
        h_->frames(1);
        dragged = dragged && game().globals.machinedragged;
        inside = inside && r.washingmachine->x() < right() && r.washingmachine->y() > top();
    }
    EXPECT_TRUE(dragged);
    EXPECT_TRUE(inside);
    // A machine that never moved would also stay inside; this asks for over 60 of the finger's
    // 480.
    EXPECT_GT(r.washingmachine->x(), mx + 60);
    touches.queue(eng::TouchPhase::Ended, mx + 480, my - 180, 1);
    h_->frames(1);
    EXPECT_FALSE(game().globals.machinedragged);
    EXPECT_EQ(world().jointCount(), joints);
    // A cancelled drag ends the same way.
    touches.queue(eng::TouchPhase::Began, r.washingmachine->x(), r.washingmachine->y(), 1);
    h_->frames(1);
    ASSERT_EQ(world().jointCount(), joints + 1);
    // No frame follows before the checks: losing focus must end the drag at once.
    h_->loseFocus();
    EXPECT_FALSE(game().globals.machinedragged);
    EXPECT_EQ(world().jointCount(), joints);
}

TEST_F(Rope, TouchingTheMainWashMachineDoesNothing) {
    enter("mainwash");
    game::HoseRope& r = rope("mainwash");
    EXPECT_FALSE(r.washingmachine->hasTouchListeners());
    EXPECT_EQ(world().type(eng::bodyOf(r.washingmachine)), eng::BodyType::Static);
    const std::size_t joints = world().jointCount();
    r.washingmachine->setY(100);  // into view, where a finger could reach it
    h_->tap(r.washingmachine->x(), r.washingmachine->y());
    EXPECT_FALSE(game().globals.machinedragged);
    EXPECT_EQ(world().jointCount(), joints);
}

TEST_F(Rope, LeavingAtAnyMomentLeavesNothingBehind) {
    h_->advance(100);
    game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 3000));
    // Baselines from a settled scene, so nothing of the scene change is counted. All ten runs
    // compare with these same numbers, so a body left behind by one run also fails the runs after
    // it.
    const std::size_t bodies = world().bodyCount(), joints = world().jointCount();
    const std::size_t timers = engine().timers().liveTimers();
    // Milliseconds after the water is turned on; 0 leaves before any time has passed.
    const double moments[] = {0, 17, 400, 1234, 2500};
    for (const char* scene : {"prewash", "mainwash"})
        for (double at : moments) {
            enter(scene);
            game::HoseRope& r = rope(scene);
            r.holdnozzle(200, 150);
            r.wateron();
            h_->advance(at);
            eng::LiquidSystem* liquid = r.particleSystem->system();
            ASSERT_NE(liquid, nullptr);
            // At 0 and 17 ms there may be no drops yet, so they are asked for only from 400 ms on.
            if (at > 100) {
                EXPECT_GT(liquid->count(), 0u) << scene << " " << at;
            }
            if (std::string(scene) == "prewash") {
                // Mid-drag: the scene goes without "ended".
                engine().touches().queue(eng::TouchPhase::Began, r.washingmachine->x(), r.washingmachine->y(), 1);
                h_->frames(1);
                ASSERT_TRUE(game().globals.machinedragged);
            }
            pressBack();
            h_->frames(2);
            EXPECT_EQ(world().bodyCount(), bodies) << scene << " left at " << at;
            EXPECT_EQ(world().jointCount(), joints) << scene << " left at " << at;
            EXPECT_EQ(r.particleSystem->system(), nullptr) << scene << " left at " << at;
            EXPECT_FALSE(r.watertimer.running());
            // A delayed call still pending from the wash would show here as an extra timer.
            EXPECT_EQ(engine().timers().liveTimers(), timers) << scene << " left at " << at;
            EXPECT_FALSE(game().globals.machinedragged) << scene << " left at " << at;
            EXPECT_EQ(h_->errorCount(), 0u);
        }
}

}  // namespace
