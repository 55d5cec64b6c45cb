// The laboratory's loader: the mixing rule, the bounds at the visible edges on every screen shape,
// the toys' bodies, the bottle falling onto its shelf, the layer order and the colours at load.
#include <box2d/b2_body.h>
#include <box2d/b2_fixture.h>
#include <box2d/b2_polygon_shape.h>

#include <algorithm>
#include <cmath>

#include "game/shell/paintpalette.hpp"
#include "lab_fixture.hpp"

namespace {

using labtest::LabFixture;

TEST(MixColors, IsTheEvenMixWithoutAlpha) {
    struct Case {
        std::array<double, 6> in;
        std::array<double, 3> out;
    };
    const Case cases[] = {
        // The default picks 2 and 16.
        {{0, 60 / 255.0, 1, 102 / 255.0, 1, 19 / 255.0}, {51 / 255.0, 157.5 / 255.0, 137 / 255.0}},
        // A colour with itself.
        {{0.2, 0.4, 0.6, 0.2, 0.4, 0.6}, {0.2, 0.4, 0.6}},
        {{1, 1, 1, 0, 0, 0}, {0.5, 0.5, 0.5}},
    };
    for (const Case& c : cases) {
        const std::array<double, 3> m = game::mixColors(c.in[0], c.in[1], c.in[2], c.in[3], c.in[4], c.in[5]);
        EXPECT_EQ(m.size(), 3u);
        for (int i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(m[i], c.out[i]);
    }
}

// The extent of a body's polygons in content units.
eng::Bounds extent(eng::PhysicsWorld& world, const eng::ObjectRef& o) {
    eng::Bounds b;
    const b2Body* body = world.box2dBody(eng::bodyOf(o));
    if (!body) return b;
    for (const b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
        const auto* poly = static_cast<const b2PolygonShape*>(f->GetShape());
        for (int i = 0; i < poly->m_count; ++i) {
            const b2Vec2 p = b2Mul(body->GetTransform(), poly->m_vertices[i]);
            b.add(eng::Point{p.x * 60.0, p.y * 60.0});
        }
    }
    return b;
}

class LabLoader : public LabFixture {};

TEST_F(LabLoader, BoundsStandAtTheVisibleEdgesOnEveryScreenShape) {
    struct Case {
        int pixelW, pixelH;
        double soX, soY;
    };
    // Phone, 4:3 tablet, wide phone.
    const Case cases[] = {{480, 320, 0, 0}, {1024, 768, 0, -20}, {1920, 1080, -44.444, 0}};
    for (const Case& c : cases) {
        support::HarnessOptions o;
        o.pixelW = c.pixelW;
        o.pixelH = c.pixelH;
        bootAndArrive(o);
        ASSERT_NEAR(game().soX(), c.soX, 0.01);
        ASSERT_NEAR(game().soY(), c.soY, 0.01);
        const double soX = game().soX(), soY = game().soY();
        SCOPED_TRACE(c.pixelW);
        EXPECT_NEAR(extent(physics(), gfx("wall1")).xMax, soX, 0.01);
        EXPECT_NEAR(extent(physics(), gfx("wall2")).xMin, 480 - soX, 0.01);
        EXPECT_NEAR(extent(physics(), gfx("ground")).yMin, 320 - soY + 6, 0.01);
        EXPECT_NEAR(extent(physics(), gfx("ceiling")).yMax, soY - 128, 0.01);
        // The table's box lies on the table top as drawn: 50 to 32 units above the visible bottom.
        const eng::Bounds table = extent(physics(), gfx("labtable"));
        EXPECT_NEAR(table.yMin, 320 - soY - 50, 0.01);
        EXPECT_NEAR(table.yMax, 320 - soY - 32, 0.01);
        EXPECT_EQ(h_->errorCount(), 0u);
    }
}

TEST_F(LabLoader, EveryPolygonIsTakenAsGiven) {
    bootAndArrive();
    EXPECT_EQ(physics().fixtureCount(eng::bodyOf(groupOf("glas"))), 15u);
    EXPECT_EQ(physics().fixtureCount(eng::bodyOf(groupOf("filler"))), 10u);
    EXPECT_EQ(physics().fixtureCount(eng::bodyOf(groupOf("bottle_1"))), 6u);
    EXPECT_EQ(physics().type(eng::bodyOf(groupOf("bottle_1"))), eng::BodyType::Dynamic);
}

TEST_F(LabLoader, OnlyToyOneIsShownAndSolidAndAParticlePassesToyThree) {
    bootAndArrive();
    for (int i = 1; i <= 6; ++i)
        for (const eng::ImageRef& half : {L().var.funtoy_L[i - 1], L().var.funtoy_R[i - 1]}) {
            SCOPED_TRACE(i);
            ASSERT_TRUE(half);
            EXPECT_EQ(half->isVisible(), i == 1);
            // Traced from the picture: every half has pieces, solid only for the shown toy.
            EXPECT_GT(physics().fixtureCount(eng::bodyOf(half)), 0u);
            EXPECT_EQ(physics().isSensor(eng::bodyOf(half)), i != 1);
        }
    EXPECT_EQ(L().var.toyindex, 1);

    // A drop through toy 3's ramp, where toy 1 leaves the way free: it falls past the ramp while
    // toy 3 is hidden, and lands on the ramp once it is shown.
    auto dropAt = [&] {
        eng::LiquidGroupDef g;
        g.x = 217.5;
        g.y = 84;
        g.radius = 1;
        g.lifetimeS = 5;
        const std::size_t first = liquid()->count();
        EXPECT_EQ(liquid()->createGroup(g), 1u);
        h_->advance(700);
        return liquid()->position(first).y;
    };
    EXPECT_GT(dropAt(), 114.0);
    press("btn_right");
    press("btn_right");
    ASSERT_EQ(L().var.toyindex, 3);
    EXPECT_LT(dropAt(), 92.0);
}

TEST_F(LabLoader, TheBottleComesToRestUprightOnTheHolderShelf) {
    bootAndArrive();
    auto bottle = groupOf("bottle_1");
    // Dropped from the top: it has fallen onto the shelf within about two seconds.
    h_->advance(2000);
    const double shelfTop = 0.83 * 320 - 22;
    EXPECT_NEAR(bottle->y() + 46.5, shelfTop, 1.5);
    EXPECT_NEAR(bottle->x(), 24.0, 3.0);
    EXPECT_NEAR(bottle->rotation(), 0.0, 2.0);
    const eng::PhysicsVector v = physics().linearVelocity(eng::bodyOf(bottle));
    EXPECT_LT(std::hypot(v.x, v.y), 5.0);
    // And it stays there.
    const double y = bottle->y();
    h_->advance(1000);
    EXPECT_NEAR(bottle->y(), y, 0.5);
}

TEST_F(LabLoader, LayersAndColoursAtLoad) {
    boot();
    game().state.color_R = 0.25;
    game().state.color_G = 0.5;
    game().state.color_B = 0.75;
    game().state.colorindex1 = 2;
    game().state.colorindex2 = 16;
    arrive();
    const eng::GroupRef view = lab()->view();
    auto at = [&](const eng::ObjectRef& o) { return view->indexOf(o.get()); };
    const std::vector<eng::ObjectRef> order = {
        gfx("background"),       gfx("labtable"),       gfx("bottleresult_back"), groupOf("mycontainer"),
        gfx("bottleresult_front"), gfx("bottlehalter"), gfx("ground"),            gfx("ceiling"),
        groupOf("glas"),         groupOf("farbzeiger"), groupOf("weiterbox"),     L().var.funtoy_L[0],
        L().var.funtoy_R[5],     gfx("glasfront"),      groupOf("bottle_1"),      groupOf("gui")};
    for (std::size_t i = 1; i < order.size(); ++i) EXPECT_LT(at(order[i - 1]), at(order[i])) << i;

    // The sparks carry the wash-liquid colour of the moment of loading.
    for (const char* key : {"electric", "electric2"}) {
        EXPECT_EQ(gfx(key)->fillColor(), (eng::Color{0.25, 0.5, 0.75, 1})) << key;
        EXPECT_FALSE(gfx(key)->isVisible());
    }
    EXPECT_EQ(gfx("electric")->blendMode(), eng::BlendMode::Add);
    EXPECT_EQ(gfx("electric2")->blendMode(), eng::BlendMode::Screen);
    // The corner bottle shows the mix of the picks, whatever the wash-liquid colour is.
    EXPECT_EQ(gfx("bottlefill")->fillColor(), (eng::Color{51 / 255.0, 157.5 / 255.0, 137 / 255.0, 1}));
    EXPECT_EQ(gfx("colresult")->fillColor(), (eng::Color{0.38, 0.3, 0.28, 1}));
    EXPECT_EQ(gfx("weiterbtn")->alpha(), 0.4);
    EXPECT_TRUE(std::dynamic_pointer_cast<eng::Image>(gfx("weiterbtn"))->grayscale());
    const game::paintpalette::Rgba c16 = game::paintpalette::colour(16);
    EXPECT_EQ(gfx("bottle_1_fill")->fillColor(), (eng::Color{c16.r, c16.g, c16.b, 1}));
    EXPECT_EQ(h_->errorCount(), 0u);
}

}  // namespace
