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
constexpr double kDegToRad = kPi / 180.0;
// A circle smaller than this (units) is not worth a fixture and risks a zero mass.
constexpr double kMinCircleRadius = kWeldDistance / 2;

float toMetres(double units) { return static_cast<float>(units / kUnitsPerMetre); }
b2Vec2 toMetres(double x, double y) { return b2Vec2(toMetres(x), toMetres(y)); }
// Finite and small enough to stay finite in float metres and in Box2D's arithmetic.
bool usable(double v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; }
bool usable2(double a, double b) { return usable(a) && usable(b); }
// Damping, density, friction and bounce: 0..1e6, anything else becomes 0 (Box2D asserts on
// negative or infinite values).
double nonNegative(double v) { return std::isfinite(v) && v > 0.0 ? std::min(v, 1e6) : 0.0; }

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

}  // namespace

// A fixture ready for Box2D: validated, in metres, in the body's frame.
struct PhysicsWorld::FixturePlan {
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
    void SayGoodbye(b2Fixture*) override {}

  private:
    PhysicsWorld& world_;
};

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
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground_ = world_->CreateBody(&ground);
}

PhysicsWorld::~PhysicsWorld() {
    // Liquid systems read the world; they go first. b2World's destructor frees the rest
    // without calling the listener.
    liquids_.clear();
    world_->SetDestructionListener(nullptr);
}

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

void PhysicsWorld::edit(std::function<void()> fn) {
    if (locked_)
        deferred_.push_back(std::move(fn));
    else
        fn();
}

void PhysicsWorld::runDeferred() {
    while (!deferred_.empty()) {
        std::vector<std::function<void()>> batch;
        batch.swap(deferred_);
        for (auto& fn : batch) fn();
    }
}

void PhysicsWorld::step() {
    if (locked_) {
        log("physics: step() called while the world is stepping, ignored");
        return;
    }
    locked_ = true;
    const auto dt = static_cast<float>(kStepSeconds);
    // Particles first, so the bodies solve after them and take their impulses.
    const std::vector<std::uint32_t> order = liquidOrder_;
    for (std::uint32_t i : order)
        if (liquids_[i].alive && liquids_[i].system) liquids_[i].system->step(dt);
    world_->Step(dt, kVelocityIterations, kPositionIterations);
    for (std::uint32_t i = 1; i < bodies_.size(); ++i) {
        BodySlot& s = bodies_[i];
        if (!s.alive || !s.body || !s.client || s.body->GetType() == b2_staticBody) continue;
        const b2Vec2 p = s.body->GetPosition();
        const Pose pose{p.x * kUnitsPerMetre, p.y * kUnitsPerMetre, s.body->GetAngle() / kDegToRad};
        syncing_ = i;
        s.client->setPoseFromBody(pose);
        syncing_ = 0;
    }
    locked_ = false;
    runDeferred();
}

// [SECTION] Bodies: creation and removal

BodyHandle PhysicsWorld::addBody(BodyClient* client, const BodyDef& def) {
    // Shapes are checked and converted now: the outline bitmap is only borrowed for this call.
    std::vector<FixturePlan> plans;
    auto addPieces = [&](const std::vector<ConvexPiece>& pieces, const ShapeMaterial& m) {
        for (const ConvexPiece& piece : pieces) {
            FixturePlan plan;
            plan.material = m;
            for (const ShapePoint& p : piece)
                plan.points.push_back(toMetres(p.x + def.centre.x, p.y + def.centre.y));
            plans.push_back(std::move(plan));
        }
    };
    const bool centreOk = usable2(def.centre.x, def.centre.y);
    if (!centreOk) log(def.name, ": body centre is not finite or out of range, no shapes made");
    for (const ShapeDef& s : def.shapes) {
        if (!centreOk) break;
        switch (s.kind) {
            case ShapeDef::Kind::Rect: {
                if (!(usable(s.width) && usable(s.height) && s.width > 0 && s.height > 0)) {
                    log(def.name, ": rectangle ", s.width, "x", s.height, " is not a shape, dropped");
                    break;
                }
                const double hw = s.width / 2, hh = s.height / 2;
                const std::vector<ShapePoint> box = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
                addPieces(convexPieces(box, def.name), s.material);
                break;
            }
            case ShapeDef::Kind::Circle: {
                if (!(usable(s.radius) && s.radius >= kMinCircleRadius && usable2(s.offset.x, s.offset.y))) {
                    log(def.name, ": circle of radius ", s.radius, " is not a shape, dropped");
                    break;
                }
                FixturePlan plan;
                plan.circle = true;
                plan.centre = toMetres(s.offset.x + def.centre.x, s.offset.y + def.centre.y);
                plan.radius = toMetres(s.radius);
                plan.material = s.material;
                plans.push_back(std::move(plan));
                break;
            }
            case ShapeDef::Kind::Polygon:
                addPieces(convexPieces(s.points, def.name), s.material);
                break;
            case ShapeDef::Kind::Outline:
                addPieces(traceOutline(s.bitmap, s.drawnWidth, s.drawnHeight, s.step, def.name).pieces,
                          s.material);
                break;
        }
    }

    std::uint32_t index = 0;
    if (!freeBodies_.empty()) {
        index = freeBodies_.front();
        freeBodies_.pop_front();
    } else {
        index = static_cast<std::uint32_t>(bodies_.size());
        bodies_.emplace_back();
    }
    BodySlot& slot = bodies_[index];
    ++slot.generation;
    slot.alive = true;
    slot.body = nullptr;
    slot.client = client;
    slot.name = def.name;
    slot.last = BodyState{};
    slot.last.type = def.type;
    slot.last.fixedRotation = def.fixedRotation;
    slot.last.linearDamping = nonNegative(def.linearDamping);
    slot.last.angularDamping = nonNegative(def.angularDamping);
    slot.last.sleepingAllowed = def.sleepingAllowed;
    slot.last.awake = def.awake;
    slot.last.fixtures = plans.size();
    if (client) slot.last.pose = client->pose();
    const BodyHandle h{{index, slot.generation}};
    edit([this, h, plans = std::move(plans), def]() mutable {
        BodySlot& s = bodies_[h.index];
        if (s.generation != h.generation) return;
        if (!s.alive) {
            // Removed before it was ever made.
            freeBodies_.push_back(h.index);
            return;
        }
        createBox2DBody(h.index, std::move(plans), std::move(def));
    });
    return h;
}

void PhysicsWorld::createBox2DBody(std::uint32_t index, std::vector<FixturePlan> plans, BodyDef def) {
    BodySlot& slot = bodies_[index];
    Pose pose = slot.client ? slot.client->pose() : Pose{};
    if (!(usable2(pose.x, pose.y) && usable(pose.rotationDeg))) {
        log(slot.name, ": body pose (", pose.x, ", ", pose.y, ", ", pose.rotationDeg,
            ") is not finite or out of range, using 0");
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
    bd.userData.pointer = packHandle(Handle{index, slot.generation});
    b2Body* body = world_->CreateBody(&bd);
    for (const FixturePlan& plan : plans) {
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
        fd.userData.pointer = nextFixtureSerial_++;
        body->CreateFixture(&fd);
    }
    slot.body = body;
}

void PhysicsWorld::removeBody(BodyHandle h) {
    if (!isAlive(h)) return;
    BodySlot& slot = bodies_[h.index];
    if (slot.body) slot.last = readState(slot.body);
    slot.alive = false;
    slot.client = nullptr;
    edit([this, h] {
        BodySlot& s = bodies_[h.index];
        if (s.generation != h.generation || !s.body) return;
        b2Body* b = s.body;
        s.body = nullptr;
        world_->DestroyBody(b);
        freeBodies_.push_back(h.index);
    });
}

bool PhysicsWorld::isAlive(BodyHandle h) const {
    return h.index != 0 && h.index < bodies_.size() && bodies_[h.index].generation == h.generation &&
           bodies_[h.index].alive;
}

const PhysicsWorld::BodySlot* PhysicsWorld::slotOf(BodyHandle h) const {
    if (h.index == 0 || h.index >= bodies_.size() || bodies_[h.index].generation != h.generation)
        return nullptr;
    return &bodies_[h.index];
}

b2Body* PhysicsWorld::bodyOf(BodyHandle h) const {
    const BodySlot* s = slotOf(h);
    return s && s->alive ? s->body : nullptr;
}

b2Body* PhysicsWorld::box2dBody(BodyHandle h) const { return bodyOf(h); }

PhysicsWorld::BodyState PhysicsWorld::readState(const b2Body* b) const {
    BodyState st;
    st.type = fromBox2D(b->GetType());
    const b2Vec2 p = b->GetPosition();
    st.pose = Pose{p.x * kUnitsPerMetre, p.y * kUnitsPerMetre, b->GetAngle() / kDegToRad};
    st.fixedRotation = b->IsFixedRotation();
    st.linearDamping = b->GetLinearDamping();
    st.angularDamping = b->GetAngularDamping();
    st.sleepingAllowed = b->IsSleepingAllowed();
    st.awake = b->IsAwake();
    const b2Vec2 v = b->GetLinearVelocity();
    st.velocity = PhysicsVector{v.x * kUnitsPerMetre, v.y * kUnitsPerMetre};
    st.angularVelocity = b->GetAngularVelocity() / kDegToRad;
    st.mass = b->GetMass();
    std::size_t n = 0, sensors = 0;
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        ++n;
        sensors += f->IsSensor() ? 1 : 0;
    }
    st.fixtures = n;
    st.sensor = n > 0 && sensors == n;
    return st;
}

const PhysicsWorld::BodyState& PhysicsWorld::stateOf(BodyHandle h) const {
    static const BodyState kDefaults{};
    const BodySlot* s = slotOf(h);
    if (!s) return kDefaults;
    return s->last;
}

// [SECTION] Bodies: run-time properties
//
// Reads of a live body come from Box2D; of a pending or removed one, from its last state.
// Writes check liveness now and again when they run, since a queued write may find its body
// gone.

template <class T, class F>
T PhysicsWorld::readBody(BodyHandle h, F&& fromBody, T BodyState::*field) const {
    if (const b2Body* b = bodyOf(h)) return static_cast<T>(fromBody(b));
    return stateOf(h).*field;
}

void PhysicsWorld::setBodyPose(BodyHandle h, const Pose& pose) {
    if (!isAlive(h)) return;
    // The client echoing the pose we are handing it would wake the body every frame.
    if (locked_ && syncing_ == h.index) return;
    if (!(usable2(pose.x, pose.y) && usable(pose.rotationDeg))) {
        log(bodies_[h.index].name, ": pose (", pose.x, ", ", pose.y, ", ", pose.rotationDeg,
            ") is not finite or out of range, ignored");
        return;
    }
    edit([this, h, pose] {
        if (b2Body* b = bodyOf(h)) {
            b->SetTransform(toMetres(pose.x, pose.y), static_cast<float>(pose.rotationDeg * kDegToRad));
            b->SetAwake(true);
        }
    });
}

Pose PhysicsWorld::bodyPose(BodyHandle h) const {
    if (const b2Body* b = bodyOf(h)) {
        const b2Vec2 p = b->GetPosition();
        return Pose{p.x * kUnitsPerMetre, p.y * kUnitsPerMetre, b->GetAngle() / kDegToRad};
    }
    return stateOf(h).pose;
}

BodyType PhysicsWorld::type(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return fromBox2D(b->GetType()); }, &BodyState::type);
}

void PhysicsWorld::setType(BodyHandle h, BodyType t) {
    if (!isAlive(h)) return;
    edit([this, h, t] {
        if (b2Body* b = bodyOf(h)) {
            if (b->GetType() == toBox2D(t)) return;
            b->SetType(toBox2D(t));
            if (t != BodyType::Static) b->SetAwake(true);
        }
    });
}

bool PhysicsWorld::isFixedRotation(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->IsFixedRotation(); }, &BodyState::fixedRotation);
}

void PhysicsWorld::setFixedRotation(BodyHandle h, bool on) {
    if (!isAlive(h)) return;
    edit([this, h, on] {
        if (b2Body* b = bodyOf(h)) b->SetFixedRotation(on);
    });
}

double PhysicsWorld::linearDamping(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->GetLinearDamping(); }, &BodyState::linearDamping);
}

void PhysicsWorld::setLinearDamping(BodyHandle h, double d) {
    if (!isAlive(h)) return;
    const float v = static_cast<float>(nonNegative(d));
    edit([this, h, v] {
        if (b2Body* b = bodyOf(h)) b->SetLinearDamping(v);
    });
}

double PhysicsWorld::angularDamping(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->GetAngularDamping(); }, &BodyState::angularDamping);
}

void PhysicsWorld::setAngularDamping(BodyHandle h, double d) {
    if (!isAlive(h)) return;
    const float v = static_cast<float>(nonNegative(d));
    edit([this, h, v] {
        if (b2Body* b = bodyOf(h)) b->SetAngularDamping(v);
    });
}

bool PhysicsWorld::isSleepingAllowed(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->IsSleepingAllowed(); }, &BodyState::sleepingAllowed);
}

void PhysicsWorld::setSleepingAllowed(BodyHandle h, bool on) {
    if (!isAlive(h)) return;
    edit([this, h, on] {
        if (b2Body* b = bodyOf(h)) b->SetSleepingAllowed(on);
    });
}

bool PhysicsWorld::isAwake(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->IsAwake(); }, &BodyState::awake);
}

void PhysicsWorld::setAwake(BodyHandle h, bool on) {
    if (!isAlive(h)) return;
    edit([this, h, on] {
        if (b2Body* b = bodyOf(h)) b->SetAwake(on);
    });
}

bool PhysicsWorld::isSensor(BodyHandle h) const {
    return readBody(
        h, [this](const b2Body* b) { return readState(b).sensor; }, &BodyState::sensor);
}

void PhysicsWorld::setSensor(BodyHandle h, bool on) {
    if (!isAlive(h)) return;
    edit([this, h, on] {
        if (b2Body* b = bodyOf(h))
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->SetSensor(on);
    });
}

void PhysicsWorld::setFilter(BodyHandle h, std::uint16_t category, std::uint16_t mask, std::int16_t group) {
    if (!isAlive(h)) return;
    edit([this, h, category, mask, group] {
        if (b2Body* b = bodyOf(h)) {
            b2Filter filter;
            filter.categoryBits = category;
            filter.maskBits = mask;
            filter.groupIndex = group;
            for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) f->SetFilterData(filter);
        }
    });
}

PhysicsVector PhysicsWorld::linearVelocity(BodyHandle h) const {
    if (const b2Body* b = bodyOf(h)) {
        const b2Vec2 v = b->GetLinearVelocity();
        return {v.x * kUnitsPerMetre, v.y * kUnitsPerMetre};
    }
    return stateOf(h).velocity;
}

void PhysicsWorld::setLinearVelocity(BodyHandle h, double vx, double vy) {
    if (!isAlive(h)) return;
    if (!usable2(vx, vy)) {
        log(bodies_[h.index].name, ": velocity (", vx, ", ", vy, ") is not finite or out of range, ignored");
        return;
    }
    edit([this, h, vx, vy] {
        if (b2Body* b = bodyOf(h)) b->SetLinearVelocity(toMetres(vx, vy));
    });
}

double PhysicsWorld::angularVelocity(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->GetAngularVelocity() / kDegToRad; }, &BodyState::angularVelocity);
}

void PhysicsWorld::setAngularVelocity(BodyHandle h, double degPerS) {
    if (!isAlive(h)) return;
    if (!usable(degPerS)) {
        log(bodies_[h.index].name, ": angular velocity ", degPerS, " is not finite or out of range, ignored");
        return;
    }
    edit([this, h, degPerS] {
        if (b2Body* b = bodyOf(h)) b->SetAngularVelocity(static_cast<float>(degPerS * kDegToRad));
    });
}

double PhysicsWorld::mass(BodyHandle h) const {
    return readBody(
        h, [](const b2Body* b) { return b->GetMass(); }, &BodyState::mass);
}

std::size_t PhysicsWorld::fixtureCount(BodyHandle h) const {
    return readBody(
        h, [this](const b2Body* b) { return readState(b).fixtures; }, &BodyState::fixtures);
}

// [SECTION] Joints

JointHandle PhysicsWorld::allocJoint(JointKind kind) {
    std::uint32_t index = 0;
    if (!freeJoints_.empty()) {
        index = freeJoints_.front();
        freeJoints_.pop_front();
    } else {
        index = static_cast<std::uint32_t>(joints_.size());
        joints_.emplace_back();
    }
    JointSlot& slot = joints_[index];
    ++slot.generation;
    slot.alive = true;
    slot.joint = nullptr;
    slot.kind = kind;
    return JointHandle{{index, slot.generation}};
}

void PhysicsWorld::releaseJointSlot(std::uint32_t index) {
    JointSlot& slot = joints_[index];
    slot.alive = false;
    slot.joint = nullptr;
    freeJoints_.push_back(index);
}

void PhysicsWorld::jointDied(b2Joint* joint) {
    const Handle h = unpackHandle(joint->GetUserData().pointer);
    if (h.index == 0 || h.index >= joints_.size()) return;
    JointSlot& slot = joints_[h.index];
    if (slot.generation != h.generation || slot.joint != joint) return;
    releaseJointSlot(h.index);
}

JointHandle PhysicsWorld::addPivotJoint(BodyHandle a, BodyHandle b, double x, double y) {
    if (!isAlive(a) || !isAlive(b) || a == b || !usable2(x, y)) {
        log("physics: pivot joint needs two different live bodies and a finite point, none made");
        return {};
    }
    const JointHandle j = allocJoint(JointKind::Pivot);
    edit([this, j, a, b, x, y] {
        JointSlot& slot = joints_[j.index];
        if (slot.generation != j.generation) return;
        b2Body* ba = bodyOf(a);
        b2Body* bb = bodyOf(b);
        if (!slot.alive || !ba || !bb) {
            releaseJointSlot(j.index);
            return;
        }
        b2RevoluteJointDef def;
        def.Initialize(ba, bb, toMetres(x, y));
        def.collideConnected = false;
        def.userData.pointer = packHandle(j);
        slot.joint = world_->CreateJoint(&def);
    });
    return j;
}

JointHandle PhysicsWorld::addDistanceJoint(BodyHandle a, BodyHandle b, double ax, double ay, double bx,
                                           double by) {
    if (!isAlive(a) || !isAlive(b) || a == b || !usable2(ax, ay) || !usable2(bx, by)) {
        log("physics: distance joint needs two different live bodies and finite anchors, none made");
        return {};
    }
    const JointHandle j = allocJoint(JointKind::Distance);
    edit([this, j, a, b, ax, ay, bx, by] {
        JointSlot& slot = joints_[j.index];
        if (slot.generation != j.generation) return;
        b2Body* ba = bodyOf(a);
        b2Body* bb = bodyOf(b);
        if (!slot.alive || !ba || !bb) {
            releaseJointSlot(j.index);
            return;
        }
        b2DistanceJointDef def;
        // Initialize sets length, minLength and maxLength to the current distance; with
        // stiffness 0 the joint then holds that length rigidly.
        def.Initialize(ba, bb, toMetres(ax, ay), toMetres(bx, by));
        def.stiffness = 0.0f;
        def.damping = 0.0f;
        def.userData.pointer = packHandle(j);
        slot.joint = world_->CreateJoint(&def);
    });
    return j;
}

JointHandle PhysicsWorld::addTouchJoint(BodyHandle body, double x, double y) {
    if (!isAlive(body) || !usable2(x, y)) {
        log("physics: touch joint needs a live body and a finite target, none made");
        return {};
    }
    const JointHandle j = allocJoint(JointKind::Touch);
    edit([this, j, body, x, y] {
        JointSlot& slot = joints_[j.index];
        if (slot.generation != j.generation) return;
        b2Body* b = bodyOf(body);
        if (!slot.alive || !b) {
            releaseJointSlot(j.index);
            return;
        }
        b2MouseJointDef def;
        def.bodyA = ground_;
        def.bodyB = b;
        def.target = toMetres(x, y);
        def.maxForce = 1000.0f * b->GetMass();
        // Stiffness and damping default to 0, and then the joint never pulls.
        b2LinearStiffness(def.stiffness, def.damping, 5.0f, 0.7f, ground_, b);
        def.userData.pointer = packHandle(j);
        slot.joint = world_->CreateJoint(&def);
        b->SetAwake(true);
    });
    return j;
}

void PhysicsWorld::setTouchTarget(JointHandle j, double x, double y) {
    if (!isAlive(j) || joints_[j.index].kind != JointKind::Touch) return;
    if (!usable2(x, y)) {
        log("physics: touch target (", x, ", ", y, ") is not finite or out of range, ignored");
        return;
    }
    edit([this, j, x, y] {
        const JointSlot& slot = joints_[j.index];
        if (slot.generation == j.generation && slot.alive && slot.joint)
            static_cast<b2MouseJoint*>(slot.joint)->SetTarget(toMetres(x, y));
    });
}

void PhysicsWorld::removeJoint(JointHandle j) {
    if (!isAlive(j)) return;
    joints_[j.index].alive = false;
    edit([this, j] {
        JointSlot& slot = joints_[j.index];
        if (slot.generation != j.generation || !slot.joint) return;
        b2Joint* joint = slot.joint;
        releaseJointSlot(j.index);
        world_->DestroyJoint(joint);
    });
}

bool PhysicsWorld::isAlive(JointHandle j) const {
    return j.index != 0 && j.index < joints_.size() && joints_[j.index].generation == j.generation &&
           joints_[j.index].alive;
}

// [SECTION] Liquid systems

LiquidHandle PhysicsWorld::addLiquidSystem(const LiquidDef& def) {
    // Made at once even during a step: the step walks a copy of the creation order.
    std::uint32_t index = 0;
    for (std::uint32_t i = 1; i < liquids_.size(); ++i) {
        if (!liquids_[i].alive && !liquids_[i].system) {
            index = i;
            break;
        }
    }
    if (index == 0) {
        index = static_cast<std::uint32_t>(liquids_.size());
        liquids_.emplace_back();
    }
    LiquidSlot& slot = liquids_[index];
    ++slot.generation;
    slot.alive = true;
    slot.system = std::make_unique<LiquidSystem>(*world_, def);
    liquidOrder_.push_back(index);
    return LiquidHandle{{index, slot.generation}};
}

LiquidSystem* PhysicsWorld::liquid(LiquidHandle h) {
    return isAlive(h) ? liquids_[h.index].system.get() : nullptr;
}

const LiquidSystem* PhysicsWorld::liquid(LiquidHandle h) const {
    return isAlive(h) ? liquids_[h.index].system.get() : nullptr;
}

void PhysicsWorld::removeLiquidSystem(LiquidHandle h) {
    if (!isAlive(h)) return;
    liquids_[h.index].alive = false;
    liquidOrder_.erase(std::remove(liquidOrder_.begin(), liquidOrder_.end(), h.index), liquidOrder_.end());
    edit([this, h] {
        LiquidSlot& slot = liquids_[h.index];
        if (slot.generation == h.generation) slot.system.reset();
    });
}

bool PhysicsWorld::isAlive(LiquidHandle h) const {
    return h.index != 0 && h.index < liquids_.size() && liquids_[h.index].generation == h.generation &&
           liquids_[h.index].alive;
}

// [SECTION] Inspection

std::size_t PhysicsWorld::bodyCount() const {
    return static_cast<std::size_t>(
        std::count_if(bodies_.begin(), bodies_.end(), [](const BodySlot& s) { return s.alive; }));
}

std::size_t PhysicsWorld::jointCount() const {
    return static_cast<std::size_t>(
        std::count_if(joints_.begin(), joints_.end(), [](const JointSlot& s) { return s.alive; }));
}

std::uint64_t PhysicsWorld::stateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    for (std::uint32_t i = 1; i < bodies_.size(); ++i) {
        const BodySlot& s = bodies_[i];
        if (!s.alive || !s.body) continue;
        const b2Transform xf = s.body->GetTransform();
        const b2Vec2 v = s.body->GetLinearVelocity();
        const float w = s.body->GetAngularVelocity();
        mix(&i, sizeof i);
        mix(&xf, sizeof xf);
        mix(&v, sizeof v);
        mix(&w, sizeof w);
    }
    for (std::uint32_t i : liquidOrder_) {
        const std::uint64_t lh = liquids_[i].system ? liquids_[i].system->stateHash() : 0;
        mix(&lh, sizeof lh);
    }
    return h;
}

}  // namespace eng
