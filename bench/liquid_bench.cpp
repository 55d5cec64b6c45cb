// One liquid step at 500, 2000 and 5000 particles resting in a tank with a few bodies, the
// laboratory's system (radius 3, two sub-steps). The goal: 2000 particles well under 1 ms.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "engine/physics/physics_world.hpp"

namespace {

struct Prop : eng::BodyClient {
    eng::Pose p;
    eng::Pose pose() const override { return p; }
    void setPoseFromBody(const eng::Pose& q) override { p = q; }
};

struct Scene {
    eng::PhysicsWorld world;
    std::vector<std::unique_ptr<Prop>> props;
    eng::LiquidSystem* liquid = nullptr;

    void body(eng::BodyType type, double x, double y, double rot, eng::ShapeDef shape) {
        props.push_back(std::make_unique<Prop>());
        props.back()->p = {x, y, rot};
        eng::BodyDef d;
        d.type = type;
        d.shapes.push_back(std::move(shape));
        world.addBody(props.back().get(), d);
    }

    explicit Scene(int particles) {
        // A tank 460 wide with a floor, two walls, a tilted shelf, a post and a ball.
        body(eng::BodyType::Static, 240, 600, 0, eng::ShapeDef::rect(480, 20));
        body(eng::BodyType::Static, 5, 400, 0, eng::ShapeDef::rect(10, 420));
        body(eng::BodyType::Static, 475, 400, 0, eng::ShapeDef::rect(10, 420));
        body(eng::BodyType::Static, 150, 480, 15, eng::ShapeDef::rect(120, 8));
        body(eng::BodyType::Static, 330, 540, 0, eng::ShapeDef::rect(12, 100));
        body(eng::BodyType::Static, 400, 560, 0, eng::ShapeDef::circle(18));
        eng::LiquidDef def;
        def.radius = 3;
        def.drawnRadius = 4;
        def.mixingStrength = 0.1;
        def.pushesBodies = false;  // bodies here are static; keeps the repeated step honest
        liquid = world.liquid(world.addLiquidSystem(def));
        // Single particles on the resting lattice, from the floor up.
        eng::LiquidGroupDef g;
        g.radius = 0.5;
        g.flags = eng::kLiquidColourMixing;
        for (int k = 0; k < particles; ++k) {
            g.x = 14 + 4.5 * (k % 100);
            g.y = 586 - 4.5 * (k / 100);
            g.r = (k % 2) ? 1.0 : 0.0;
            liquid->createGroup(g);
        }
        for (int f = 0; f < 180; ++f) world.step();
    }
};

void BM_LiquidStep(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        scene.liquid->step(1.0f / 60.0f);
        benchmark::DoNotOptimize(scene.liquid->count());
    }
    state.counters["particles"] = static_cast<double>(scene.liquid->count());
}
BENCHMARK(BM_LiquidStep)->Arg(500)->Arg(2000)->Arg(5000)->Unit(benchmark::kMicrosecond);

// The whole physics slot of a frame (liquid, Box2D, sync), for context.
void BM_WorldStepWithLiquid(benchmark::State& state) {
    Scene scene(static_cast<int>(state.range(0)));
    for (auto _ : state) scene.world.step();
    state.counters["particles"] = static_cast<double>(scene.liquid->count());
}
BENCHMARK(BM_WorldStepWithLiquid)->Arg(2000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
