// Memory over 100 washes in one process: the scripted child of the road test plays the whole
// road (car selection, pre-wash, the main wash's eight steps, podium, hub) 100 times headless on
// the fixed clock, the mixer keeping only what still sounds as a long desktop session does.
// Reports the peak resident size and the resident size of the first and the last ten washes;
// the game holds when the peak stays at most 200 MB and the last ten lie within 5% of the first.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sys/resource.h>

#include <fstream>
#include <numeric>
#include <unistd.h>

#include "engine/audio/virtual_backend.hpp"
#include "game/e2e/road_support.hpp"

namespace {

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double heapMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double peakMb() {
    struct rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_HundredWashes(benchmark::State& state) {
    for (auto _ : state) {
        roadtest::Child child({}, 0);
        child.h().mixer().setKeepHistory(false);
        if (!child.title()) {
            state.SkipWithError(child.why().c_str());
            return;
        }
        std::vector<double> rss, heap;
        for (int wash = 0; wash < 100; ++wash) {
            // The car in front stays: the same car each wash.
            if (!child.wash(0)) {
                state.SkipWithError(("wash " + std::to_string(wash) + ": " + child.why()).c_str());
                return;
            }
            rss.push_back(residentMb());
            heap.push_back(heapMb());
        }
        const double first = std::accumulate(rss.begin(), rss.begin() + 10, 0.0) / 10.0;
        const double last = std::accumulate(rss.end() - 10, rss.end(), 0.0) / 10.0;
        state.counters["heap_first10_MB"] = std::accumulate(heap.begin(), heap.begin() + 10, 0.0) / 10.0;
        state.counters["heap_last10_MB"] = std::accumulate(heap.end() - 10, heap.end(), 0.0) / 10.0;
        state.counters["log_lines"] = static_cast<double>(child.h().logLines().size());
        state.counters["washes"] = static_cast<double>(rss.size());
        state.counters["count"] = child.game().state.completedcars;
        state.counters["peak_MB"] = peakMb();
        state.counters["first10_MB"] = first;
        state.counters["mid10_MB"] = std::accumulate(rss.begin() + 45, rss.begin() + 55, 0.0) / 10.0;
        state.counters["last10_MB"] = last;
        state.counters["growth_pct"] = 100.0 * (last - first) / first;
        state.counters["holds"] = (peakMb() <= 200.0 && last <= first * 1.05) ? 1 : 0;
    }
}
BENCHMARK(BM_HundredWashes)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
