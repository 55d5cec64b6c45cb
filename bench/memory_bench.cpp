// Peak resident memory through the title and into the hub, as the player meets them: runs the
// real executable (beside this program) for a fixed number of frames, long enough for the title
// to hand over to the hub and the hub to settle, and reads the child's peak resident set from the
// kernel (wait4's ru_maxrss). In a real window when DISPLAY is set (run it under Xvfb to measure
// the window's cost), else through SDL's offscreen driver. Two sound set-ups: whatever the
// machine has (silent on a machine without a sound card), and SDL's dummy driver, a device that
// always opens, so the cost of playing sound is measured everywhere.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::filesystem::path here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Peak resident kB of one run of frames frames, or a negative value on failure.
long peakRssKb(const std::filesystem::path& game, const std::filesystem::path& resources,
               const std::filesystem::path& documents, int frames, bool dummySound) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (dummySound) setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string g = game.string(), r = resources.string(), d = documents.string();
        const std::string n = std::to_string(frames);
        execl(g.c_str(), g.c_str(), "--resources", r.c_str(), "--documents", d.c_str(), "--window", "960x640",
              "--frames", n.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
    return usage.ru_maxrss;
}

// Frames: the title's pans and the hand-over take about 9 s; the rest is the hub at rest.
void BM_PeakRssTitleAndHub(benchmark::State& state) {
    const std::filesystem::path dir = here();
    const std::filesystem::path documents = std::filesystem::temp_directory_path() / "glimmerbay_memory_bench";
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);
    const int frames = static_cast<int>(state.range(0));
    const bool dummySound = state.range(1) != 0;
    long peak = 0;
    for (auto _ : state) {
        const long kb = peakRssKb(dir / "glimmerbay", dir / "resources", documents, frames, dummySound);
        if (kb < 0) {
            state.SkipWithError("the game did not run to its last frame");
            return;
        }
        if (kb > peak) peak = kb;
    }
    state.counters["peak_rss_MB"] = peak / 1024.0;
    state.counters["frames"] = frames;
    state.SetLabel(std::string(std::getenv("DISPLAY") ? "window" : "offscreen") +
                   (dummySound ? ", dummy sound device" : ", the machine's sound"));
}

}  // namespace

// Second argument: 0 = the machine's sound, 1 = the dummy sound device.
BENCHMARK(BM_PeakRssTitleAndHub)
    ->Args({900, 0})
    ->Args({900, 1})
    ->ArgNames({"frames", "dummy_sound"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

BENCHMARK_MAIN();
