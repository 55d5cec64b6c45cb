#pragma once
// Our liquid particle system. It sits beside a b2World (Box2D 2.4.1 has no particles) and never
// patches it: weighted pressure on a sorted grid, damping, viscosity, integer colour mixing and
// ray-cast anti-tunnelling, in the manner of the LiquidFun solver.
//
// Units: the API speaks content units (y down), units/s and seconds; inside, everything is float
// metres (60 units each) and ticks of one step. Floats only, a total sort order, fixtures taken in
// creation-serial order and nothing random: two runs of the same input are bit-identical.
//
// The liquid meets every non-sensor fixture of the world; category and mask filters never apply
// to it. Fixtures are ordered by the serial in their user data and bodies are recognised by the
// generation-checked handle in theirs (see box2d_user_data.hpp).
//
// One thread: the game thread, outside b2World::Step (the system applies impulses to bodies).
#include <box2d/b2_math.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

class b2World;
class b2Shape;
class b2Fixture;
class b2Body;

namespace eng {

struct Rgba8 {
    std::uint8_t r = 255, g = 255, b = 255, a = 255;
    friend bool operator==(const Rgba8&, const Rgba8&) = default;
};

// Per-particle flags. Water is the absence of bits.
enum LiquidFlags : std::uint32_t {
    kLiquidWater = 0,
    kLiquidViscous = 1u << 0,       // takes part in viscosity
    kLiquidColourMixing = 1u << 1,  // mixes colour with touching particles that also have it
};

struct LiquidDef {
    double radius = 3.0;       // particle radius, content units (> 0; else 1 with a log line)
    double drawnRadius = 4.0;  // half the side of the drawn quad, content units
    std::string texture = "particle2.png";
    double mixingStrength = 0.1;  // 0..1, clamped
    // Pressure, damping and viscosity push dynamic bodies back. Off where bodies must stay
    // exactly where the game puts them.
    bool pushesBodies = true;
};

// One pour: particles on a centred lattice inside a circle.
struct LiquidGroupDef {
    double x = 0.0, y = 0.0;                    // centre, content units
    double radius = 0.0;                        // ≤ 0 (or NaN) pours nothing, without an error
    double vx = 0.0, vy = 0.0;                  // units/s
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;  // colour 0..1, stored as 8 bits
    double lifetimeS = 0.0;                     // ≤ 0 never expires; else round(lifetime·60) steps
    std::uint32_t flags = kLiquidWater;
};

// An axis-aligned rectangle in content units; all four borders are inclusive.
struct LiquidRegion {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
};

struct LiquidPoint {
    double x = 0.0;
    double y = 0.0;
};

// Signed distance from a world point (metres) to a shape child placed at xf, measured to the
// shape's surface including its skin (negative inside), with the outward unit normal.
struct LiquidDistance {
    float distance = 0.0f;
    b2Vec2 normal{0.0f, -1.0f};
};
LiquidDistance liquidShapeDistance(const b2Shape& shape, int childIndex, const b2Transform& xf, b2Vec2 p);

// Sub-steps per step: clamp(ceil(sqrt(g/(0.01·r))·dt), 1, 8), g in m/s², r in metres, dt in s.
int liquidSubSteps(float gravity, float radiusMetres, float dt);

class LiquidSystem {
  public:
    static constexpr std::size_t kMaxParticles = 8192;

    // The world must outlive the system. Bad definition values log one line and fall back.
    LiquidSystem(b2World& world, const LiquidDef& def);
    LiquidSystem(const LiquidSystem&) = delete;
    LiquidSystem& operator=(const LiquidSystem&) = delete;

    // Pours one group (see LiquidGroupDef) and returns how many particles were made. Particles
    // past the 8192 cap are refused; the first refusal logs one line. Non-finite input logs and
    // pours nothing.
    std::size_t createGroup(const LiquidGroupDef& group);

    // Advances one step of dt seconds (the world calls this before b2World::Step). dt ≤ 0 or
    // non-finite does nothing.
    void step(float dt);

    // Visits particles whose position lies in the region, borders included, in birth order.
    // Borders are compared after the same unit conversion positions get, so a particle poured
    // at x is inside a region whose border is x. fn may read particles and pour new ones (they
    // are not visited).
    void forEachInRegion(const LiquidRegion& region, const std::function<void(std::size_t index)>& fn) const;
    // Sets the velocity (units/s) of the particles in the region; returns how many. A
    // non-finite velocity is ignored.
    std::size_t setVelocityInRegion(const LiquidRegion& region, double vx, double vy);

    // Particles, in birth order. Out-of-range indices give defaults.
    std::size_t count() const { return pos_.size(); }
    LiquidPoint position(std::size_t i) const;  // content units
    LiquidPoint velocity(std::size_t i) const;  // units/s
    Rgba8 colour(std::size_t i) const;
    std::int64_t ageSteps(std::size_t i) const;  // steps since it was poured
    std::uint32_t flags(std::size_t i) const;
    std::uint32_t groupId(std::size_t i) const;  // 1-based pour number

    // Raw buffers for drawing: positions in metres (× 60 for units), colours.
    std::span<const b2Vec2> positionsMetres() const { return pos_; }
    std::span<const Rgba8> colours() const { return colour_; }

    double radius() const { return radiusUnits_; }
    double drawnRadius() const { return drawnRadius_; }
    const std::string& texture() const { return texture_; }
    bool pushesBodies() const { return pushesBodies_; }
    void setPushesBodies(bool on) { pushesBodies_ = on; }
    // Steps taken so far.
    std::int64_t tick() const { return tick_; }
    // Particles dropped for a non-finite position or velocity, in total.
    std::size_t droppedNonFinite() const { return droppedNonFinite_; }
    // Sub-steps the last step used (0 before the first step with particles).
    int lastSubSteps() const { return lastSubSteps_; }
    // A hash of every particle's state (positions, velocities, colours, flags, expiry), for
    // determinism checks.
    std::uint64_t stateHash() const;

  private:
    struct Proxy {
        std::uint64_t tag;
        std::uint32_t index;
    };
    struct PairContact {
        std::uint32_t a, b;
        float weight;
        b2Vec2 normal;
        std::uint32_t flags;
    };
    struct FixtureEntry {
        b2Fixture* fixture;
        b2Body* body;
        int child;
        b2Transform xf;      // now
        b2Transform prevXf;  // at the end of the previous step
        bool moved;          // prevXf differs from xf
        bool isStatic;
        bool isDynamic;
    };
    struct BodyContact {
        std::uint32_t index;
        std::uint32_t fixture;  // into fixtures_
        float weight;
        b2Vec2 normal;  // from the particle into the body
        float mass;
        float distance;
    };
    struct CachedTransform {
        std::uint32_t generation = 0;  // 0 = none
        b2Transform xf;
    };

    void compact();
    void updateProxies();
    void findPairs();
    void findBodyContacts(float dt);
    void computeWeights();
    void mixColours();
    void applyViscosity(float dt);
    void applyPressure(float h, float dt);
    void applyDamping(float h, float dt);
    void limitVelocity(float h);
    void collide(float h, bool firstSubStep);
    void rescueDeepParticles();
    void cacheTransforms();
    b2Vec2 bodyVelocityAt(const FixtureEntry& f, b2Vec2 p, float dt) const;
    void pushBody(const FixtureEntry& f, b2Vec2 impulse, b2Vec2 p);
    std::uint64_t tagOf(b2Vec2 p) const;
    template <class F>
    void forEachProxyInBox(b2Vec2 lo, b2Vec2 hi, F&& fn) const;
    bool inRegion(b2Vec2 p, const LiquidRegion& r) const;
    std::span<const PairContact> pairList() const { return {pairs_.data(), pairCount_}; }

    b2World& world_;
    double radiusUnits_ = 3.0;
    double drawnRadius_ = 4.0;
    std::string texture_;
    bool pushesBodies_ = true;
    float radius_ = 0.05f;   // metres
    float diameter_ = 0.1f;  // d
    float invDiameter_ = 10.0f;
    float mass_ = 0.0f;  // ρ·s²
    float invMass_ = 0.0f;
    int mixing128_ = 12;

    // Particles (SoA, birth order).
    std::vector<b2Vec2> pos_, vel_;
    std::vector<Rgba8> colour_;
    std::vector<std::uint32_t> flags_;
    std::vector<std::int64_t> expiry_;  // tick at which it goes; -1 = never
    std::vector<std::int64_t> birth_;
    std::vector<std::uint32_t> group_;
    std::vector<float> weight_, pressure_;

    // Rebuilt every sub-step in buffers kept across steps.
    std::vector<Proxy> proxies_;
    std::size_t proxied_ = 0;         // particles [0, proxied_) have a proxy
    std::vector<PairContact> pairs_;  // storage; the first pairCount_ are this sub-step's
    std::size_t pairCount_ = 0;
    std::vector<FixtureEntry> fixtures_;
    std::vector<BodyContact> bodyContacts_;
    std::vector<b2Fixture*> queryScratch_;
    std::vector<std::uint32_t> remap_;
    std::vector<CachedTransform> prevXf_;  // by body handle index

    std::int64_t tick_ = 0;
    std::uint32_t nextGroup_ = 0;
    bool capLogged_ = false;
    bool nonFiniteLogged_ = false;
    std::size_t droppedNonFinite_ = 0;
    int lastSubSteps_ = 0;
};

}  // namespace eng
