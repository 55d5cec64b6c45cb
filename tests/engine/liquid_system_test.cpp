/*
 * Checks liquid particles against numbers worked out by hand, in units of 60 to a Box2D metre,
 * with y growing downward and 60 steps to a second. Many tests pour groups through createGroup,
 * add boxes to the same PhysicsWorld and call step, which moves liquid and bodies together, then
 * read particles back by index. Indices follow the order of pouring, and several checks depend on
 * that. Expiry shifts them, so the lifetime test finds its particles by group id. Other tests call
 * the sub-step and distance functions directly or build worlds of their own.
 */
#include "engine/physics/liquid_system.hpp"

#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/physics/physics_world.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::BodyType;
using eng::LiquidGroupDef;
using eng::LiquidSystem;
using eng::PhysicsWorld;
using eng::Pose;

using support::LogCapture;

// Stands in for the game object behind a body. The world writes the simulated pose back through
// setPoseFromBody, so a test can read p after a step to see where the body went.
struct TestObject : eng::BodyClient {
    Pose p;
    explicit TestObject(double x = 0, double y = 0, double r = 0) : p{x, y, r} {}
    Pose pose() const override { return p; }
    void setPoseFromBody(const Pose& q) override { p = q; }
};

// The laboratory's system: radius 3, drawn 4, mixing 0.1.
eng::LiquidDef labDef() {
    eng::LiquidDef d;
    d.radius = 3;
    d.drawnRadius = 4;
    d.mixingStrength = 0.1;
    return d;
}

LiquidGroupDef pour(double x, double y, double r, std::uint32_t flags = eng::kLiquidWater, double life = 0) {
    LiquidGroupDef g;
    g.x = x;
    g.y = y;
    g.radius = r;
    g.flags = flags;
    g.lifetimeS = life;
    return g;
}

// One mixing particle of opaque red touching one of half-clear blue: particles 0 and 1.
void pourRedBesideBlue(LiquidSystem& l) {
    // The centres lie 4.5 units apart, less than the 6-unit particle diameter, so the pair is in
    // contact from the first step. The indices 0 and 1 hold only when the system was empty before
    // the call.
    LiquidGroupDef red = pour(100, 100, 1, eng::kLiquidColourMixing);
    red.r = 1, red.g = 0, red.b = 0, red.a = 1;
    LiquidGroupDef blue = pour(104.5, 100, 1, eng::kLiquidColourMixing);
    blue.r = 0, blue.g = 0.2, blue.b = 1, blue.a = 0.5;
    l.createGroup(red);
    l.createGroup(blue);
}

class LiquidTest : public ::testing::Test {
  protected:
    PhysicsWorld world;
    eng::LiquidHandle handle;
    LiquidSystem* liquid = nullptr;
    // The world is given each object's address, so the objects live behind pointers: the vector
    // can grow without moving one that a body still reports to.
    std::vector<std::unique_ptr<TestObject>> objects;
    LogCapture log;

    void SetUp() override {
        handle = world.addLiquidSystem(labDef());
        liquid = world.liquid(handle);
        ASSERT_NE(liquid, nullptr);
    }
    // The sizes are full extents around the centre, so a box 20 high at y 250 has its top at 240.
    eng::BodyHandle box(BodyType type, double x, double y, double w, double h, bool sensor = false,
                        std::uint16_t mask = 0xFFFF) {
        objects.push_back(std::make_unique<TestObject>(x, y));
        eng::BodyDef d;
        d.type = type;
        eng::ShapeMaterial m;
        m.sensor = sensor;
        m.mask = mask;
        d.shapes.push_back(eng::ShapeDef::rect(w, h, m));
        return world.addBody(objects.back().get(), d);
    }
    void steps(int n) {
        for (int i = 0; i < n; ++i) world.step();
    }
    // Signed distance of particle i to a body's shapes, in units (negative inside).
    double depthIn(eng::BodyHandle b, std::size_t i) {
        const b2Body* body = world.box2dBody(b);
        const eng::LiquidPoint p = liquid->position(i);
        const b2Vec2 pm(static_cast<float>(p.x / 60), static_cast<float>(p.y / 60));
        // The smallest distance over all fixtures wins, so a point inside one shape counts as
        // inside the body. Child 0 is enough because a rectangle has a single child. Sensor
        // fixtures are measured like solid ones, which lets a test confirm that liquid sits inside
        // a sensor.
        float best = 1e9f;
        for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext())
            best = std::min(best,
                            eng::liquidShapeDistance(*f->GetShape(), 0, body->GetTransform(), pm).distance);
        return best * 60.0;
    }
};

// Particles sit on a square lattice 1.5 particle radii apart, and those within the group radius,
// border included, are made. For radius 12 and stride 4.5, (12 / 4.5)² is about 7.1, so lattice
// offsets with i² + j² of 0, 1, 2, 4 and 5 fit: 1 + 4 + 4 + 4 + 8 = 21. Zero, negative and NaN
// radii make nothing.
TEST(LiquidLattice, GroupRadiusGivesParticleCounts) {
    struct Case {
        double particleRadius, groupRadius;
        std::size_t count;
    };
    const std::vector<Case> cases = {
        // The laboratory (stride 4.5).
        {3, -1, 0},
        {3, 0, 0},
        {3, 0.5, 1},
        {3, 4.49, 1},
        {3, 4.5, 5},
        {3, 5, 5},
        {3, 12, 21},
        {3, NAN, 0},
        // The pre-wash (stride 3).
        {2, 2.9, 1},
        {2, 3, 5},
        {2, 5, 9},
    };
    b2World w(b2Vec2(0, 6));
    for (const Case& c : cases) {
        eng::LiquidDef d;
        d.radius = c.particleRadius;
        LiquidSystem s(w, d);
        EXPECT_EQ(s.createGroup(pour(100, 100, c.groupRadius)), c.count)
            << c.particleRadius << " / " << c.groupRadius;
        EXPECT_EQ(s.count(), c.count);
        if (c.count > 0) {
            // Centred lattice: a particle exactly at the centre, and the centroid at the centre.
            bool centre = false;
            double sx = 0, sy = 0;
            for (std::size_t i = 0; i < s.count(); ++i) {
                // Positions are stored as float metres, so the expected value takes the same
                // rounding; comparing with a plain 100 could fail. This c hides the loop's case
                // inside the block.
                const double c = static_cast<float>(100.0 / 60) * 60.0;
                centre = centre || (s.position(i).x == c && s.position(i).y == c);
                sx += s.position(i).x;
                sy += s.position(i).y;
            }
            EXPECT_TRUE(centre);
            EXPECT_NEAR(sx / s.count(), 100, 1e-4);
            EXPECT_NEAR(sy / s.count(), 100, 1e-4);
        }
    }
}

// Smaller particles need finer steps: under gravity 6, radii of 3, 2 and 1 units give 2, 3 and 4
// sub-steps. Huge gravity stops at 8, while zero, negative or NaN gravity still gives one, so the
// liquid always advances.
TEST(LiquidLattice, SubStepsFollowGravityAndRadius) {
    struct Case {
        float g, radiusUnits;
        int n;
    };
    const std::vector<Case> cases = {{6, 3, 2},  {6, 2, 3},    {6, 1, 4},  {0, 3, 1},
                                     {-1, 3, 1}, {1e6f, 1, 8}, {NAN, 3, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(eng::liquidSubSteps(c.g, c.radiusUnits / 60.0f, 1.0f / 60), c.n)
            << c.g << " " << c.radiusUnits;
}

TEST_F(LiquidTest, LifetimesCountInSteps) {
    world.setGravity(0, 0);
    struct Case {
        double lifetime;
        std::int64_t steps;  // -1 = never
    };
    // 7.99 s is 479.4 steps and must give 479, which rules out rounding up. Zero and negative
    // lifetimes both mean that the particle stays for good.
    const std::vector<Case> cases = {{1.0 / 60, 1}, {0.5, 30}, {7.99, 479}, {8, 480}, {0, -1}, {-1, -1}};
    // One particle per case, far apart so they never touch.
    for (std::size_t k = 0; k < cases.size(); ++k)
        ASSERT_EQ(liquid->createGroup(pour(20 + 40.0 * k, 100, 1, eng::kLiquidWater, cases[k].lifetime)), 1u);
    // Group ids count from 1 in pour order, so case k is group k + 1. An index would not do, since
    // it changes as earlier particles expire.
    auto alive = [&](std::size_t k) {
        for (std::size_t i = 0; i < liquid->count(); ++i)
            if (liquid->groupId(i) == k + 1) return true;
        return false;
    };
    for (int step = 1; step <= 482; ++step) {
        world.step();
        for (std::size_t k = 0; k < cases.size(); ++k) {
            // A particle poured with L steps takes part in exactly L steps; the next one drops it.
            const bool expected = cases[k].steps < 0 || step <= cases[k].steps;
            ASSERT_EQ(alive(k), expected) << "lifetime " << cases[k].lifetime << " after step " << step;
        }
    }
    EXPECT_EQ(liquid->ageSteps(0), 482);
    // Expiry counts from the pour, not from the start.
    liquid->createGroup(pour(400, 200, 1, eng::kLiquidWater, 0.05));  // 3 steps
    steps(3);
    // The two particles without an expiry plus the new one, which takes part in its third step and
    // goes in the fourth.
    EXPECT_EQ(liquid->count(), 3u);
    world.step();
    EXPECT_EQ(liquid->count(), 2u);
}

TEST_F(LiquidTest, PouredLiquidStaysOnAStaticBox) {
    const eng::BodyHandle table = box(BodyType::Static, 240, 250, 460, 20);  // top at 240
    // Three pours side by side, just above the table (the lattice reaches 9 units below its centre).
    for (int k = 0; k < 3; ++k) liquid->createGroup(pour(200 + 40 * k, 226, 12));
    // Each pour of radius 12 makes 21 particles. The check on every frame below allows a particle
    // centre to sink at most 1 unit into the box, so contact may be slightly soft but nothing can
    // pass through its 20 units.
    const std::size_t n = liquid->count();
    ASSERT_EQ(n, 63u);
    for (int f = 0; f < 120; ++f) {
        world.step();
        ASSERT_EQ(liquid->count(), n);
        for (std::size_t i = 0; i < n; ++i) {
            const eng::LiquidPoint p = liquid->position(i);
            // Spread out (water has no friction) but never into or through the table.
            ASSERT_GT(depthIn(table, i), -1.0) << i << " at frame " << f;
            ASSERT_LT(p.y, 240.0) << i << " at frame " << f;
            ASSERT_GT(p.x, 10.0);
            ASSERT_LT(p.x, 470.0);
        }
    }
    // Resting on it: the lowest layer sits a little above the surface, nothing falls.
    double lowest = 0;
    // With y growing downward, the lowest particle is the one with the greatest y.
    for (std::size_t i = 0; i < n; ++i) lowest = std::max(lowest, liquid->position(i).y);
    EXPECT_GT(lowest, 232.0);
    EXPECT_LT(std::abs(liquid->velocity(0).y), 30.0);
    EXPECT_EQ(liquid->lastSubSteps(), 2);
}

TEST_F(LiquidTest, SettlingColumnInATrayDoesNotLeak) {
    box(BodyType::Static, 240, 300, 200, 10);  // floor, top 295
    box(BodyType::Static, 145, 250, 10, 110);  // walls from y 195
    box(BodyType::Static, 335, 250, 10, 110);
    for (int f = 0; f < 120; ++f) {
        if (f % 4 == 0) liquid->createGroup(pour(240, 220, 12));  // the funnel: every pour at one centre
        world.step();
    }
    // Eight seconds without pouring let the column settle, so the speed limit below tests rest and
    // not the fall from the funnel. The exact count then shows that none of the 30 pours lost a
    // particle.
    steps(480);
    const std::size_t n = liquid->count();
    EXPECT_EQ(n, 30u * 21u);
    double top = 1e9, speed = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const eng::LiquidPoint p = liquid->position(i);
        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
        EXPECT_GT(p.x, 150.0) << i;
        EXPECT_LT(p.x, 330.0) << i;
        EXPECT_LT(p.y, 295.0) << i;
        top = std::min(top, p.y);
        speed = std::max(speed, std::hypot(liquid->velocity(i).x, liquid->velocity(i).y));
    }
    // 630 particles of 4.5² units² fill 180 units of tray about 70 deep.
    EXPECT_GT(top, 295.0 - 100.0);
    EXPECT_LT(speed, 10.0);
    EXPECT_EQ(liquid->droppedNonFinite(), 0u);
}

TEST_F(LiquidTest, ColourMixingKeepsSumsAndApproachesTheMean) {
    world.setGravity(0, 0);
    pourRedBesideBlue(*liquid);
    // A pair where only one side mixes stays as it is.
    LiquidGroupDef plain = pour(300, 100, 1);
    plain.r = 0, plain.g = 0, plain.b = 0;
    LiquidGroupDef mixer = pour(304.5, 100, 1, eng::kLiquidColourMixing);
    liquid->createGroup(plain);
    liquid->createGroup(mixer);

    world.step();
    // s = floor(128·0.1) = 12; Δ = trunc(12·(0 − 255)/256) = −11 on red.
    EXPECT_EQ(liquid->colour(0), (eng::Rgba8{244, 2, 11, 250}));
    // Alpha 0.5 is stored as 128, so the pair exchanges trunc(12 · (128 − 255) / 256) = −5: 255
    // becomes 250 and 128 becomes 133. Green moves by trunc(12 · 51 / 256) = 2, from 0 and 51 to 2
    // and 49.
    EXPECT_EQ(liquid->colour(1), (eng::Rgba8{11, 49, 244, 133}));
    int lastGap = 255;
    for (int step = 0; step < 600; ++step) {
        const eng::Rgba8 a = liquid->colour(0), b = liquid->colour(1);
        // What one particle loses the other gains, truncation included, so each channel keeps its
        // starting sum, such as 0 + 51 for green. Rounding the two sides separately could let
        // colour drift.
        EXPECT_EQ(a.r + b.r, 255);
        EXPECT_EQ(a.g + b.g, 51);
        EXPECT_EQ(a.b + b.b, 255);
        EXPECT_EQ(a.a + b.a, 383);
        const int gap = std::abs(a.r - b.r);
        EXPECT_LE(gap, lastGap);
        lastGap = gap;
        world.step();
    }
    // Stalled within 256/s of each other, around the mean, no overshoot.
    const eng::Rgba8 a = liquid->colour(0), b = liquid->colour(1);
    // With a strength of 12, a gap of 21 gives 252 / 256, which truncates to no exchange, while 22
    // gives 264 / 256 and still moves by one. The integer division 256 / 12 is that last gap of
    // 21.
    EXPECT_LE(std::abs(a.r - b.r), 256 / 12);
    EXPECT_GE(a.r, b.r);
    EXPECT_EQ(liquid->colour(2), (eng::Rgba8{0, 0, 0, 255}));
    EXPECT_EQ(liquid->colour(3), (eng::Rgba8{255, 255, 255, 255}));
}

// Mixing runs on the first sub-step only: with gravity there are several sub-steps a step, and
// one step still moves the colours by exactly one exchange.
TEST_F(LiquidTest, ColoursMixOncePerStepWhateverTheSubSteps) {
    for (const float g : {6.0f, 40.0f}) {
        PhysicsWorld w;
        w.setGravity(0, g);
        LiquidSystem* l = w.liquid(w.addLiquidSystem(labDef()));
        // Guards the test itself: with a single sub-step, mixing on each sub-step and mixing once
        // per step would give the same colours. The 3 is the laboratory's particle radius.
        ASSERT_GT(eng::liquidSubSteps(g, 3.0f / 60, 1.0f / 60), 1);
        pourRedBesideBlue(*l);
        w.step();
        EXPECT_EQ(l->colour(0), (eng::Rgba8{244, 2, 11, 250})) << "gravity " << g;
        EXPECT_EQ(l->colour(1), (eng::Rgba8{11, 49, 244, 133})) << "gravity " << g;
    }
}

TEST_F(LiquidTest, RegionQueryIsExactWithInclusiveBordersInBirthOrder) {
    // Single particles on a grid straddling the region's borders.
    const std::vector<double> xs = {99, 100, 104, 108, 108.001, 109};
    // The values 49.999 and 108.001 lie just outside and must be left out, so the inclusive border
    // has no slack of that size. No step is run, because these overlapping particles would push
    // each other off the grid.
    const std::vector<double> ys = {49.999, 50, 58, 59};
    for (double y : ys)
        for (double x : xs) liquid->createGroup(pour(x, y, 0.5));
    std::vector<std::size_t> seen;
    liquid->forEachInRegion({100, 50, 108, 58}, [&](std::size_t i) { seen.push_back(i); });
    std::vector<std::size_t> expected;
    for (std::size_t j = 0; j < ys.size(); ++j)
        for (std::size_t i = 0; i < xs.size(); ++i)
            if (xs[i] >= 100 && xs[i] <= 108 && ys[j] >= 50 && ys[j] <= 58)
                expected.push_back(j * xs.size() + i);
    // Rows of six make the expected indices 7, 8, 9 at y 50 and 13, 14, 15 at y 58. Comparing the
    // lists in order also fixes the order of visits, which must not depend on how the query
    // searches.
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(expected.size(), 6u);

    // Empty, inverted and non-finite regions visit nothing.
    int visits = 0;
    liquid->forEachInRegion({108, 58, 100, 50}, [&](std::size_t) { ++visits; });
    liquid->forEachInRegion({NAN, 0, 500, 500}, [&](std::size_t) { ++visits; });
    EXPECT_EQ(visits, 0);
    // A visitor may pour; the new particles are not visited this time.
    std::size_t during = 0;
    liquid->forEachInRegion({0, 0, 480, 320}, [&](std::size_t) {
        // The pour lands inside the region being walked, so a walk that read the live count would
        // visit 25 particles instead of 24.
        if (during++ == 0) liquid->createGroup(pour(104, 54, 0.5));
    });
    EXPECT_EQ(during, xs.size() * ys.size());
}

TEST_F(LiquidTest, SetVelocityOnlyInsideTheRectangle) {
    world.setGravity(0, 0);
    for (int k = 0; k < 10; ++k) liquid->createGroup(pour(20 + 20.0 * k, 100, 0.5));
    // The finger's 16 × 16 square around x = 100 holds one particle; its neighbours at ±20 stay.
    EXPECT_EQ(liquid->setVelocityInRegion({92, 92, 108, 108}, 120, -30), 1u);
    // The rectangle has no height, yet it holds the particles at x 60 and 80, which lie exactly on
    // its corners.
    EXPECT_EQ(liquid->setVelocityInRegion({60, 100, 80, 100}, 60, 0), 2u);  // borders inclusive
    // A non-finite velocity is refused as a whole, even if one component is finite. The loop below
    // confirms that the earlier velocities survived and the untouched particles are still at rest.
    EXPECT_EQ(liquid->setVelocityInRegion({0, 0, 480, 320}, NAN, 0), 0u);
    EXPECT_EQ(liquid->setVelocityInRegion({0, 0, 480, 320}, 0, INFINITY), 0u);
    for (std::size_t i = 0; i < liquid->count(); ++i) {
        const double x = liquid->position(i).x;
        const eng::LiquidPoint v = liquid->velocity(i);
        if (std::abs(x - 100) < 1e-3) {
            EXPECT_NEAR(v.x, 120, 1e-4);
            EXPECT_NEAR(v.y, -30, 1e-4);
        } else if (std::abs(x - 60) < 1e-3 || std::abs(x - 80) < 1e-3) {
            EXPECT_NEAR(v.x, 60, 1e-4);
        } else {
            EXPECT_EQ(v.x, 0) << x;
            EXPECT_EQ(v.y, 0) << x;
        }
    }
    // 120 units a second is 2 units a step, so the fifth particle moves from 100 to 102.
    world.step();
    EXPECT_NEAR(liquid->position(4).x, 102, 1e-3);
}

TEST_F(LiquidTest, CapRefusesPastMaxWithOneLogLine) {
    world.setGravity(0, 0);
    // The 500 pours ask for 10,500 particles, more than the cap allows. Adding up the return
    // values shows that createGroup reports what it made, not what was asked for.
    std::size_t made = 0;
    for (int k = 0; k < 500; ++k)
        made += liquid->createGroup(pour(20 + (k % 20) * 22, 20 + (k / 20) * 22, 12));
    EXPECT_EQ(made, LiquidSystem::kMaxParticles);
    EXPECT_EQ(liquid->count(), LiquidSystem::kMaxParticles);
    EXPECT_EQ(log.lines.size(), 1u);
    world.step();
    // A later refusal, even after a step, stays silent: the cap is logged once, not once per pour
    // or per frame.
    EXPECT_EQ(liquid->createGroup(pour(100, 100, 12)), 0u);
    EXPECT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(liquid->count(), LiquidSystem::kMaxParticles);
}

// Unlike the cap, each refused group logs its own line. The velocity is checked as well as the
// centre, since one NaN particle could spread to those it touches.
TEST_F(LiquidTest, NonFiniteGroupPoursNothing) {
    LiquidGroupDef g = pour(100, 100, 12);
    g.vx = NAN;
    EXPECT_EQ(liquid->createGroup(g), 0u);
    g = pour(INFINITY, 100, 12);
    EXPECT_EQ(liquid->createGroup(g), 0u);
    EXPECT_EQ(log.lines.size(), 2u);
    EXPECT_EQ(liquid->count(), 0u);
}

// Distances are in metres and normals are in world space, pointing the way a particle is pushed
// out. At a circle's exact centre no direction is nearest, so the expected normal is fixed as
// straight up, (0, −1). An edge has no inside: its normal points to whichever side the particle is
// on.
TEST(LiquidDistance, SignedDistanceAndNormalPerShape) {
    const b2Transform id(b2Vec2(1, 1), b2Rot(0));
    b2CircleShape circle;
    circle.m_p.Set(0, 0);
    circle.m_radius = 0.5f;
    b2PolygonShape square;
    square.SetAsBox(0.5f, 0.5f);  // skin 0.01
    b2EdgeShape edge;
    edge.SetTwoSided(b2Vec2(-1, 0), b2Vec2(1, 0));
    b2Transform turned(b2Vec2(0, 0), b2Rot(static_cast<float>(M_PI / 2)));
    struct Case {
        const char* name;
        const b2Shape* shape;
        b2Transform xf;
        b2Vec2 p;
        float dist;
        b2Vec2 n;
    };
    // Polygons and edges are solid out to this skin, so it shortens distances outside and deepens
    // those inside: 0.1 m within the square's left face gives −0.1 − skin. Circles have no skin.
    const float skin = b2_polygonRadius;
    const std::vector<Case> cases = {
        {"circle outside", &circle, id, b2Vec2(2, 1), 0.5f, b2Vec2(1, 0)},
        {"circle inside", &circle, id, b2Vec2(1, 1.25f), -0.25f, b2Vec2(0, 1)},
        {"circle centre", &circle, id, b2Vec2(1, 1), -0.5f, b2Vec2(0, -1)},
        {"polygon face outside", &square, id, b2Vec2(1, 2), 0.5f - skin, b2Vec2(0, 1)},
        {"polygon corner outside", &square, id, b2Vec2(2, 2), std::sqrt(0.5f) - skin,
         b2Vec2(std::sqrt(0.5f), std::sqrt(0.5f))},
        {"polygon inside nearest edge", &square, id, b2Vec2(0.6f, 1), -0.1f - skin, b2Vec2(-1, 0)},
        {"edge above", &edge, b2Transform(b2Vec2(0, 0), b2Rot(0)), b2Vec2(0.5f, -0.3f), 0.3f - skin,
         b2Vec2(0, -1)},
        {"edge below", &edge, b2Transform(b2Vec2(0, 0), b2Rot(0)), b2Vec2(0.5f, 0.3f), 0.3f - skin,
         b2Vec2(0, 1)},
        {"edge past its end", &edge, b2Transform(b2Vec2(0, 0), b2Rot(0)), b2Vec2(2, 0), 1 - skin,
         b2Vec2(1, 0)},
        {"rotated polygon", &square, turned, b2Vec2(0, 1), 0.5f - skin, b2Vec2(0, 1)},
    };
    for (const Case& c : cases) {
        const eng::LiquidDistance d = eng::liquidShapeDistance(*c.shape, 0, c.xf, c.p);
        EXPECT_NEAR(d.distance, c.dist, 1e-5) << c.name;
        EXPECT_NEAR(d.normal.x, c.n.x, 1e-5) << c.name;
        EXPECT_NEAR(d.normal.y, c.n.y, 1e-5) << c.name;
    }
}

// The two properties act differently: a sensor lets liquid pass, while a collision mask of zero,
// which switches off contacts with other bodies, still leaves the box solid to liquid. Both pours
// start above their box, the lowest particles at y 184 and the tops at 190.
TEST_F(LiquidTest, SensorsAndFiltersDoNotApplyToLiquid) {
    const eng::BodyHandle ghost = box(BodyType::Static, 120, 200, 160, 20, /*sensor=*/true);
    box(BodyType::Static, 340, 200, 200, 20, false, /*mask=*/0x0000);  // collides with no body
    liquid->createGroup(pour(120, 175, 12));
    liquid->createGroup(pour(340, 175, 12));
    steps(90);
    std::size_t fellThrough = 0, resting = 0;
    for (std::size_t i = 0; i < liquid->count(); ++i) {
        const eng::LiquidPoint p = liquid->position(i);
        // Below 210 a particle has left the sensor's far side; between 170 and 190 it lies on the
        // solid box. All 21 of each group must qualify.
        if (liquid->groupId(i) == 1) fellThrough += p.y > 210 ? 1 : 0;
        if (liquid->groupId(i) == 2) resting += p.y < 190 && p.y > 170 ? 1 : 0;
    }
    EXPECT_EQ(fellThrough, 21u);
    EXPECT_EQ(resting, 21u);
    EXPECT_TRUE(world.isSensor(ghost));
}

TEST_F(LiquidTest, SensorTurnedSolidPushesOutWhatIsInside) {
    world.setGravity(0, 0);
    const eng::BodyHandle toy = box(BodyType::Static, 240, 160, 60, 60, /*sensor=*/true);
    liquid->createGroup(pour(240, 160, 12));  // all inside the sensor
    steps(2);
    // Confirms the starting point: the sensor has not pushed anything out, so all particles are
    // still well inside when it turns solid.
    for (std::size_t i = 0; i < liquid->count(); ++i) ASSERT_LT(depthIn(toy, i), -6.0);
    world.setSensor(toy, false);
    // Up to 30 units deep, where no ray cast sees a surface: out within one step all the same.
    world.step();
    for (std::size_t i = 0; i < liquid->count(); ++i) EXPECT_GT(depthIn(toy, i), -1.0) << i;
    steps(10);
    for (std::size_t i = 0; i < liquid->count(); ++i) EXPECT_GT(depthIn(toy, i), -1.0) << i;
}

// After the jump a particle at x 203 is 0.5 units from the wall's left face and 3.5 from its right
// one. Pushing towards the nearest face would drop it behind the wall, so the result must be
// beyond 206.5. The particles are 7 units apart, more than their diameter, so they do not push
// each other.
TEST_F(LiquidTest, ThinWallMovedOverParticlesPushesThemForward) {
    world.setGravity(0, 0);
    const eng::BodyHandle wall = box(BodyType::Static, 200, 200, 4, 120);  // x 198..202
    steps(2);
    // A column just in front of the wall's right face.
    for (int k = 0; k < 12; ++k) liquid->createGroup(pour(203, 160 + 7.0 * k, 0.5));
    // The wall jumps 4.5 units right: each particle now sits nearer its back face. Only the
    // ray from where the particle was relative to the wall knows it came from the front.
    world.setBodyPose(wall, {204.5, 200, 0});  // x 202.5..206.5
    world.step();
    for (std::size_t i = 0; i < liquid->count(); ++i) EXPECT_GT(liquid->position(i).x, 206.5) << i;
}

TEST_F(LiquidTest, TeleportedPaddleSweepsTheLiquid) {
    box(BodyType::Static, 240, 300, 400, 20);  // floor, top 290
    const eng::BodyHandle paddle = box(BodyType::Static, 100, 200, 10, 60);
    for (int k = 0; k < 6; ++k) liquid->createGroup(pour(180 + 18 * k, 270, 12));
    // Two seconds for the 126 particles to spread into a pool before the paddle lands in it.
    steps(120);
    // The paddle jumps into the pool, as a held or tweened static does.
    world.setBodyPose(paddle, {240, 270, 0});
    world.step();
    for (std::size_t i = 0; i < liquid->count(); ++i) EXPECT_GT(depthIn(paddle, i), -1.0) << i;
    // Swept sideways by position, it carries the liquid along its face.
    double before = 0;
    // The sums can be compared without dividing by the count, because these particles never expire
    // and none are added between the two.
    for (std::size_t i = 0; i < liquid->count(); ++i) before += liquid->position(i).x;
    for (int f = 0; f < 20; ++f) {
        world.setBodyPose(paddle, {240 + 3.0 * (f + 1), 270, 0});
        world.step();
        for (std::size_t i = 0; i < liquid->count(); ++i) ASSERT_GT(depthIn(paddle, i), -1.0) << i;
    }
    double after = 0;
    for (std::size_t i = 0; i < liquid->count(); ++i) after += liquid->position(i).x;
    EXPECT_GT(after, before);
}

TEST_F(LiquidTest, StaticLiftedByPoseCarriesTheLiquidSmoothly) {
    const eng::BodyHandle lift = box(BodyType::Static, 240, 300, 400, 20);
    for (int k = 0; k < 60; ++k) liquid->createGroup(pour(150 + 4.5 * k, 286, 0.5));
    steps(120);
    // Raised one unit per frame: its surface moves at 60 units/s, and the resting layer rides
    // along at that speed instead of being knocked up and falling back.
    for (int f = 1; f <= 40; ++f) {
        world.setBodyPose(lift, {240, 300.0 - f, 0});
        world.step();
        // The first 24 frames let the layer pick up the lift's speed; the limits below hold for
        // the steady ride.
        if (f < 25) continue;
        double vy = 0, gap = 0;
        for (std::size_t i = 0; i < liquid->count(); ++i) {
            vy += liquid->velocity(i).y;
            // The surface is at 300 − f − 10, so gap is the mean height of the particle centres
            // above it. A layer thrown into the air would widen it even if the mean speed looked
            // right.
            gap += (300.0 - f - 10) - liquid->position(i).y;
        }
        vy /= liquid->count();
        gap /= liquid->count();
        EXPECT_NEAR(vy, -60, 5) << "frame " << f;
        EXPECT_NEAR(gap, 5.6, 0.5) << "frame " << f;
    }
}

// At the limit of 720 units a second a particle covers 12 units a step, three times the wall's
// thickness. Checking only where it ends up would miss the wall, so its path has to be tested.
// Thirty steps are ample for the 100 units to the wall.
TEST_F(LiquidTest, NoTunnellingAtTheSpeedLimit) {
    world.setGravity(0, 0);
    const eng::BodyHandle wall = box(BodyType::Static, 300, 160, 4, 200);  // 4 units thick
    for (int k = 0; k < 8; ++k) {
        LiquidGroupDef g = pour(200, 80 + 20 * k, 5);
        g.vx = 5000;  // far past the 720 units/s limit
        liquid->createGroup(g);
    }
    steps(30);
    for (std::size_t i = 0; i < liquid->count(); ++i) {
        EXPECT_LT(liquid->position(i).x, 300.0) << i;
        EXPECT_GT(depthIn(wall, i), -1.0);
    }
}

// The same stream hits a dynamic box with the reaction on and off. When off, the box must not move
// at all, so the pose is compared exactly; 300 units are 5 metres, which float holds without
// rounding.
TEST_F(LiquidTest, ReactionOnDynamicBodiesIsASwitch) {
    for (bool push : {true, false}) {
        SCOPED_TRACE(push);
        PhysicsWorld w;
        w.setGravity(0, 0);
        eng::LiquidDef d = labDef();
        d.pushesBodies = push;
        LiquidSystem* l = w.liquid(w.addLiquidSystem(d));
        TestObject o(300, 160);
        eng::BodyDef bd;
        bd.shapes.push_back(eng::ShapeDef::rect(20, 60));
        const eng::BodyHandle b = w.addBody(&o, bd);
        LiquidGroupDef g = pour(240, 160, 12);
        g.vx = 300;
        l->createGroup(g);
        for (int f = 0; f < 30; ++f) w.step();
        if (push)
            EXPECT_GT(o.p.x, 300.5);
        else
            EXPECT_EQ(o.p.x, 300);
        EXPECT_FALSE(push && w.linearVelocity(b).x <= 0);
    }
}

// Runs one mixed scene twice in separate worlds and compares the state after each frame, so a
// failure names the first frame that differs. Lifetimes of 180 and 120 steps end within the 240
// frames, which brings expiry and the reordering of particles into the comparison along with
// mixing, viscosity, a tilted box and a moving body.
TEST(LiquidDeterminism, TwoRunsGiveTheSameHashesEveryFrame) {
    auto run = [](std::vector<std::uint64_t>& hashes) {
        PhysicsWorld w;
        LiquidSystem* l = w.liquid(w.addLiquidSystem(labDef()));
        std::vector<std::unique_ptr<TestObject>> objs;
        auto add = [&](BodyType t, double x, double y, double wd, double ht, double rot) {
            objs.push_back(std::make_unique<TestObject>(x, y, rot));
            eng::BodyDef d;
            d.type = t;
            d.shapes.push_back(eng::ShapeDef::rect(wd, ht));
            return w.addBody(objs.back().get(), d);
        };
        add(BodyType::Static, 240, 300, 400, 20, 0);
        add(BodyType::Static, 200, 200, 80, 8, 20);
        add(BodyType::Dynamic, 300, 150, 30, 30, 10);
        for (int f = 0; f < 240; ++f) {
            if (f % 6 == 0) {
                LiquidGroupDef g = pour(240, 120, 12, eng::kLiquidColourMixing, 3);
                g.r = (f % 12 == 0) ? 1 : 0;
                l->createGroup(g);
            }
            if (f % 10 == 0)
                l->createGroup(pour(300, 100, 5, eng::kLiquidViscous | eng::kLiquidColourMixing, 2));
            w.step();
            hashes.push_back(w.stateHash());
        }
    };
    std::vector<std::uint64_t> a, b;
    run(a);
    run(b);
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t f = 0; f < a.size(); ++f) ASSERT_EQ(a[f], b[f]) << "frame " << f;
}

// A stale handle must stay dead: a second removal does nothing, and the next system gets a
// different handle, so old code holding h cannot reach the new liquid by accident.
TEST(LiquidOwnership, RemovedSystemIsGoneAndLaterCallsDoNothing) {
    PhysicsWorld w;
    const eng::LiquidHandle h = w.addLiquidSystem(labDef());
    w.liquid(h)->createGroup(pour(100, 100, 12));
    w.removeLiquidSystem(h);
    EXPECT_EQ(w.liquid(h), nullptr);
    w.removeLiquidSystem(h);
    w.step();
    const eng::LiquidHandle h2 = w.addLiquidSystem(labDef());
    EXPECT_NE(h2, h);
    EXPECT_EQ(w.liquid(h), nullptr);
    EXPECT_EQ(w.liquid(h2)->count(), 0u);
}

}  // namespace
