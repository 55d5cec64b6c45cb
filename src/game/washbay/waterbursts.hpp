#pragma once
// The water bursts `onTimer` shoots from the nozzle into the liquid, and the scene's water timer.
//
// A burst is drawn from the game's random generator and the burst phase (1 after loading,
// +0.18 per burst). The pre-wash pulses: its radius 2 + 3 sin(phase) runs from -1 to 5, and a
// burst of radius 0 or less pours nothing. The main wash pours small groups in three shades of
// the wash colour.
#include <optional>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/washbay/washbay.hpp"

namespace game {

class Game;

struct Burst {
    double radius = 0.0;
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
    double lifetimeS = 0.0;
    double vx = 0.0, vy = 0.0;
    double dx = 0.0, dy = 0.0;  // from the nozzle group's origin
    double s = 0.0;             // sin(phase) of this burst (moves the deflector)
};

// The wash-liquid colour as the main-wash loader keeps it; a missing channel falls back to the
// default blue's.
struct WashColour {
    std::optional<double> red, green, blue;
};

// Draws one burst and advances phase by 0.18. Pre-wash draws: r, g, b, then k for the lifetime
// (2 + 0.1 k) x addless. Main wash draws: radius 1..3, the shade 1..3, k for 1.3 + 0.1 k, then
// the speed 5..60.
Burst prewashburst(eng::Random& random, double& phase, double addless);
Burst mainwashburst(eng::Random& random, double& phase, const WashColour& colour);

// Pours the burst at the nozzle; how many particles came (0 for a radius of 0 or less or without
// a system).
std::size_t pourburst(eng::LiquidSystem* system, const Burst& burst, double nozzleX, double nozzleY);

// The water timer period by scene: 25 / addless ms in the pre-wash, 100 / addless in the main wash.
double waterperiodMs(WashBay bay, double addless);

// `watertimer`: the scene's water timer handles. At most one runs at a time; every timer is also
// in timerStash and bound to the visit, so nothing fires once the scene hides.
class WaterTimer {
  public:
    explicit WaterTimer(Game& game) : game_(game) {}
    // Starts a repeating timer calling fn every periodMs unless one is actually running (a
    // finished or cancelled entry does not count). True when it started one.
    bool startunlessrunning(double periodMs, std::function<void()> fn, eng::ScopeToken scope);
    bool running() const;
    // Cancels the running timer and empties its entry (the scenes' "finger left the car").
    void cancelrunning();
    // Cancels every timer in the list; clearentries also empties the list (hide "will").
    void cancelall(bool clearentries);
    const std::vector<eng::TimerHandle>& handles() const { return handles_; }
    void reset() { handles_.clear(); }

  private:
    Game& game_;
    std::vector<eng::TimerHandle> handles_;
};

}  // namespace game
