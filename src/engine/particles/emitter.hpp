#pragma once
// One live particle emitter: the simulation only. It spawns and moves particles in its own frame;
// a display node draws them (one quad per particle) and feeds update() once per frame.
// Single-threaded: call from the game thread only.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/affine.hpp"
#include "engine/core/random.hpp"
#include "engine/particles/emitter_config.hpp"

namespace eng {

enum class EmitterState { Playing, Paused, Stopped };

// "playing", "paused" or "stopped", as the game reads the state.
std::string_view emitterStateName(EmitterState s);

// How living particles are drawn.
enum class PositionMode {
    Relative,  // through the emitter's current transform: they move with the emitter
    Absolute,  // through the emitter-to-scene transform recorded at birth: they stay put in the scene
};

// A living particle. The renderer reads x, y (emitter frame), size (edge of the square, units),
// rotation (degrees, clockwise), the colour, and for absolute particles the birth transform.
struct Particle {
    double x = 0.0, y = 0.0;
    double size = 0.0;
    double rotation = 0.0;
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
    bool absolute = false;
    Affine birthToScene;  // emitter-to-scene at birth (meaningful when absolute)

    // Simulation state.
    double life = 0.0;  // seconds left
    double vx = 0.0, vy = 0.0;
    double radialAccel = 0.0, tangentialAccel = 0.0;
    double radius = 0.0, deltaRadius = 0.0, theta = 0.0, omega = 0.0;  // radial mode (radians)
    double deltaSize = 0.0, deltaRotation = 0.0;
    double dr = 0.0, dg = 0.0, db = 0.0, da = 0.0;  // colour change per second
};

// Colour channels that can be overridden one at a time.
enum class ColorChannel {
    StartRed,
    StartGreen,
    StartBlue,
    StartAlpha,
    FinishRed,
    FinishGreen,
    FinishBlue,
    FinishAlpha,
};

class Emitter {
  public:
    // An empty emitter: draws nothing, emits nothing, still answers every call.
    Emitter();
    // serial mixes into the emitter's own random seed, so emitters made in the same order spawn
    // the same particles on every run. The engine's shared generator is never touched.
    Emitter(EmitterConfig config, std::uint64_t serial);
    // As above with a process-wide creation counter as the serial.
    explicit Emitter(EmitterConfig config);

    // Advances one frame. dtSeconds is clamped to [0, 0.1] (NaN = 0) so a stall cannot burst.
    // emitterToScene is the emitter's transform relative to its scene view (or the stage) now;
    // absolute particles record it at birth, interpolated along the emitter's move this frame.
    void update(double dtSeconds, const Affine& emitterToScene = Affine{});

    // State changes. start() sets playing and keeps living particles: from stopped it restarts the
    // duration clock, from paused it resumes (afresh if emission had ended). stop() ends emission and
    // lets particles move on until they die, also from paused. pause() freezes everything, also the
    // dying particles of a stopped emitter. Each is a no-op in the state it leads to.
    void start();
    void stop();
    void pause();
    EmitterState state() const { return state_; }

    // Affects particles born afterwards.
    void setPositionMode(PositionMode mode) {
        if (!retired_) mode_ = mode;
    }
    PositionMode positionMode() const { return mode_; }

    // Overrides one colour channel for particles born afterwards (NaN reads as 0); the others keep
    // the file's values.
    void setColor(ColorChannel channel, double value);
    // The live copy every spawn reads; writes affect particles born afterwards.
    EmitterConfig& config() { return config_; }
    const EmitterConfig& config() const { return config_; }

    // Living particles, oldest first (the draw order).
    std::span<const Particle> particles() const { return particles_; }
    std::size_t particleCount() const { return particles_.size(); }
    const std::string& textureFileName() const { return config_.textureFileName; }
    ParticleBlend blend() const { return config_.blend; }

    // Drops every particle without callbacks (removal, or a scene reset).
    void clear() { particles_.clear(); }
    // For a removed node: drops the particles, and from then on every call is ignored (reads
    // give the last values), so leftover game code cannot revive a gone emitter.
    void retire() {
        particles_.clear();
        retired_ = true;
    }
    bool retired() const { return retired_; }

    // Seconds since the last start, while emitting.
    double elapsed() const { return elapsed_; }

  private:
    double spread();  // uniform in [-1, 1] from the emitter's own generator
    bool emissionOpen() const;
    bool spawn(double age, const Affine& birth);
    void advance(Particle& p, double dt) const;

    EmitterConfig config_;
    Random rng_;
    std::vector<Particle> particles_;
    EmitterState state_ = EmitterState::Playing;
    PositionMode mode_ = PositionMode::Relative;
    double elapsed_ = 0.0;
    double acc_ = 0.0;
    // Cleared by stop() and by the duration running out; pause() keeps it.
    bool emitting_ = true;
    Affine lastTransform_;
    bool hasLastTransform_ = false;
    bool retired_ = false;
};

}  // namespace eng
