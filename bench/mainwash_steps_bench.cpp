// One frame of the main wash at its busiest: the washing machine sweeping over 249 foam bubbles
// (every bubble tested each frame, those under the brush re-tweened), and the steam step with
// eight clouds, three fountains and steams and the mist snapshot wiped by a finger. On the null
// renderer (update alone) and drawn through the offscreen OpenGL renderer in a 960 × 640
// drawable (update and draw); the draw is the difference.
#include <benchmark/benchmark.h>

#include "engine/render/renderer_internal.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/render/renderer_internal.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "support/harness.hpp"

namespace {

class QuietScene : public eng::Scene {};

struct Wash {
    support::Harness& h;
    game::Game& game() { return h.game(); }
    game::mainwash* scene() { return dynamic_cast<game::mainwash*>(h.engine().scenes().find("mainwash")); }
    game::loadmainwashmaterials& L() {
        return game().loader<game::loadmainwashmaterials>(game::loadmainwashmaterials::kName);
    }
    bool arrive() {
        auto& scenes = h.engine().scenes();
        scenes.registerScene("startscreen", [] { return std::make_unique<QuietScene>(); });
        scenes.registerScene("carselectionscreen", [] { return std::make_unique<QuietScene>(); });
        h.advance(2000);
        if (game().globals.loading_top) game().globals.loading_top->setAlpha(0.0);
        game::makeblackrect(game());
        game().state.nextscene = "mainwash";
        game().gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 10});
        if (!h.advanceUntil([&] { return scene() && scene()->playbegun(); }, 5000)) return false;
        return h.advanceUntil([&] { return scene()->backbuttonlive(); }, 8000) && (h.advance(2000), true);
    }
    void confirm(int n) {
        game::StepButton& b = L().buttons[static_cast<std::size_t>(n - 1)];
        for (int i = 0; i < 2000 && !b.complete; ++i) scene()->fillring(n, 0.5);
        const eng::Point p = b.group->localToContent(0, 0);
        h.tap(p.x, p.y);
        h.advance(1000);
    }
    void rub(double x, double y, int n, double reach) {
        std::vector<support::Harness::DragPoint> path{{x, y, 0.0}};
        for (int i = 1; i <= n; ++i) path.push_back({x + ((i % 2) ? reach : -reach), y, 1000.0 / 60.0 * i});
        path.push_back({x, y, 1000.0 / 60.0 * (n + 1)});
        h.drag(path);
    }
};

support::HarnessOptions options(bool drawn) {
    support::HarnessOptions o;
    if (drawn) {
        o.pictures = true;
        o.pixelW = 960;
        o.pixelH = 640;
    }
    return o;
}

void measure(benchmark::State& state, support::Harness& h, const std::function<void(int)>& perframe = {}) {
    eng::SdlRenderer* sdl = eng::sdlRendererOf(h.engine().renderer());
    if (sdl) sdl->setKeepFrames(false);
    int i = 0;
    for (auto _ : state) {
        if (perframe) perframe(i++);
        h.frames(1);
    }
}

void machine(benchmark::State& state, bool drawn) {
    support::Harness h(options(drawn));
    if (drawn && !h.pictures()) return state.SkipWithError("no offscreen OpenGL renderer");
    h.bootGame();
    Wash w{h};
    if (!w.arrive()) return state.SkipWithError("the main wash did not start");
    w.confirm(1);
    w.confirm(2);
    h.advance(2500);
    const eng::Point body = w.L().car.carGroup->localToContent(0, 0);
    w.rub(body.x, body.y, 1000, 60.0);
    state.counters["foam"] = static_cast<double>(w.L().bubbles().size());
    w.confirm(3);
    h.advance(4000);  // the brush point has started its sweep
    measure(state, h);
}

void steam(benchmark::State& state, bool drawn) {
    support::Harness h(options(drawn));
    if (drawn && !h.pictures()) return state.SkipWithError("no offscreen OpenGL renderer");
    h.bootGame();
    Wash w{h};
    if (!w.arrive()) return state.SkipWithError("the main wash did not start");
    for (int n = 1; n <= 5; ++n) w.confirm(n);
    h.advance(1500);  // fountains and steams 1 to 3 run, the mist fades in
    auto& touches = h.engine().touches();
    touches.queue(eng::TouchPhase::Began, 100, 200, 1);
    // A finger wipes back and forth across the mist, a dab every few frames.
    measure(state, h, [&touches](int i) {
        touches.queue(eng::TouchPhase::Moved, 100.0 + 10.0 * (i % 28), 150.0 + 40.0 * ((i / 28) % 3), 1);
    });
}

void BM_MainWashMachineSweepFrame(benchmark::State& s) { machine(s, false); }
BENCHMARK(BM_MainWashMachineSweepFrame)->Unit(benchmark::kMicrosecond)->Iterations(400);
void BM_MainWashSteamFrame(benchmark::State& s) { steam(s, false); }
BENCHMARK(BM_MainWashSteamFrame)->Unit(benchmark::kMicrosecond)->Iterations(200);
void BM_MainWashMachineSweepFrameDrawn(benchmark::State& s) { machine(s, true); }
BENCHMARK(BM_MainWashMachineSweepFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);
void BM_MainWashSteamFrameDrawn(benchmark::State& s) { steam(s, true); }
BENCHMARK(BM_MainWashSteamFrameDrawn)->Unit(benchmark::kMillisecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
