// One frame of the tween and timer phases at a busy scene's load: 500 running tweens spread over
// 2,000 display objects, plus 100 repeating timers. Goal: well under 0.5 ms per frame.
#include <benchmark/benchmark.h>

#include <functional>
#include <vector>

#include "engine/core/clock.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/display/display_object.hpp"
#include "engine/tween/easing.hpp"
#include "engine/tween/tween_manager.hpp"

namespace {

struct Scene {
    Scene() {
        clock.setFixedStep(true);
        for (int i = 0; i < 2000; ++i) {
            auto r = eng::make<eng::Rect>(20, 20);
            r->setPosition(i % 480, i % 320);
            root->insert(r);
            objects.push_back(r);
        }
        // Timers between 25 and 112.5 ms, firing forever, as wash bursts and pours do.
        for (int i = 0; i < 100; ++i)
            scheduler.after(25.0 + 12.5 * (i % 8), [this](eng::TimerHandle, int) { ++fired; }, 0);
    }
    void frame() {
        clock.advance(0);
        scheduler.runTimers();
        tweens.update();
    }

    eng::Clock clock;
    eng::Scheduler scheduler{clock};
    eng::TweenManager tweens{clock};
    eng::GroupRef root = eng::make<eng::Group>();
    std::vector<eng::ObjectRef> objects;
    long fired = 0;
};

// Long tweens that stay running: the steady cost of writing three props per tween per frame.
void BM_FrameRunningTweens(benchmark::State& state) {
    Scene s;
    for (int i = 0; i < 500; ++i)
        s.tweens.to(s.objects[i * 4], {{eng::Prop::X, 400}, {eng::Prop::Y, 300}, {eng::Prop::Alpha, 0.5}},
                    {.timeMs = 1e12, .easing = eng::easing::inOutQuad});
    s.frame();
    for (auto _ : state) s.frame();
    benchmark::DoNotOptimize(s.fired);
    state.counters["liveTweens"] = static_cast<double>(s.tweens.liveCount());
}
BENCHMARK(BM_FrameRunningTweens)->Unit(benchmark::kMicrosecond);

// Short tweens that chain through their completions, so every frame ends and creates some.
void BM_FrameChainingTweens(benchmark::State& state) {
    Scene s;
    std::function<void(int, double)> go = [&](int i, double x) {
        s.tweens.to(s.objects[i * 4], {{eng::Prop::X, x}, {eng::Prop::Rotation, 90}},
                    {.timeMs = 200.0 + (i % 50) * 10.0,
                     .easing = eng::easing::outElastic,
                     .delta = true,
                     .onComplete = [&go, i, x] { go(i, -x); }});
    };
    for (int i = 0; i < 500; ++i) go(i, 30);
    s.frame();
    for (auto _ : state) s.frame();
    benchmark::DoNotOptimize(s.fired);
    state.counters["liveTweens"] = static_cast<double>(s.tweens.liveCount());
}
BENCHMARK(BM_FrameChainingTweens)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
