// Start-up: from exec of the game to its first presented frame. Runs the real executable (beside
// this program) with --frames 1 --report-first-frame, and takes the time between the fork and the
// monotonic timestamp the game prints when its first frame is on screen. Without a display the
// game draws through SDL's offscreen driver. Two sound set-ups: whatever the machine has (a
// machine without a sound card probes for one, then runs silent), and SDL's dummy driver, a
// device that always opens.
#include <benchmark/benchmark.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

double monotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

std::filesystem::path here() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Runs the game once; the ms from fork to its first frame, or a negative value on failure.
double firstFrameMs(const std::filesystem::path& game, const std::filesystem::path& resources,
                    const std::filesystem::path& documents, bool dummySound) {
    int out[2];
    if (pipe(out) != 0) return -1;
    const double start = monotonicMs();
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        close(out[0]);
        close(out[1]);
        if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) setenv("SDL_VIDEODRIVER", "offscreen", 0);
        if (dummySound) setenv("SDL_AUDIODRIVER", "dummy", 1);
        const std::string g = game.string(), r = resources.string(), d = documents.string();
        execl(g.c_str(), g.c_str(), "--resources", r.c_str(), "--documents", d.c_str(), "--window", "960x640",
              "--frames", "1", "--report-first-frame", static_cast<char*>(nullptr));
        _exit(127);
    }
    close(out[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    const char* key = "first frame presented at ";
    const std::size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::strtod(text.c_str() + at + std::strlen(key), nullptr) - start;
}

void BM_ExecToFirstFrame(benchmark::State& state) {
    const std::filesystem::path dir = here();
    const std::filesystem::path documents = std::filesystem::temp_directory_path() / "glimmerbay_startup_bench";
    std::filesystem::create_directories(documents);
    const bool dummySound = state.range(0) != 0;
    state.SetLabel(dummySound ? "dummy sound device" : "the machine's sound");
    for (auto _ : state) {
        const double ms = firstFrameMs(dir / "glimmerbay", dir / "resources", documents, dummySound);
        if (ms < 0) {
            state.SkipWithError("the game did not report its first frame");
            break;
        }
        state.SetIterationTime(ms / 1000.0);
    }
    std::error_code ec;
    std::filesystem::remove_all(documents, ec);
}
// 0 = the machine's sound, 1 = the dummy sound device.
BENCHMARK(BM_ExecToFirstFrame)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("dummy_sound")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(15);

}  // namespace

BENCHMARK_MAIN();
