/*
 * Tests display nodes that show an outside model: particle emitters, skeletons, Box2D bodies and
 * liquid. A test typically creates nodes through the harness's engine, steps frames, and reads the
 * result back from the node, the model or drawn pixels. Nodes that load files get them from a
 * temporary folder, which has to be filled before the node is made. Much of the checking is about
 * lifetimes: what a removed node that is still held answers, and whether its body, joints or
 * liquid are gone before the next step. The final test needs a renderer with pictures and is
 * skipped without one.
 */
#include <box2d/box2d.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include "support/harness.hpp"

namespace {

// A resource folder of its own, so the files the nodes read are small fixtures.
struct Resources {
    // The process id in the name keeps test programs running side by side out of each other's
    // files. Tests within one process share the path, so one instance should live at a time.
    std::filesystem::path dir;
    Resources() {
        dir = std::filesystem::temp_directory_path() / ("glimmerbay-nodes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(dir);
    }
    ~Resources() {
        // The error_code overload reports a failure instead of throwing; an exception leaving this
        // destructor would end the whole test program.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    void write(const std::string& name, const std::string& text) const { std::ofstream(dir / name) << text; }
    // The tests declare Resources ahead of the Harness. Locals are destroyed in reverse order, so
    // the folder goes after the engine that reads from it.
    support::HarnessOptions options() const {
        support::HarnessOptions o;
        o.resourceRoot = dir.string();
        return o;
    }
};

// Particles that do not move by themselves: where they are drawn is only the transform's work.
const char* kStill = R"({"maxParticles": 600, "particleLifespan": 5, "duration": -1, "speed": 0,
  "startParticleSize": 4, "finishParticleSize": 4, "startColorAlpha": 1, "finishColorAlpha": 1})";

TEST(EmitterNodes, AbsoluteParticlesStayWhereTheyWereBornWhileTheirGroupMoves) {
    Resources res;
    res.write("still.json", kStill);
    support::Harness h(res.options());
    auto& e = h.engine();
    auto view = e.newGroup(e.sceneLayer());
    auto carrier = e.newGroup(view);
    auto rel = e.newEmitter(carrier, "still.json");
    auto abs = e.newEmitter(carrier, "still.json");
    abs->setAbsolutePosition(true);
    h.frames(3);
    ASSERT_GT(abs->emitter().particleCount(), 0u);
    // A copy, since the frames below may change or move the particle array. With a lifespan of 5
    // and two more frames to go, index 0 should still be the same particle, which makes the two
    // positions comparable.
    const eng::Particle first = abs->emitter().particles()[0];
    const eng::Point bornAt = first.birthToScene.apply(first.x, first.y);
    carrier->setPosition(200, 100);
    carrier->setRotation(45);
    h.frames(2);
    const eng::Particle& again = abs->emitter().particles()[0];
    const eng::Point nowAt = again.birthToScene.apply(again.x, again.y);
    EXPECT_NEAR(nowAt.x, bornAt.x, 1e-9);
    EXPECT_NEAR(nowAt.y, bornAt.y, 1e-9);
    // Relative particles ride along: their frame is the emitter's.
    EXPECT_FALSE(rel->emitter().particles()[0].absolute);
    EXPECT_EQ(rel->state(), "playing");
    EXPECT_FALSE(rel->hasHitArea());
    EXPECT_TRUE(carrier->localBounds().empty);  // emitters have no bounds
}

// A failed load still has to return a usable node, as both pointers are dereferenced with no null
// check. One file has JSON that stops after a comma and the other does not exist, which covers the
// parse and the open failure.
TEST(EmitterNodes, BrokenOrMissingFilesGiveEmptyEmittersAndOneLine) {
    Resources res;
    res.write("broken.json", "{\"maxParticles\": 10, ");
    support::Harness h(res.options());
    auto& e = h.engine();
    auto broken = e.newEmitter(e.stage(), "broken.json");
    auto missing = e.newEmitter(e.stage(), "nowhere.json");
    h.frames(10);
    EXPECT_EQ(broken->emitter().particleCount(), 0u);
    EXPECT_EQ(missing->emitter().particleCount(), 0u);
    EXPECT_TRUE(h.logged("broken.json"));
    EXPECT_TRUE(h.logged("nowhere.json"));
    broken->removeSelf();
    h.frames(1);  // a removed emitter is no longer stepped
    EXPECT_EQ(h.errorCount(), 0u);
}

// A removed emitter is a stale handle: whatever leftover game code calls, its state stays what
// it was and it never spawns again (a sound gate reading "playing" would start a sound).
TEST(EmitterNodes, ARemovedEmitterIgnoresEveryCall) {
    Resources res;
    res.write("still.json", kStill);
    support::Harness h(res.options());
    auto& e = h.engine();
    struct Case {
        const char* name;
        // The start cases begin paused, because a start that took effect on a playing emitter
        // would leave no trace in the state. The others begin playing, so a stop or pause that got
        // through would show.
        bool pausedBefore;
        std::function<void(eng::EmitterNode&)> call;
    };
    const Case cases[] = {
        {"start from paused", true, [](eng::EmitterNode& n) { n.start(); }},
        {"start through the emitter", true, [](eng::EmitterNode& n) { n.emitter().start(); }},
        {"stop", false, [](eng::EmitterNode& n) { n.stop(); }},
        {"pause", false, [](eng::EmitterNode& n) { n.pause(); }},
        {"colour", false, [](eng::EmitterNode& n) { n.setColor(eng::ColorChannel::StartRed, 0.5); }},
        {"absolute", false, [](eng::EmitterNode& n) { n.setAbsolutePosition(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto node = e.newEmitter(e.stage(), "still.json");
        h.frames(3);
        if (c.pausedBefore) node->pause();
        ASSERT_GT(node->emitter().particleCount(), 0u);
        const std::string before(node->state());
        const double red = node->emitter().config().startColor.r;
        node->removeSelf();
        EXPECT_EQ(node->emitter().particleCount(), 0u);  // dropped without callbacks
        c.call(*node);
        // The engine no longer steps a removed node, so the emitter is also stepped by hand. Half
        // a second is longer than the three frames that gave particles above, so a revived emitter
        // would have a count above zero.
        node->emitter().update(0.5);
        h.frames(3);
        EXPECT_EQ(node->state(), before);
        EXPECT_EQ(node->emitter().particleCount(), 0u);
        EXPECT_EQ(node->emitter().config().startColor.r, red);
        EXPECT_EQ(node->emitter().positionMode(), eng::PositionMode::Relative);
    }
    EXPECT_EQ(h.errorCount(), 0u);
}

// The file's factor pair decides the mode; pairs that need a custom mode fall back where the
// renderer has none (software), the custom one with one log line per emitter.
TEST(EmitterNodes, BlendPairsPickTheSdlModeForTheRenderer) {
    support::Harness h;
    const SDL_BlendMode oneOne =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    // Colour by the file's factors; alpha as normal blending, so a masked group's target keeps the
    // particles' coverage.
    const SDL_BlendMode dstAlpha = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_DST_ALPHA, SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA, SDL_BLENDOPERATION_ADD,
        SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    // Multiplies the source colour by itself and adds the destination: 0.5 over 0.2 gives 0.5 *
    // 0.5 + 0.2 = 0.45.
    const SDL_BlendMode srcColour = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_SRC_COLOR, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    struct Case {
        int src, dst;
        SDL_BlendMode gl, software;
        bool logsOnSoftware;
    };
    // The numbers are OpenGL factor values; 772/773 is the destination-alpha pair composed above.
    // 774/0 and 0/768 share a mode because source times destination is the same product from
    // either side. On software 1/1 becomes ADD without a message, while 772/773 and 768/1 drop to
    // BLEND and log it.
    const Case cases[] = {
        {770, 771, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_BLEND, false},
        {1, 771, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_BLEND, false},
        {770, 1, SDL_BLENDMODE_ADD, SDL_BLENDMODE_ADD, false},
        {1, 1, oneOne, SDL_BLENDMODE_ADD, false},
        {774, 0, SDL_BLENDMODE_MOD, SDL_BLENDMODE_MOD, false},
        {0, 768, SDL_BLENDMODE_MOD, SDL_BLENDMODE_MOD, false},
        {774, 771, SDL_BLENDMODE_MUL, SDL_BLENDMODE_MUL, false},
        {772, 773, dstAlpha, SDL_BLENDMODE_BLEND, true},
        {768, 1, srcColour, SDL_BLENDMODE_BLEND, true},
        {123, 456, SDL_BLENDMODE_BLEND, SDL_BLENDMODE_BLEND, false},  // unknown: normal (logged at load)
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.src) + "/" + std::to_string(c.dst));
        auto config = eng::loadEmitterConfig(R"({"blendFuncSource": )" + std::to_string(c.src) +
                                                 R"(, "blendFuncDestination": )" + std::to_string(c.dst) + "}",
                                             "pair.json");
        ASSERT_TRUE(config.ok());
        auto node = eng::make<eng::EmitterNode>(eng::Emitter(*config.value, 1), nullptr);
        EXPECT_EQ(node->blendMode(true), c.gl);
        // Counted after the load, so the message about the unknown pair is not included.
        const std::size_t linesBefore = h.logLines().size();
        EXPECT_EQ(node->blendMode(false), c.software);
        // Asked twice to prove that the line comes once: a pair that logs must give a difference
        // of 1, not 2. The node is new in this round, so it has logged no fallback before.
        EXPECT_EQ(node->blendMode(false), c.software);
        EXPECT_EQ(h.logLines().size() - linesBefore, c.logsOnSoftware ? 1u : 0u);
    }
}

const char* kArm = R"({"skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root"}, {"name": "arm", "parent": "root", "x": 10, "rotation": 0}],
  "slots": [{"name": "hand", "bone": "arm", "attachment": "hand"}],
  "skins": [{"name": "default", "attachments": {"hand": {"hand": {"x": 5, "width": 20, "height": 10}}}}],
  "animations": {"wave": {"bones": {"arm": {"translate": [{"time": 0, "x": 0}, {"time": 1, "x": 30}]}}}}})";

TEST(SkeletonViews, AttachmentPicturesFollowTheBonesAndComeFromTheFactoryOnce) {
    Resources res;
    res.write("arm.json", kArm);
    support::Harness h(res.options());
    auto& e = h.engine();
    int made = 0;
    // The picture is made without a parent; the view puts it in the tree, where findByName looks
    // for it by the name set here.
    auto view = e.newSkeleton(e.stage(), "arm.json", 2.0, [&](const std::string& name) {
        ++made;
        auto img = e.newImageRect(nullptr, "pieces/" + name + ".png", 20, 10);
        img->name = name;
        return img;
    });
    view->group()->setPosition(100, 100);
    ASSERT_FALSE(view->isEmpty());
    EXPECT_EQ(made, 1);
    auto hand = std::dynamic_pointer_cast<eng::Image>(h.findByName("hand"));
    ASSERT_TRUE(hand);
    // Read at scale 2: the bone sits 20 to the right, the attachment 10 further.
    const eng::Point atSetup = hand->localToContent(0, 0);
    EXPECT_NEAR(atSetup.x, 130, 1e-6);
    EXPECT_NEAR(atSetup.y, 100, 1e-6);
    view->state().setAnimation(0, "wave", false);
    // The order matters: update advances the clock, apply poses the bones for that time, and
    // updateWorldTransform works out where bones and pictures end up. Thirty steps of 1/60 reach
    // 0.5 seconds, where the bone has shifted by 15, or 30 at scale 2.
    for (int i = 0; i < 30; ++i) {
        view->update(1.0 / 60);
        view->apply();
        view->updateWorldTransform();
    }
    const eng::Point moved = hand->localToContent(0, 0);
    // The picture covers 60 units a second, 1 unit a step, so the tolerance allows for one step of
    // difference.
    EXPECT_NEAR(moved.x, 130 + 30, 1.0);  // half way through a 60-unit move at scale 2
    EXPECT_EQ(made, 1);
    view->group()->removeSelf();
    view->update(1);  // ignored once the group is gone
    view->updateWorldTransform();
}

TEST(SkeletonViews, MissingFileGivesAnEmptySkeleton) {
    Resources res;
    support::Harness h(res.options());
    auto view = h.engine().newSkeleton(h.engine().stage(), "none.json", 1, nullptr);
    EXPECT_TRUE(view->isEmpty());
    // No animation of this name exists in an empty skeleton. This call and the three steps after
    // it must still pass without throwing, so callers need not check isEmpty first.
    view->state().setAnimation(0, "anything", true);
    view->update(0.1);
    view->apply();
    view->updateWorldTransform();
    EXPECT_TRUE(h.logged("none.json"));
}

}  // namespace

namespace {

TEST(BodyBindings, ObjectsFollowTheirBodiesAndBodiesFollowWrites) {
    support::Harness h;
    auto& e = h.engine();
    e.physics().setGravity(0, 6);
    auto group = e.newGroup(e.stage());
    group->setPosition(1000, 1000);  // ancestors never enter the world
    auto floor = e.newRect(group, 240, 300, 400, 20);
    eng::BodyDef floorDef;
    floorDef.type = eng::BodyType::Static;
    floorDef.shapes = {eng::ShapeDef::rect(400, 20)};
    e.addBody(floor, floorDef);
    auto box = e.newRect(group, 240, 100, 20, 20);
    box->setAnchor(0, 0);  // the shape still sits over the drawn rectangle
    eng::BodyDef boxDef;
    boxDef.shapes = {eng::ShapeDef::rect(20, 20)};
    const eng::BodyHandle body = e.addBody(box, boxDef);
    ASSERT_TRUE(e.physics().isAlive(body));
    // With its top-left corner at y 100 the box's lower edge starts at 120, so it has 170 units to
    // fall before it meets the floor.
    h.advance(4000);
    // Resting on the floor's top (290): the box's top-left anchor is 20 above it.
    EXPECT_NEAR(box->y(), 270, 1.0);
    EXPECT_NEAR(box->x(), 240, 0.5);

    // A write moves the body at once; a tween moves it too.
    box->setPosition(100, 50);
    // The body's origin is the object's own x, not the shape's centre, which for this top-left
    // anchor lies 10 further, at 110.
    EXPECT_NEAR(e.physics().bodyPose(body).x, 100, 1e-4);  // Box2D keeps floats
    e.tweens().to(box, {{eng::Prop::X, 300}}, {.timeMs = 100});
    h.frames(3);
    // Gravity has no x part, so an x above 100 comes from the tween.
    EXPECT_GT(e.physics().bodyPose(body).x, 100);

    box->removeSelf();
    EXPECT_FALSE(e.physics().isAlive(body));
    h.frames(2);
    EXPECT_EQ(h.errorCount(), 0u);
}

// The shapes sit about the picture's centre unless the body says where: a given centre, (0, 0)
// included, is kept.
TEST(BodyBindings, AGivenCentreIsKeptEvenAtTheAnchor) {
    support::Harness h;
    auto& e = h.engine();
    struct Case {
        // Empty means that no centre was given, which has to stay distinct from an explicit (0,
        // 0).
        std::optional<eng::ShapePoint> centre;
        double expectedX;  // the shape's centre, content units
    };
    // With anchor (0, 0) the box covers x 100 to 120. Without a centre the shape sits at the
    // middle, 110; a given one counts from the anchor point, so (0, 0) gives 100 and (4, 0) gives
    // 104.
    for (const Case c : {Case{std::nullopt, 110}, Case{eng::ShapePoint{0, 0}, 100}, Case{eng::ShapePoint{4, 0}, 104}}) {
        auto box = e.newRect(e.stage(), 100, 100, 20, 20);
        box->setAnchor(0, 0);
        eng::BodyDef def;
        def.type = eng::BodyType::Static;
        def.centre = c.centre;
        def.shapes = {eng::ShapeDef::rect(20, 20)};
        const eng::BodyHandle body = e.addBody(box, def);
        const b2Body* b = e.physics().box2dBody(body);
        ASSERT_NE(b, nullptr);
        // The def has one shape, so the first fixture is the one wanted. Box2D may widen the
        // bounds by a margin, but equally on both sides, so their midpoint is still the shape's
        // centre.
        const b2AABB bounds = b->GetFixtureList()->GetAABB(0);
        // The factor turns Box2D's lengths back into content units: 110 is held as about 1.8333.
        EXPECT_NEAR((bounds.lowerBound.x + bounds.upperBound.x) / 2 * 60, c.expectedX, 1e-3);
        box->removeSelf();
    }
}

// An object can go without removeSelf: never inserted, or inside an unparented group that is
// dropped. Its body and the body's joints go with it, and the next steps never reach it.
TEST(BodyBindings, BodyAndJointsGoWithAnObjectDroppedWithoutRemoval) {
    support::Harness h;
    auto& e = h.engine();
    auto anchorBox = e.newRect(e.stage(), 240, 40, 10, 10);
    eng::BodyDef fixed;
    fixed.type = eng::BodyType::Static;
    fixed.shapes = {eng::ShapeDef::rect(10, 10)};
    const eng::BodyHandle pin = e.addBody(anchorBox, fixed);
    eng::BodyDef loose;
    loose.shapes = {eng::ShapeDef::rect(10, 10)};

    eng::BodyHandle lone, held;
    eng::JointHandle joint;
    {
        // The local pointers are the owners here: this rectangle has no parent, and neither has
        // the group that holds child.
        auto unparented = e.newRect(nullptr, 100, 100, 10, 10);
        lone = e.addBody(unparented, loose);
        auto group = e.newGroup();
        auto child = e.newRect(group, 240, 60, 10, 10);
        held = e.addBody(child, loose);
        joint = e.physics().addPivotJoint(pin, held, 240, 40);
        h.frames(2);
        ASSERT_TRUE(e.physics().isAlive(joint));
    }
    // The closing brace released the owners and no frame has run since, so the bodies went
    // together with their objects, not in a later step.
    EXPECT_FALSE(e.physics().isAlive(lone));
    EXPECT_FALSE(e.physics().isAlive(held));
    EXPECT_FALSE(e.physics().isAlive(joint));
    EXPECT_TRUE(e.physics().isAlive(pin));
    EXPECT_EQ(e.physics().bodyCount(), 1u);
    h.frames(3);
    EXPECT_EQ(h.errorCount(), 0u);
}

TEST(LiquidNodes, PouredParticlesLiveInTheParentFrameAndDieWithTheNode) {
    support::Harness h;
    auto& e = h.engine();
    auto view = e.newGroup(e.stage());
    eng::LiquidDef def;
    def.radius = 3;
    def.drawnRadius = 4;
    auto liquid = e.newLiquid(view, def);
    ASSERT_NE(liquid->system(), nullptr);
    eng::LiquidGroupDef pour;
    pour.x = 240;
    pour.y = 100;
    pour.radius = 12;
    pour.r = 1;
    pour.a = 1;
    // The count goes with a pour of radius 12 and particles of radius 3; changing either calls for
    // a new number.
    EXPECT_EQ(liquid->system()->createGroup(pour), 21u);
    h.frames(2);
    // Taken before the removal, because afterwards the node's system is null and the world has to
    // be asked by handle.
    const eng::LiquidHandle handle = liquid->handle();
    view->removeSelf();
    EXPECT_FALSE(e.physics().isAlive(handle));
    EXPECT_EQ(liquid->system(), nullptr);
    h.frames(2);
}

}  // namespace

#include "support/picture_compare.hpp"

namespace {

TEST(NodePictures, EmittersAndLiquidDrawTheirParticlesInTheirColours) {
    Resources res;
    // Start and finish colours are the same red, so a particle's age does not affect the sampled
    // pixel.
    res.write("red.json", R"({"maxParticles": 600, "particleLifespan": 5, "duration": -1, "speed": 0,
      "startParticleSize": 30, "finishParticleSize": 30, "startColorRed": 1, "startColorAlpha": 1,
      "finishColorRed": 1, "finishColorAlpha": 1})");
    support::HarnessOptions o = res.options();
    o.pictures = true;
    support::Harness h(o);
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    auto& e = h.engine();
    e.renderer().setClearColor(0, 0, 0);
    auto view = e.newGroup(e.stage());
    auto emitter = e.newEmitter(view, "red.json");
    emitter->setPosition(120, 160);
    eng::LiquidDef def;
    def.radius = 3;
    def.drawnRadius = 6;
    def.texture = "";
    auto liquid = e.newLiquid(view, def);
    eng::LiquidGroupDef pour;
    pour.x = 360;
    pour.y = 160;
    pour.radius = 12;
    pour.r = 0;
    pour.g = 0;
    pour.b = 1;
    liquid->system()->createGroup(pour);
    h.frames(2);  // before gravity has moved the liquid far
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    const support::Rgba8 red = support::pixelAt(frame, 120, 160);
    const support::Rgba8 blue = support::pixelAt(frame, 360, 160);
    // 240 is 120 units from either centre, well clear of the 30-unit particles and of the pour of
    // radius 12. Content coordinates serve as pixel positions here, which needs a letterbox scale
    // of 1.
    const support::Rgba8 gap = support::pixelAt(frame, 240, 160);
    EXPECT_GT(red.r, 200);
    EXPECT_LT(red.b, 40);
    EXPECT_GT(blue.b, 200);
    EXPECT_LT(blue.r, 40);
    EXPECT_LT(gap.r + gap.g + gap.b, 30);
}

}  // namespace
