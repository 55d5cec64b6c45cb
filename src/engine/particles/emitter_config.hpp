#pragma once
// What an emitter description file says, converted once into the engine's conventions (y down,
// clockwise angles), plus the loader that reads the flat JSON key set of the particle editors.
// Pure data and a pure function: no SDL, no display objects, safe to fuzz.
#include <optional>
#include <string>
#include <string_view>

namespace eng {

// 0 in the file is gravity, 1 radial; anything else reads as gravity.
enum class EmitterType { Gravity, Radial };

// The OpenGL blend factors a file may name, by their GL enum values.
enum class GlBlendFactor {
    Zero = 0,
    One = 1,
    SrcColor = 768,
    OneMinusSrcColor = 769,
    SrcAlpha = 770,
    OneMinusSrcAlpha = 771,
    DstAlpha = 772,
    OneMinusDstAlpha = 773,
    DstColor = 774,
    OneMinusDstColor = 775,
};

// How the renderer should blend the particles, decided from the file's factor pair.
enum class ParticleBlend {
    Normal,          // 770/771 and 1/771 (straight-alpha textures)
    Additive,        // 770/1
    AdditiveOneOne,  // 1/1: custom (ONE, ONE) where the renderer takes custom modes, else additive
    Modulate,        // 774/0 and 0/768
    Multiply,        // 774/771
    Custom,  // any other valid pair: the factors as a custom mode, else normal (logged by the renderer)
};

struct Rgba {
    double r = 0.0, g = 0.0, b = 0.0, a = 0.0;
};

// Everything an emitter reads when it spawns a particle. Plain data: the emitter owns a copy and
// setters write into that copy, so a change affects only particles born afterwards.
// Lengths in content units (y down), angles in degrees (clockwise on screen), times in seconds.
struct EmitterConfig {
    int maxParticles = 0;    // 0..kMaxParticles
    double duration = -1.0;  // emission time after a start; negative = forever, 0 = nothing
    EmitterType type = EmitterType::Gravity;

    double sourcePositionVarianceX = 0.0, sourcePositionVarianceY = 0.0;
    double angle = 0.0, angleVariance = 0.0;  // already negated from the file's y-up angle

    // Gravity mode.
    double speed = 0.0, speedVariance = 0.0;
    double gravityX = 0.0, gravityY = 0.0;  // units/s², y down
    double radialAcceleration = 0.0, radialAccelVariance = 0.0;
    double tangentialAcceleration = 0.0, tangentialAccelVariance = 0.0;  // negated: > 0 turns clockwise
    bool rotationIsDir = false;

    // Radial mode.
    double maxRadius = 0.0, maxRadiusVariance = 0.0;
    double minRadius = 0.0, minRadiusVariance = 0.0;
    double rotatePerSecond = 0.0, rotatePerSecondVariance = 0.0;  // negated: > 0 turns clockwise

    double particleLifespan = 0.01, particleLifespanVariance = 0.0;     // lifespan >= kMinLifespan
    double startParticleSize = 0.0, startParticleSizeVariance = 0.0;    // >= 0
    double finishParticleSize = 0.0, finishParticleSizeVariance = 0.0;  // >= 0, or kSameAsStartSize
    double rotationStart = 0.0, rotationStartVariance = 0.0;
    double rotationEnd = 0.0, rotationEndVariance = 0.0;

    Rgba startColor, startColorVariance, finishColor, finishColorVariance;

    GlBlendFactor blendSource = GlBlendFactor::SrcAlpha;
    GlBlendFactor blendDestination = GlBlendFactor::OneMinusSrcAlpha;
    ParticleBlend blend = ParticleBlend::Normal;

    std::string textureFileName;  // relative to the emitter file; empty = none (drawn as 1x1 white)

    static constexpr int kMaxParticles = 4096;
    static constexpr double kMinLifespan = 0.01;
    static constexpr double kSameAsStartSize = -1.0;
};

// The loader's answer: a config, or why there is none.
struct EmitterConfigResult {
    std::optional<EmitterConfig> value;
    std::string error;  // names the file; empty when value is set
    bool ok() const { return value.has_value(); }
};

// Reads one emitter description (a flat JSON object). Missing keys are 0, except duration (-1) and
// the blend pair (770/771); unknown keys are ignored; numeric strings are accepted. Non-finite numbers
// become 0, an unknown emitter type reads as gravity and unknown blend numbers as 770/771, each with
// one log line naming nameForLog. Bad JSON or a top level that is not an object is an error (not
// logged here: the caller logs it and falls back to an empty emitter). Never throws.
EmitterConfigResult loadEmitterConfig(std::string_view jsonText, std::string_view nameForLog);

// The blend mode for a factor pair, as the loader decides it. Unknown numbers give nullopt.
std::optional<ParticleBlend> blendForFactors(double source, double destination);

}  // namespace eng
