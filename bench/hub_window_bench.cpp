// The hub's frame as a player's window draws it: the real game booted on the SDL renderer of a
// real 960 × 640 window (the app's window flags and renderer options), stepped on fixed frames of
// 1000/60 ms through the title until the hub has settled, then each frame's work timed on its
// own: the engine's step with its drawing and the present. Reports the median and the 95th
// percentile of that work, and of the drawing and present alone.
//
// Needs a display server (DISPLAY, e.g. Xvfb); skips with a message without one. On a machine
// without a GPU, Mesa's llvmpipe does the rasterising (LP_NUM_THREADS sets its threads).
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "engine/app/engine.hpp"
#include "engine/audio/virtual_backend.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "game/shell/scenenames.hpp"
#include "game/shell/startup.hpp"

namespace {

using Clock = std::chrono::steady_clock;
double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

// CPU time of every thread of the process (the rasteriser's included), in ms.
double processCpuMs() {
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6;
}

// The window's renderer, timing each frame's drawing and present.
class TimedRenderer final : public eng::Renderer {
public:
    explicit TimedRenderer(std::unique_ptr<eng::SdlRenderer> r) : r_(std::move(r)) {}
    void drawFrame(const eng::Group& stage, const eng::Group& top, const eng::Letterbox& box) override {
        const Clock::time_point t = Clock::now();
        r_->setClearColor(clear_.r, clear_.g, clear_.b);
        r_->drawFrame(stage, top, box);
        lastDrawMs = msSince(t);
    }
    int pixelWidth() const override { return r_->pixelWidth(); }
    int pixelHeight() const override { return r_->pixelHeight(); }
    bool readPixels(eng::RgbaImage& out) override { return r_->readPixels(out); }
    eng::PictureRef capture(const eng::Group& g, double s) override { return r_->capture(g, s); }
    eng::SdlRenderer* asSdl() override { return r_.get(); }
    eng::SdlRenderer& sdl() { return *r_; }
    double lastDrawMs = 0.0;

private:
    std::unique_ptr<eng::SdlRenderer> r_;
};

double percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0.0;
    std::sort(v.begin(), v.end());
    const auto k = static_cast<std::size_t>(p * static_cast<double>(v.size() - 1) + 0.5);
    return v[std::min(k, v.size() - 1)];
}

void BM_HubFrameInWindow(benchmark::State& state) {
    if (!std::getenv("DISPLAY")) {
        state.SkipWithError("no display: set DISPLAY (e.g. run under Xvfb) to measure the hub in a window");
        return;
    }
    // A real window, whatever the test environment asks for.
    setenv("SDL_VIDEODRIVER", "x11", 1);
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        state.SkipWithError((std::string("no display: ") + SDL_GetError()).c_str());
        return;
    }
    SDL_Window* window = SDL_CreateWindow("hub bench", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 640,
                                          SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window) {
        state.SkipWithError((std::string("cannot open a window: ") + SDL_GetError()).c_str());
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    // The app's renderer, but without waiting for the display's beat in the present: that wait
    // is idle time, not work (Xvfb's emulated refresh makes it fill the frame to 16.7 ms).
    eng::SdlRendererOptions options;
    options.vsync = false;
    std::unique_ptr<eng::SdlRenderer> sdl = eng::SdlRenderer::create(window, options);
    if (!sdl) {
        state.SkipWithError("cannot create the window's renderer");
        SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return;
    }
    auto timed = std::make_unique<TimedRenderer>(std::move(sdl));
    TimedRenderer* renderer = timed.get();
    const std::filesystem::path documents = std::filesystem::temp_directory_path() / "glimmerbay_hub_window_bench";
    std::filesystem::remove_all(documents);
    std::filesystem::create_directories(documents);
    {
        // The game outlives the engine's shutdown, as in the app.
        std::unique_ptr<game::Game> game;
        eng::EngineOptions eo;
        eo.resourceRoot = GLIMMERBAY_RESOURCE_DIR;
        eo.documentsDir = documents.string();
        eo.fixedStep = true;
        eo.platform.headless = true;
        eo.platform.documentsDir = documents.string();
        eng::Engine engine(eo, std::move(timed), std::make_unique<eng::VirtualBackend>());
        engine.clock().setLocalNow({2026, 6, 15, 10, 0, 0});
        engine.random().seedInt(eng::Random::kDefaultSeed);
        eng::DeviceInfo device;
        device.language = "en";
        device.interfaceLanguage = "en";
        device.model = "desktop";
        game = game::startgame(engine, device);
        const auto pump = [] {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
            }
        };
        // Title, hand-over, then two seconds of the hub at rest.
        eng::SceneManager& scenes = engine.scenes();
        int settle = 0;
        for (int frame = 0; frame < 60 * 40 && settle < 120; ++frame) {
            pump();
            engine.step(eng::kFrameMs);
            const bool atHub = scenes.current() == game::scenenames::gamescreen && !scenes.isMoving() &&
                               !scenes.hasPendingMove();
            settle = atHub ? settle + 1 : 0;
        }
        if (settle < 120) {
            state.SkipWithError("the game did not reach the hub");
        } else {
            std::vector<double> work, draw, cpu;
            const std::uint64_t calls = renderer->sdl().geometryCalls();
            for (auto _ : state) {
                pump();
                const Clock::time_point t = Clock::now();
                const double c = processCpuMs();
                engine.step(eng::kFrameMs);
                work.push_back(msSince(t));
                cpu.push_back(processCpuMs() - c);
                draw.push_back(renderer->lastDrawMs);
            }
            state.counters["work_median_ms"] = percentile(work, 0.5);
            state.counters["work_p95_ms"] = percentile(work, 0.95);
            state.counters["draw_median_ms"] = percentile(draw, 0.5);
            state.counters["draw_p95_ms"] = percentile(draw, 0.95);
            state.counters["cpu_median_ms"] = percentile(cpu, 0.5);
            if (state.iterations() > 0)
                state.counters["calls/frame"] =
                    double(renderer->sdl().geometryCalls() - calls) / double(state.iterations());
            const char* threads = std::getenv("LP_NUM_THREADS");
            state.SetLabel(std::string("LP_NUM_THREADS=") + (threads ? threads : "default"));
        }
        engine.shutdown();
    }
    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    std::filesystem::remove_all(documents);
}

}  // namespace

// 10 s of the hub at rest: its clouds, stars and loops go round several times.
BENCHMARK(BM_HubFrameInWindow)->Unit(benchmark::kMillisecond)->Iterations(600);

BENCHMARK_MAIN();
