// One frame of the real game in its busiest built scenes: the title while the logo swings on its
// chain, and the hub with its clouds, stars, loops and the car skeleton. On the null renderer
// (the game's logic alone) and drawn through the offscreen OpenGL renderer in a 960 × 640
// drawable (logic, drawing and Mesa's software rasterising; no read-back).
#include <benchmark/benchmark.h>

#include "engine/render/renderer_internal.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "support/harness.hpp"

namespace {

void runScene(benchmark::State& state, double settleMs, bool drawn) {
    support::HarnessOptions options;
    if (drawn) {
        options.pictures = true;
        options.pixelW = 960;
        options.pixelH = 640;
    }
    support::Harness h(options);
    if (drawn && !h.pictures()) {
        state.SkipWithError("no offscreen OpenGL renderer");
        return;
    }
    eng::SdlRenderer* sdl = eng::sdlRendererOf(h.engine().renderer());
    if (sdl) sdl->setKeepFrames(false);
    h.bootGame();
    h.advance(settleMs);
    const std::uint64_t calls = sdl ? sdl->geometryCalls() : 0;
    for (auto _ : state) h.frames(1);
    if (sdl && state.iterations() > 0)
        state.counters["calls/frame"] = double(sdl->geometryCalls() - calls) / double(state.iterations());
}

// A fixed count keeps every measured frame inside the title (5 s to 10 s).
void BM_TitleFrame(benchmark::State& state) { runScene(state, 5000, false); }
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_HubFrame(benchmark::State& state) { runScene(state, 30000, false); }
BENCHMARK(BM_HubFrame)->Unit(benchmark::kMicrosecond);

void BM_TitleFrameDrawn(benchmark::State& state) { runScene(state, 5000, true); }
BENCHMARK(BM_TitleFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);

void BM_HubFrameDrawn(benchmark::State& state) { runScene(state, 30000, true); }
BENCHMARK(BM_HubFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
