/*
 * Feeds JSON text straight to loadEmitterConfig and checks the returned config, the error text and
 * the captured log lines. The tests fix two kinds of outcome: text that is not a JSON object fails
 * with an error, while a well-formed object still loads when single values are unusable, because
 * those are replaced or clamped. Tests expecting success go through loadOk; the broken-input test
 * calls the loader itself. Expected values are in the engine's y-down convention, whereas the JSON
 * is y-up.
 */
#include "engine/particles/emitter_config.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "support/log_capture.hpp"

namespace {

using eng::EmitterConfig;
using eng::GlBlendFactor;
using eng::loadEmitterConfig;
using eng::ParticleBlend;

// Collects log lines for the duration of a test.
using support::LogCapture;

// The failed expectation does not end the test, so value_or supplies a default config rather than
// reading an empty optional. The input text is printed to tell the cases of a table apart.
EmitterConfig loadOk(const std::string& text) {
    const auto r = loadEmitterConfig(text, "test.json");
    EXPECT_TRUE(r.ok()) << text << ": " << r.error;
    return r.value.value_or(EmitterConfig{});
}

TEST(EmitterConfig, EmptyObjectGivesTheDocumentedDefaults) {
    // The capture has to exist before the load, or lines logged while parsing would be missed.
    LogCapture log;
    const EmitterConfig c = loadOk("{}");
    EXPECT_EQ(c.maxParticles, 0);
    EXPECT_EQ(c.duration, -1.0);
    EXPECT_EQ(c.type, eng::EmitterType::Gravity);
    EXPECT_EQ(c.blendSource, GlBlendFactor::SrcAlpha);
    EXPECT_EQ(c.blendDestination, GlBlendFactor::OneMinusSrcAlpha);
    EXPECT_EQ(c.blend, ParticleBlend::Normal);
    // A missing lifespan ends up at the minimum rather than at zero, the same result as an
    // explicit 0.
    EXPECT_EQ(c.particleLifespan, EmitterConfig::kMinLifespan);
    EXPECT_EQ(c.startColor.a, 0.0);
    EXPECT_EQ(c.finishParticleSize, 0.0);
    EXPECT_TRUE(c.textureFileName.empty());
    // Absent keys are normal and must not be logged, unlike present keys with unusable values.
    EXPECT_TRUE(log.lines.empty());
}

TEST(EmitterConfig, YUpFileIsConvertedOnceAndVariancesStay) {
    const EmitterConfig c = loadOk(R"({
        "angle": 90, "angleVariance": 10, "gravityx": 5, "gravityy": -100,
        "tangentialAcceleration": 30, "tangentialAccelVariance": 4,
        "rotatePerSecond": 45, "rotatePerSecondVariance": 6,
        "radialAcceleration": 7, "radialAccelVariance": 2, "speed": 50, "speedVariance": 3,
        "rotationStart": 20, "rotationEnd": 80, "emitterType": 1,
        "sourcePositionx": 300, "sourcePositiony": 200, "textureImageData": "H4sI", "unknownKey": [1, 2]
    })");
    // Flipping the y axis reverses the sense of rotation, so angle 90 becomes -90, and the
    // tangential and per-second rotation values change sign too. Converting twice would give 90
    // again and fail here.
    EXPECT_EQ(c.angle, -90.0);
    // A variance is a spread around its base value, so mirroring the axis leaves it as it was.
    EXPECT_EQ(c.angleVariance, 10.0);
    EXPECT_EQ(c.gravityX, 5.0);
    EXPECT_EQ(c.gravityY, 100.0);
    EXPECT_EQ(c.tangentialAcceleration, -30.0);
    EXPECT_EQ(c.tangentialAccelVariance, 4.0);
    EXPECT_EQ(c.rotatePerSecond, -45.0);
    EXPECT_EQ(c.rotatePerSecondVariance, 6.0);
    // Radial acceleration points along the line to the centre, which mirroring does not reverse.
    EXPECT_EQ(c.radialAcceleration, 7.0);
    EXPECT_EQ(c.radialAccelVariance, 2.0);
    EXPECT_EQ(c.speed, 50.0);
    // Sprite spin is already clockwise on screen in the file.
    EXPECT_EQ(c.rotationStart, 20.0);
    EXPECT_EQ(c.rotationEnd, 80.0);
    EXPECT_EQ(c.type, eng::EmitterType::Radial);
}

TEST(EmitterConfig, ReadsEveryKeyIncludingSpellingVariants) {
    const EmitterConfig c = loadOk(R"({
        "maxParticles": 120, "duration": 2.5, "sourcePositionVariancex": 11, "sourcePositionVariancey": "12",
        "maxRadius": 40, "maxRadiusVariance": 4, "minRadius": 5, "minRadiusVariance": 1,
        "particleLifeSpan": 1.5, "particleLifeSpanVariance": 0.25,
        "startParticleSize": 16, "startParticleSizeVariance": 2,
        "finishParticleSize": -1, "FinishParticleSizeVariance": 3,
        "rotationStartVariance": 9, "rotationEndVariance": 8, "rotationIsDir": true,
        "startColorRed": 0.1, "startColorGreen": 0.2, "startColorBlue": 0.3, "startColorAlpha": 0.4,
        "startColorVarianceRed": 0.01, "startColorVarianceAlpha": 0.04,
        "finishColorRed": 0.5, "finishColorGreen": 0.6, "finishColorBlue": 0.7, "finishColorAlpha": 0.8,
        "finishColorVarianceBlue": 0.07, "textureFileName": "smoke.png"
    })");
    EXPECT_EQ(c.maxParticles, 120);
    EXPECT_EQ(c.duration, 2.5);
    EXPECT_EQ(c.sourcePositionVarianceX, 11.0);
    // The file gives this one as the string "12", so numeric strings have to be accepted as
    // numbers.
    EXPECT_EQ(c.sourcePositionVarianceY, 12.0);
    EXPECT_EQ(c.maxRadius, 40.0);
    EXPECT_EQ(c.minRadiusVariance, 1.0);
    // The key here is spelled particleLifeSpan, while other tests use particleLifespan; both must
    // reach the same field.
    EXPECT_EQ(c.particleLifespan, 1.5);
    EXPECT_EQ(c.particleLifespanVariance, 0.25);
    EXPECT_EQ(c.startParticleSize, 16.0);
    // A finish size of -1 is a marker, not a size, and has to survive the clamping of negative
    // sizes.
    EXPECT_EQ(c.finishParticleSize, EmitterConfig::kSameAsStartSize);
    EXPECT_EQ(c.finishParticleSizeVariance, 3.0);
    EXPECT_EQ(c.rotationEndVariance, 8.0);
    EXPECT_TRUE(c.rotationIsDir);
    // Exact comparison demands full double precision: 0.2 passed through a float would no longer
    // equal this literal.
    EXPECT_EQ(c.startColor.g, 0.2);
    EXPECT_EQ(c.startColorVariance.a, 0.04);
    EXPECT_EQ(c.finishColor.a, 0.8);
    EXPECT_EQ(c.finishColorVariance.b, 0.07);
    EXPECT_EQ(c.textureFileName, "smoke.png");
}

struct ClampCase {
    const char* json;
    int maxParticles;
    double lifespan;
    double startSize;
    double finishSize;
};

TEST(EmitterConfig, ClampsCountLifespanAndSizes) {
    // Counts are limited to 0..4096 and lose their fraction, so 10.9 gives 10. Lifespans below
    // 0.01 are raised to it, also when the key is absent. Negative sizes become 0, so a finish
    // size of -0.5 gives 0 while exactly -1 is kept.
    const ClampCase cases[] = {
        {R"({"maxParticles": 99999, "particleLifespan": 0})", 4096, 0.01, 0, 0},
        {R"({"maxParticles": -5, "particleLifespan": -3})", 0, 0.01, 0, 0},
        {R"({"maxParticles": 10.9, "particleLifespan": 0.5})", 10, 0.5, 0, 0},
        {R"({"startParticleSize": -4, "finishParticleSize": -0.5})", 0, 0.01, 0, 0},
        {R"({"startParticleSize": 8, "finishParticleSize": -1})", 0, 0.01, 8, -1},
        {R"({"maxParticles": "250", "particleLifespan": " 2 "})", 250, 2, 0, 0},
    };
    for (const ClampCase& k : cases) {
        const EmitterConfig c = loadOk(k.json);
        EXPECT_EQ(c.maxParticles, k.maxParticles) << k.json;
        EXPECT_EQ(c.particleLifespan, k.lifespan) << k.json;
        EXPECT_EQ(c.startParticleSize, k.startSize) << k.json;
        EXPECT_EQ(c.finishParticleSize, k.finishSize) << k.json;
    }
}

TEST(EmitterConfig, NonFiniteNumbersBecomeZeroWithOneLogLine) {
    LogCapture log;
    // Numbers too large for a double must not sink the whole file; strings may spell NaN outright.
    const EmitterConfig c = loadOk(R"({"speed": 1e400, "angle": "nan", "gravityy": -1e400,
                                      "maxParticles": "inf", "duration": 3,
                                      "textureFileName": "spark\"1e400.png"})");
    EXPECT_EQ(c.speed, 0.0);
    EXPECT_EQ(c.angle, 0.0);
    EXPECT_EQ(c.gravityY, 0.0);
    EXPECT_EQ(c.maxParticles, 0);
    EXPECT_EQ(c.duration, 3.0);
    // The escaped quote followed by 1e400 sits inside a string, so handling of oversized numbers
    // must respect string boundaries and leave this text alone.
    EXPECT_EQ(c.textureFileName, "spark\"1e400.png");
    // Four values are non-finite here, yet the file gets a single line, which keeps a bad file
    // from flooding the log.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_TRUE(log.any("test.json"));
    EXPECT_TRUE(log.any("angle"));
}

TEST(EmitterConfig, UnknownTypeMeansGravityAndIsLogged) {
    LogCapture log;
    const EmitterConfig c = loadOk(R"({"emitterType": 3})");
    EXPECT_EQ(c.type, eng::EmitterType::Gravity);
    EXPECT_TRUE(log.any("emitterType"));
}

TEST(EmitterConfig, BrokenFilesAreErrorsNamingTheFile) {
    // Covers empty and truncated text, valid JSON whose root is not an object, and a raw control
    // character as a value.
    const char* cases[] = {
        "",
        "   ",
        R"({"maxParticles": 10, "angle": )",  // truncated
        R"({"maxParticles": 10)",
        "[1, 2, 3]",
        "42",
        "\"text\"",
        "null",
        R"({"speed": NaN})",  // not JSON
        "{\"a\":\x01}",
    };
    for (const char* text : cases) {
        const auto r = loadEmitterConfig(text, "broken.json");
        EXPECT_FALSE(r.ok()) << text;
        EXPECT_NE(r.error.find("broken.json"), std::string::npos) << text;
    }
}

// The factors are doubles so that fractional and oversized inputs such as 771.5 and 1e9 can be
// expressed.
struct BlendCase {
    double src, dst;
    ParticleBlend blend;
    bool logged;
};

TEST(EmitterConfig, BlendPairsMapToModes) {
    // Known factors without a matching mode, such as 772 with 773, give Custom and no log line. An
    // unknown factor on either side discards the whole pair: 1e9 with 1 gives Normal, not
    // Additive.
    const BlendCase cases[] = {
        {770, 771, ParticleBlend::Normal, false},   {1, 771, ParticleBlend::Normal, false},
        {770, 1, ParticleBlend::Additive, false},   {1, 1, ParticleBlend::AdditiveOneOne, false},
        {774, 0, ParticleBlend::Modulate, false},   {0, 768, ParticleBlend::Modulate, false},
        {774, 771, ParticleBlend::Multiply, false}, {772, 773, ParticleBlend::Custom, false},
        {769, 775, ParticleBlend::Custom, false},   {12, 34, ParticleBlend::Normal, true},
        {770, 771.5, ParticleBlend::Normal, true},  {-1, 771, ParticleBlend::Normal, true},
        {1e9, 1, ParticleBlend::Normal, true},
    };
    for (const BlendCase& k : cases) {
        // A fresh capture for each case keeps a line logged by one pair from counting for the
        // next.
        LogCapture log;
        // std::to_string writes six decimals, so 770 arrives as 770.000000 and must still be taken
        // as a whole number.
        const std::string json = "{\"blendFuncSource\": " + std::to_string(k.src) +
                                 ", \"blendFuncDestination\": " + std::to_string(k.dst) + "}";
        const EmitterConfig c = loadOk(json);
        EXPECT_EQ(c.blend, k.blend) << json;
        EXPECT_EQ(!log.lines.empty(), k.logged) << json;
        if (k.logged) {
            EXPECT_EQ(c.blendSource, GlBlendFactor::SrcAlpha);
            EXPECT_EQ(c.blendDestination, GlBlendFactor::OneMinusSrcAlpha);
        } else {
            // The enumerators carry the file's numbers as their values, so the cast compares them
            // directly.
            EXPECT_EQ(static_cast<double>(c.blendSource), k.src);
            EXPECT_EQ(static_cast<double>(c.blendDestination), k.dst);
        }
    }
}

}  // namespace
