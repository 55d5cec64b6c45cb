// Index of this file
// [SECTION] Shape distances
// [SECTION] Set-up and pouring
// [SECTION] The step
// [SECTION] Pair contacts on the sorted grid
// [SECTION] Body contacts
// [SECTION] Forces
// [SECTION] Collision
// [SECTION] Queries and bookkeeping
#include "engine/physics/liquid_system.hpp"

#include <box2d/box2d.h>

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/physics/box2d_user_data.hpp"
#include "engine/physics/shape_validation.hpp"

namespace eng {

namespace {

// LiquidFun's defaults, which all our systems keep.
constexpr float kDensity = 1.0f;
constexpr float kPressureStrength = 0.05f;
constexpr float kDampingStrength = 1.0f;
constexpr float kViscousStrength = 0.25f;
constexpr float kMinWeight = 1.0f;
constexpr float kMaxPressure = 0.25f;
constexpr float kStride = 0.75f;
constexpr std::uint32_t kRemoveMark = 1u << 31;
constexpr std::uint32_t kUserFlags = kLiquidViscous | kLiquidColourMixing;
constexpr std::uint64_t kRowOffset = 1ull << 31;
// Sub-cells per diameter along x in the tag, and one row in tag units.
constexpr std::uint64_t kXCells = 256;
constexpr std::uint64_t kRow = 1ull << 32;

bool finiteVec(b2Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

std::uint32_t clampedCell(float v) {
    if (!std::isfinite(v)) return v > 0 ? 0xFFFFFFFFu : 0u;
    const double c = std::floor(static_cast<double>(v)) + static_cast<double>(kRowOffset);
    if (c <= 0) return 0;
    if (c >= 4294967295.0) return 0xFFFFFFFFu;
    return static_cast<std::uint32_t>(c);
}

LiquidDistance segmentDistance(b2Vec2 pl, b2Vec2 a, b2Vec2 b, float skin, const b2Rot& q) {
    const b2Vec2 e = b - a;
    const float len2 = b2Dot(e, e);
    float t = len2 > 0.0f ? b2Dot(pl - a, e) / len2 : 0.0f;
    t = b2Clamp(t, 0.0f, 1.0f);
    const b2Vec2 c = a + t * e;
    const b2Vec2 dv = pl - c;
    const float len = dv.Length();
    LiquidDistance out;
    out.distance = len - skin;
    b2Vec2 n;
    if (len > 0.0f) {
        n = (1.0f / len) * dv;
    } else {
        n = b2Vec2(e.y, -e.x);
        const float nl = n.Length();
        n = nl > 0.0f ? (1.0f / nl) * n : b2Vec2(0.0f, -1.0f);
    }
    out.normal = b2Mul(q, n);
    return out;
}

}  // namespace

// [SECTION] Shape distances

LiquidDistance liquidShapeDistance(const b2Shape& shape, int childIndex, const b2Transform& xf, b2Vec2 p) {
    LiquidDistance out;
    switch (shape.GetType()) {
        case b2Shape::e_circle: {
            const auto& circle = static_cast<const b2CircleShape&>(shape);
            const b2Vec2 c = b2Mul(xf, circle.m_p);
            const b2Vec2 dv = p - c;
            const float len = dv.Length();
            out.distance = len - circle.m_radius;
            out.normal = len > 0.0f ? (1.0f / len) * dv : b2Vec2(0.0f, -1.0f);
            return out;
        }
        case b2Shape::e_polygon: {
            const auto& poly = static_cast<const b2PolygonShape&>(shape);
            const b2Vec2 pl = b2MulT(xf, p);
            float m = -FLT_MAX;
            int best = 0;
            for (int i = 0; i < poly.m_count; ++i) {
                const float s = b2Dot(poly.m_normals[i], pl - poly.m_vertices[i]);
                if (s > m) m = s, best = i;
            }
            if (m <= 0.0f) {
                out.distance = m - poly.m_radius;
                out.normal = b2Mul(xf.q, poly.m_normals[best]);
                return out;
            }
            // Outside: the nearest boundary point, each edge a segment (a plane distance would
            // underestimate at the corners).
            LiquidDistance bestOut;
            bestOut.distance = FLT_MAX;
            for (int i = 0; i < poly.m_count; ++i) {
                const int j = i + 1 < poly.m_count ? i + 1 : 0;
                const LiquidDistance d =
                    segmentDistance(pl, poly.m_vertices[i], poly.m_vertices[j], poly.m_radius, xf.q);
                if (d.distance < bestOut.distance) bestOut = d;
            }
            return bestOut;
        }
        case b2Shape::e_edge: {
            const auto& edge = static_cast<const b2EdgeShape&>(shape);
            return segmentDistance(b2MulT(xf, p), edge.m_vertex1, edge.m_vertex2, edge.m_radius, xf.q);
        }
        case b2Shape::e_chain: {
            const auto& chain = static_cast<const b2ChainShape&>(shape);
            b2EdgeShape edge;
            chain.GetChildEdge(&edge, childIndex);
            return segmentDistance(b2MulT(xf, p), edge.m_vertex1, edge.m_vertex2, edge.m_radius, xf.q);
        }
        default:
            out.distance = FLT_MAX;
            return out;
    }
}

int liquidSubSteps(float gravity, float radiusMetres, float dt) {
    if (!(gravity > 0.0f) || !(radiusMetres > 0.0f) || !(dt > 0.0f)) return 1;
    const float n = std::ceil(std::sqrt(gravity / (0.01f * radiusMetres)) * dt);
    if (!(n >= 1.0f)) return 1;
    return n > 8.0f ? 8 : static_cast<int>(n);
}

// [SECTION] Set-up and pouring

LiquidSystem::LiquidSystem(b2World& world, const LiquidDef& def) : world_(world) {
    radiusUnits_ = def.radius;
    if (!(std::isfinite(radiusUnits_) && radiusUnits_ > 0.0)) {
        log("liquid: particle radius ", def.radius, " is not positive, using 1");
        radiusUnits_ = 1.0;
    } else if (radiusUnits_ < 0.01 || radiusUnits_ > 1000.0) {
        log("liquid: particle radius ", def.radius, " is out of range, clamped to 0.01..1000");
        radiusUnits_ = std::clamp(radiusUnits_, 0.01, 1000.0);
    }
    drawnRadius_ = std::isfinite(def.drawnRadius) ? std::max(0.0, def.drawnRadius) : radiusUnits_;
    texture_ = def.texture;
    pushesBodies_ = def.pushesBodies;
    double mixing = def.mixingStrength;
    if (!std::isfinite(mixing)) mixing = 0.0;
    mixing = std::clamp(mixing, 0.0, 1.0);
    mixing128_ = static_cast<int>(std::floor(128.0 * mixing));

    radius_ = static_cast<float>(radiusUnits_ / kUnitsPerMetre);
    diameter_ = 2.0f * radius_;
    invDiameter_ = 1.0f / diameter_;
    const float stride = kStride * diameter_;
    mass_ = kDensity * stride * stride;
    invMass_ = 1.0f / mass_;
}

std::size_t LiquidSystem::createGroup(const LiquidGroupDef& g) {
    if (!(g.radius > 0.0)) return 0;
    auto usable = [](double v) { return std::isfinite(v) && std::abs(v) <= kMaxCoordinate; };
    if (!(usable(g.x) && usable(g.y) && usable(g.radius) && usable(g.vx) && usable(g.vy) &&
          !std::isnan(g.lifetimeS))) {
        log("liquid: group at (", g.x, ", ", g.y, ") radius ", g.radius,
            " has a non-finite or out-of-range value, nothing poured");
        return 0;
    }
    // The lattice lives in content units and doubles so the membership test is exact:
    // R 3 on a stride of 3 includes its four neighbours.
    const double stride = 2.0 * kStride * radiusUnits_;
    const double radius = std::min(g.radius, stride * 4096.0);
    const double r2 = radius * radius;
    const auto kMax = static_cast<long>(std::floor(radius / stride));

    auto toByte = [](double c) {
        if (!(c > 0.0)) return std::uint8_t{0};
        if (c >= 1.0) return std::uint8_t{255};
        return static_cast<std::uint8_t>(std::lround(c * 255.0));
    };
    const Rgba8 colour{toByte(g.r), toByte(g.g), toByte(g.b), toByte(g.a)};
    const std::uint32_t flags = g.flags & kUserFlags;
    std::int64_t expiry = -1;
    if (g.lifetimeS > 0.0) {
        const double steps = std::round(std::min(g.lifetimeS, 1e12) * 60.0);
        expiry = tick_ + static_cast<std::int64_t>(steps);
    }
    const b2Vec2 v(static_cast<float>(g.vx / kUnitsPerMetre), static_cast<float>(g.vy / kUnitsPerMetre));
    const std::uint32_t group = ++nextGroup_;

    std::size_t made = 0;
    for (long j = -kMax; j <= kMax; ++j) {
        const double dy = static_cast<double>(j) * stride;
        for (long i = -kMax; i <= kMax; ++i) {
            const double dx = static_cast<double>(i) * stride;
            if (dx * dx + dy * dy > r2) continue;
            if (pos_.size() >= kMaxParticles) {
                if (!capLogged_) {
                    log("liquid: ", kMaxParticles, " particles reached, further particles are refused");
                    capLogged_ = true;
                }
                return made;
            }
            pos_.emplace_back(static_cast<float>((g.x + dx) / kUnitsPerMetre),
                              static_cast<float>((g.y + dy) / kUnitsPerMetre));
            vel_.push_back(v);
            colour_.push_back(colour);
            flags_.push_back(flags);
            expiry_.push_back(expiry);
            birth_.push_back(tick_);
            group_.push_back(group);
            ++made;
        }
    }
    return made;
}

// [SECTION] The step

void LiquidSystem::step(float dt) {
    if (!(dt > 0.0f) || !std::isfinite(dt)) return;

    // Lifetimes: a particle poured with L steps takes part in exactly L steps.
    bool anyGone = false;
    for (std::size_t i = 0; i < pos_.size(); ++i) {
        if ((expiry_[i] >= 0 && expiry_[i] <= tick_) || (flags_[i] & kRemoveMark)) {
            flags_[i] |= kRemoveMark;
            anyGone = true;
        }
    }
    if (anyGone) compact();

    if (pos_.empty()) {
        cacheTransforms();
        ++tick_;
        return;
    }

    const b2Vec2 gravity = world_.GetGravity();
    const int n = liquidSubSteps(gravity.Length(), radius_, dt);
    lastSubSteps_ = n;
    const float h = dt / static_cast<float>(n);
    bool anyViscous = false;
    for (std::uint32_t f : flags_) anyViscous = anyViscous || (f & kLiquidViscous);

    weight_.resize(pos_.size());
    pressure_.resize(pos_.size());
    for (int it = 0; it < n; ++it) {
        updateProxies();
        findPairs();
        findBodyContacts(dt);
        computeWeights();
        // Once per step, so the look of mixing does not depend on the sub-step count.
        if (it == 0) mixColours();
        if (anyViscous) applyViscosity(dt);
        const b2Vec2 dv = h * gravity;
        for (b2Vec2& v : vel_) v += dv;
        applyPressure(h, dt);
        applyDamping(h, dt);
        limitVelocity(h);
        collide(h, it == 0);
        rescueDeepParticles();
        for (std::size_t i = 0; i < pos_.size(); ++i) pos_[i] += h * vel_[i];
    }

    std::size_t bad = 0;
    for (std::size_t i = 0; i < pos_.size(); ++i) {
        if (!finiteVec(pos_[i]) || !finiteVec(vel_[i])) {
            flags_[i] |= kRemoveMark;
            ++bad;
        }
    }
    if (bad > 0) {
        droppedNonFinite_ += bad;
        if (!nonFiniteLogged_) {
            log("liquid: ", bad, " particle(s) with a non-finite position or velocity dropped");
            nonFiniteLogged_ = true;
        }
        compact();
    }
    cacheTransforms();
    ++tick_;
}

void LiquidSystem::compact() {
    const std::size_t n = pos_.size();
    constexpr std::uint32_t kGone = 0xFFFFFFFFu;
    remap_.assign(n, kGone);
    std::size_t j = 0;
    for (std::size_t i = 0; i < n; ++i) {
        if (flags_[i] & kRemoveMark) continue;
        if (i != j) {
            pos_[j] = pos_[i];
            vel_[j] = vel_[i];
            colour_[j] = colour_[i];
            flags_[j] = flags_[i];
            expiry_[j] = expiry_[i];
            birth_[j] = birth_[i];
            group_[j] = group_[i];
        }
        remap_[i] = static_cast<std::uint32_t>(j);
        ++j;
    }
    pos_.resize(j);
    vel_.resize(j);
    colour_.resize(j);
    flags_.resize(j);
    expiry_.resize(j);
    birth_.resize(j);
    group_.resize(j);
    // Survivors keep their relative order, so last step's nearly sorted proxies stay nearly
    // sorted; only the indices move.
    std::size_t k = 0;
    for (const Proxy& p : proxies_) {
        const std::uint32_t to = remap_[p.index];
        if (to == kGone) continue;
        proxies_[k++] = Proxy{p.tag, to};
    }
    proxies_.resize(k);
    proxied_ = k;
}

// [SECTION] Pair contacts on the sorted grid

std::uint64_t LiquidSystem::tagOf(b2Vec2 p) const {
    const std::uint64_t row = clampedCell(p.y * invDiameter_);
    const std::uint64_t col = clampedCell(static_cast<float>(kXCells) * invDiameter_ * p.x);
    return (row << 32) | col;
}

void LiquidSystem::updateProxies() {
    for (std::size_t i = proxied_; i < pos_.size(); ++i)
        proxies_.push_back(Proxy{0, static_cast<std::uint32_t>(i)});
    proxied_ = pos_.size();
    for (Proxy& p : proxies_) p.tag = tagOf(pos_[p.index]);

    auto less = [](const Proxy& a, const Proxy& b) {
        return a.tag < b.tag || (a.tag == b.tag && a.index < b.index);
    };
    // Insertion sort: the array is nearly sorted from the last sub-step. A bad case falls
    // back to std::sort; the order is total, so both give the same result.
    const std::size_t budget = 8 * proxies_.size();
    std::size_t moves = 0;
    for (std::size_t i = 1; i < proxies_.size(); ++i) {
        const Proxy x = proxies_[i];
        std::size_t j = i;
        while (j > 0 && less(x, proxies_[j - 1])) {
            proxies_[j] = proxies_[j - 1];
            --j;
            ++moves;
        }
        proxies_[j] = x;
        if (moves > budget) {
            std::sort(proxies_.begin(), proxies_.end(), less);
            break;
        }
    }
}

void LiquidSystem::findPairs() {
    pairCount_ = 0;
    const float d2max = diameter_ * diameter_;
    const float tiny = 1e-6f * diameter_;
    auto addPair = [&](std::uint32_t a, std::uint32_t b) {
        const b2Vec2 dv = pos_[b] - pos_[a];
        const float dist2 = b2Dot(dv, dv);
        if (!(dist2 < d2max)) return;
        const float dist = std::sqrt(dist2);
        b2Vec2 n = (dist > tiny ? 1.0f / dist : 0.0f) * dv;
        if (!(dist > tiny)) {
            // Stacked particles (every funnel pour starts at one centre): a direction hashed
            // from the pair, so they part the same way on every run.
            std::uint32_t hsh = a * 0x9E3779B1u ^ (b + 0x7F4A7C15u) * 0x85EBCA77u;
            hsh ^= hsh >> 15;
            hsh *= 0x2C1B3C6Du;
            hsh ^= hsh >> 12;
            const float hx = static_cast<float>(static_cast<int>(hsh & 0xFFFFu) - 32768);
            const float hy = static_cast<float>(static_cast<int>((hsh >> 16) & 0xFFFFu) - 32768);
            const float hl = std::sqrt(hx * hx + hy * hy);
            n = hl > 0.0f ? b2Vec2(hx / hl, hy / hl) : b2Vec2(1.0f, 0.0f);
        }
        if (pairCount_ == pairs_.size()) pairs_.resize(pairs_.size() * 2 + 256);
        pairs_[pairCount_] =
            PairContact{a, b, 1.0f - dist * invDiameter_, n, (flags_[a] | flags_[b]) & kUserFlags};
        ++pairCount_;
    };

    const std::size_t n = proxies_.size();
    std::size_t lag = 0;
    for (std::size_t ia = 0; ia < n; ++ia) {
        const Proxy& a = proxies_[ia];
        const std::uint64_t right = a.tag + kXCells;
        for (std::size_t ib = ia + 1; ib < n && proxies_[ib].tag <= right; ++ib)
            addPair(a.index, proxies_[ib].index);
        const std::uint64_t bottomLeft = a.tag + kRow - kXCells;
        const std::uint64_t bottomRight = a.tag + kRow + kXCells;
        while (lag < n && proxies_[lag].tag < bottomLeft) ++lag;
        for (std::size_t ib = lag; ib < n && proxies_[ib].tag <= bottomRight; ++ib)
            addPair(a.index, proxies_[ib].index);
    }
}

template <class F>
void LiquidSystem::forEachProxyInBox(b2Vec2 lo, b2Vec2 hi, F&& fn) const {
    if (proxies_.empty()) return;
    const std::uint64_t rowLo = clampedCell(lo.y * invDiameter_);
    const std::uint64_t rowHi = clampedCell(hi.y * invDiameter_);
    const std::uint64_t colLo = clampedCell(static_cast<float>(kXCells) * invDiameter_ * lo.x);
    const std::uint64_t colHi = clampedCell(static_cast<float>(kXCells) * invDiameter_ * hi.x);
    auto byTag = [](const Proxy& p, std::uint64_t t) { return p.tag < t; };
    auto it = std::lower_bound(proxies_.begin(), proxies_.end(), (rowLo << 32) | colLo, byTag);
    std::uint64_t row = rowLo;
    while (it != proxies_.end()) {
        const std::uint64_t itRow = it->tag >> 32;
        if (itRow > rowHi) break;
        if (itRow > row) {
            // Skip rows without particles in one search.
            row = itRow;
            it = std::lower_bound(it, proxies_.end(), (row << 32) | colLo, byTag);
            continue;
        }
        const std::uint64_t tagHi = (row << 32) | colHi;
        for (; it != proxies_.end() && it->tag <= tagHi; ++it) fn(it->index);
        if (row == rowHi) break;
        ++row;
        it = std::lower_bound(it, proxies_.end(), (row << 32) | colLo, byTag);
    }
}

// [SECTION] Body contacts

void LiquidSystem::findBodyContacts(float dt) {
    (void)dt;
    fixtures_.clear();
    bodyContacts_.clear();
    if (pos_.empty()) return;

    b2AABB box;
    box.lowerBound = box.upperBound = pos_[0];
    for (const b2Vec2& p : pos_) {
        box.lowerBound = b2Min(box.lowerBound, p);
        box.upperBound = b2Max(box.upperBound, p);
    }
    const b2Vec2 grow(diameter_, diameter_);
    box.lowerBound -= grow;
    box.upperBound += grow;
    if (!box.IsValid()) return;

    struct Query : b2QueryCallback {
        std::vector<b2Fixture*>* out;
        bool ReportFixture(b2Fixture* f) override {
            // Sensors (hidden halves, trigger zones) never touch the liquid; filters do not apply.
            if (!f->IsSensor()) out->push_back(f);
            return true;
        }
    } query;
    queryScratch_.clear();
    query.out = &queryScratch_;
    world_.QueryAABB(&query, box);
    // The broad-phase tree reports in its own order; creation serials make the float result
    // independent of it.
    std::sort(queryScratch_.begin(), queryScratch_.end(),
              [](b2Fixture* a, b2Fixture* b) { return a->GetUserData().pointer < b->GetUserData().pointer; });
    queryScratch_.erase(std::unique(queryScratch_.begin(), queryScratch_.end()), queryScratch_.end());

    for (b2Fixture* fixture : queryScratch_) {
        b2Body* body = fixture->GetBody();
        const b2Transform xf = body->GetTransform();
        b2Transform prev = xf;
        const Handle key = unpackHandle(body->GetUserData().pointer);
        if (key.index != 0 && key.index < prevXf_.size() && prevXf_[key.index].generation == key.generation)
            prev = prevXf_[key.index].xf;
        const bool moved =
            prev.p.x != xf.p.x || prev.p.y != xf.p.y || prev.q.s != xf.q.s || prev.q.c != xf.q.c;
        const b2Shape* shape = fixture->GetShape();
        for (int child = 0; child < shape->GetChildCount(); ++child) {
            b2AABB aabb;
            shape->ComputeAABB(&aabb, xf, child);
            const auto entry = static_cast<std::uint32_t>(fixtures_.size());
            fixtures_.push_back(FixtureEntry{fixture, body, child, xf, prev, moved,
                                             body->GetType() == b2_staticBody,
                                             body->GetType() == b2_dynamicBody});
            const bool dynamic = body->GetType() == b2_dynamicBody;
            const float invMb = dynamic && body->GetMass() > 0.0f ? 1.0f / body->GetMass() : 0.0f;
            float invIb = 0.0f;
            if (dynamic && !body->IsFixedRotation()) {
                const b2Vec2 lc = body->GetLocalCenter();
                const float ic = body->GetInertia() - body->GetMass() * b2Dot(lc, lc);
                if (ic > 0.0f) invIb = 1.0f / ic;
            }
            const b2Vec2 centre = body->GetWorldCenter();
            forEachProxyInBox(aabb.lowerBound - grow, aabb.upperBound + grow, [&](std::uint32_t i) {
                const LiquidDistance ld = liquidShapeDistance(*shape, child, xf, pos_[i]);
                if (!(ld.distance < diameter_)) return;
                const b2Vec2 n = -ld.normal;
                const float rpn = b2Cross(pos_[i] - centre, n);
                const float invM = invMass_ + invMb + invIb * rpn * rpn;
                bodyContacts_.push_back(BodyContact{i, entry, 1.0f - ld.distance * invDiameter_, n,
                                                    invM > 0.0f ? 1.0f / invM : 0.0f, ld.distance});
            });
        }
    }
}

b2Vec2 LiquidSystem::bodyVelocityAt(const FixtureEntry& f, b2Vec2 p, float dt) const {
    if (!f.isStatic) return f.body->GetLinearVelocityFromWorldPoint(p);
    if (!f.moved) return b2Vec2_zero;
    // A static moved by position (a held or tweened object): its surface under p moved from
    // where the previous transform had it to where the current one has it.
    const b2Vec2 now = b2Mul(f.xf, b2MulT(f.prevXf, p));
    return (1.0f / dt) * (now - p);
}

void LiquidSystem::pushBody(const FixtureEntry& f, b2Vec2 impulse, b2Vec2 p) {
    if (pushesBodies_ && f.isDynamic) f.body->ApplyLinearImpulse(impulse, p, true);
}

// [SECTION] Forces

void LiquidSystem::computeWeights() {
    std::fill(weight_.begin(), weight_.end(), 0.0f);
    for (const BodyContact& c : bodyContacts_) weight_[c.index] += c.weight;
    for (const PairContact& c : pairList()) {
        weight_[c.a] += c.weight;
        weight_[c.b] += c.weight;
    }
}

void LiquidSystem::mixColours() {
    if (mixing128_ == 0) return;
    const int k = mixing128_;
    for (const PairContact& c : pairList()) {
        if (!(flags_[c.a] & flags_[c.b] & kLiquidColourMixing)) continue;
        Rgba8& ca = colour_[c.a];
        Rgba8& cb = colour_[c.b];
        // Truncation toward zero keeps the pair's sum and never favours the pair's order.
        auto mix = [k](std::uint8_t& x, std::uint8_t& y) {
            const int delta = k * (static_cast<int>(y) - static_cast<int>(x)) / 256;
            x = static_cast<std::uint8_t>(x + delta);
            y = static_cast<std::uint8_t>(y - delta);
        };
        mix(ca.r, cb.r);
        mix(ca.g, cb.g);
        mix(ca.b, cb.b);
        mix(ca.a, cb.a);
    }
}

void LiquidSystem::applyViscosity(float dt) {
    for (const BodyContact& c : bodyContacts_) {
        if (!(flags_[c.index] & kLiquidViscous)) continue;
        const FixtureEntry& f = fixtures_[c.fixture];
        const b2Vec2 p = pos_[c.index];
        const b2Vec2 f2 = (kViscousStrength * c.mass * c.weight) * (bodyVelocityAt(f, p, dt) - vel_[c.index]);
        vel_[c.index] += invMass_ * f2;
        pushBody(f, -f2, p);
    }
    for (const PairContact& c : pairList()) {
        if (!(c.flags & kLiquidViscous)) continue;
        const b2Vec2 f = (kViscousStrength * c.weight) * (vel_[c.b] - vel_[c.a]);
        vel_[c.a] += f;
        vel_[c.b] -= f;
    }
}

void LiquidSystem::applyPressure(float h, float dt) {
    (void)dt;
    const float vStar = diameter_ / h;
    const float pStar = kDensity * vStar * vStar;
    const float perWeight = kPressureStrength * pStar;
    const float maxP = kMaxPressure * pStar;
    for (std::size_t i = 0; i < pos_.size(); ++i)
        pressure_[i] = std::min(perWeight * std::max(0.0f, weight_[i] - kMinWeight), maxP);
    const float k = h / (kDensity * diameter_);
    for (const BodyContact& c : bodyContacts_) {
        const b2Vec2 p = pos_[c.index];
        const float hp = pressure_[c.index] + perWeight * c.weight;
        const b2Vec2 f = (k * c.weight * c.mass * hp) * c.normal;
        vel_[c.index] -= invMass_ * f;
        pushBody(fixtures_[c.fixture], f, p);
    }
    for (const PairContact& c : pairList()) {
        const float hp = pressure_[c.a] + pressure_[c.b];
        const b2Vec2 f = (k * c.weight * hp) * c.normal;
        vel_[c.a] -= f;
        vel_[c.b] += f;
    }
}

void LiquidSystem::applyDamping(float h, float dt) {
    const float quadratic = h / diameter_;  // 1 / v*
    for (const BodyContact& c : bodyContacts_) {
        const FixtureEntry& fe = fixtures_[c.fixture];
        const b2Vec2 p = pos_[c.index];
        const b2Vec2 v = bodyVelocityAt(fe, p, dt) - vel_[c.index];
        const float vn = b2Dot(v, c.normal);
        if (vn < 0.0f) {
            const float damp = std::max(kDampingStrength * c.weight, std::min(-quadratic * vn, 0.5f));
            const b2Vec2 f = (damp * c.mass * vn) * c.normal;
            vel_[c.index] += invMass_ * f;
            pushBody(fe, -f, p);
        }
    }
    for (const PairContact& c : pairList()) {
        // Only approaching pairs are damped; a separating pair gets vn = 0 and so no change,
        // without a branch that would be mispredicted half the time.
        const b2Vec2 v = vel_[c.b] - vel_[c.a];
        const float vn = std::min(b2Dot(v, c.normal), 0.0f);
        const float damp = std::max(kDampingStrength * c.weight, std::min(-quadratic * vn, 0.5f));
        const b2Vec2 f = (damp * vn) * c.normal;
        vel_[c.a] += f;
        vel_[c.b] -= f;
    }
}

void LiquidSystem::limitVelocity(float h) {
    const float vStar = diameter_ / h;
    const float max2 = vStar * vStar;
    for (b2Vec2& v : vel_) {
        const float v2 = b2Dot(v, v);
        if (v2 > max2) v *= vStar / std::sqrt(v2);
    }
}

// [SECTION] Collision

void LiquidSystem::collide(float h, bool firstSubStep) {
    const float invH = 1.0f / h;
    for (const BodyContact& c : bodyContacts_) {
        const FixtureEntry& f = fixtures_[c.fixture];
        const b2Vec2 ap = pos_[c.index];
        const b2Vec2 av = vel_[c.index];
        b2RayCastInput input;
        input.p1 = ap;
        if (firstSubStep && f.moved) {
            // Where the particle sat relative to the body before it moved: a body that moved
            // onto a particle has crossed it. A circle's spin moves nothing, so only its
            // centre's travel counts.
            const b2Shape* shape = f.fixture->GetShape();
            if (shape->GetType() == b2Shape::e_circle) {
                const b2Vec2 local = static_cast<const b2CircleShape*>(shape)->m_p;
                input.p1 = ap + (b2Mul(f.xf, local) - b2Mul(f.prevXf, local));
            } else {
                input.p1 = b2Mul(f.xf, b2MulT(f.prevXf, ap));
            }
        }
        input.p2 = ap + h * av;
        input.maxFraction = 1.0f;
        b2RayCastOutput out;
        if (f.fixture->GetShape()->RayCast(&out, input, f.xf, f.child)) {
            const b2Vec2 hit = (1.0f - out.fraction) * input.p1 + out.fraction * input.p2;
            const b2Vec2 target = hit + b2_linearSlop * out.normal;
            // A position correction only: pressure already pushes the body.
            vel_[c.index] = invH * (target - ap);
        }
    }
}

void LiquidSystem::rescueDeepParticles() {
    // A ray cast that starts inside a polygon reports nothing, so a particle more than a
    // diameter deep (a sensor turned solid over the liquid, a teleported body) is put back
    // on the surface and loses its inward speed.
    for (const BodyContact& c : bodyContacts_) {
        if (!(c.distance < -diameter_)) continue;
        const FixtureEntry& f = fixtures_[c.fixture];
        const LiquidDistance ld = liquidShapeDistance(*f.fixture->GetShape(), f.child, f.xf, pos_[c.index]);
        if (!(ld.distance < -diameter_)) continue;
        pos_[c.index] += (b2_linearSlop - ld.distance) * ld.normal;
        b2Vec2& v = vel_[c.index];
        const float vn = b2Dot(v, ld.normal);
        if (vn < 0.0f) v -= vn * ld.normal;
    }
}

// [SECTION] Queries and bookkeeping

void LiquidSystem::cacheTransforms() {
    for (CachedTransform& c : prevXf_) c.generation = 0;
    for (b2Body* b = world_.GetBodyList(); b != nullptr; b = b->GetNext()) {
        const Handle key = unpackHandle(b->GetUserData().pointer);
        if (key.index == 0) continue;
        if (key.index >= prevXf_.size()) prevXf_.resize(key.index + 1);
        prevXf_[key.index] = CachedTransform{key.generation, b->GetTransform()};
    }
}

bool LiquidSystem::inRegion(b2Vec2 p, const LiquidRegion& r) const {
    const float x0 = static_cast<float>(r.xMin / kUnitsPerMetre),
                x1 = static_cast<float>(r.xMax / kUnitsPerMetre);
    const float y0 = static_cast<float>(r.yMin / kUnitsPerMetre),
                y1 = static_cast<float>(r.yMax / kUnitsPerMetre);
    return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1;
}

void LiquidSystem::forEachInRegion(const LiquidRegion& region,
                                   const std::function<void(std::size_t)>& fn) const {
    // A linear pass in birth order reads exact current positions; at our particle counts it
    // costs less than widening a one-sub-step-old grid search.
    const std::size_t n = pos_.size();
    for (std::size_t i = 0; i < n && i < pos_.size(); ++i)
        if (inRegion(pos_[i], region)) fn(i);
}

std::size_t LiquidSystem::setVelocityInRegion(const LiquidRegion& region, double vx, double vy) {
    if (!std::isfinite(vx) || !std::isfinite(vy)) return 0;
    const b2Vec2 v(static_cast<float>(vx / kUnitsPerMetre), static_cast<float>(vy / kUnitsPerMetre));
    if (!finiteVec(v)) return 0;
    std::size_t changed = 0;
    for (std::size_t i = 0; i < pos_.size(); ++i) {
        if (inRegion(pos_[i], region)) {
            vel_[i] = v;
            ++changed;
        }
    }
    return changed;
}

LiquidPoint LiquidSystem::position(std::size_t i) const {
    if (i >= pos_.size()) return {};
    return {pos_[i].x * kUnitsPerMetre, pos_[i].y * kUnitsPerMetre};
}

LiquidPoint LiquidSystem::velocity(std::size_t i) const {
    if (i >= vel_.size()) return {};
    return {vel_[i].x * kUnitsPerMetre, vel_[i].y * kUnitsPerMetre};
}

Rgba8 LiquidSystem::colour(std::size_t i) const { return i < colour_.size() ? colour_[i] : Rgba8{}; }

std::int64_t LiquidSystem::ageSteps(std::size_t i) const { return i < birth_.size() ? tick_ - birth_[i] : 0; }

std::uint32_t LiquidSystem::flags(std::size_t i) const {
    return i < flags_.size() ? flags_[i] & kUserFlags : 0;
}

std::uint32_t LiquidSystem::groupId(std::size_t i) const { return i < group_.size() ? group_[i] : 0; }

std::uint64_t LiquidSystem::stateHash() const {
    std::uint64_t h = 1469598103934665603ull;
    auto mixBytes = [&h](const void* data, std::size_t n) {
        const auto* b = static_cast<const unsigned char*>(data);
        for (std::size_t i = 0; i < n; ++i) {
            h ^= b[i];
            h *= 1099511628211ull;
        }
    };
    const std::uint64_t n = pos_.size();
    mixBytes(&n, sizeof n);
    mixBytes(&tick_, sizeof tick_);
    for (std::size_t i = 0; i < pos_.size(); ++i) {
        mixBytes(&pos_[i], sizeof(b2Vec2));
        mixBytes(&vel_[i], sizeof(b2Vec2));
        mixBytes(&colour_[i], sizeof(Rgba8));
        mixBytes(&flags_[i], sizeof(std::uint32_t));
        mixBytes(&expiry_[i], sizeof(std::int64_t));
    }
    return h;
}

}  // namespace eng
