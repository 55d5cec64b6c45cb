// One frame of a busy wash bay's particles: 10 emitters holding about 200 particles each.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/core/affine.hpp"
#include "engine/particles/emitter.hpp"

namespace {

// Fills in the gravity and the radius settings alike, so the two emitter types differ in nothing
// but `type`.
eng::EmitterConfig benchConfig(eng::EmitterType type) {
    eng::EmitterConfig c;
    c.type = type;
    c.maxParticles = 200;
    c.particleLifespan = 1.5;
    c.particleLifespanVariance = 0.3;
    c.speed = 80;
    c.speedVariance = 20;
    c.angle = -90;
    c.angleVariance = 30;
    c.gravityY = 60;
    c.radialAcceleration = 10;
    c.tangentialAcceleration = 5;
    c.maxRadius = 60;
    c.minRadius = 5;
    c.rotatePerSecond = 90;
    c.startParticleSize = 12;
    c.finishParticleSize = 4;
    c.rotationEnd = 180;
    c.startColor = {1, 1, 1, 1};
    c.finishColor = {0.5, 0.7, 1, 0};
    c.sourcePositionVarianceX = 10;
    return c;
}

void BM_TenEmittersOneStep(benchmark::State& state) {
    std::vector<eng::Emitter> emitters;
    for (int i = 0; i < 10; ++i) {
        // Indices 0, 3, 6 and 9 are radial and the other six gravity; the index is also passed as
        // the second argument, so it differs per emitter and repeats from run to run.
        emitters.emplace_back(benchConfig(i % 3 == 0 ? eng::EmitterType::Radial : eng::EmitterType::Gravity),
                              static_cast<std::uint64_t>(i));
        // Odd indices go absolute, which gives both types a mix of modes: 3 and 9 are radial, 1, 5
        // and 7 gravity.
        if (i % 2) emitters.back().setPositionMode(eng::PositionMode::Absolute);
    }
    // Warm up to a steady, nearly full pool.
    for (int f = 0; f < 180; ++f)
        for (auto& e : emitters) e.update(1.0 / 60.0);
    // Counted once after the 3 s warm-up, twice the mean lifespan, and outside the timed loop; the
    // reported figure is therefore the starting load, not an average.
    std::size_t total = 0;
    for (auto& e : emitters) total += e.particleCount();
    double x = 0.0;
    for (auto _ : state) {
        // Moves one unit per iteration, so no two timed steps get the same transform.
        x += 1.0;
        const eng::Affine t = eng::Affine::translate(x, 0);
        for (auto& e : emitters) e.update(1.0 / 60.0, t);
        benchmark::ClobberMemory();
    }
    state.counters["particles"] = static_cast<double>(total);
}
BENCHMARK(BM_TenEmittersOneStep);

}  // namespace

BENCHMARK_MAIN();
