/*
 * Computes single water bursts, pours them into the liquid and guards the repeating timer. The two
 * burst functions only fill a Burst and step the caller's phase; nothing reaches the liquid until
 * pourburst.
 */
#include "game/washbay/waterbursts.hpp"

#include <cmath>

#include "game/shell/gamestate.hpp"

namespace game {

namespace {

constexpr double kPhaseStep = 0.18;
constexpr double kNozzleW = 128.0, kNozzleH = 64.0;

}  // namespace

Burst prewashburst(eng::Random& random, double& phase, double addless) {
    Burst b;
    b.s = std::sin(phase);
    phase += kPhaseStep;
    // The first pre-wash burst has sin(1) = 0.84 and so radius 4.52. A cycle takes about 35
    // bursts, and about 9 of them come out at 0 or less, which leaves the gap between pulses.
    b.radius = 2.0 + 3.0 * b.s;
    b.r = random.random(30, 125) / 255.0;
    b.g = random.random(180, 255) / 255.0;
    b.b = random.random(210, 255) / 255.0;
    b.a = 0.5;
    b.lifetimeS = (2.0 + 0.1 * random.random(1, 17)) * addless;
    b.vx = -220.0;
    b.vy = 10.0;
    b.dx = -0.2 * kNozzleW;
    b.dy = 0.1 * kNozzleH;
    return b;
}

Burst mainwashburst(eng::Random& random, double& phase, const WashColour& colour) {
    Burst b;
    b.s = std::sin(phase);
    phase += kPhaseStep;
    b.radius = random.random(1, 3);
    static constexpr double kShades[] = {1.0, 0.5, 0.75};
    // One shade is drawn per burst and scales all three channels, so the hue stays.
    const double f = kShades[static_cast<int>(random.random(1, 3)) - 1];
    b.r = colour.red.value_or(22.0 / 255.0) * f;
    b.g = colour.green.value_or(119.0 / 255.0) * f;
    b.b = colour.blue.value_or(228.0 / 255.0) * f;
    b.a = 0.75;
    b.lifetimeS = 1.3 + 0.1 * random.random(1, 17);
    b.vx = -random.random(5, 60);
    b.vy = -5.0;
    b.dx = -0.6 * kNozzleW;
    b.dy = 0.4 * kNozzleH;
    return b;
}

std::size_t pourburst(eng::LiquidSystem* system, const Burst& burst, double nozzleX, double nozzleY) {
    // The negated comparison also refuses a radius that is not a number.
    if (!system || !(burst.radius > 0.0)) return 0;
    eng::LiquidGroupDef g;
    g.x = nozzleX + burst.dx;
    g.y = nozzleY + burst.dy;
    g.radius = burst.radius;
    g.vx = burst.vx;
    g.vy = burst.vy;
    g.r = burst.r;
    g.g = burst.g;
    g.b = burst.b;
    g.a = burst.a;
    g.lifetimeS = burst.lifetimeS;
    g.flags = eng::kLiquidWater | eng::kLiquidColourMixing;
    return system->createGroup(g);
}

double waterperiodMs(WashBay bay, double addless) {
    // Zero or less counts as 1, which avoids a division by zero; 0.5 gives 50 ms in the pre-wash.
    const double a = addless > 0.0 ? addless : 1.0;
    return (bay == WashBay::Prewash ? 25.0 : 100.0) / a;
}

bool WaterTimer::running() const {
    // A handle stays listed after its timer has ended, so the engine is asked whether it is live.
    for (const eng::TimerHandle& h : handles_)
        if (!h.empty() && game_.engine.timers().isLive(h)) return true;
    return false;
}

bool WaterTimer::startunlessrunning(double periodMs, std::function<void()> fn, eng::ScopeToken scope) {
    if (running()) return false;
    // The count 0 means repeat without end.
    const eng::TimerHandle h = game_.delay(periodMs, std::move(fn), 0, std::move(scope));
    game_.stashTimer(h);
    handles_.push_back(h);
    return true;
}

void WaterTimer::cancelrunning() {
    for (eng::TimerHandle& h : handles_) {
        if (!h.empty() && game_.engine.timers().isLive(h)) {
            game_.safeCancelTimer(h);
            h = {};
        }
    }
}

void WaterTimer::cancelall(bool clearentries) {
    for (eng::TimerHandle& h : handles_) {
        game_.safeCancelTimer(h);
        // Entries are emptied in place; the list keeps its length until reset().
        if (clearentries) h = {};
    }
}

}  // namespace game
