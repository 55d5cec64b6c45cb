/*
 * Builds the hose of a wash scene, simulates it as a chain of physics bodies and draws it as a
 * curve. load makes the display objects; start adds bodies, joints and a frame listener that
 * samples the four control points and replaces the drawn line. wateron runs a timer whose bursts
 * pour at the nozzle's current place. deleteElements undoes start, and load calls it first when
 * started_ is still set. The values that differ between the scenes come from two constant tables,
 * while started_, focused_ and setdragged_ hold the state of the visit and of the machine drag.
 */
#include "game/washbay/hoserope.hpp"

#include <algorithm>

#include "engine/core/log.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

namespace {

constexpr double kHoseW = 128.0, kHoseH = 64.0;
constexpr double kMachineW = 110.0, kMachineH = 70.0;
constexpr const char* kMachinePicture = "images/washingmachine.png";
constexpr const char* kWaterSheet = "images/sprites/hosesprite.png";
// Size of the invisible circles on the stage; the bodies that start gives them have radius 1.
constexpr double kChainRadius = 4.0;
// The main wash's chain points start this far below the visible top edge, clear of the ceiling.
constexpr double kBelowCeiling = 5.0;

// A null object counts as (0, 0), so sampling the curve never dereferences a missing control
// point.
eng::Point positionOf(const eng::ObjectRef& o) { return o ? eng::Point{o->x(), o->y()} : eng::Point{}; }

}  // namespace

// Both tables are function-local statics, so the returned reference stays valid while a HoseRope
// holds it as values_.
const HoseValues& hosevalues(WashBay bay) {
    static const HoseValues prewash{
        .bay = WashBay::Prewash,
        .nozzlepicture = "images/btn_hose.png",
        .nozzleX = 0.5 * W - 128.0,
        .nozzleY = H - 80.0,  // minus soY
        .machineY = H - 50.0,  // plus soY
        .machinedynamic = true,
        .waterframe = 32.0,
        .cleaningframes = {1, 2, 3, 4, 1, 3, 2, 4, 1, 4, 3, 2, 1, 4, 2, 3},
        .cleaningMs = 320.0,
        .waterdx = -58.0,
        .waterdy = 22.0,
        .waterscale = 1.0,
        .watertinted = false,
        .particleradius = 2.0,
        .drawnradius = 3.0,
        .mixing = 0.1,
        .line = {5.0 / 255.0, 5.0 / 255.0, 15.0 / 255.0, 1.0},
        .linewidth = 8.0,
    };
    static const HoseValues mainwash{
        .bay = WashBay::Mainwash,
        .nozzlepicture = "images/mainwash/btn_hose_strong.png",
        .nozzleX = 0.75 * W - 128.0,
        .nozzleY = 0.75 * H - 80.0,  // plus soY
        .machineY = -70.0,           // plus soY
        .machinedynamic = false,
        .waterframe = 64.0,
        .cleaningframes = {1, 2, 3, 4, 1},
        .cleaningMs = 200.0,
        .waterdx = -78.0,
        .waterdy = 28.0,
        .waterscale = 0.8,
        .watertinted = true,
        .particleradius = 1.0,
        .drawnradius = 2.0,
        .mixing = 0.15,
        .line = {0.0, 28.0 / 255.0, 19.0 / 255.0, 1.0},
        .linewidth = 6.0,
    };
    return bay == WashBay::Prewash ? prewash : mainwash;
}

HoseRope::HoseRope(Game& game, SceneLoader& loader, WashBay bay)
    : watertimer(game), values_(hosevalues(bay)), game_(game), loader_(loader) {}

HoseRope::~HoseRope() = default;

// [SECTION] Loading

void HoseRope::load(const eng::GroupRef& view, const WashColour& c, double addless) {
    eng::Engine& engine = game_.engine;
    const double soY = game_.soY();
    // A rope of an earlier visit that was never deleted goes first.
    if (started_) deleteElements();
    colour = c;
    loaderaddless = addless;
    burstphase = 1.0;
    bursts = 0;
    started_ = false;
    watertimer.reset();
    game_.globals.machinedragged = false;

    frame = buildframe(game_, view, loader_);

    toolGroup = engine.newGroup(view);
    // The machine, the nozzle with its water and the drawn line are children of this group, so its
    // alpha shows or hides them together. No method of this class raises it again.
    toolGroup->setAlpha(0.0);
    loader_.groups["toolGroup"] = toolGroup;

    washingmachine = game_.newImage(toolGroup, kMachinePicture, kMachineW, kMachineH);
    washingmachine->setPosition(0.5 * W + 120.0, values_.machineY + soY);
    washingmachine->name = "washingmachine";
    loader_.gfx["washingmachine"] = washingmachine;

    hoseGroup = engine.newGroup(toolGroup);
    hoseGroup->name = "Tool 1";
    // The pre-wash nozzle is measured from the visible bottom edge, H - soY, and sits 80 above it,
    // so the offset is subtracted. The main wash adds it to 0.75 H - 80.
    const double nozzleY = values_.bay == WashBay::Prewash ? values_.nozzleY - soY : values_.nozzleY + soY;
    hoseGroup->setPosition(values_.nozzleX, nozzleY);
    loader_.groups["hoseGroup"] = hoseGroup;

    hose = game_.newImage(hoseGroup, values_.nozzlepicture, kHoseW, kHoseH);
    // The group's origin falls near the picture's right end: of its 128 units, 115.2 lie to the
    // left and 12.8 to the right. The first joint and the drawn curve begin at that origin.
    hose->setAnchor(0.9, 0.5);
    hose->name = "Tool 1";
    loader_.gfx["hose"] = hose;

    const double f = values_.waterframe;
    // One picture serves both scenes as four square frames in a row: a frame size of 32 describes
    // a sheet of 128 by 32, a frame size of 64 one of 256 by 64. The frame numbers in the cleaning
    // sequences must therefore stay within 1 to 4.
    eng::SheetRef sheet = engine.newImageSheet(kWaterSheet, f, f, 4, 4 * f, f);
    loader_.sheets["hosesprite"] = sheet;
    eng::Sequence cleaning{.name = "cleaning",
                           .frames = values_.cleaningframes,
                           .timeMs = values_.cleaningMs,
                           .loopCount = 0,
                           .sheet = nullptr};
    water = engine.newSprite(hoseGroup, sheet, {cleaning}, f, f);
    water->setPosition(values_.waterdx, values_.waterdy);
    water->setScale(values_.waterscale, values_.waterscale);
    water->setVisible(false);
    // Each colour channel falls back to the default blue on its own. The pre-wash sprite gets
    // alpha 0 instead, so setVisible(true) in wateron does not by itself make it appear.
    if (values_.watertinted)
        water->setFillColor(c.red.value_or(22.0 / 255.0), c.green.value_or(119.0 / 255.0),
                            c.blue.value_or(228.0 / 255.0));
    else
        water->setAlpha(0.0);
    loader_.gfx["water"] = water;

    eng::LiquidDef ld;
    ld.radius = values_.particleradius;
    ld.drawnRadius = values_.drawnradius;
    ld.texture = "particle2.png";
    ld.mixingStrength = values_.mixing;
    particleSystem = engine.newLiquid(view, ld);
    loader_.gfx["particleSystem"] = particleSystem;

    // The deflector stands where the nozzle starts; only the pre-wash's gets a body.
    const bool pre = values_.bay == WashBay::Prewash;
    hosewall = engine.newRect(view, 0, 0, pre ? 20.0 : 10.0, pre ? 20.0 : 40.0);
    hosewall->setAnchor(1.0, 0.5);
    hosewall->setPosition(hoseGroup->x(), hoseGroup->y());
    hosewall->setRotation(23.0);
    hosewall->setAlpha(0.0);
    hosewall->name = "hosewall";
    loader_.gfx["hosewall"] = hosewall;
}

// [SECTION] Start

void HoseRope::start(eng::ScopeToken visit, const eng::ObjectRef& toolsprite) {
    // A repeated call, or one before load, does nothing, so the bodies and joints of a visit are
    // built once.
    if (started_ || !hoseGroup || hoseGroup->isRemoved()) return;
    started_ = true;
    visit_ = visit;
    eng::Engine& engine = game_.engine;
    eng::PhysicsWorld& world = engine.physics();

    controlpoints.clear();
    curvepoints.clear();
    drawnlines.clear();
    initBezierSegment();

    // Chain points on the stage, placed from the machine as it stands now.
    const double mx = washingmachine->x(), my = washingmachine->y();
    double cy = my - 100.0;
    // The main wash's machine is at soY - 70, which makes cy soY - 170; the limit raises it to soY
    // + 5. The pre-wash keeps my - 100 as it is.
    if (values_.bay == WashBay::Mainwash) cy = std::max(cy, game_.soY() + kBelowCeiling);
    const double cx[2] = {mx - 220.0, mx - 130.0};
    for (int i = 0; i < 2; ++i) {
        // The circles are children of the stage, not of the scene's view, so they do not go away
        // with the view. deleteElements removes them through controlpoints.
        chainpoints[i] = engine.newCircle(engine.stage(), cx[i], cy, kChainRadius);
        chainpoints[i]->setAlpha(0.0);
        chainpoints[i]->name = "chainpoint" + std::to_string(i + 1);
    }
    // The order is that of the Bezier control points: the curve starts at the nozzle, bends
    // towards the two chain points and heads for the machine. The same list tells deleteElements
    // which objects to remove.
    controlpoints = {hoseGroup, chainpoints[0], chainpoints[1], washingmachine};

    giveframebodies(game_, frame);

    eng::BodyDef nozzle;
    nozzle.name = "hoseGroup";
    nozzle.fixedRotation = true;
    nozzle.shapes = {eng::ShapeDef::polygon({{-26, -6}, {0, -16}, {16, 8}, {-16, 10}}, hosematerial(1, 0.1, 0.2, 1))};
    engine.addBody(hoseGroup, nozzle);

    if (values_.bay == WashBay::Mainwash) {
        if (toolsprite && !toolsprite->isRemoved()) {
            eng::BodyDef tool;
            tool.name = "toolsprite";
            tool.fixedRotation = true;
            // The radius is 23.04. Entry 0 keeps the default filter of category 1, which is not in
            // the hose bodies' mask 240 but is in the frame's mask 15, so the tool passes through
            // the nozzle and stops at the frame.
            tool.shapes = {eng::ShapeDef::circle(0.18 * 128.0, {}, hosematerial(1, 0.1, 0.3, 0))};
            engine.addBody(toolsprite, tool);
        }
    } else {
        eng::BodyDef wall;
        wall.type = eng::BodyType::Static;
        wall.name = "hosewall";
        wall.shapes = {eng::ShapeDef::rect(hosewall->width(), hosewall->height(), hosematerial(1000000, 1, 0, 0))};
        engine.addBody(hosewall, wall);
    }

    const double densities[2] = {0.5, 0.9};
    eng::ObjectRef previous = hoseGroup;
    // Each pass joins a chain point to the object before it: nozzle to point 1, then point 1 to
    // point 2, which start 90 apart. bodyOf needs both bodies, so the nozzle's is added above and
    // the point's just before the joint. No joint leads on to the machine; the last stretch of
    // hose exists in the drawn curve alone, so dragging the machine reshapes the curve without
    // pulling the chain.
    for (int i = 0; i < 2; ++i) {
        eng::BodyDef point;
        point.name = chainpoints[i]->name;
        point.linearDamping = 1.0;
        point.angularDamping = 5.0;
        // A point that has come to rest stays in the simulation, so it still follows when
        // holdnozzle moves the nozzle as a static body.
        point.sleepingAllowed = false;
        point.shapes = {eng::ShapeDef::circle(1.0, {}, hosematerial(densities[i], 0.1, 0.0, 2 + i))};
        engine.addBody(chainpoints[i], point);
        joints[i] = world.addDistanceJoint(eng::bodyOf(previous), eng::bodyOf(chainpoints[i]), previous->x(),
                                           previous->y(), chainpoints[i]->x(), chainpoints[i]->y());
        previous = chainpoints[i];
    }

    // The machine's body follows its picture's outline.
    eng::PictureRef pic = engine.pictures().get(kMachinePicture);
    eng::BodyDef machine;
    machine.name = "washingmachine";
    machine.type = values_.machinedynamic ? eng::BodyType::Dynamic : eng::BodyType::Static;
    // Declared outside the branch, so the alpha plane is still alive when addBody below takes the
    // shape made from it.
    std::vector<std::uint8_t> alpha;
    if (pic && pic->loaded) {
        alpha = pic->alphaPlane();
        machine.shapes = {eng::ShapeDef::outline({pic->pixelW, pic->pixelH, alpha}, kMachineW, kMachineH, 2.0,
                                                 hosematerial(1, 0.1, 0.4, 4))};
    } else {
        eng::log("hose: no outline for ", kMachinePicture, "; the machine gets a box");
        machine.shapes = {eng::ShapeDef::rect(kMachineW, kMachineH, hosematerial(1, 0.1, 0.4, 4))};
    }
    engine.addBody(washingmachine, machine);

    addListeners();
    // Draws the hose once right away, with 100 samples, so that it is there before the first frame
    // event; the redraw in each frame uses 50.
    setupBezier(100);
    // Registered under toolGroup, the key that removeRuntimeListenernow uses to take it off again.
    // The callback captures this, so it must be gone before the rope is destroyed.
    game_.addRuntimeListener(toolGroup, [this](const eng::FrameEvent&) { setupBezier(50); }, visit_);
    washingmachine->toFront();
    hoseGroup->toFront();
}

// [SECTION] The drawn hose

void HoseRope::initBezierSegment() { curvepoints.assign(100, eng::Point{0.0, 0.0}); }

void HoseRope::addListeners() {
    // The drag pulls the machine with a touch joint, which cannot move a static body, so the main
    // wash's machine gets no listener.
    if (!values_.machinedynamic) return;
    washingmachine->addTouchListener("dragBody", [this](eng::TouchEvent& e) { return dragBody(e); }, visit_);
}

// The same count goes to both halves because the buffer may be longer: with 50 samples in a buffer
// of 100, the slots from 50 on hold older points that must not be drawn.
void HoseRope::setupBezier(int count) {
    setupBezierSegment(count);
    drawBezierSegment(count);
    destroyBezierSegment();
}

void HoseRope::setupBezierSegment(int count) {
    // Without the four control points, as before start or after deleteElements, the samples stay
    // as they are.
    if (controlpoints.size() != 4 || count < 1) return;
    if (curvepoints.size() < static_cast<std::size_t>(count)) curvepoints.resize(count);
    // The nozzle and machine positions are relative to toolGroup, those of the chain points to the
    // stage. They fit together only while toolGroup and its parents are neither moved nor scaled
    // against the stage.
    const eng::Point p0 = positionOf(controlpoints[0]), p1 = positionOf(controlpoints[1]),
                     p2 = positionOf(controlpoints[2]), p3 = positionOf(controlpoints[3]);
    for (int k = 1; k <= count; ++k) {
        // t starts at 0, exactly on the nozzle, and never reaches 1. With count = 50 the last t is
        // 0.98, where the machine's weight d is about 0.94, so the line ends just short of the
        // machine's position.
        const double t = static_cast<double>(k - 1) / count, u = 1.0 - t;
        const double a = u * u * u, b = 3 * t * u * u, c = 3 * t * t * u, d = t * t * t;
        curvepoints[k - 1] = {a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y};
    }
}

void HoseRope::drawBezierSegment(int count) {
    if (!toolGroup || toolGroup->isRemoved()) return;
    // The previous line goes before the new one is made, so there is one drawn hose at a time.
    game_.safeRemoveObject(linegroup);
    linegroup = game_.engine.newGroup(toolGroup);
    eng::PolylineRef line = game_.engine.newLine(linegroup);
    const int n = std::min<int>(count, static_cast<int>(curvepoints.size()));
    line->points.assign(curvepoints.begin(), curvepoints.begin() + n);
    const bool mainwash = values_.bay == WashBay::Mainwash;
    // The shower flag overrides both colour and width in the main wash. Otherwise its width is
    // hosesize, with 6 standing in for a zero or negative value.
    if (mainwash && game_.globals.shower) {
        line->strokeColor = kShowerLine;
        line->strokeWidth = kShowerLineWidth;
    } else {
        line->strokeColor = values_.line;
        line->strokeWidth = mainwash ? (hosesize > 0 ? hosesize : 6.0) : values_.linewidth;
    }
    drawnlines.push_back(line);
    // The new line group was added last and would cover the nozzle and the machine, so both are
    // raised above it, the machine topmost.
    hoseGroup->toFront();
    washingmachine->toFront();
}

// Drops the references only; the line stays on screen as a child of linegroup until the next draw
// or deleteElements removes that group.
void HoseRope::destroyBezierSegment() { drawnlines.clear(); }

// [SECTION] The machine drag

bool HoseRope::dragBody(eng::TouchEvent& event) {
    eng::Engine& engine = game_.engine;
    auto stopwater = [&] {
        water->setVisible(false);
        water->pause();
    };
    switch (event.phase) {
        case eng::TouchPhase::Began:
            // With the focus set, the later events of this touch go to the machine even when the
            // finger leaves its picture.
            engine.touches().setFocus(washingmachine, event.id);
            focused_ = true;
            game_.globals.machinedragged = true;
            // Remembers that this rope raised the global flag, so that deleteElements lowers it
            // only for a drag of its own.
            setdragged_ = true;
            // holdnozzle may have left the nozzle static; making it dynamic lets it drop while the
            // machine is dragged.
            engine.physics().setType(eng::bodyOf(hoseGroup), eng::BodyType::Dynamic);
            stopwater();
            watertimer.cancelall(false);
            game_.stamptimewithoutpush();
            // A joint left from an earlier touch is removed first, so that two touch joints never
            // pull the machine at once.
            engine.physics().removeJoint(dragjoint);
            dragjoint = engine.physics().addTouchJoint(eng::bodyOf(washingmachine), event.x, event.y);
            break;
        case eng::TouchPhase::Moved:
            // A move without a "began" on the machine has no joint to steer and is ignored.
            if (!focused_) break;
            engine.physics().setTouchTarget(dragjoint, event.x, event.y);
            game_.stamptimewithoutpush();
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            if (!focused_) break;
            engine.touches().setFocus(nullptr);
            focused_ = false;
            // Repeated here because the nozzle may have been picked up, and the water started,
            // during the drag.
            engine.physics().setType(eng::bodyOf(hoseGroup), eng::BodyType::Dynamic);
            stopwater();
            game_.globals.machinedragged = false;
            setdragged_ = false;
            watertimer.cancelall(false);
            engine.physics().removeJoint(dragjoint);
            dragjoint = {};
            break;
    }
    return false;
}

// [SECTION] Water

void HoseRope::onTimer() {
    // The timer can fire after the nozzle was removed; such a burst is neither counted nor poured.
    if (!hoseGroup || hoseGroup->isRemoved()) return;
    ++bursts;
    const double nx = hoseGroup->x(), ny = hoseGroup->y();
    eng::LiquidSystem* system = particleSystem ? particleSystem->system() : nullptr;
    eng::Random& random = game_.engine.random();
    if (values_.bay == WashBay::Prewash) {
        const Burst b = prewashburst(random, burstphase, loaderaddless);
        // The deflector follows the nozzle: 92 to the left and 18 below, less 15 times the burst's
        // s on both axes. For s = 1 that is 107 to the left and 3 below. It also turns one degree
        // further with each burst.
        hosewall->setPosition(nx - 4.6 * 20.0 - 15.0 * b.s, ny + 0.9 * 20.0 - 15.0 * b.s);
        hosewall->setRotation(hosewall->rotation() + 1.0);
        pourburst(system, b, nx, ny);
    } else {
        const Burst b = mainwashburst(random, burstphase, colour);
        pourburst(system, b, nx, ny);
        // The emitters are optional and move with the nozzle: this one 76.8 to the left and 19.2
        // below, the other 12.8 to the left and 1.6 below.
        if (strahlemitter) strahlemitter->setPosition(nx - 0.6 * kHoseW, ny + 0.3 * kHoseH);
        if (strahleremitter) strahleremitter->setPosition(nx - 0.1 * kHoseW, ny + 0.025 * kHoseH);
        hosewall->setPosition(nx - 46.0 - 15.0 * b.s, ny + 100.0);
        hosewall->setRotation(hosewall->rotation() + 1.0);
    }
}

void HoseRope::wateron() {
    if (!water || water->isRemoved()) return;
    water->setVisible(true);
    water->play();
    // The period is worked out from state.addless when the timer starts, so a change made while
    // the jet runs counts from the next start. The pre-wash bursts themselves use loaderaddless,
    // fixed in load.
    watertimer.startunlessrunning(waterperiodMs(values_.bay, game_.state.addless), [this] { onTimer(); }, visit_);
}

void HoseRope::wateroff() {
    if (water && !water->isRemoved()) {
        water->setVisible(false);
        water->pause();
    }
    // Cancelled even when the sprite is already gone, so that the bursts do not go on without it.
    watertimer.cancelrunning();
}

// [SECTION] Holding the nozzle

void HoseRope::holdnozzle(double x, double y) {
    if (!hoseGroup || hoseGroup->isRemoved()) return;
    // The body turns static before it is moved, so gravity and the joint no longer shift it and it
    // stays where it is put, with the chain hanging from it.
    game_.engine.physics().setType(eng::bodyOf(hoseGroup), eng::BodyType::Static);
    hoseGroup->setPosition(x, y);
}

void HoseRope::letgonozzle() {
    // The callback keeps its own reference, so it acts on the group that was let go even if load
    // has put a new one into hoseGroup by then.
    eng::GroupRef g = hoseGroup;
    game_.stashTimer(game_.delay(
        1.0,
        [this, g] {
            if (g && !g->isRemoved()) game_.engine.physics().setType(eng::bodyOf(g), eng::BodyType::Dynamic);
        },
        1, visit_));
}

// [SECTION] Clean-up

void HoseRope::removeRuntimeListenernow() {
    if (toolGroup) game_.removeRuntimeListener(*toolGroup);
}

void HoseRope::deleteElements() {
    if (values_.bay == WashBay::Mainwash) game_.engine.tweens().cancelTag("hand");
    if (started_) {
        // Joints first (a handle already gone with its body is a no-op), then the bodies.
        eng::PhysicsWorld& world = game_.engine.physics();
        for (eng::JointHandle& j : joints) {
            world.removeJoint(j);
            j = {};
        }
        world.removeJoint(dragjoint);
        dragjoint = {};
        // This takes the nozzle, both chain points and the machine. The frame, the deflector and
        // the liquid are children of the scene's view and are not removed here.
        for (const eng::ObjectRef& o : controlpoints) game_.safeRemoveObject(o);
        game_.safeRemoveObject(linegroup);
        controlpoints.clear();
        curvepoints.clear();
        drawnlines.clear();
        linegroup = nullptr;
        started_ = false;
    }
    // A scene destroyed mid-drag never saw "ended": the drag ends with it.
    if (setdragged_) game_.globals.machinedragged = false;
    setdragged_ = false;
    focused_ = false;
    const bool pre = values_.bay == WashBay::Prewash;
    // The masks are erased even when the rope was never started, since load may have run without
    // start; erasing an absent key does nothing.
    for (const char* m : {"carmask", "tiremask1", "tiremask2", "scenemask", "fillbarmask"}) loader_.masks.erase(m);
    if (pre) {
        // The pre-wash's spot masks, under "dirtmask" and "dirtmask<n>".
        std::vector<std::string> spots;
        // The keys are collected first because erasing inside this loop would invalidate its
        // iterator. rfind with position 0 is a prefix test: "dirtmask" and "dirtmask12" match,
        // "olddirtmask" does not.
        for (const auto& [key, mask] : loader_.masks)
            if (key.rfind("dirtmask", 0) == 0) spots.push_back(key);
        for (const std::string& key : spots) loader_.masks.erase(key);
    } else {
        for (const char* m : {"actionmask_top", "actionmask_bottom"}) loader_.masks.erase(m);
    }
}

}  // namespace game
