// One frame of the real game in its busiest built scenes, on the null renderer: the title while
// the logo swings on its chain, and the hub with its clouds, stars, loops and the car skeleton.
#include <benchmark/benchmark.h>

#include "support/harness.hpp"

namespace {

void runScene(benchmark::State& state, double settleMs) {
    support::Harness h;
    h.bootGame();
    h.advance(settleMs);
    for (auto _ : state) h.frames(1);
}

void BM_TitleFrame(benchmark::State& state) { runScene(state, 5000); }
// A fixed count keeps every measured frame inside the title (5 s to 10 s).
BENCHMARK(BM_TitleFrame)->Unit(benchmark::kMicrosecond)->Iterations(300);

void BM_HubFrame(benchmark::State& state) { runScene(state, 30000); }
BENCHMARK(BM_HubFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
