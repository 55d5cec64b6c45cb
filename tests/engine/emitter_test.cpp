#include "engine/particles/emitter.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "engine/core/affine.hpp"

namespace {

using eng::Affine;
using eng::Emitter;
using eng::EmitterConfig;
using eng::EmitterState;

constexpr double kFrame = 1.0 / 60.0;

EmitterConfig fromJson(const std::string& text) {
    auto r = eng::loadEmitterConfig(text, "fixture.json");
    EXPECT_TRUE(r.ok()) << r.error;
    return r.value.value_or(EmitterConfig{});
}

void run(Emitter& e, int frames, const Affine& t = Affine{}) {
    for (int i = 0; i < frames; ++i) e.update(kFrame, t);
}

// A steady fountain: 60 particles living 1 s, so one particle per frame.
const char* kFountain = R"({"maxParticles": 60, "particleLifespan": 1, "speed": 100, "angle": 90,
                            "startParticleSize": 8, "startColorAlpha": 1, "finishColorAlpha": 1})";

TEST(Emitter, YUpFilesMoveTheWayTheEditorShows) {
    // Angle 90 goes up the screen.
    Emitter up(fromJson(R"({"maxParticles": 50, "particleLifespan": 2, "speed": 100, "angle": 90})"), 1);
    run(up, 30);
    ASSERT_FALSE(up.particles().empty());
    for (const auto& p : up.particles()) {
        EXPECT_LT(p.y, 0.0);
        EXPECT_LT(p.vy, 0.0);
        EXPECT_NEAR(p.x, 0.0, 1e-9);
    }

    // gravityy -100 pulls down.
    Emitter fall(fromJson(R"({"maxParticles": 50, "particleLifespan": 2, "gravityy": -100})"), 1);
    run(fall, 30);
    ASSERT_FALSE(fall.particles().empty());
    for (const auto& p : fall.particles()) EXPECT_GT(p.vy, 0.0);

    // A positive tangential acceleration turns counter-clockwise on screen: a particle right of the
    // centre heads up, one left of it heads down.
    Emitter swirl(fromJson(R"({"maxParticles": 100, "particleLifespan": 2, "tangentialAcceleration": 50,
                               "sourcePositionVariancex": 20})"),
                  1);
    run(swirl, 30);
    int checked = 0;
    for (const auto& p : swirl.particles()) {
        if (std::abs(p.x) < 1.0) continue;
        EXPECT_EQ(p.vy<0.0, p.x> 0.0) << "x=" << p.x << " vy=" << p.vy;
        ++checked;
    }
    EXPECT_GT(checked, 10);
}

TEST(Emitter, RadialModeStartsLeftOfCentreAndTurnsCounterClockwise) {
    Emitter e(fromJson(R"({"emitterType": 1, "maxParticles": 100, "particleLifespan": 1,
                           "maxRadius": 50, "minRadius": 10, "rotatePerSecond": 90})"),
              1);
    e.update(0.1);
    ASSERT_FALSE(e.particles().empty());
    // The first particle was born early in the frame: its radius shrank towards 10 and it turned
    // counter-clockwise on screen from the left of the centre, that is downwards.
    const auto& p = e.particles().front();
    const double age = 1.0 - p.life;
    EXPECT_GT(age, 0.05);
    const double radius = 50.0 - 40.0 * age;
    const double turned = 90.0 * age * M_PI / 180.0;
    EXPECT_NEAR(std::hypot(p.x, p.y), radius, 1e-9);
    EXPECT_NEAR(p.x, -radius * std::cos(turned), 1e-9);
    EXPECT_NEAR(p.y, radius * std::sin(turned), 1e-9);
    EXPECT_GT(p.y, 0.0);
}

struct RateCase {
    const char* json;
    int frames;
    std::size_t minCount, maxCount;
    EmitterState state;
};

TEST(Emitter, RateAndDuration) {
    const RateCase cases[] = {
        // 10 per second: half a second gives 5 (give or take the accumulator's rounding).
        {R"({"maxParticles": 10, "particleLifespan": 1})", 30, 4, 5, EmitterState::Playing},
        // A continuous emitter settles near a full pool, never above it.
        {R"({"maxParticles": 10, "particleLifespan": 1})", 240, 9, 10, EmitterState::Playing},
        // Duration 0 emits nothing and stops at once.
        {R"({"maxParticles": 10, "particleLifespan": 1, "duration": 0})", 1, 0, 0, EmitterState::Stopped},
        // Duration 0.5 s emits about 5, then stops; the particles live on.
        {R"({"maxParticles": 10, "particleLifespan": 1, "duration": 0.5})", 31, 4, 5, EmitterState::Stopped},
        // ... until they die.
        {R"({"maxParticles": 10, "particleLifespan": 1, "duration": 0.5})", 100, 0, 0, EmitterState::Stopped},
        // An empty pool never emits.
        {R"({"maxParticles": 0, "particleLifespan": 1})", 60, 0, 0, EmitterState::Playing},
        // The cap holds, even for files asking for more.
        {R"({"maxParticles": 50000, "particleLifespan": 2})", 150, 4000, 4096, EmitterState::Playing},
    };
    for (const RateCase& k : cases) {
        Emitter e(fromJson(k.json), 3);
        run(e, k.frames);
        EXPECT_GE(e.particleCount(), k.minCount) << k.json << " after " << k.frames;
        EXPECT_LE(e.particleCount(), k.maxCount) << k.json << " after " << k.frames;
        EXPECT_EQ(e.state(), k.state) << k.json;
    }
}

TEST(Emitter, StepIsClampedSoAStallCannotBurst) {
    const char* json = R"({"maxParticles": 1000, "particleLifespan": 10})";  // 100 per second
    struct Case {
        double dt;
        std::size_t minCount, maxCount;
    } cases[] = {{5.0, 9, 10}, {0.1, 9, 10},         {0.05, 4, 5},
                 {-1.0, 0, 0}, {std::nan(""), 0, 0}, {INFINITY, 9, 10}};
    for (const Case& k : cases) {
        Emitter e(fromJson(json), 1);
        e.update(k.dt);
        EXPECT_GE(e.particleCount(), k.minCount) << "dt " << k.dt;
        EXPECT_LE(e.particleCount(), k.maxCount) << "dt " << k.dt;
        EXPECT_LE(e.elapsed(), 0.1) << "dt " << k.dt;
    }
}

// Finite but huge values overflow in the motion: such particles are dropped, so nothing the
// renderer gets is non-finite or out of float range.
TEST(Emitter, HugeValuesNeverGiveParticlesBeyondFloatRange) {
    const char* files[] = {
        R"({"maxParticles": 50, "particleLifespan": 5, "speed": 1e308})",
        R"({"maxParticles": 50, "particleLifespan": 5, "speed": 1e30, "gravityy": 1e308})",
        R"({"maxParticles": 50, "particleLifespan": 5, "sourcePositionVariancex": 1e308})",
        R"({"maxParticles": 50, "particleLifespan": 5, "startParticleSize": 1e308, "finishParticleSize": 1e308,
            "rotationEnd": 1e308, "rotationStart": -1e308})",
        R"({"maxParticles": 50, "particleLifespan": 5, "emitterType": 1, "maxRadius": 1e308, "minRadius": -1e308})",
    };
    for (const char* json : files) {
        Emitter e(fromJson(json), 3);
        for (int f = 0; f < 120; ++f) {
            e.update(kFrame);
            for (const auto& p : e.particles()) {
                for (double v : {p.x, p.y, p.size, p.rotation})
                    ASSERT_TRUE(std::isfinite(v) && std::abs(v) < 3e38) << json << " frame " << f;
            }
        }
    }
}

TEST(Emitter, NewParticlesAdvanceByTheirShareOfTheFrame) {
    // 100 per second in a 0.1 s step: the first is 0.09 s old, the last was born at the step's end.
    Emitter e(fromJson(R"({"maxParticles": 200, "particleLifespan": 2, "speed": 100})"), 1);
    e.update(0.1);
    ASSERT_GE(e.particleCount(), 9u);
    EXPECT_NEAR(e.particles().front().x, 9.0, 1e-6);
    EXPECT_LE(e.particles().back().x, 1.0 + 1e-6);
}

TEST(Emitter, DeadParticlesLeaveTheOthersInBirthOrder) {
    // Every particle flies right at the same speed, so older ones are further right. Lifespans
    // vary, so deaths happen in the middle of the list; swap-with-last removal would break the order.
    Emitter e(fromJson(R"({"maxParticles": 200, "particleLifespan": 1, "particleLifespanVariance": 0.9,
                           "speed": 60})"),
              9);
    for (int frame = 0; frame < 180; ++frame) {
        e.update(kFrame);
        const auto ps = e.particles();
        for (std::size_t i = 1; i < ps.size(); ++i) ASSERT_GE(ps[i - 1].x, ps[i].x) << "frame " << frame;
    }
}

TEST(Emitter, EachEmitterHasItsOwnRepeatableGenerator) {
    const char* json = R"({"maxParticles": 60, "particleLifespan": 1, "speed": 50, "speedVariance": 40,
                           "angleVariance": 180, "sourcePositionVariancex": 30})";
    Emitter a(fromJson(json), 5), b(fromJson(json), 5), c(fromJson(json), 6);
    run(a, 20);
    run(b, 20);
    run(c, 20);
    ASSERT_EQ(a.particleCount(), b.particleCount());
    bool differs = false;
    for (std::size_t i = 0; i < a.particleCount(); ++i) {
        EXPECT_EQ(a.particles()[i].x, b.particles()[i].x);
        EXPECT_EQ(a.particles()[i].vy, b.particles()[i].vy);
        if (i < c.particleCount() && c.particles()[i].x != a.particles()[i].x) differs = true;
    }
    EXPECT_TRUE(differs);
}

// The state table: what each call does from each state, and whether the emitter then emits and
// whether its particles move.
TEST(Emitter, StateTable) {
    using Action = std::function<void(Emitter&)>;
    const Action toPaused = [](Emitter& e) { e.pause(); };
    const Action toStopped = [](Emitter& e) { e.stop(); };
    const Action none = [](Emitter&) {};
    struct Case {
        const char* name;
        Action setup;
        Action action;
        EmitterState state;
        bool emits;
        bool moves;
    } cases[] = {
        {"playing start", none, [](Emitter& e) { e.start(); }, EmitterState::Playing, true, true},
        {"playing stop", none, [](Emitter& e) { e.stop(); }, EmitterState::Stopped, false, true},
        {"playing pause", none, [](Emitter& e) { e.pause(); }, EmitterState::Paused, false, false},
        {"paused start", toPaused, [](Emitter& e) { e.start(); }, EmitterState::Playing, true, true},
        {"paused stop", toPaused, [](Emitter& e) { e.stop(); }, EmitterState::Stopped, false, true},
        {"paused pause", toPaused, [](Emitter& e) { e.pause(); }, EmitterState::Paused, false, false},
        {"stopped start", toStopped, [](Emitter& e) { e.start(); }, EmitterState::Playing, true, true},
        {"stopped stop", toStopped, [](Emitter& e) { e.stop(); }, EmitterState::Stopped, false, true},
        {"stopped pause", toStopped, [](Emitter& e) { e.pause(); }, EmitterState::Paused, false, false},
    };
    for (const Case& k : cases) {
        Emitter e(fromJson(kFountain), 2);
        run(e, 20);
        k.setup(e);
        k.action(e);
        EXPECT_EQ(e.state(), k.state) << k.name;
        EXPECT_EQ(eng::emitterStateName(e.state()), k.state == EmitterState::Playing  ? "playing"
                                                    : k.state == EmitterState::Paused ? "paused"
                                                                                      : "stopped")
            << k.name;
        const std::size_t before = e.particleCount();
        const double firstY = e.particles().front().y;
        e.update(kFrame);
        // One frame: the fountain adds one particle and loses none (they live 1 s).
        EXPECT_EQ(e.particleCount() > before, k.emits) << k.name;
        EXPECT_EQ(e.particles().front().y != firstY, k.moves) << k.name;
    }
}

TEST(Emitter, DurationOverStopsAndStartRestartsTheClockKeepingParticles) {
    Emitter e(fromJson(R"({"maxParticles": 60, "particleLifespan": 1, "duration": 0.25})"), 1);
    run(e, 20);
    EXPECT_EQ(e.state(), EmitterState::Stopped);
    const std::size_t alive = e.particleCount();
    EXPECT_GT(alive, 0u);
    e.start();
    EXPECT_EQ(e.state(), EmitterState::Playing);
    EXPECT_EQ(e.elapsed(), 0.0);
    EXPECT_EQ(e.particleCount(), alive);
    run(e, 5);
    EXPECT_GT(e.particleCount(), alive);
    EXPECT_EQ(e.state(), EmitterState::Playing);
}

TEST(Emitter, PauseResumesEmissionOrStartsAfresh) {
    // Paused while emitting: start resumes the same duration clock.
    Emitter a(fromJson(R"({"maxParticles": 60, "particleLifespan": 1, "duration": 0.5})"), 1);
    run(a, 15);
    a.pause();
    run(a, 100);
    const double elapsed = a.elapsed();
    a.start();
    EXPECT_EQ(a.elapsed(), elapsed);
    run(a, 16);
    EXPECT_EQ(a.state(), EmitterState::Stopped);

    // Paused after emission ended: start begins a new emission.
    Emitter b(fromJson(R"({"maxParticles": 60, "particleLifespan": 1, "duration": 0.1})"), 1);
    run(b, 10);
    ASSERT_EQ(b.state(), EmitterState::Stopped);
    b.pause();
    b.start();
    EXPECT_EQ(b.elapsed(), 0.0);
    const std::size_t n = b.particleCount();
    b.update(kFrame);
    EXPECT_GT(b.particleCount(), n);
}

TEST(Emitter, ColourOverridesReachOnlyLaterParticlesAndKeepTheFilesOtherChannels) {
    // A smoke file: start and finish rgb get replaced, the finish alpha (0.25) must stay.
    Emitter e(fromJson(R"({"maxParticles": 60, "particleLifespan": 1,
        "startColorRed": 1, "startColorGreen": 1, "startColorBlue": 1, "startColorAlpha": 1,
        "finishColorRed": 1, "finishColorGreen": 1, "finishColorBlue": 1, "finishColorAlpha": 0.25})"),
              1);
    run(e, 10);
    const std::size_t old = e.particleCount();
    using eng::ColorChannel;
    e.setColor(ColorChannel::StartRed, 0.2);
    e.setColor(ColorChannel::StartGreen, 0.4);
    e.setColor(ColorChannel::StartBlue, 0.6);
    e.setColor(ColorChannel::StartAlpha, 0.8);
    e.setColor(ColorChannel::FinishRed, 0.1);
    e.setColor(ColorChannel::FinishGreen, 0.3);
    e.setColor(ColorChannel::FinishBlue, std::nan(""));
    EXPECT_EQ(e.config().finishColor.a, 0.25);
    EXPECT_EQ(e.config().finishColor.b, 0.0);
    run(e, 10);
    ASSERT_GT(e.particleCount(), old);
    for (std::size_t i = 0; i < e.particleCount(); ++i) {
        const auto& p = e.particles()[i];
        if (i < old) {
            EXPECT_EQ(p.dr, 0.0);  // white to white: untouched by the override
            continue;
        }
        // Colour at the particle's age, and its change per second, say where it ends up.
        EXPECT_NEAR(p.r + p.dr * p.life, 0.1, 1e-9);
        EXPECT_NEAR(p.g + p.dg * p.life, 0.3, 1e-9);
        EXPECT_NEAR(p.b + p.db * p.life, 0.0, 1e-9);
        EXPECT_NEAR(p.a + p.da * p.life, 0.25, 1e-9);
        EXPECT_NEAR(p.a - p.da * (1.0 - p.life), 0.8, 1e-9);
    }
}

TEST(Emitter, AbsoluteParticlesStayWhereTheyWereBornWhileTheEmitterMoves) {
    // Still particles (speed 0): any movement on screen comes from the transform alone.
    const char* json = R"({"maxParticles": 120, "particleLifespan": 2})";
    Emitter abs(fromJson(json), 1), rel(fromJson(json), 1);
    abs.setPositionMode(eng::PositionMode::Absolute);
    // The emitter and its parent: the parent scales and turns, the emitter slides right.
    auto transformAt = [](int frame) {
        return Affine::trs(10.0 + 3.0 * frame, 20.0, frame * 0.5, 1.0 + frame * 0.01, 1.0) *
               Affine::translate(40, 0);
    };
    for (int f = 0; f < 30; ++f) {
        abs.update(kFrame, transformAt(f));
        rel.update(kFrame, transformAt(f));
    }
    const auto scenePosAbs = [](const eng::Particle& p) { return p.birthToScene.apply(p.x, p.y); };
    std::vector<eng::Point> before;
    for (const auto& p : abs.particles()) before.push_back(scenePosAbs(p));
    const eng::Point relBefore = transformAt(29).apply(rel.particles().front().x, rel.particles().front().y);

    // Move on without emitting more, then compare where the same particles are drawn.
    abs.stop();
    rel.stop();
    for (int f = 30; f < 60; ++f) {
        abs.update(kFrame, transformAt(f));
        rel.update(kFrame, transformAt(f));
    }
    ASSERT_EQ(abs.particleCount(), before.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        EXPECT_TRUE(abs.particles()[i].absolute);
        const eng::Point now = scenePosAbs(abs.particles()[i]);
        EXPECT_NEAR(now.x, before[i].x, 1e-9);
        EXPECT_NEAR(now.y, before[i].y, 1e-9);
    }
    const eng::Point relNow = transformAt(59).apply(rel.particles().front().x, rel.particles().front().y);
    EXPECT_GT(std::hypot(relNow.x - relBefore.x, relNow.y - relBefore.y), 50.0);
    EXPECT_FALSE(rel.particles().front().absolute);
}

TEST(Emitter, AbsoluteSpawnPointsFollowTheMoveWithinTheFrame) {
    // 600 per second, one frame: 10 particles, spread along the emitter's 60-unit move, oldest
    // nearest the old position.
    Emitter e(fromJson(R"({"maxParticles": 600, "particleLifespan": 1})"), 1);
    e.setPositionMode(eng::PositionMode::Absolute);
    e.update(kFrame, Affine::translate(100, 50));
    const std::size_t first = e.particleCount();
    e.update(kFrame, Affine::translate(160, 50));
    ASSERT_GE(e.particleCount() - first, 9u);
    double last = 100.0;
    for (std::size_t i = first; i < e.particleCount(); ++i) {
        const auto& p = e.particles()[i];
        EXPECT_GE(p.birthToScene.tx, last - 1e-9);
        EXPECT_LE(p.birthToScene.tx, 160.0 + 1e-9);
        EXPECT_EQ(p.birthToScene.ty, 50.0);
        last = p.birthToScene.tx;
    }
    EXPECT_LT(e.particles()[first].birthToScene.tx, 115.0);
    EXPECT_GT(e.particles().back().birthToScene.tx, 150.0);

    // Switching the mode affects new particles only.
    e.setPositionMode(eng::PositionMode::Relative);
    e.update(kFrame, Affine::translate(160, 50));
    EXPECT_TRUE(e.particles().front().absolute);
    EXPECT_FALSE(e.particles().back().absolute);
}

TEST(Emitter, EmptyEmitterAnswersEverything) {
    Emitter e;
    e.update(kFrame);
    e.pause();
    e.start();
    e.stop();
    e.update(kFrame);
    EXPECT_EQ(e.particleCount(), 0u);
    EXPECT_EQ(e.blend(), eng::ParticleBlend::Normal);
    EXPECT_TRUE(e.textureFileName().empty());

    // A config pushed out of range through the writable copy still cannot misbehave.
    Emitter w(fromJson(kFountain), 1);
    w.config().particleLifespan = 0.0;
    w.config().maxParticles = 1 << 20;
    w.update(0.1);
    EXPECT_LE(w.particleCount(), 4096u);
}

}  // namespace
