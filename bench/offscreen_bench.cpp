// Memory of the offscreen renderer drawing without read-back (setKeepFrames(false)): the hub
// drawn frame after frame in a 960 × 640 drawable. Resident memory and heap after 100 frames and
// after 1,000 must stay level: nothing may pile up per frame. (Without waiting for each frame, Mesa
// queued the unread frames: 460 MB of heap after 1,900 frames, 1,086 MB after 2,800.)
#include <benchmark/benchmark.h>
#include <malloc.h>

#include <fstream>

#include "engine/render/renderer_internal.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "support/harness.hpp"

namespace {

double heapMb() {
    const struct mallinfo2 m = mallinfo2();
    return static_cast<double>(m.uordblks + m.hblkhd) / (1024.0 * 1024.0);
}

double residentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * 4096.0 / (1024.0 * 1024.0);
}

void BM_HubFramesWithoutReadBack(benchmark::State& state) {
    for (auto _ : state) {
        support::HarnessOptions options;
        options.pictures = true;
        options.pixelW = 960;
        options.pixelH = 640;
        support::Harness h(options);
        eng::SdlRenderer* sdl = h.pictures() ? eng::sdlRendererOf(h.engine().renderer()) : nullptr;
        if (!sdl) {
            state.SkipWithError("no offscreen OpenGL renderer");
            return;
        }
        sdl->setKeepFrames(false);
        h.bootGame();
        h.advance(30000);
        h.frames(100);
        const double heap100 = heapMb(), rss100 = residentMb();
        h.frames(900);
        state.counters["heap100_MB"] = heap100;
        state.counters["heap1000_MB"] = heapMb();
        state.counters["rss100_MB"] = rss100;
        state.counters["rss1000_MB"] = residentMb();
        state.counters["atlas_pages"] = eng::TextureAtlas::livePages();
    }
}
BENCHMARK(BM_HubFramesWithoutReadBack)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
