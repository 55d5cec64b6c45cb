// The hand-over from the title to the hub as the player meets it: the real title runs on the
// game's built resources until its second pan starts, then every frame of the pan and those that
// build and show the hub are timed one by one. The slowest of them is what the player sees as a freeze; it must fit in
// one frame (16 ms). On the null renderer (pictures decoded, nothing drawn) and, where Mesa's
// software OpenGL is available, through the offscreen renderer (textures made and drawn too).
// Both in the desktop window's 960 x 640 pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "game/hub/startscreen.hpp"
#include "support/harness.hpp"

namespace {

bool reached(support::Harness& h, const std::string& step) {
    auto* title = dynamic_cast<game::startscreen*>(h.engine().scenes().find("startscreen"));
    return title && title->reached(step);
}

bool hubSettled(support::Harness& h) {
    auto& s = h.engine().scenes();
    return s.current() == "gamescreen" && !s.isMoving() && !s.hasPendingMove();
}

void handOver(benchmark::State& state, bool pictures) {
    for (auto _ : state) {
        support::HarnessOptions o;
        o.pictures = pictures;
        // The desktop window's size: content scale 2, so the "@2x" pictures are read.
        o.pixelW = 960;
        o.pixelH = 640;
        support::Harness h(o);
        if (pictures && !h.pictures()) {
            state.SkipWithError("no offscreen OpenGL renderer here");
            return;
        }
        h.bootGame();
        if (!h.advanceUntil([&] { return reached(h, "secondpan"); }, 40000)) {
            state.SkipWithError("the title never reached its second pan");
            return;
        }
        // Frame by frame through the pan (the hub's pictures are read meanwhile) until the hub
        // has shown.
        double slowest = 0;
        for (int settled = 0; settled < 3;) {
            const auto t0 = std::chrono::steady_clock::now();
            h.frames(1);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - t0;
            slowest = std::max(slowest, took.count());
            // Frames come at the display's pace, as in the window.
            std::this_thread::sleep_until(t0 + std::chrono::microseconds(16667));
            if (hubSettled(h)) ++settled;
        }
        state.SetIterationTime(slowest);
    }
}

void BM_HubHandOverNullRenderer(benchmark::State& state) { handOver(state, false); }
BENCHMARK(BM_HubHandOverNullRenderer)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_HubHandOverOffscreenGL(benchmark::State& state) { handOver(state, true); }
BENCHMARK(BM_HubHandOverOffscreenGL)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
