// One frame of the laboratory with the flask full: the funnel pouring, the held bottle pouring
// over the flask and the finger pushing the liquid inside it, about 2,050 particles. Reported
// apart: the liquid's own step, the whole update of a frame (every phase on the null renderer,
// the liquid step included) and the draw through the offscreen OpenGL renderer. The goal: the
// whole update at most 1 ms.
#include <benchmark/benchmark.h>

#include <memory>

#include "game/lab/laboratory.hpp"
#include "game/lab/loadlaboratorymaterial.hpp"
#include "game/shell/gamestate.hpp"
#include "support/harness.hpp"

namespace {

class QuietTitle : public eng::Scene {};

// The laboratory after 9 s of both pours, the bottle still held over the flask's neck and the
// finger resting in the flask with the velocity of a swipe.
std::unique_ptr<support::Harness> fullLab(bool pictures) {
    support::HarnessOptions o;
    o.pictures = pictures;
    auto h = std::make_unique<support::Harness>(o);
    game::Game& g = h->bootGame();
    eng::Engine& e = h->engine();
    e.scenes().registerScene("startscreen", [] { return std::make_unique<QuietTitle>(); });
    h->advance(100);
    g.gotoScene("laboratory", {eng::SceneEffect::None, 10, 0});
    h->advance(500);
    auto* lab = dynamic_cast<game::laboratory*>(e.scenes().find("laboratory"));
    auto& L = g.loader<game::loadlaboratorymaterial>(game::loadlaboratorymaterial::kName);
    h->advance(1500);  // the bottle rests on its shelf
    const eng::Bounds gauge = L.gfx.at("farbzeiger")->contentBounds();
    h->tap((gauge.xMin + gauge.xMax) / 2, (gauge.yMin + gauge.yMax) / 2);
    h->advance(200);
    // Take the bottle and carry it over the flask's neck; the touch stays down.
    const eng::Bounds b = L.gfx.at("bottle_1")->contentBounds();
    const double bx = (b.xMin + b.xMax) / 2, by = (b.yMin + b.yMax) / 2;
    e.touches().queue(eng::TouchPhase::Began, bx, by, 1);
    h->frames(1);
    e.touches().queue(eng::TouchPhase::Moved, bx + 215, by - 60, 1);
    h->frames(1);
    h->advance(9000);
    // The finger, straight to its listener (the bottle holds the only touch).
    eng::TouchEvent t;
    t.phase = eng::TouchPhase::Began;
    t.x = 240, t.y = 240, t.time = h->now();
    lab->fingertouch(t);
    t.phase = eng::TouchPhase::Moved;
    t.x = 250, t.time = h->now() + 50;
    lab->fingertouch(t);
    h->frames(10);
    return h;
}

eng::LiquidSystem* liquidOf(support::Harness& h) {
    auto& L = h.game().loader<game::loadlaboratorymaterial>(game::loadlaboratorymaterial::kName);
    return L.var.particleSystem ? L.var.particleSystem->system() : nullptr;
}

void BM_LabLiquidStep(benchmark::State& state) {
    auto h = fullLab(false);
    eng::LiquidSystem* liquid = liquidOf(*h);
    if (!liquid) {
        state.SkipWithError("no liquid");
        return;
    }
    state.counters["particles"] = static_cast<double>(liquid->count());
    // The liquid alone, on the scene's bodies; a fixed count stays inside the particles' lives.
    for (auto _ : state) liquid->step(1.0f / 60.0f);
}
BENCHMARK(BM_LabLiquidStep)->Unit(benchmark::kMicrosecond)->Iterations(240);

void BM_LabFrameUpdate(benchmark::State& state) {
    auto h = fullLab(false);
    double particles = 0;
    for (auto _ : state) {
        h->frames(1);
        particles += static_cast<double>(liquidOf(*h)->count());
    }
    state.counters["particles"] = particles / static_cast<double>(state.iterations());
}
BENCHMARK(BM_LabFrameUpdate)->Unit(benchmark::kMicrosecond)->Iterations(600);

void BM_LabDraw(benchmark::State& state) {
    auto h = fullLab(true);
    if (!h->pictures()) {
        state.SkipWithError("no offscreen OpenGL renderer here");
        return;
    }
    eng::Engine& e = h->engine();
    for (auto _ : state) e.renderer().drawFrame(*e.stage(), *e.topLevel(), e.letterbox());
    state.counters["particles"] = static_cast<double>(liquidOf(*h)->count());
}
BENCHMARK(BM_LabDraw)->Unit(benchmark::kMicrosecond)->Iterations(200);

}  // namespace

BENCHMARK_MAIN();
