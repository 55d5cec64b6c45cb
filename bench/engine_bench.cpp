// One frame of the whole engine at a busy scene's load: 2,000 display objects in nested groups,
// 500 running tweens, 100 repeating timers and a few frame listeners. The update runs on the null
// renderer (goal: under 0.5 ms per frame); the draw of the same frame goes through the offscreen
// OpenGL renderer.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/app/engine.hpp"
#include "engine/tween/easing.hpp"
#include "support/offscreen_engine.hpp"

namespace {

void populate(eng::Engine& e) {
    std::vector<eng::ObjectRef> objects;
    for (int g = 0; g < 20; ++g) {
        auto group = e.newGroup(e.stage());
        group->setPosition(12.0 * g, 8.0 * g);
        for (int i = 0; i < 100; ++i) {
            eng::ObjectRef o;
            if (i % 2) {
                o = e.newRect(group, (i * 7) % 480, (i * 11) % 320, 16, 16);
            } else {
                o = e.newImageRect(group, "images/bench-missing.png", 24, 24);
                o->setPosition((i * 13) % 480, (i * 5) % 320);
            }
            o->setRotation(i * 3.0);
            objects.push_back(o);
        }
    }
    for (int i = 0; i < 500; ++i)
        e.tweens().to(objects[i * 4], {{eng::Prop::X, 400}, {eng::Prop::Rotation, 720}, {eng::Prop::Alpha, 0.3}},
                      {.timeMs = 1e9, .easing = eng::easing::inOutQuad});
    for (int i = 0; i < 100; ++i) e.timers().after(25.0 + 12.5 * (i % 8), [](eng::TimerHandle, int) {}, 0);
    for (int i = 0; i < 5; ++i) e.timers().onFrame([](const eng::FrameEvent&) {});
}

void BM_EngineUpdateFrame(benchmark::State& state) {
    eng::EngineOptions o;
    o.fixedStep = true;
    eng::Engine e(o, std::make_unique<eng::NullRenderer>());
    populate(e);
    e.step(0);
    for (auto _ : state) e.step(0);
    state.counters["objects"] = 2000;
}
BENCHMARK(BM_EngineUpdateFrame)->Unit(benchmark::kMicrosecond);

void BM_EngineDrawFrameOffscreen(benchmark::State& state) {
    auto renderer = support::OffscreenEngineRenderer::create(960, 640);
    if (!renderer) {
        state.SkipWithError("no offscreen OpenGL renderer");
        return;
    }
    eng::EngineOptions o;
    o.fixedStep = true;
    eng::Engine e(o, std::move(renderer));
    populate(e);
    e.step(0);
    for (auto _ : state) e.step(0);
}
BENCHMARK(BM_EngineDrawFrameOffscreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
