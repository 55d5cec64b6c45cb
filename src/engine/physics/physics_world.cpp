// Index of this file
// [SECTION] Helpers and the destruction listener
// [SECTION] World and step
// [SECTION] Bodies: creation and removal
// [SECTION] Bodies: run-time properties
// [SECTION] Joints
// [SECTION] Liquid systems
// [SECTION] Inspection
#include "engine/physics/physics_world.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/box2d_user_data.hpp"

namespace eng {

// [SECTION] Helpers and the destruction listener

namespace {

constexpr double kPi = 3.14159265358979323846;
// Poses and velocities outside Box2D use degrees, Box2D uses radians: multiply by this going in,
// divide coming out. 90 degrees goes in as about 1.5708.
constexpr double kDegToRad = kPi / 180.0;
// A circle smaller than this (units) is not worth a fixture and risks a zero mass.
constexpr double kMinCircleRadius = kWeldDistance / 2;

// The division runs in double and only the result is narrowed to float, so callers should add
// offsets in units first and convert last, as addBody does.
float toMetres(double units) { return static_cast<float>(units / kUnitsPerMetre); }
b2Vec2 toMetres(double x, double y) { return b2Vec2(toMetres(x), toMetres(y)); }
// Finite and small enough to stay finite in float metres and in Box2D's arithmetic.
bool usable(double v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }
bool usable2(double a, double b) { return usable(a) && usable(b); }
// Damping, density, friction and bounce: 0..1e6, anything else becomes 0 (Box2D asserts on
// negative or infinite values).
double nonNegative(double v) { return std::isfinite(v) && v > 0.0 ? std::min(v, 1e6) : 0.0; }

// A value other than Static or Kinematic falls through to dynamic, so an out-of-range enum still
// gives a valid Box2D type. fromBox2D mirrors this.
b2BodyType toBox2D(BodyType t) {
    switch (t) {
        case BodyType::Static:
            return b2_staticBody;
        case BodyType::Kinematic:
            return b2_kinematicBody;
        default:
            return b2_dynamicBody;
    }
}

BodyType fromBox2D(b2BodyType t) {
    switch (t) {
        case b2_staticBody:
            return BodyType::Static;
        case b2_kinematicBody:
            return BodyType::Kinematic;
        default:
            return BodyType::Dynamic;
    }
}

// Reads the body's origin, not its centre of mass, so the result matches what setBodyPose writes.
// The values come back through float and may differ from the written ones in the last digits.
Pose poseOf(const b2Body* b) {
    const b2Vec2 p = b->GetPosition();
    return Pose{p.x * kUnitsPerMetre, p.y * kUnitsPerMetre, b->GetAngle() / kDegToRad};
}

PhysicsVector velocityOf(const b2Body* b) {
    const b2Vec2 v = b->GetLinearVelocity();
    return PhysicsVector{v.x * kUnitsPerMetre, v.y * kUnitsPerMetre};
}

}  // namespace

// A fixture ready for Box2D: validated, in metres, in the body's frame.
struct PhysicsWorld::FixturePlan {
    // Selects which fields count: true reads centre and radius, false reads points. Both already
    // include the body's centre offset, so createBox2DBody adds nothing to them.
    bool circle = false;
    std::vector<b2Vec2> points;
    b2Vec2 centre{0.0f, 0.0f};
    float radius = 0.0f;
    ShapeMaterial material;
};

class PhysicsWorld::DestructionListener : public b2DestructionListener {
  public:
    explicit DestructionListener(PhysicsWorld& w) : world_(w) {}
    // Box2D destroys a body's joints with it; their handles must die too, so a scene torn
    // down mid-drag leaves no dangling touch joint.
    void SayGoodbye(b2Joint* joint) override { world_.jointDied(joint); }
    // Fixtures have no handles in this class, so there is nothing to forget when one goes.
    void SayGoodbye(b2Fixture*) override {}

  private:
    PhysicsWorld& world_;
};

// The factories only fill in fields. Sizes are checked in addBody, which logs and drops a bad
// rectangle or circle.
ShapeDef ShapeDef::rect(double w, double h, ShapeMaterial m) {
    ShapeDef s;
    s.kind = Kind::Rect;
    s.width = w;
    s.height = h;
    s.material = m;
    return s;
}

ShapeDef ShapeDef::circle(double r, ShapePoint offset, ShapeMaterial m) {
    ShapeDef s;
    s.kind = Kind::Circle;
    s.radius = r;
    s.offset = offset;
    s.material = m;
    return s;
}

ShapeDef ShapeDef::polygon(std::vector<ShapePoint> pts, ShapeMaterial m) {
    ShapeDef s;
    s.kind = Kind::Polygon;
    s.points = std::move(pts);
    s.material = m;
    return s;
}

// The bitmap is a view, so the pixels must stay alive until addBody has returned; addBody traces
// them before it returns, even when the body itself is made later.
ShapeDef ShapeDef::outline(AlphaBitmap bm, double drawnW, double drawnH, double step, ShapeMaterial m) {
    ShapeDef s;
    s.kind = Kind::Outline;
    s.bitmap = bm;
    s.drawnWidth = drawnW;
    s.drawnHeight = drawnH;
    s.step = step;
    s.material = m;
    return s;
}

// [SECTION] World and step

PhysicsWorld::PhysicsWorld()
    : world_(std::make_unique<b2World>(b2Vec2(0.0f, 6.0f))),
      listener_(std::make_unique<DestructionListener>(*this)) {
    world_->SetDestructionListener(listener_.get());
    // A static body without fixtures that serves as the fixed end of touch joints. It has no slot
    // in bodies_, so it is not counted, hashed or synced to a client.
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground_ = world_->CreateBody(&ground);
}

PhysicsWorld::~PhysicsWorld() {
    // Liquid systems read the world; they go first. b2World's destructor frees the rest
    // without calling the listener.
    for (const LiquidHandle h : liquidOrder_) liquids_.erase(h);
    // After this Box2D holds no pointer to the listener, so the order in which the members are
    // destroyed does not matter to it.
    world_->SetDestructionListener(nullptr);
}

// Gravity goes to Box2D unscaled, in metres per second squared, unlike velocities, which are
// converted from units. When called during a step, gravity() keeps giving the old value until the
// queued edit runs.
void PhysicsWorld::setGravity(double gx, double gy) {
    if (!usable2(gx, gy) || std::abs(gx) > 1e6 || std::abs(gy) > 1e6) {
        log("physics: gravity (", gx, ", ", gy, ") is not finite or out of range, ignored");
        return;
    }
    edit([this, gx, gy] { world_->SetGravity(b2Vec2(static_cast<float>(gx), static_cast<float>(gy))); });
}

PhysicsVector PhysicsWorld::gravity() const {
    const b2Vec2 g = world_->GetGravity();
    return {g.x, g.y};
}

// All changes to the Box2D world after construction pass through here, because Box2D must not have
// bodies, fixtures or joints created or destroyed while it is solving. Since fn may run after the
// caller has returned, it must capture by value and look handles up again. Queued edits run in the
// order they were made.
void PhysicsWorld::edit(std::function<void()> fn) {
    if (locked_)
        deferred_.push_back(std::move(fn));
    else
        fn();
}

// Each batch is swapped out before it runs, so an edit that leads to a new push cannot invalidate
// the loop over it. The outer loop repeats until nothing is left.
void PhysicsWorld::runDeferred() {
    while (!deferred_.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(deferred_);
        for (auto& fn : batch) fn();
    }
}

void PhysicsWorld::step() {
    // A client or liquid that calls back into step() from inside a step ends up here; Box2D cannot
    // be stepped recursively.
    if (locked_) {
        log("physics: step() called while the world is stepping, ignored");
        return;
    }
    // The lock covers the liquid steps and the client callbacks as well as the Box2D solve, so a
    // change asked for from any of them waits until the end.
    locked_ = true;
    const auto dt = static_cast<float>(kStepSeconds);
    // Particles first, so the bodies solve after them and take their impulses.
    const std::vector<LiquidHandle> order = liquidOrder_;
    // Handles are looked up one by one, so a system removed earlier in this loop is skipped. One
    // added during the step is not in the copy and first runs in the next step.
    for (const LiquidHandle h : order)
        if (std::unique_ptr<LiquidSystem>* system = liquids_.get(h)) (*system)->step(dt);
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    // Clients are outside code: each may remove or add bodies, so every body is fetched again.
    for (const BodyHandle h : bodies_.handles()) {
        const BodySlot* s = bodies_.get(h);
        // A null body is one added during this step and not made yet. Static bodies are left out
        // because the solver does not move them; sleeping bodies are still reported.
        if (!s || !s->body || !s->client || s->body->GetType() == b2_staticBody) continue;
        // Marks the one body whose client is being told its pose, so that setBodyPose can drop the
        // echo for it. Calls for other bodies in the same callback are still queued.
        syncing_ = h;
        s->client->setPoseFromBody(poseOf(s->body));
        syncing_ = BodyHandle{};
    }
    // Must come before runDeferred: an edit that calls edit() again then runs at once instead of
    // joining the queue.
    locked_ = false;
    runDeferred();
}

// [SECTION] Bodies: creation and removal

BodyHandle PhysicsWorld::addBody(BodyClient* client, const BodyDef& def) {
    // Shapes are checked and converted now: the outline bitmap is only borrowed for this call.
    std::vector<FixturePlan> plans;
    // The offset is added to the points of each shape, so it moves the shapes relative to the
    // body's origin and leaves the pose alone. With centre (10, 0), a corner at (-5, -5) ends up
    // at (5, -5) before conversion to metres.
    const ShapePoint centre = def.centre.value_or(ShapePoint{});
    auto addPieces = [&](const std::vector<ConvexPiece>& pieces, const ShapeMaterial& m) {
        for (const ConvexPiece& piece : pieces) {
            FixturePlan plan;
            plan.material = m;
            for (const ShapePoint& p : piece)
                plan.points.push_back(toMetres(p.x + centre.x, p.y + centre.y));
            plans.push_back(std::move(plan));
        }
    };
    // A bad centre costs the body its shapes but not its handle: the caller still gets a live
    // body, with no fixtures.
    const bool centreOk = usable2(centre.x, centre.y);
    if (!centreOk) log(def.name, ": body centre is not finite or out of range, no shapes made");
    for (const ShapeDef& s : def.shapes) {
        if (!centreOk) break;
        switch (s.kind) {
            case ShapeDef::Kind::Rect: {
                if (!(usable(s.width) && usable(s.height) && s.width > 0 && s.height > 0)) {
                    log(def.name, ": rectangle ", s.width, "x", s.height, " is not a shape, dropped");
                    break;
                }
                // A 40 x 20 rectangle gives hw = 20 and hh = 10, so its corners run (-20, -10),
                // (20, -10), (20, 10), (-20, 10). They take the same path as a polygon's points
                // and get the same checks.
                const double hw = s.width / 2, hh = s.height / 2;
                const std::vector<ShapePoint> box = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                addPieces(convexPieces(box, def.name), s.material);
                break;
            }
            case ShapeDef::Kind::Circle: {
                // Written as a negated "all good" test, so NaN and infinity fail through usable()
                // rather than slipping past a comparison.
                if (!(usable(s.radius) && s.radius >= kMinCircleRadius && usable2(s.offset.x, s.offset.y))) {
                    log(def.name, ": circle of radius ", s.radius, " is not a shape, dropped");
                    break;
                }
                FixturePlan plan;
                plan.circle = true;
                plan.centre = toMetres(s.offset.x + centre.x, s.offset.y + centre.y);
                plan.radius = toMetres(s.radius);
                plan.material = s.material;
                plans.push_back(std::move(plan));
                break;
            }
            case ShapeDef::Kind::Polygon:
                addPieces(convexPieces(s.points, def.name), s.material);
                break;
            case ShapeDef::Kind::Outline:
                // Traced points are relative to the picture's centre, so without a body centre the
                // picture's middle sits on the body's origin. Bad input gives no pieces, and the
                // body is made without them.
                addPieces(traceOutline(s.bitmap, s.drawnWidth, s.drawnHeight, s.step, def.name).pieces,
                          s.material);
                break;
        }
    }

    // What the getters report until the Box2D body exists. Velocity and mass stay at their
    // defaults, and damping is clamped just as createBox2DBody will clamp it, so the value does
    // not jump once the body is made.
    BodyState pending;
    pending.type = def.type;
    pending.fixedRotation = def.fixedRotation;
    pending.linearDamping = nonNegative(def.linearDamping);
    pending.angularDamping = nonNegative(def.angularDamping);
    pending.sleepingAllowed = def.sleepingAllowed;
    pending.awake = def.awake;
    pending.fixtures = plans.size();
    if (client) pending.pose = client->pose();
    // The slot has to exist before the edit is queued, since the edit finds it by this handle. The
    // caller can use the handle at once, even in the middle of a step.
    const BodyHandle h = bodies_.emplace(BodySlot{nullptr, client, def.name, pending});
    edit([this, h, plans = std::move(plans), def]() mutable {
        // Removed before it was ever made: nothing to do.
        if (bodies_.contains(h)) createBox2DBody(h, std::move(plans), std::move(def));
    });
    return h;
}

// Needs a live handle; addBody checks that just before the call. The shapes inside def must not be
// read here, because their bitmap view may have expired by the time a queued creation runs. Use
// plans instead.
void PhysicsWorld::createBox2DBody(BodyHandle h, std::vector<FixturePlan> plans, BodyDef def) {
    BodySlot& slot = *bodies_.get(h);
    // The pose is asked for again rather than taken from pending, because the client may have
    // moved between addBody and a queued creation.
    Pose pose = slot.client ? slot.client->pose() : Pose{};
    if (!(usable2(pose.x, pose.y) && usable(pose.rotationDeg))) {
        log(slot.name, ": body pose (", pose.x, ", ", pose.y, ", ", pose.rotationDeg,
            ") is not finite or out of range, using 0");
        // The handle has already been given out, so a bad pose is replaced rather than refused.
        pose = Pose{};
    }
    b2BodyDef bd;
    bd.type = toBox2D(def.type);
    bd.position = toMetres(pose.x, pose.y);
    bd.angle = static_cast<float>(pose.rotationDeg * kDegToRad);
    bd.fixedRotation = def.fixedRotation;
    bd.linearDamping = static_cast<float>(nonNegative(def.linearDamping));
    bd.angularDamping = static_cast<float>(nonNegative(def.angularDamping));
    bd.allowSleep = def.sleepingAllowed;
    bd.awake = def.awake;
    // Lets code that holds only the b2Body find its way back to the handle. Joints carry theirs in
    // the same way.
    bd.userData.pointer = packHandle(h);
    b2Body* body = world_->CreateBody(&bd);
    for (const FixturePlan& plan : plans) {
        // Both shapes can live on the stack, because CreateFixture makes its own copy of the one
        // fd points to.
        b2PolygonShape poly;
        b2CircleShape circle;
        b2FixtureDef fd;
        if (plan.circle) {
            circle.m_p = plan.centre;
            circle.m_radius = plan.radius;
            fd.shape = &circle;
        } else {
            poly.Set(plan.points.data(), static_cast<int32>(plan.points.size()));
            fd.shape = &poly;
        }
        fd.density = static_cast<float>(nonNegative(plan.material.density));
        fd.friction = static_cast<float>(nonNegative(plan.material.friction));
        fd.restitution = static_cast<float>(nonNegative(plan.material.bounce));
        fd.isSensor = plan.material.sensor;
        fd.filter.categoryBits = plan.material.category;
        fd.filter.maskBits = plan.material.mask;
        fd.filter.groupIndex = plan.material.group;
        // The counter belongs to the world and is not reset per body, so serials follow creation
        // order across all bodies.
        fd.userData.pointer = nextFixtureSerial_++;
        body->CreateFixture(&fd);
    }
    // This turns the slot from pending to made: from here on readBody asks Box2D and no longer
    // looks at pending.
    slot.body = body;
}

void PhysicsWorld::removeBody(BodyHandle h) {
    // Taking the slot out first makes the handle dead at once, so getters give defaults and step()
    // stops calling the client, even if the Box2D body lives on until the step ends.
    const std::optional<BodySlot> gone = bodies_.take(h);
    if (!gone || !gone->body) return;  // dead, or pending: its creation finds it gone
    // Its joints die with it now; Box2D destroys them with the body.
    forgetJointsOf(gone->body);
    b2Body* b = gone->body;
    // The raw pointer can be captured because the slot that held it is gone, so a second
    // removeBody with this handle cannot reach the body again.
    edit([this, b] { world_->DestroyBody(b); });
}

// Drops only the handles; the joints stay in Box2D until DestroyBody. Waiting for the listener
// would leave them alive for the rest of a step in which the body was removed. The pointer
// comparison keeps a stale handle from erasing a slot that now belongs to another joint.
void PhysicsWorld::forgetJointsOf(b2Body* body) {
    for (b2JointEdge* e = body->GetJointList(); e; e = e->next) {
        const JointHandle j{unpackHandle(e->joint->GetUserData().pointer)};
        const JointSlot* slot = joints_.get(j);
        if (slot && slot->joint == e->joint) joints_.erase(j);
    }
}

bool PhysicsWorld::isAlive(BodyHandle h) const { return bodies_.contains(h); }

// Null means either a dead handle or a body still pending; use isAlive to tell them apart.
b2Body* PhysicsWorld::bodyOf(BodyHandle h) const {
    const BodySlot* s = bodies_.get(h);
    return s ? s->body : nullptr;
}

b2Body* PhysicsWorld::box2dBody(BodyHandle h) const { return bodyOf(h); }

PhysicsWorld::BodyState PhysicsWorld::readState(const b2Body* b) const {
    BodyState st;
    st.type = fromBox2D(b->GetType());
    st.pose = poseOf(b);
    st.fixedRotation = b->IsFixedRotation();
    st.linearDamping = b->GetLinearDamping();
    st.angularDamping = b->GetAngularDamping();
    st.sleepingAllowed = b->IsSleepingAllowed();
    st.awake = b->IsAwake();
    st.velocity = velocityOf(b);
    st.angularVelocity = b->GetAngularVelocity() / kDegToRad;
    st.mass = b->GetMass();
    // A body is a sensor only if it has fixtures and all of them are sensors: 2 of 3 gives false,
    // and so does a body with none.
    std::size_t n = 0, sensors = 0;
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        ++n;
        sensors += f->IsSensor() ? 1 : 0;
    }
    st.fixtures = n;
    st.sensor = n > 0 && sensors == n;
    return st;
}

// [SECTION] Bodies: run-time properties
//
// Every property has one form: its read goes through readBody (a made body from Box2D, a
// pending one from its creation values, a dead handle the defaults) and its write through
// editBody (checked now and again when it runs, since a queued write may find its body gone).

template <class T, class F>
T PhysicsWorld::readBody(BodyHandle h, F&& fromBody, T BodyState::*field) const {
    const BodySlot* s = bodies_.get(h);
    if (!s) return BodyState{}.*field;
    // T is deduced from the member pointer, so the cast turns Box2D's floats into the type of the
    // matching BodyState field.
    if (s->body) return static_cast<T>(fromBody(s->body));
    return s->pending.*field;
}

template <class F>
void PhysicsWorld::editBody(BodyHandle h, F&& fn) {
    // A write made during a step to a body added in that same step is queued behind its creation,
    // so it finds the body made. Until then the getters still show the creation value.
    if (!isAlive(h)) return;
    edit([this, h, fn = std::forward<F>(fn)] {
        if (b2Body* b = bodyOf(h)) fn(*b);
    });
}

void PhysicsWorld::setBodyPose(BodyHandle h, const Pose& pose) {
    // Checked here as well as in editBody, because the log below dereferences the slot.
    if (!isAlive(h)) return;
    // The client echoing the pose we are handing it would wake the body every frame.
    if (locked_ && syncing_ == h) return;
    if (!(usable2(pose.x, pose.y) && usable(pose.rotationDeg))) {
        log(bodies_.get(h)->name, ": pose (", pose.x, ", ", pose.y, ", ", pose.rotationDeg,
            ") is not finite or out of range, ignored");
        return;
    }
    // SetTransform teleports the body: it keeps its velocity and ignores whatever lies between. It
    // does not wake a sleeping body, hence the explicit call after it.
    editBody(h, [pose](b2Body& b) {
        b.SetTransform(toMetres(pose.x, pose.y), static_cast<float>(pose.rotationDeg * kDegToRad));
        b.SetAwake(true);
    });
}

Pose PhysicsWorld::bodyPose(BodyHandle h) const { return readBody(h, poseOf, &BodyState::pose); }

BodyType PhysicsWorld::type(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return fromBox2D(b->GetType()); }, &BodyState::type);
}

void PhysicsWorld::setType(BodyHandle h, BodyType t) {
    editBody(h, [t](b2Body& b) {
        // Setting the same type again changes nothing, so it does not wake a sleeping body.
        if (b.GetType() == toBox2D(t)) return;
        b.SetType(toBox2D(t));
        if (t != BodyType::Static) b.SetAwake(true);
    });
}

bool PhysicsWorld::isFixedRotation(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return b->IsFixedRotation(); }, &BodyState::fixedRotation);
}

// When the flag changes, Box2D also zeroes the angular velocity and recomputes the mass data, so a
// spinning body does not resume its spin when rotation is allowed again.
void PhysicsWorld::setFixedRotation(BodyHandle h, bool on) {
    editBody(h, [on](b2Body& b) { b.SetFixedRotation(on); });
}

double PhysicsWorld::linearDamping(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return b->GetLinearDamping(); }, &BodyState::linearDamping);
}

void PhysicsWorld::setLinearDamping(BodyHandle h, double d) {
    // Clamped when called, not when the edit runs: -3 and infinity become 0, and 5e6 becomes 1e6.
    editBody(h, [v = static_cast<float>(nonNegative(d))](b2Body& b) { b.SetLinearDamping(v); });
}

double PhysicsWorld::angularDamping(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return b->GetAngularDamping(); }, &BodyState::angularDamping);
}

void PhysicsWorld::setAngularDamping(BodyHandle h, double d) {
    editBody(h, [v = static_cast<float>(nonNegative(d))](b2Body& b) { b.SetAngularDamping(v); });
}

bool PhysicsWorld::isSleepingAllowed(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return b->IsSleepingAllowed(); }, &BodyState::sleepingAllowed);
}

// Turning sleep off also wakes a sleeping body in Box2D.
void PhysicsWorld::setSleepingAllowed(BodyHandle h, bool on) {
    editBody(h, [on](b2Body& b) { b.SetSleepingAllowed(on); });
}

bool PhysicsWorld::isAwake(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return b->IsAwake(); }, &BodyState::awake);
}

// Putting a body to sleep makes Box2D zero its velocities, so waking it later does not resume the
// old motion.
void PhysicsWorld::setAwake(BodyHandle h, bool on) {
    editBody(h, [on](b2Body& b) { b.SetAwake(on); });
}

bool PhysicsWorld::isSensor(BodyHandle h) const {
    return readBody(h, [this](const b2Body* b) { return readState(b).sensor; }, &BodyState::sensor);
}

// Sets all fixtures alike, so a mix of solid and sensor shapes is lost; turning it off again makes
// them all solid.
void PhysicsWorld::setSensor(BodyHandle h, bool on) {
    editBody(h, [on](b2Body& b) {
        for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) f->SetSensor(on);
    });
}

// Overwrites the category, mask and group that each shape got from its material, on all fixtures
// of the body.
void PhysicsWorld::setFilter(BodyHandle h, std::uint16_t category, std::uint16_t mask, std::int16_t group) {
    b2Filter filter;
    filter.categoryBits = category;
    filter.maskBits = mask;
    filter.groupIndex = group;
    editBody(h, [filter](b2Body& b) {
        for (b2Fixture* f = b.GetFixtureList(); f; f = f->GetNext()) f->SetFilterData(filter);
    });
}

PhysicsVector PhysicsWorld::linearVelocity(BodyHandle h) const {
    return readBody(h, velocityOf, &BodyState::velocity);
}

// Box2D ignores this for a static body. A non-zero velocity wakes a sleeping body, while zero
// leaves it asleep.
void PhysicsWorld::setLinearVelocity(BodyHandle h, double vx, double vy) {
    if (!isAlive(h)) return;
    if (!usable2(vx, vy)) {
        log(bodies_.get(h)->name, ": velocity (", vx, ", ", vy, ") is not finite or out of range, ignored");
        return;
    }
    editBody(h, [v = toMetres(vx, vy)](b2Body& b) { b.SetLinearVelocity(v); });
}

double PhysicsWorld::angularVelocity(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->GetAngularVelocity() / kDegToRad; }, &BodyState::angularVelocity);
}

void PhysicsWorld::setAngularVelocity(BodyHandle h, double degPerS) {
    if (!isAlive(h)) return;
    if (!usable(degPerS)) {
        log(bodies_.get(h)->name, ": angular velocity ", degPerS, " is not finite or out of range, ignored");
        return;
    }
    // 180 degrees per second goes in as about 3.1416 radians per second.
    editBody(h, [w = static_cast<float>(degPerS * kDegToRad)](b2Body& b) { b.SetAngularVelocity(w); });
}

double PhysicsWorld::mass(BodyHandle h) const {
    return readBody(h, [](const b2Body* b) { return b->GetMass(); }, &BodyState::mass);
}

// Counts convex pieces, not ShapeDefs: one polygon or outline may be split into several fixtures,
// and a dropped shape adds none.
std::size_t PhysicsWorld::fixtureCount(BodyHandle h) const {
    return readBody(h, [this](const b2Body* b) { return readState(b).fixtures; }, &BodyState::fixtures);
}

// [SECTION] Joints

void PhysicsWorld::jointDied(b2Joint* joint) {
    // Often finds nothing, since removeBody has already forgotten the joints attached at that
    // time. The pointer comparison matters when the handle no longer refers to this joint.
    const JointHandle j{unpackHandle(joint->GetUserData().pointer)};
    const JointSlot* slot = joints_.get(j);
    if (slot && slot->joint == joint) joints_.erase(j);
}

// The joint's handle is valid at once; makeDef(bodyA, bodyB) fills the Box2D definition when
// the edit runs (b is empty for a touch joint). A body gone by then takes the joint with it.
template <class MakeDef>
JointHandle PhysicsWorld::addJoint(JointKind kind, BodyHandle a, BodyHandle b, MakeDef&& makeDef) {
    const JointHandle j = joints_.emplace(JointSlot{nullptr, kind});
    edit([this, j, a, b, makeDef = std::forward<MakeDef>(makeDef)] {
        // removeJoint may have taken the slot while the creation was still queued; then no Box2D
        // joint is made.
        if (!joints_.contains(j)) return;
        b2Body* ba = bodyOf(a);
        b2Body* bb = b.empty() ? nullptr : bodyOf(b);
        // An empty b is a valid touch joint, while a non-empty b without a body means that body is
        // gone. Only the second case drops the joint.
        if (!ba || (!b.empty() && !bb)) {
            joints_.erase(j);
            return;
        }
        // auto keeps the concrete definition type. CreateJoint takes a base pointer and casts it
        // back according to the type tag, so a copy sliced to b2JointDef would break it.
        auto def = makeDef(ba, bb);
        def.userData.pointer = packHandle(j);
        b2Joint* joint = world_->CreateJoint(&def);
        joints_.get(j)->joint = joint;
    });
    return j;
}

// The point is in world units. Initialize turns it into a local anchor on each body, using their
// poses at the time the edit runs.
JointHandle PhysicsWorld::addPivotJoint(BodyHandle a, BodyHandle b, double x, double y) {
    if (!isAlive(a) || !isAlive(b) || a == b || !usable2(x, y)) {
        log("physics: pivot joint needs two different live bodies and a finite point, none made");
        return {};
    }
    return addJoint(JointKind::Pivot, a, b, [x, y](b2Body* ba, b2Body* bb) {
        b2RevoluteJointDef def;
        def.Initialize(ba, bb, toMetres(x, y));
        // The two bodies usually overlap around the pivot, and contacts between them would fight
        // the joint.
        def.collideConnected = false;
        return def;
    });
}

// Anchors are world points, and the length is measured between them: (0, 0) and (30, 40) hold the
// bodies 50 units apart at those points.
JointHandle PhysicsWorld::addDistanceJoint(BodyHandle a, BodyHandle b, double ax, double ay, double bx,
                                           double by) {
    if (!isAlive(a) || !isAlive(b) || a == b || !usable2(ax, ay) || !usable2(bx, by)) {
        log("physics: distance joint needs two different live bodies and finite anchors, none made");
        return {};
    }
    return addJoint(JointKind::Distance, a, b, [ax, ay, bx, by](b2Body* ba, b2Body* bb) {
        b2DistanceJointDef def;
        // Initialize sets length, minLength and maxLength to the current distance; with
        // stiffness 0 the joint then holds that length rigidly.
        def.Initialize(ba, bb, toMetres(ax, ay), toMetres(bx, by));
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        return def;
    });
}

JointHandle PhysicsWorld::addTouchJoint(BodyHandle body, double x, double y) {
    if (!isAlive(body) || !usable2(x, y)) {
        log("physics: touch joint needs a live body and a finite target, none made");
        return {};
    }
    return addJoint(JointKind::Touch, body, BodyHandle{}, [this, x, y](b2Body* b, b2Body*) {
        b2MouseJointDef def;
        def.bodyA = ground_;
        def.bodyB = b;
        // The point of the body that lies under the target when the joint is made becomes the grab
        // point. setTouchTarget moves only the target, so the body is pulled by that same point
        // throughout.
        def.target = toMetres(x, y);
        // Scaled by mass so that light and heavy bodies follow alike: 2 kg allows 2000 N, at most
        // 1000 metres per second squared. The mass is read once, so later changes to it do not
        // alter the limit. The spring below is tuned to 5 Hz with damping ratio 0.7, also from the
        // current mass.
        def.maxForce = 1000.0f * b->GetMass();
        // Stiffness and damping default to 0, and then the joint never pulls.
        b2LinearStiffness(def.stiffness, def.damping, 5.0f, 0.7f, ground_, b);
        b->SetAwake(true);
        return def;
    });
}

void PhysicsWorld::setTouchTarget(JointHandle j, double x, double y) {
    const JointSlot* slot = joints_.get(j);
    // The kind check is what makes the cast to b2MouseJoint below valid.
    if (!slot || slot->kind != JointKind::Touch) return;
    if (!usable2(x, y)) {
        log("physics: touch target (", x, ", ", y, ") is not finite or out of range, ignored");
        return;
    }
    edit([this, j, x, y] {
        // Looked up again because the joint may have been removed, or lost with its body, since
        // the call was queued.
        const JointSlot* s = joints_.get(j);
        if (s && s->joint) static_cast<b2MouseJoint*>(s->joint)->SetTarget(toMetres(x, y));
    });
}

void PhysicsWorld::removeJoint(JointHandle j) {
    const std::optional<JointSlot> gone = joints_.take(j);
    if (!gone || !gone->joint) return;  // dead, or pending: its creation finds it gone
    // Safe to keep: the only other way a joint goes is with its body, and a body removed after
    // this request is destroyed after it too.
    b2Joint* joint = gone->joint;
    // Box2D tells the listener only about joints that die with a body, not about this call, so the
    // slot had to be taken above.
    edit([this, joint] { world_->DestroyJoint(joint); });
}

bool PhysicsWorld::isAlive(JointHandle j) const { return joints_.contains(j); }

// [SECTION] Liquid systems

LiquidHandle PhysicsWorld::addLiquidSystem(const LiquidDef& def) {
    // Made at once even during a step: the step walks a copy of the creation order.
    const LiquidHandle h = liquids_.emplace(std::make_unique<LiquidSystem>(*world_, def));
    // This list fixes both the stepping order and the hashing order, which keeps them independent
    // of how liquids_ stores its slots.
    liquidOrder_.push_back(h);
    return h;
}

// The world keeps ownership, so do not hold the pointer past removeLiquidSystem; look it up again
// by handle.
LiquidSystem* PhysicsWorld::liquid(LiquidHandle h) {
    std::unique_ptr<LiquidSystem>* system = liquids_.get(h);
    return system ? system->get() : nullptr;
}

const LiquidSystem* PhysicsWorld::liquid(LiquidHandle h) const {
    const std::unique_ptr<LiquidSystem>* system = liquids_.get(h);
    return system ? system->get() : nullptr;
}

void PhysicsWorld::removeLiquidSystem(LiquidHandle h) {
    // The system leaves the table now but is destroyed through edit(). It moves into a shared_ptr
    // because std::function needs a copyable callable, which a captured unique_ptr would not give.
    std::optional<std::unique_ptr<LiquidSystem>> gone = liquids_.take(h);
    if (!gone) return;
    // liquidOrder_ must hold only live handles: stateHash dereferences each lookup without a null
    // check.
    liquidOrder_.erase(std::remove(liquidOrder_.begin(), liquidOrder_.end(), h), liquidOrder_.end());
    // Destroyed after the step, which may still be using it.
    edit([doomed = std::shared_ptr<LiquidSystem>(std::move(*gone))]() mutable { doomed.reset(); });
}

bool PhysicsWorld::isAlive(LiquidHandle h) const { return liquids_.contains(h); }

// [SECTION] Inspection

std::size_t PhysicsWorld::bodyCount() const { return bodies_.size(); }

// Pending joints count too, since their slot exists from the addJoint call; bodyCount treats
// pending bodies the same way.
std::size_t PhysicsWorld::jointCount() const { return joints_.size(); }

// Xors in each byte and then multiplies, as FNV-1a does, so the order of the data matters. It
// works on raw bytes, so a difference in the last bit of a float, or 0.0 against -0.0, changes the
// result. Gravity, joints, damping and sleep state are not included directly.
std::uint64_t PhysicsWorld::stateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    bodies_.forEach([&mix](BodyHandle bh, const BodySlot& s) {
        if (!s.body) return;
        const b2Transform xf = s.body->GetTransform();
        const b2Vec2 v = s.body->GetLinearVelocity();
        const float w = s.body->GetAngularVelocity();
        // With the index mixed in, two bodies that swap their states give a different hash.
        mix(&bh.index, sizeof bh.index);
        mix(&xf, sizeof xf);
        mix(&v, sizeof v);
        mix(&w, sizeof w);
    });
    for (const LiquidHandle lh : liquidOrder_) {
        const std::uint64_t value = liquid(lh)->stateHash();
        mix(&value, sizeof value);
    }
    return h;
}

}  // namespace eng
