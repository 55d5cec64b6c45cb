/*
 * The tests put bodies, joints and shapes into a PhysicsWorld, step it, and check the outcome
 * through client objects, handles or Box2D's own counters. The expected numbers rest on a scale of
 * 60 units to the metre, y pointing down, default gravity of 6 m/s² and 60 steps to the second. A
 * body takes its starting pose from its client when it is added; step() then sends poses back
 * through setPoseFromBody, where a test can hook in to call the world while it is stepping. The
 * world is given plain pointers, so a client has to stay in place for as long as its body is being
 * stepped.
 */
#include "engine/physics/physics_world.hpp"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::BodyDef;
using eng::BodyHandle;
using eng::BodyType;
using eng::PhysicsWorld;
using eng::Pose;
using eng::ShapeDef;

using support::LogCapture;

// Stands in for a display object.
struct TestObject : eng::BodyClient {
    Pose p;
    // Counts the pose writes, so a test can show that a static or removed body leaves its object
    // alone.
    int writes = 0;
    // Runs inside world.step(), which makes it the way to try edits and removals in the middle of
    // a step.
    std::function<void(const Pose&)> onWrite;
    explicit TestObject(double x = 0, double y = 0, double rot = 0) : p{x, y, rot} {}
    Pose pose() const override { return p; }
    // The pose and the count are updated before the hook runs, so a hook that removes the body or
    // writes to the world sees this object already up to date.
    void setPoseFromBody(const Pose& q) override {
        p = q;
        ++writes;
        if (onWrite) onWrite(q);
    }
};

// Fills in only the type and one rectangle; tests set the centre or damping on the returned
// definition before they add the body.
BodyDef boxDef(BodyType type, double w, double h, eng::ShapeMaterial m = {}) {
    BodyDef d;
    d.type = type;
    d.shapes.push_back(ShapeDef::rect(w, h, m));
    return d;
}

// Members are destroyed in reverse order, so the objects go before the world. This relies on the
// world not calling its clients while it is being destroyed.
class PhysicsWorldTest : public ::testing::Test {
  protected:
    PhysicsWorld world;
    // Held by pointer so that a growing vector does not move the objects: the world and the tests'
    // references both keep pointing at them.
    std::vector<std::unique_ptr<TestObject>> objects;
    LogCapture log;

    TestObject& object(double x, double y, double rot = 0) {
        objects.push_back(std::make_unique<TestObject>(x, y, rot));
        return *objects.back();
    }
    // y is the centre of a slab 20 high, so its top is at y - 10. The handle can be ignored, as
    // the body stays in the world without it.
    BodyHandle floor(double y = 300, eng::ShapeMaterial m = {}) {
        return world.addBody(&object(240, y), boxDef(BodyType::Static, 460, 20, m));
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step();
    }
};

TEST_F(PhysicsWorldTest, FallingBoxRestsOnStaticFloorAndDrivesItsObject) {
    floor();  // top at y = 290
    TestObject& box = object(240, 100, 0);
    const BodyHandle b = world.addBody(&box, boxDef(BodyType::Dynamic, 20, 20));
    // The drop from 100 to 280 is 180 units, or 3 m, which takes about 1 s at 6 m/s², or 60 steps.
    // The rest of the 240 lets the box settle and then fall asleep, which Box2D allows only after
    // half a second of stillness.
    steps(240);
    // Resting with its bottom on the floor's top; Box2D's polygon skins keep a hair apart.
    EXPECT_NEAR(box.p.y, 280, 1.5);
    EXPECT_NEAR(box.p.x, 240, 0.01);
    EXPECT_NEAR(box.p.rotationDeg, 0, 0.01);
    EXPECT_NEAR(world.linearVelocity(b).y, 0, 0.5);
    EXPECT_FALSE(world.isAwake(b));
    EXPECT_NEAR(world.bodyPose(b).y, box.p.y, 1e-9);
    // Far more writes than the 60 or so steps of the fall: the object is expected to be written in
    // the steps after landing as well.
    EXPECT_GT(box.writes, 200);
    // With 60 units to the metre and a density of 1, the box is a third of a metre on each side
    // and weighs 1/9 kg.
    EXPECT_NEAR(world.mass(b), (20.0 / 60) * (20.0 / 60), 1e-6);
}

TEST_F(PhysicsWorldTest, RectangleSitsOverTheDrawnPictureWhateverTheAnchor) {
    floor();
    // Anchor (0, 0): the object's x, y is the picture's top-left corner.
    TestObject& box = object(230, 100);
    BodyDef d = boxDef(BodyType::Dynamic, 20, 40);
    // Offset from the object's position to the middle of the shape: an object at (230, 100) has
    // its rectangle centred on (240, 120). At rest the bottom is at 290, so the object's own y
    // ends 40 higher, at 250.
    d.centre = {10, 20};
    const BodyHandle b = world.addBody(&box, d);
    steps(240);
    EXPECT_NEAR(box.p.y, 290 - 40, 1.5);
    EXPECT_NEAR(box.p.x, 230, 0.1);
    EXPECT_NEAR(world.bodyPose(b).rotationDeg, 0, 0.2);
}

TEST_F(PhysicsWorldTest, ChainOfPivotJointsHangsBelowItsAnchor) {
    const BodyHandle top = world.addBody(&object(240, 20), boxDef(BodyType::Static, 4, 4));
    // Seven horizontal links of 15 units, pivoting at their ends.
    BodyHandle prev = top;
    std::vector<BodyHandle> links;
    std::vector<TestObject*> objs;
    // Link i is centred at 247.5 + 15i and pivots at 240 + 15i, which is its own left end and the
    // right end of the link before. Link 1, for instance, pivots at 255, where link 0 ends.
    for (int i = 0; i < 7; ++i) {
        TestObject& o = object(240 + 7.5 + 15 * i, 20);
        BodyDef d = boxDef(BodyType::Dynamic, 15, 3);
        // Damping takes the energy out of the swing; without it the chain could still be moving
        // when the 20 simulated seconds are over.
        d.linearDamping = 1;
        d.angularDamping = 1;
        const BodyHandle link = world.addBody(&o, d);
        const eng::JointHandle j = world.addPivotJoint(prev, link, 240 + 15 * i, 20);
        ASSERT_TRUE(world.isAlive(j));
        links.push_back(link);
        objs.push_back(&o);
        prev = link;
    }
    EXPECT_EQ(world.jointCount(), 7u);
    steps(60 * 20);
    // Hanging straight down: each link vertical, centres 15 apart below the anchor.
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(objs[i]->p.x, 240, 2.0) << i;
        EXPECT_NEAR(objs[i]->p.y, 20 + 7.5 + 15 * i, 2.0) << i;
        // The remainder by 180 lies between -90 and 90, so a vertical link gives 90 whichever end
        // is up and however many turns it has made. A link at 95 degrees gives -85, which is 5
        // off.
        EXPECT_NEAR(std::abs(std::remainder(objs[i]->p.rotationDeg, 180)), 90, 8) << i;
    }
}

TEST_F(PhysicsWorldTest, DistanceJointHoldsItsStartingLengthRigidly) {
    const BodyHandle a = world.addBody(&object(240, 50), boxDef(BodyType::Static, 4, 4));
    BodyDef ballDef;
    ballDef.shapes.push_back(ShapeDef::circle(5));
    TestObject& ball = object(290, 50);
    const BodyHandle b = world.addBody(&ball, ballDef);
    // The two anchor points set the length, here 50. Both are body centres, so the ball's spin
    // does not alter the distance measured below.
    ASSERT_TRUE(world.isAlive(world.addDistanceJoint(a, b, 240, 50, 290, 50)));
    // Starting values that the first sample replaces. Sampling each step catches a stretch in
    // mid-swing that the final position alone would hide.
    double minLen = 1e9, maxLen = 0;
    for (int i = 0; i < 240; ++i) {
        world.step();
        const double len = std::hypot(ball.p.x - 240, ball.p.y - 50);
        minLen = std::min(minLen, len);
        maxLen = std::max(maxLen, len);
    }
    // A spring would stretch under the swing; a rigid joint stays within the solver's slop.
    EXPECT_NEAR(minLen, 50, 0.5);
    EXPECT_NEAR(maxLen, 50, 0.5);
    // A ball that had never moved would also keep a length of 50, so the movement itself needs
    // checking.
    EXPECT_GT(ball.p.y, 60);  // it did swing down
}

TEST_F(PhysicsWorldTest, TouchJointDragsBodyToTargetAndFollowsIt) {
    TestObject& box = object(100, 200);
    const BodyHandle b = world.addBody(&box, boxDef(BodyType::Dynamic, 30, 30));
    // Grabbed at its centre, so the box's own position, and not some offset point, should settle
    // on the target.
    const eng::JointHandle j = world.addTouchJoint(b, 100, 200);
    ASSERT_TRUE(world.isAlive(j));
    world.setTouchTarget(j, 300, 120);
    // Two seconds is plenty for a 5 Hz spring. Gravity leaves the box hanging slightly low, by
    // g/w² = 6/987 m or about 0.4 units, well inside the tolerance of 2.
    steps(120);
    EXPECT_NEAR(box.p.x, 300, 2.0);
    EXPECT_NEAR(box.p.y, 120, 2.0);
    world.setTouchTarget(j, 200, 250);
    steps(120);
    EXPECT_NEAR(box.p.x, 200, 2.0);
    EXPECT_NEAR(box.p.y, 250, 2.0);
    // Mouse-joint spring from b2LinearStiffness, not the zero defaults.
    const auto* mj = static_cast<const b2MouseJoint*>(world.box2d().GetJointList());
    // The cast is unchecked and holds because the touch joint is the only joint in this world.
    ASSERT_NE(mj, nullptr);
    // The box is half a metre wide, so m is 0.25 kg; w is the angular frequency for 5 Hz, about
    // 31.4. That makes the expected stiffness about 247, the damping about 11 at a ratio of 0.7,
    // and the force limit 250.
    const double m = world.mass(b), w = 2 * M_PI * 5;
    EXPECT_NEAR(mj->GetStiffness(), m * w * w, 1e-3 * m * w * w);
    EXPECT_NEAR(mj->GetDamping(), 2 * m * 0.7 * w, 1e-3 * m * w);
    EXPECT_NEAR(mj->GetMaxForce(), 1000 * m, 1e-3 * m);
}

TEST_F(PhysicsWorldTest, FiltersDecideWhoMeetsWhom) {
    struct Case {
        const char* name;
        std::uint16_t catA, maskA, catB, maskB;
        std::int16_t groupA, groupB;
        bool collide;
    };
    // Box2D looks at the group first: if both share the same non-zero group, a positive one
    // collides and a negative one does not, whatever the masks say. Otherwise each side's mask
    // must contain the other's category. In "one-way is not enough", A's mask 0x0002 accepts B,
    // but B's mask 0x0001 has no bit in common with A's 0x0004.
    const std::vector<Case> cases = {
        {"defaults", 0x0001, 0xFFFF, 0x0001, 0xFFFF, 0, 0, true},
        {"B masks A out", 0x0001, 0xFFFF, 0x0002, 0xFFFE, 0, 0, false},
        {"A masks B out", 0x0001, 0xFFFD, 0x0002, 0xFFFF, 0, 0, false},
        {"mutual categories", 0x0004, 0x0002, 0x0002, 0x0004, 0, 0, true},
        {"one-way is not enough", 0x0004, 0x0002, 0x0002, 0x0001, 0, 0, false},
        {"shared negative group", 0x0001, 0xFFFF, 0x0001, 0xFFFF, -3, -3, false},
        {"shared positive group", 0x0001, 0x0000, 0x0001, 0x0000, 5, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case, so that boxes and floors from earlier cases cannot get in the
        // way.
        PhysicsWorld w;
        TestObject floorObj(240, 300), boxObj(240, 250);
        eng::ShapeMaterial ma, mb;
        ma.category = c.catA, ma.mask = c.maskA, ma.group = c.groupA;
        mb.category = c.catB, mb.mask = c.maskB, mb.group = c.groupB;
        w.addBody(&floorObj, boxDef(BodyType::Static, 460, 20, ma));
        w.addBody(&boxObj, boxDef(BodyType::Dynamic, 20, 20, mb));
        for (int i = 0; i < 90; ++i) w.step();
        // A box that is stopped rests at 280. One that passes through has dropped about 400 units
        // after 90 steps; beyond 320 its top has cleared the floor's underside at 310.
        if (c.collide)
            EXPECT_NEAR(boxObj.p.y, 280, 1.5);
        else
            EXPECT_GT(boxObj.p.y, 320);
    }
    // Filters can also change at run time, on all fixtures.
    PhysicsWorld w;
    TestObject floorObj(240, 300), boxObj(240, 250);
    w.addBody(&floorObj, boxDef(BodyType::Static, 460, 20));
    const BodyHandle b = w.addBody(&boxObj, boxDef(BodyType::Dynamic, 20, 20));
    // 0xFFFE leaves out bit 0x0001, the floor's default category, so the box falls through
    // although both began with filters that collide.
    w.setFilter(b, 0x0002, 0xFFFE);
    for (int i = 0; i < 90; ++i) w.step();
    EXPECT_GT(boxObj.p.y, 320);
}

TEST_F(PhysicsWorldTest, BadPolygonsAreRejectedOrSplitNeverAborted) {
    floor();
    // Two millimetres in display units, 0.12, which is too small for a usable shape.
    const double mm2 = 0.002 * 60;
    struct Case {
        const char* name;
        std::vector<eng::ShapePoint> pts;
        std::size_t fixtures;
        bool logs;
    };
    // A regular nonagon has one corner more than the eight Box2D allows in a polygon, so it has to
    // become two pieces.
    std::vector<eng::ShapePoint> nine;
    for (int i = 0; i < 9; ++i)
        nine.push_back({20 * std::cos(2 * M_PI * i / 9), 20 * std::sin(2 * M_PI * i / 9)});
    // The concave shape has a notch at (0, 0) and splits in two. In "duplicates" the repeated
    // corner and the one only 0.05 away are merged, which leaves a plain square and logs nothing.
    const std::vector<Case> cases = {
        {"collinear", {{-10, 0}, {0, 0}, {10, 0}}, 0, true},
        {"9 points", nine, 2, false},
        {"concave", {{-20, -20}, {20, -20}, {20, 20}, {0, 0}, {-20, 20}}, 2, false},
        {"2 mm", {{0, 0}, {mm2, 0}, {mm2, mm2}, {0, mm2}}, 0, true},
        {"duplicates", {{-10, -10}, {-10, -10}, {10, -10}, {10, 10}, {10, 10.05}, {-10, 10}}, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log belongs to the whole test, so without clearing it a line from one case would
        // count for the next.
        log.lines.clear();
        BodyDef d;
        d.name = c.name;
        d.shapes.push_back(ShapeDef::polygon(c.pts));
        const BodyHandle b = world.addBody(&object(240, 100), d);
        // A refused shape does not refuse the body: the handle is alive even with no fixtures.
        EXPECT_TRUE(world.isAlive(b));
        EXPECT_EQ(world.fixtureCount(b), c.fixtures);
        EXPECT_EQ(!log.lines.empty(), c.logs);
    }
    // A rectangle of 2 mm and a zero circle are refused the same way.
    log.lines.clear();
    BodyDef tiny;
    tiny.name = "tiny";
    tiny.shapes = {ShapeDef::rect(mm2, mm2), ShapeDef::circle(0), ShapeDef::rect(NAN, 3)};
    EXPECT_EQ(world.fixtureCount(world.addBody(&object(100, 100), tiny)), 0u);
    // One line for each refused shape, so one bad shape does not stop the others from being looked
    // at.
    EXPECT_EQ(log.lines.size(), 3u);
    steps(120);  // bodies without shapes simulate harmlessly
}

TEST_F(PhysicsWorldTest, TracedOutlineBodyFallsAndRests) {
    floor();
    // A 16 × 16 picture of a triangle pointing up, drawn at 32 × 32.
    std::vector<std::uint8_t> alpha(16 * 16, 0);
    // Row y is opaque where x is within y/2 of the middle: row 0 is empty, row 1 has the two
    // pixels 7 and 8, and row 15 has all 16, which forms the flat base.
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) alpha[y * 16 + x] = std::abs(x - 7.5) <= y / 2.0 ? 255 : 0;
    BodyDef d;
    d.shapes.push_back(ShapeDef::outline({16, 16, alpha}, 32, 32, 4));
    TestObject& tri = object(240, 200);
    const BodyHandle b = world.addBody(&tri, d);
    EXPECT_GE(world.fixtureCount(b), 1u);
    steps(240);
    // Resting on its flat bottom edge (picture bottom = centre + 16).
    EXPECT_NEAR(tri.p.y + 16, 290, 2.5);
    // The remainder by 360 ignores whole turns but not a triangle lying on another side, which
    // would be about 120 degrees off.
    EXPECT_NEAR(std::remainder(tri.p.rotationDeg, 360), 0, 2);
}

TEST_F(PhysicsWorldTest, JointHandlesDieWithTheirBodies) {
    const BodyHandle a = world.addBody(&object(100, 100), boxDef(BodyType::Static, 10, 10));
    const BodyHandle b = world.addBody(&object(120, 100), boxDef(BodyType::Dynamic, 10, 10));
    const eng::JointHandle pivot = world.addPivotJoint(a, b, 110, 100);
    const eng::JointHandle touch = world.addTouchJoint(b, 120, 100);
    const eng::JointHandle dist = world.addDistanceJoint(a, b, 100, 100, 120, 100);
    EXPECT_EQ(world.jointCount(), 3u);
    // Removed by itself first, so that removing the body afterwards has just the pivot and the
    // touch joint left to take with it.
    world.removeJoint(dist);
    world.removeJoint(dist);  // second removal: no-op
    world.removeBody(b);
    EXPECT_FALSE(world.isAlive(pivot));
    EXPECT_FALSE(world.isAlive(touch));
    EXPECT_EQ(world.jointCount(), 0u);
    // Box2D destroys a body's joints along with the body, so its own count must agree with the
    // world's; a mismatch would leave handles to freed joints.
    EXPECT_EQ(world.box2d().GetJointCount(), 0);
    // Stale handles: removing or driving them does nothing, even once their slots are reused.
    const BodyHandle c = world.addBody(&object(140, 100), boxDef(BodyType::Dynamic, 10, 10));
    // The new body and joint may take the slots just freed. The old handles must then fail to
    // match, or the calls below would destroy or drag the new ones.
    const eng::JointHandle fresh = world.addPivotJoint(a, c, 130, 100);
    world.removeJoint(pivot);
    world.removeJoint(touch);
    world.setTouchTarget(touch, 0, 0);
    world.removeBody(b);
    EXPECT_TRUE(world.isAlive(fresh));
    EXPECT_TRUE(world.isAlive(c));
    EXPECT_EQ(world.box2d().GetJointCount(), 1);
    steps(10);
    // Refused joints give empty handles.
    EXPECT_FALSE(world.isAlive(world.addPivotJoint(a, a, 0, 0)));
    // b is stale by now, so this is refused because of a dead body, while the pivot above is
    // refused for joining a body to itself.
    EXPECT_FALSE(world.isAlive(world.addTouchJoint(b, 0, 0)));
}

TEST_F(PhysicsWorldTest, StaleBodyHandleReadsAsDeadAndIgnoresWrites) {
    TestObject& o = object(100, 100);
    const BodyHandle b = world.addBody(&o, boxDef(BodyType::Dynamic, 10, 10));
    // Gives the body values other than zero, so that zeros read after its removal cannot be left
    // over from it.
    world.setLinearVelocity(b, 30, -12);
    steps(3);
    const int writes = o.writes;
    world.removeBody(b);
    EXPECT_FALSE(world.isAlive(b));
    // Inert: the defaults, not the body's last values.
    EXPECT_EQ(world.bodyPose(b).y, 0.0);
    EXPECT_EQ(world.linearVelocity(b).x, 0.0);
    EXPECT_EQ(world.type(b), BodyType::Dynamic);
    EXPECT_EQ(world.fixtureCount(b), 0u);
    // A new body in the freed slot is out of the stale handle's reach.
    TestObject& next = object(300, 50);
    const BodyHandle c = world.addBody(&next, boxDef(BodyType::Dynamic, 10, 10));
    // Makes sure the slot really is reused; otherwise the stale writes below would have nothing to
    // hit and would prove nothing.
    EXPECT_EQ(c.index, b.index);
    world.setLinearVelocity(b, 0, 0);
    world.setBodyPose(b, {0, 0, 0});
    world.setType(b, BodyType::Static);
    world.removeBody(b);
    EXPECT_TRUE(world.isAlive(c));
    EXPECT_EQ(world.bodyPose(b).x, 0.0);
    // Exact, as no step has run since c was added and a leaked pose write would have put it at 0.
    EXPECT_EQ(world.bodyPose(c).x, 300.0);
    EXPECT_EQ(world.type(c), BodyType::Dynamic);
    steps(3);
    EXPECT_EQ(o.writes, writes);  // the client is never called again
    EXPECT_EQ(world.bodyCount(), 1u);
    EXPECT_EQ(world.box2d().GetBodyCount(), 2);  // c and the touch ground
}

TEST_F(PhysicsWorldTest, RemovalDuringTheStepKillsHandlesAtOnce) {
    const BodyHandle a = world.addBody(&object(100, 100), boxDef(BodyType::Static, 10, 10));
    TestObject& mover = object(120, 100);
    const BodyHandle b = world.addBody(&mover, boxDef(BodyType::Dynamic, 10, 10));
    const eng::JointHandle pivot = world.addPivotJoint(a, b, 110, 100);
    const eng::JointHandle touch = world.addTouchJoint(b, 120, 100);
    const eng::LiquidHandle liquid = world.addLiquidSystem(eng::LiquidDef{});
    int calls = 0;
    mover.onWrite = [&](const Pose&) {
        // Only the first call makes the edits. Counting the calls also shows that the removed
        // body's client is not called again in that step.
        if (++calls != 1) return;
        // The joint first, then its body, then the body again: each Box2D object goes once.
        world.removeJoint(touch);
        // Removing b also ends its pivot, so the two calls after it work on handles that are
        // already dead and must not queue a second destruction.
        world.removeBody(b);
        world.removeJoint(pivot);
        world.removeBody(b);
        world.removeLiquidSystem(liquid);
        EXPECT_FALSE(world.isAlive(b));
        EXPECT_FALSE(world.isAlive(pivot));
        EXPECT_FALSE(world.isAlive(touch));
        EXPECT_FALSE(world.isAlive(liquid));
        EXPECT_EQ(world.liquid(liquid), nullptr);
        // The world's counts drop at once, while Box2D, which is locked during a step, still holds
        // the objects.
        EXPECT_EQ(world.bodyCount(), 1u);
        EXPECT_EQ(world.jointCount(), 0u);
        EXPECT_EQ(world.box2d().GetJointCount(), 2) << "Box2D's joints wait for the step to end";
    };
    world.step();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(world.box2d().GetJointCount(), 0);
    EXPECT_EQ(world.box2d().GetBodyCount(), 2);  // a and the touch ground
    steps(3);
}

TEST_F(PhysicsWorldTest, EditsDuringTheStepWaitUntilAfterIt) {
    floor();
    TestObject& a = object(100, 100);
    TestObject& victim = object(200, 100);
    TestObject& spawned = object(300, 100);
    TestObject& other = object(400, 100);
    const BodyHandle hv = world.addBody(&victim, boxDef(BodyType::Dynamic, 10, 10));
    const BodyHandle ha = world.addBody(&a, boxDef(BodyType::Dynamic, 10, 10));
    const BodyHandle ho = world.addBody(&other, boxDef(BodyType::Dynamic, 10, 10));
    // Declared outside the hook so that the handles made during the step can be checked once it
    // has ended.
    BodyHandle made{};
    eng::JointHandle joint{};
    int calls = 0;
    a.onWrite = [&](const Pose&) {
        if (++calls != 1) return;
        // Everything Box2D refuses while locked, asked from inside the step.
        EXPECT_TRUE(world.isStepping());
        world.removeBody(hv);
        EXPECT_FALSE(world.isAlive(hv));
        // Taken after the removal and before the addition. If it is unchanged below, then neither
        // edit has reached Box2D yet.
        const int box2dBodies = world.box2d().GetBodyCount();
        made = world.addBody(&spawned, boxDef(BodyType::Dynamic, 10, 10));
        EXPECT_TRUE(world.isAlive(made));
        // Waiting, not made at once: the Box2D body appears after the step.
        EXPECT_EQ(world.box2dBody(made), nullptr);
        EXPECT_EQ(world.box2d().GetBodyCount(), box2dBodies) << "the removed body is still there too";
        // Joins a body that Box2D does not have yet, so after the step the body must be created
        // before the joint.
        joint = world.addPivotJoint(ho, made, 350, 100);
        EXPECT_EQ(world.box2d().GetJointCount(), 0);
        world.setType(ho, BodyType::Static);
        world.setBodyPose(ho, {50, 50, 45});
        world.setGravity(0, 0);
    };
    world.step();
    EXPECT_FALSE(world.isStepping());
    EXPECT_FALSE(world.isAlive(hv));
    EXPECT_TRUE(world.isAlive(made));
    ASSERT_NE(world.box2dBody(made), nullptr);
    EXPECT_TRUE(world.isAlive(joint));
    EXPECT_EQ(world.type(ho), BodyType::Static);
    EXPECT_EQ(world.type(ha), BodyType::Dynamic);
    // The waiting pose is applied after the step, and as the body is static by then, nothing moves
    // it away again.
    EXPECT_NEAR(world.bodyPose(ho).x, 50, 1e-4);
    EXPECT_NEAR(world.bodyPose(ho).rotationDeg, 45, 1e-4);
    EXPECT_EQ(world.gravity().y, 0);
    steps(5);
}

TEST_F(PhysicsWorldTest, ClientEchoDoesNotKeepBodyAwake) {
    floor();
    TestObject& box = object(240, 270);
    const BodyHandle b = world.addBody(&box, boxDef(BodyType::Dynamic, 20, 20));
    // A display object that writes its x/y back through the world, as a naive binding would.
    box.onWrite = [&](const Pose& p) { world.setBodyPose(b, p); };
    steps(300);
    EXPECT_FALSE(world.isAwake(b));
}

TEST_F(PhysicsWorldTest, PoseWritesMoveBodiesAtOnceAndKeepVelocity) {
    TestObject& box = object(100, 100);
    const BodyHandle b = world.addBody(&box, boxDef(BodyType::Dynamic, 20, 20));
    world.setGravity(0, 0);
    world.setLinearVelocity(b, 60, 0);
    world.setBodyPose(b, {200, 150, 30});
    EXPECT_NEAR(world.bodyPose(b).x, 200, 1e-4);
    EXPECT_NEAR(world.linearVelocity(b).x, 60, 1e-4);
    world.step();
    // 60 units a second is 1 unit a step, so 200 becomes 201: the pose write replaced the position
    // but kept the velocity.
    EXPECT_NEAR(box.p.x, 201, 1e-3);
    EXPECT_NEAR(box.p.rotationDeg, 30, 1e-3);
    // A sleeping body wakes when it is moved.
    world.setAwake(b, false);
    EXPECT_FALSE(world.isAwake(b));
    world.setBodyPose(b, {100, 100, 0});
    EXPECT_TRUE(world.isAwake(b));
    // Statics move by pose too, and never write their objects.
    TestObject& wall = object(300, 100);
    const BodyHandle w = world.addBody(&wall, boxDef(BodyType::Static, 20, 20));
    world.setBodyPose(w, {310, 90, 0});
    world.step();
    EXPECT_NEAR(world.bodyPose(w).x, 310, 1e-4);
    // The body is now at 310 while its object still says 300: for a static body the pose goes from
    // the caller to the world and not on to the client.
    EXPECT_EQ(wall.writes, 0);
    EXPECT_EQ(wall.p.x, 300);
}

TEST_F(PhysicsWorldTest, TypeSensorAndFlagsSwitchAtRunTime) {
    floor();
    TestObject& box = object(240, 100);
    const BodyHandle b = world.addBody(&box, boxDef(BodyType::Dynamic, 20, 20));
    steps(20);
    EXPECT_GT(world.linearVelocity(b).y, 0);
    world.setType(b, BodyType::Static);
    EXPECT_EQ(world.linearVelocity(b).y, 0);  // to static zeroes the velocities
    const double y = box.p.y;
    steps(20);
    // Exact equality holds because a static body neither moves nor writes its object.
    EXPECT_EQ(box.p.y, y);
    world.setType(b, BodyType::Dynamic);
    EXPECT_TRUE(world.isAwake(b));
    steps(240);
    EXPECT_NEAR(box.p.y, 280, 1.5);
    // Sensor on all fixtures lets it drop through the floor.
    world.setSensor(b, true);
    EXPECT_TRUE(world.isSensor(b));
    // After 240 steps the box may be asleep on the floor, and a sleeping body is not simulated, so
    // it has to be woken before it can fall.
    world.setAwake(b, true);
    steps(60);
    EXPECT_GT(box.p.y, 300);

    world.setFixedRotation(b, true);
    EXPECT_TRUE(world.isFixedRotation(b));
    world.setSleepingAllowed(b, false);
    EXPECT_FALSE(world.isSleepingAllowed(b));
    world.setLinearDamping(b, 0.2);
    world.setAngularDamping(b, -5);  // refused as negative: becomes 0
    // Box2D stores floats, so 0.2 comes back only approximately, while the 0 below is exact.
    EXPECT_NEAR(world.linearDamping(b), 0.2, 1e-6);
    EXPECT_EQ(world.angularDamping(b), 0);
    // Read back with no step in between; fixed rotation does not stop the value from being stored.
    world.setAngularVelocity(b, 90);
    EXPECT_NEAR(world.angularVelocity(b), 90, 1e-3);
}

TEST_F(PhysicsWorldTest, NonFiniteInputIsLoggedAndIgnored) {
    TestObject& box = object(100, 100);
    const BodyHandle b = world.addBody(&box, boxDef(BodyType::Dynamic, 20, 20));
    const eng::JointHandle j = world.addTouchJoint(b, 100, 100);
    log.lines.clear();
    world.setLinearVelocity(b, NAN, 0);
    world.setBodyPose(b, {INFINITY, 0, 0});
    world.setAngularVelocity(b, NAN);
    // One bad component refuses the whole vector: y must stay at the default of 6 and not become
    // 1, as checked at the end.
    world.setGravity(NAN, 1);
    world.setTouchTarget(j, NAN, 0);
    EXPECT_EQ(log.lines.size(), 5u);
    TestObject bad(NAN, 5, 0);
    const BodyHandle c = world.addBody(&bad, boxDef(BodyType::Dynamic, 10, 10));
    // A non-finite starting pose does not prevent the body; the bad x is replaced by 0.
    EXPECT_EQ(world.bodyPose(c).x, 0);
    steps(10);
    EXPECT_TRUE(std::isfinite(box.p.y));
    EXPECT_EQ(world.gravity().y, 6);
}

TEST_F(PhysicsWorldTest, GravityIsSettableAgain) {
    TestObject& box = object(100, 100);
    world.addBody(&box, boxDef(BodyType::Dynamic, 20, 20));
    world.setGravity(0, -6);
    // Velocity is updated before position, so 60 steps cover 6/3600 × (1 + 2 + … + 60) = 3.05 m,
    // or 183 units. The box ends near -83 where the plain formula gives -80, and the tolerance of
    // 5 allows for that.
    steps(60);
    // One second at 6 m/s² upward: about 3 m = 180 units (Box2D integrates semi-implicitly).
    EXPECT_NEAR(box.p.y, 100 - 180, 5);
}

TEST(PhysicsWorldDeterminism, TwoRunsGiveTheSameHashes) {
    // Each run builds its own world and adds the bodies in the same order, since Box2D's results
    // can depend on that order.
    auto run = [](std::vector<std::uint64_t>& hashes) {
        PhysicsWorld w;
        std::vector<std::unique_ptr<TestObject>> objs;
        objs.push_back(std::make_unique<TestObject>(240, 300));
        w.addBody(objs.back().get(), boxDef(BodyType::Static, 460, 20));
        for (int i = 0; i < 12; ++i) {
            // The boxes start at different heights and angles, 15 apart and 12 wide, so tilted
            // ones can touch as they land and the contacts are hashed too.
            objs.push_back(std::make_unique<TestObject>(150 + 15 * i, 100 - 20 * i, 10 * i));
            w.addBody(objs.back().get(), boxDef(BodyType::Dynamic, 12, 12));
        }
        for (int f = 0; f < 200; ++f) {
            w.step();
            // Hashing after each step, not just at the end, makes the comparison show the first
            // frame where two runs part.
            hashes.push_back(w.stateHash());
        }
    };
    std::vector<std::uint64_t> a, b;
    run(a);
    run(b);
    EXPECT_EQ(a, b);
}

}  // namespace
