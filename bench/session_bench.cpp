// Memory over a long session: the heap after each of 200 trips from the hub to another scene and
// back, on the real game driven headless. The silent desktop session (no sound device: the
// virtual mixer keeping only what still sounds) must stay flat; with the mixer's full history,
// as the tests keep it, the growth per trip is shown for comparison.
#include <benchmark/benchmark.h>
#include <malloc.h>

#include "engine/audio/virtual_backend.hpp"
#include "engine/core/log.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/gamestate.hpp"
#include "support/harness.hpp"

namespace {

double heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd);
}

bool settled(support::Harness& h, const std::string& name) {
    auto& s = h.engine().scenes();
    return s.current() == name && !s.isMoving() && !s.hasPendingMove();
}

// One trip: a tap on the laboratory, the curtain down and up into it, the back key, and the
// curtain back to the hub, where the controls open again.
bool trip(support::Harness& h) {
    auto& stuff = h.game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    const eng::Bounds b = stuff.gfx.at("laboratory")->contentBounds();
    // Its left part: the garage stands in front of its right half.
    h.tap(b.xMin + 0.2 * (b.xMax - b.xMin), (b.yMin + b.yMax) / 2);
    if (!h.advanceUntil([&] { return settled(h, "laboratory"); }, 10000)) return false;
    h.advance(500);
    h.back();
    if (!h.advanceUntil([&] { return settled(h, "gamescreen") && h.game().state.buttonsactive == 1; }, 10000))
        return false;
    h.advance(500);
    return true;
}

void runTrips(benchmark::State& state, bool history) {
    for (auto _ : state) {
        support::Harness h;
        // The desktop prints its log; the harness's own record of every line is not the game's.
        eng::setLogSink([](std::uint64_t, std::string_view) {});
        h.mixer().setKeepHistory(history);
        h.bootGame();
        h.advance(30000);
        if (!settled(h, "gamescreen")) {
            state.SkipWithError("the game never settled at the hub");
            return;
        }
        // The first trips build and cache what every later one reuses.
        for (int i = 0; i < 20; ++i)
            if (!trip(h)) {
                state.SkipWithError("a trip did not come back to the hub");
                return;
            }
        const double before = heapBytes();
        constexpr int kTrips = 200;
        for (int i = 0; i < kTrips; ++i)
            if (!trip(h)) {
                state.SkipWithError("a trip did not come back to the hub");
                return;
            }
        state.counters["bytes/trip"] = (heapBytes() - before) / kTrips;
        state.counters["records"] = static_cast<double>(h.mixer().plays().size());
    }
}

void BM_SilentSessionTrips(benchmark::State& state) { runTrips(state, false); }
BENCHMARK(BM_SilentSessionTrips)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_RecordedSessionTrips(benchmark::State& state) { runTrips(state, true); }
BENCHMARK(BM_RecordedSessionTrips)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
