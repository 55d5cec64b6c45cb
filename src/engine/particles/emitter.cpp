/*
 * Simulates the particles of one emitter, frame by frame. update() first ages and moves the living
 * particles and drops the dead, then, while playing, turns elapsed time into births through the
 * accumulator acc_, and last runs the duration clock. spawn() makes a particle's random draws at
 * birth and turns start and end values into per-second rates, which advance() then applies.
 * start(), stop() and pause() only change the state and the clocks, so particles react at the next
 * update().
 */
#include "engine/particles/emitter.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/engine_context.hpp"

namespace eng {
namespace {

constexpr double kMaxStepSeconds = 0.1;
constexpr double kDegToRad = M_PI / 180.0;
constexpr double kRadToDeg = 180.0 / M_PI;
// Mixed with the creation serial so every emitter has its own repeatable sequence.
constexpr std::uint64_t kSeedBase = 0x7a3c5e1f0b2d4968ULL;

// The current engine's count (core/engine_context.hpp).
std::uint64_t nextSerial() { return ++currentContext().emitterSerial; }

double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

double sanitizeStep(double dt) {
    if (!(dt > 0.0)) return 0.0;  // NaN and negatives
    return std::min(dt, kMaxStepSeconds);
}

}  // namespace

std::string_view emitterStateName(EmitterState s) {
    switch (s) {
        case EmitterState::Playing:
            return "playing";
        case EmitterState::Paused:
            return "paused";
        case EmitterState::Stopped:
            return "stopped";
    }
    return "stopped";
}

// Passes serial 0 itself, so an empty emitter takes no number from the engine's count and later
// emitters keep their seeds.
Emitter::Emitter() : Emitter(EmitterConfig{}, 0) {}

Emitter::Emitter(EmitterConfig config) : Emitter(std::move(config), nextSerial()) {}

Emitter::Emitter(EmitterConfig config, std::uint64_t serial) : config_(std::move(config)) {
    rng_.seedInt(kSeedBase ^ (serial * 0x9e3779b97f4a7c15ULL));
    // The clamp must come before reserve(): a negative count cast to size_t would ask for a huge
    // block and throw.
    config_.maxParticles = std::clamp(config_.maxParticles, 0, EmitterConfig::kMaxParticles);
    particles_.reserve(static_cast<std::size_t>(config_.maxParticles));
}

double Emitter::spread() { return rng_.random() * 2.0 - 1.0; }

bool Emitter::emissionOpen() const {
    return emitting_ && (config_.duration < 0.0 || elapsed_ < config_.duration);
}

void Emitter::start() {
    if (retired_) return;
    switch (state_) {
        case EmitterState::Playing:
            return;
        case EmitterState::Paused:
            state_ = EmitterState::Playing;
            // emitting_ tells two kinds of pause apart. Paused during emission, the clocks carry
            // on; paused after stop() or after the duration ran out, they restart from zero.
            if (!emitting_) {
                elapsed_ = acc_ = 0.0;
                emitting_ = true;
            }
            return;
        case EmitterState::Stopped:
            state_ = EmitterState::Playing;
            elapsed_ = acc_ = 0.0;
            emitting_ = true;
            return;
    }
}

void Emitter::stop() {
    if (retired_ || state_ == EmitterState::Stopped) return;
    state_ = EmitterState::Stopped;
    // Cleared along with the state so that, if pause() follows, start() still sees that emission
    // had ended.
    emitting_ = false;
}

void Emitter::pause() {
    if (!retired_) state_ = EmitterState::Paused;
}

void Emitter::setColor(ColorChannel channel, double value) {
    if (retired_) return;
    if (!std::isfinite(value)) value = 0.0;
    switch (channel) {
        case ColorChannel::StartRed:
            config_.startColor.r = value;
            break;
        case ColorChannel::StartGreen:
            config_.startColor.g = value;
            break;
        case ColorChannel::StartBlue:
            config_.startColor.b = value;
            break;
        case ColorChannel::StartAlpha:
            config_.startColor.a = value;
            break;
        case ColorChannel::FinishRed:
            config_.finishColor.r = value;
            break;
        case ColorChannel::FinishGreen:
            config_.finishColor.g = value;
            break;
        case ColorChannel::FinishBlue:
            config_.finishColor.b = value;
            break;
        case ColorChannel::FinishAlpha:
            config_.finishColor.a = value;
            break;
    }
}

void Emitter::advance(Particle& p, double dt) const {
    if (config_.type == EmitterType::Gravity) {
        double rx = 0.0, ry = 0.0;
        // Radial and tangential acceleration act relative to the emitter's origin. At (3, 4) the
        // length is 5, the outward direction (0.6, 0.8) and the tangent (-0.8, 0.6). Exactly at
        // the origin there is no direction, so only gravity acts and no division by zero occurs.
        const double len = std::hypot(p.x, p.y);
        if (len > 0.0) {
            rx = p.x / len;
            ry = p.y / len;
        }
        const double tx = -ry, ty = rx;
        p.vx += (config_.gravityX + rx * p.radialAccel + tx * p.tangentialAccel) * dt;
        p.vy += (config_.gravityY + ry * p.radialAccel + ty * p.tangentialAccel) * dt;
        p.x += p.vx * dt;
        p.y += p.vy * dt;
    } else {
        p.theta += p.omega * dt;
        p.radius += p.deltaRadius * dt;
        // The minus sign puts angle 0 to the left of the centre, as the editors show it.
        p.x = -p.radius * std::cos(p.theta);
        p.y = -p.radius * std::sin(p.theta);
    }
    p.r = clamp01(p.r + p.dr * dt);
    p.g = clamp01(p.g + p.dg * dt);
    p.b = clamp01(p.b + p.db * dt);
    p.a = clamp01(p.a + p.da * dt);
    p.size = std::max(0.0, p.size + p.deltaSize * dt);
    if (config_.rotationIsDir && config_.type == EmitterType::Gravity) {
        // At rest there is no heading, so the last rotation stays.
        if (p.vx != 0.0 || p.vy != 0.0) p.rotation = std::atan2(p.vy, p.vx) * kRadToDeg;
    } else {
        p.rotation += p.deltaRotation * dt;
    }
}

namespace {

// Beyond any screen at any scale the game uses, and far inside float range, so what the
// renderer gets (in floats) stays finite.
constexpr double kFarUnits = 1e9;

bool drawable(const Particle& p) {
    return std::abs(p.x) <= kFarUnits && std::abs(p.y) <= kFarUnits && p.size <= kFarUnits &&
           std::abs(p.rotation) <= kFarUnits;  // NaN fails every test
}

}  // namespace

bool Emitter::spawn(double age, const Affine& birth) {
    const EmitterConfig& c = config_;
    // The draws keep a fixed order so that one seed fixes every particle.
    const double life = c.particleLifespan + c.particleLifespanVariance * spread();
    // A variance larger than the lifespan can draw a life of zero or less; such a birth is dropped
    // before the divisions by life below.
    if (!(life > 0.0)) return false;

    Particle p;
    p.life = life;
    p.x = c.sourcePositionVarianceX * spread();
    p.y = c.sourcePositionVarianceY * spread();
    const double angle = (c.angle + c.angleVariance * spread()) * kDegToRad;
    if (c.type == EmitterType::Gravity) {
        const double speed = c.speed + c.speedVariance * spread();
        p.vx = speed * std::cos(angle);
        p.vy = speed * std::sin(angle);
        p.radialAccel = c.radialAcceleration + c.radialAccelVariance * spread();
        p.tangentialAccel = c.tangentialAcceleration + c.tangentialAccelVariance * spread();
    } else {
        p.radius = c.maxRadius + c.maxRadiusVariance * spread();
        const double endRadius = c.minRadius + c.minRadiusVariance * spread();
        p.deltaRadius = (endRadius - p.radius) / life;
        p.theta = angle;
        p.omega = (c.rotatePerSecond + c.rotatePerSecondVariance * spread()) * kDegToRad;
        p.x = -p.radius * std::cos(p.theta);
        p.y = -p.radius * std::sin(p.theta);
    }

    const double s0 = std::max(0.0, c.startParticleSize + c.startParticleSizeVariance * spread());
    const double s1 = c.finishParticleSize == EmitterConfig::kSameAsStartSize
                          ? s0
                          : std::max(0.0, c.finishParticleSize + c.finishParticleSizeVariance * spread());
    p.size = s0;
    p.deltaSize = (s1 - s0) / life;

    const Rgba& sc = c.startColor;
    const Rgba& sv = c.startColorVariance;
    const Rgba& fc = c.finishColor;
    const Rgba& fv = c.finishColorVariance;
    p.r = clamp01(sc.r + sv.r * spread());
    p.g = clamp01(sc.g + sv.g * spread());
    p.b = clamp01(sc.b + sv.b * spread());
    p.a = clamp01(sc.a + sv.a * spread());
    // Both ends are clamped before the rate is taken: a start alpha of 1.4 counts as 1, and fading
    // to 0 over 2 seconds gives -0.5 per second.
    const double er = clamp01(fc.r + fv.r * spread());
    const double eg = clamp01(fc.g + fv.g * spread());
    const double eb = clamp01(fc.b + fv.b * spread());
    const double ea = clamp01(fc.a + fv.a * spread());
    p.dr = (er - p.r) / life;
    p.dg = (eg - p.g) / life;
    p.db = (eb - p.b) / life;
    p.da = (ea - p.a) / life;

    const double rot0 = c.rotationStart + c.rotationStartVariance * spread();
    const double rot1 = c.rotationEnd + c.rotationEndVariance * spread();
    p.rotation = rot0;
    p.deltaRotation = (rot1 - rot0) / life;
    if (c.rotationIsDir && c.type == EmitterType::Gravity && (p.vx != 0.0 || p.vy != 0.0)) {
        p.rotation = std::atan2(p.vy, p.vx) * kRadToDeg;
    }

    p.absolute = mode_ == PositionMode::Absolute;
    p.birthToScene = birth;

    // A particle due part-way through the frame has already lived the rest of it.
    p.life -= age;
    // With a life of 0.05 and an age of 0.06 the particle was born and died within the frame, so
    // it is not added. The rates above used the full life, so advancing by age lands on the right
    // point of each ramp.
    if (!(p.life > 0.0)) return false;
    advance(p, age);
    if (!drawable(p)) return false;
    particles_.push_back(p);
    return true;
}

void Emitter::update(double dtSeconds, const Affine& emitterToScene) {
    if (retired_) return;
    const double dt = sanitizeStep(dtSeconds);
    // The first call has no earlier transform, so it uses the current one. The new one is stored
    // before the pause check, so an emitter moved while paused does not trail back to where it was
    // paused.
    const Affine previous = hasLastTransform_ ? lastTransform_ : emitterToScene;
    lastTransform_ = emitterToScene;
    hasLastTransform_ = true;

    if (state_ == EmitterState::Paused) return;

    for (Particle& p : particles_) {
        p.life -= dt;
        if (p.life > 0.0) advance(p, dt);
    }
    // Stable removal keeps birth order, so overlapping sprites never swap places.
    // Particles that huge values have carried out of range go too.
    std::erase_if(particles_, [](const Particle& p) { return !(p.life > 0.0) || !drawable(p); });

    if (state_ != EmitterState::Playing) return;

    // The config is writable, so re-apply the loader's limits here: a zero interval would never
    // drain the accumulator.
    const int maxParticles = std::clamp(config_.maxParticles, 0, EmitterConfig::kMaxParticles);
    const std::size_t cap = static_cast<std::size_t>(maxParticles);
    // A cap of 0 skips emission, which also avoids dividing by zero for the interval; the duration
    // clock below still runs.
    if (emissionOpen() && cap > 0) {
        const double lifespan = std::isfinite(config_.particleLifespan)
                                    ? std::max(config_.particleLifespan, EmitterConfig::kMinLifespan)
                                    : EmitterConfig::kMinLifespan;
        // A lifespan of 2 seconds and 100 particles give an interval of 0.02. With acc_ at 0 and a
        // step of 0.05, two are born, aged 0.03 and 0.01, and 0.01 stays for the next frame.
        const double interval = lifespan / static_cast<double>(maxParticles);
        acc_ += dt;
        while (acc_ >= interval && particles_.size() < cap) {
            acc_ -= interval;
            Affine birth = emitterToScene;
            if (dt > 0.0) {
                // Spawn points between last frame's position and this one, so a fast emitter
                // leaves a trail rather than clumps one frame apart.
                const double back = std::clamp(acc_ / dt, 0.0, 1.0);
                // An age of 0.03 in a step of 0.05 puts the birth 0.6 of the way back to the
                // previous position. Only the translation is interpolated; the rest of the
                // transform is the current one.
                birth.tx += (previous.tx - emitterToScene.tx) * back;
                birth.ty += (previous.ty - emitterToScene.ty) * back;
            }
            spawn(acc_, birth);
        }
        // When full, at most one interval of owed time is kept, so that freed slots do not release
        // a burst for all the time spent full.
        if (particles_.size() >= cap) acc_ = std::min(acc_, interval);
    }

    // The clock moves after emission, so the frame in which the duration ends still emits for its
    // whole step. Particles already born live on in Stopped.
    elapsed_ += dt;
    if (config_.duration >= 0.0 && elapsed_ >= config_.duration) {
        state_ = EmitterState::Stopped;
        emitting_ = false;
    }
}

}  // namespace eng
