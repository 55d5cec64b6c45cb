#pragma once
// The physics world: one b2World at 60 content units per metre, y down, plus the liquid systems
// that live beside it.
//
// Units at this API: content units and units/s for lengths and speeds, degrees (clockwise on
// screen) and degrees/s for angles, m/s² for gravity, kg for mass. A Box2D angle is
// counter-clockwise with y up, which is clockwise on our y-down screen, so no sign flips.
//
// Bodies, joints and liquid systems are generation-checked handles (core/slot_table.hpp). A
// handle outliving its target is safe and inert: it reads as dead (isAlive false, reads give the
// defaults), writes are ignored, and a second remove is a no-op. A removed body or joint is dead
// at once, even while its Box2D object waits for the step to end.
//
// Never abort: Debian's Box2D keeps its assertions, so every shape is validated first
// (shape_validation.hpp), non-finite numbers never reach Box2D (logged and ignored), and world
// edits requested while the world steps (liquid, Box2D step, pose sync) are queued and applied
// in request order right after it. Reads during that time see the world as it was.
//
// Body ↔ object binding: a display object implements BodyClient. The body starts at the
// client's pose; after each step every non-static body hands its pose back through
// setPoseFromBody; when game code writes x, y or rotation the object calls setBodyPose.
//
// One thread: the game thread.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/slot_table.hpp"
#include "engine/physics/liquid_system.hpp"
#include "engine/physics/outline_trace.hpp"
#include "engine/physics/shape_validation.hpp"

class b2World;
class b2Body;
class b2Joint;

namespace eng {

struct BodyHandle : Handle {};
struct JointHandle : Handle {};
struct LiquidHandle : Handle {};

enum class BodyType { Static, Dynamic, Kinematic };

// An object's placement in its parent's frame: x, y in content units (the anchor point),
// rotation in degrees clockwise.
struct Pose {
    double x = 0.0;
    double y = 0.0;
    double rotationDeg = 0.0;
};

struct PhysicsVector {
    double x = 0.0;
    double y = 0.0;
};

// What a body drives. Implemented by display objects; not owned by the world. The owner must
// remove the body before the client goes away.
class BodyClient {
  public:
    // Where the object is now (read when the body is created).
    virtual Pose pose() const = 0;
    // Called after each world step for dynamic and kinematic bodies. The object must not call
    // setBodyPose back for this write (such an echo is ignored anyway).
    virtual void setPoseFromBody(const Pose& pose) = 0;

  protected:
    ~BodyClient() = default;
};

// Per-shape material and collision filter. Defaults: density 1, friction 0.3, bounce 0, solid,
// category 0x0001, mask 0xFFFF, group 0. Negative or non-finite numbers become 0.
struct ShapeMaterial {
    double density = 1.0;
    double friction = 0.3;
    double bounce = 0.0;
    bool sensor = false;
    std::uint16_t category = 0x0001;
    std::uint16_t mask = 0xFFFF;
    std::int16_t group = 0;
};

// One shape of a body, given about the picture's centre (see BodyDef::centre).
struct ShapeDef {
    enum class Kind { Rect, Circle, Polygon, Outline };
    Kind kind = Kind::Rect;
    double width = 0.0, height = 0.0;  // Rect: unscaled, centred on the picture's centre
    double radius = 0.0;               // Circle
    ShapePoint offset;                 // Circle: centre relative to the picture's centre
    std::vector<ShapePoint> points;    // Polygon: any simple polygon, split as needed
    AlphaBitmap bitmap;                // Outline: read during addBody only
    double drawnWidth = 0.0, drawnHeight = 0.0, step = 0.0;  // Outline
    ShapeMaterial material;

    static ShapeDef rect(double w, double h, ShapeMaterial m = {});
    static ShapeDef circle(double r, ShapePoint offset = {}, ShapeMaterial m = {});
    static ShapeDef polygon(std::vector<ShapePoint> pts, ShapeMaterial m = {});
    static ShapeDef outline(AlphaBitmap bm, double drawnW, double drawnH, double step, ShapeMaterial m = {});
};

struct BodyDef {
    BodyType type = BodyType::Dynamic;
    // The picture's centre in the body's frame (content units). The body's origin is the
    // object's anchor point, so for anchor (ax, ay) on a w × h picture this is
    // ((0.5 − ax)·w, (0.5 − ay)·h). Object scale is never applied. Unset: (0, 0) for the world,
    // and for a display object's body the picture's centre from its anchor (body_binding.hpp).
    std::optional<ShapePoint> centre;
    std::vector<ShapeDef> shapes;
    bool fixedRotation = false;
    double linearDamping = 0.0;
    double angularDamping = 0.0;
    bool sleepingAllowed = true;
    bool awake = true;
    // Names the body in log lines (a file or object name).
    std::string name = "body";
};

class PhysicsWorld {
  public:
    static constexpr double kStepSeconds = 1.0 / 60.0;
    static constexpr int kVelocityIterations = 8;
    static constexpr int kPositionIterations = 3;

    // Gravity starts at (0, 6) m/s², y down.
    PhysicsWorld();
    ~PhysicsWorld();
    PhysicsWorld(const PhysicsWorld&) = delete;
    PhysicsWorld& operator=(const PhysicsWorld&) = delete;

    // m/s², y down. Non-finite values are logged and ignored.
    void setGravity(double gx, double gy);
    PhysicsVector gravity() const;

    // One frame: every live liquid system in creation order, then b2World::Step(1/60, 8, 3),
    // then dynamic and kinematic bodies hand their poses to their clients, then queued edits
    // run. A call from inside a step is logged and ignored.
    void step();
    // True from the start of step() until its queued edits run.
    bool isStepping() const { return locked_; }

    // [SECTION] Bodies

    // Creates a body at the client's pose (client may be null: pose (0, 0, 0)). Shapes that
    // fail validation are dropped with a log line; a body may end up with none. During a step
    // the handle is valid at once and the Box2D body appears after the step.
    BodyHandle addBody(BodyClient* client, const BodyDef& def);
    // Removes the body and its joints (their handles die). The client is never called again.
    void removeBody(BodyHandle body);
    bool isAlive(BodyHandle body) const;

    // Game code wrote x, y or rotation: moves the body at once, wakes it, keeps its velocities.
    void setBodyPose(BodyHandle body, const Pose& pose);
    Pose bodyPose(BodyHandle body) const;

    BodyType type(BodyHandle body) const;
    // To static zeroes the velocities; to dynamic wakes the body.
    void setType(BodyHandle body, BodyType type);
    bool isFixedRotation(BodyHandle body) const;
    void setFixedRotation(BodyHandle body, bool on);  // on also stops the spin
    double linearDamping(BodyHandle body) const;
    void setLinearDamping(BodyHandle body, double d);
    double angularDamping(BodyHandle body) const;
    void setAngularDamping(BodyHandle body, double d);
    bool isSleepingAllowed(BodyHandle body) const;
    void setSleepingAllowed(BodyHandle body, bool on);
    bool isAwake(BodyHandle body) const;
    void setAwake(BodyHandle body, bool on);
    // True when the body has fixtures and all are sensors.
    bool isSensor(BodyHandle body) const;
    // Sets or clears the sensor flag on all fixtures.
    void setSensor(BodyHandle body, bool on);
    // Replaces the collision filter of all fixtures (the liquid ignores filters).
    void setFilter(BodyHandle body, std::uint16_t category, std::uint16_t mask, std::int16_t group = 0);
    PhysicsVector linearVelocity(BodyHandle body) const;  // units/s
    void setLinearVelocity(BodyHandle body, double vx, double vy);
    double angularVelocity(BodyHandle body) const;  // degrees/s clockwise
    void setAngularVelocity(BodyHandle body, double degPerS);
    double mass(BodyHandle body) const;  // kg
    std::size_t fixtureCount(BodyHandle body) const;

    // [SECTION] Joints (anchors in the bodies' shared parent frame, content units)

    // Pivot at (x, y): no limits, no motor, the two bodies do not collide with each other.
    JointHandle addPivotJoint(BodyHandle a, BodyHandle b, double x, double y);
    // Holds the current distance between the anchors rigidly (min = max = length, stiffness 0).
    JointHandle addDistanceJoint(BodyHandle a, BodyHandle b, double ax, double ay, double bx, double by);
    // Drags `body` toward a target starting at (x, y): 5 Hz, damping ratio 0.7, maximum force
    // 1000 × the body's mass at creation, against an internal static ground body.
    JointHandle addTouchJoint(BodyHandle body, double x, double y);
    void setTouchTarget(JointHandle joint, double x, double y);
    // No-op for a dead joint (for instance one whose body was removed).
    void removeJoint(JointHandle joint);
    bool isAlive(JointHandle joint) const;

    // [SECTION] Liquid

    LiquidHandle addLiquidSystem(const LiquidDef& def);
    // The system, or null once it is gone. Valid until the system is removed.
    LiquidSystem* liquid(LiquidHandle h);
    const LiquidSystem* liquid(LiquidHandle h) const;
    void removeLiquidSystem(LiquidHandle h);
    bool isAlive(LiquidHandle h) const;

    // [SECTION] Inspection

    std::size_t bodyCount() const;   // live bodies (pending ones included)
    std::size_t jointCount() const;  // live joints
    // A hash over every body's transform and velocities and every liquid system's state.
    std::uint64_t stateHash() const;
    // The Box2D world and bodies, for tests and tools. Do not create or destroy through them.
    b2World& box2d() { return *world_; }
    b2Body* box2dBody(BodyHandle body) const;

  private:
    class DestructionListener;
    struct FixturePlan;
    // What a pending body (made during a step, no Box2D body yet) reads as.
    struct BodyState {
        BodyType type = BodyType::Dynamic;
        Pose pose;
        bool fixedRotation = false;
        double linearDamping = 0.0, angularDamping = 0.0;
        bool sleepingAllowed = true, awake = true, sensor = false;
        PhysicsVector velocity;
        double angularVelocity = 0.0;
        double mass = 0.0;
        std::size_t fixtures = 0;
    };
    struct BodySlot {
        b2Body* body = nullptr;  // null while pending
        BodyClient* client = nullptr;
        std::string name;
        BodyState pending;
    };
    enum class JointKind { Pivot, Distance, Touch };
    struct JointSlot {
        b2Joint* joint = nullptr;  // null while pending
        JointKind kind = JointKind::Pivot;
    };

    // Runs now, or after the step when the world is stepping.
    void edit(std::function<void()> fn);
    void runDeferred();
    b2Body* bodyOf(BodyHandle h) const;
    BodyState readState(const b2Body* b) const;
    // The value from Box2D for a made body, the pending value for a body waiting for the step
    // to end, the default for a dead handle.
    template <class T, class F>
    T readBody(BodyHandle h, F&& fromBody, T BodyState::*field) const;
    // Checks the handle now and runs fn(b2Body&) when the edit runs, if the body is still there.
    template <class F>
    void editBody(BodyHandle h, F&& fn);
    void createBox2DBody(BodyHandle h, std::vector<FixturePlan> plans, BodyDef def);
    // Kills the handles of a Box2D body's joints (Box2D destroys the joints with the body).
    void forgetJointsOf(b2Body* body);
    template <class MakeDef>
    JointHandle addJoint(JointKind kind, BodyHandle a, BodyHandle b, MakeDef&& makeDef);
    void jointDied(b2Joint* joint);

    std::unique_ptr<b2World> world_;
    std::unique_ptr<DestructionListener> listener_;
    b2Body* ground_ = nullptr;
    SlotTable<BodySlot, BodyHandle> bodies_;
    SlotTable<JointSlot, JointHandle> joints_;
    SlotTable<std::unique_ptr<LiquidSystem>, LiquidHandle> liquids_;
    std::vector<LiquidHandle> liquidOrder_;
    std::vector<std::function<void()>> deferred_;
    bool locked_ = false;
    BodyHandle syncing_;  // the body whose client is being written, during sync
    std::uintptr_t nextFixtureSerial_ = 1;
};

}  // namespace eng
