#pragma once
// The yard life of both wash scenes (`startambient`): the idle check that makes the worker jump
// and speak, two clouds drifting across the sky again and again (each pass of the first brings a
// voice line), a helicopter crossing now and then with its sound, the iris opening and the sky
// stars; the duck rocking in its bucket (`duckrocking`); and the pre-wash's voice player, which
// speaks one line at a time.
//
// Everything it starts is registered (timerStash, transitionStash) and bound to the visit scope,
// so the scene's hide ends it all; nothing it schedules ever fires once the scene has gone.
#include <functional>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/skystars.hpp"
#include "game/washbay/washbay.hpp"

namespace game {

class Game;
class SceneKit;
struct SceneLoader;

struct AmbienceValues {
    WashBay bay;
    int idlelines;           // idle voice lines 1..n
    bool idledrawnatcheck;   // drawn at the check (pre-wash) or when played (main wash)
    int cloudlines;          // cloud-1 voice lines 1..n
    double heliwaitMinMs, heliwaitMaxMs;
    bool helieitherway;      // the main wash's helicopter flies either way
};
const AmbienceValues& ambiencevalues(WashBay bay);

inline constexpr double kIdlePeriodMs = 16000.0;
inline constexpr double kCloud2DelayMs = 2689.0;
inline constexpr double kDuckMs = 848.0;

// The helicopter sprite's sequence "fly", forever.
eng::Sequence flysequence();

// The loader's objects the ambience moves.
struct AmbienceParts {
    eng::ObjectRef cloud1, cloud2;
    eng::SpriteRef hubschrauber;
    std::vector<eng::ObjectRef> stars;
    eng::ObjectRef duck;
};

class Ambience {
  public:
    // loader: its sounds["heli"] and soundplay; visit: the scene's visit scope.
    Ambience(Game& game, SceneKit& kit, SceneLoader& loader, WashBay bay, AmbienceParts parts,
             eng::ScopeToken visit);

    // The scene's voice-line player, its `var.dojump` and its iris opening.
    std::function<void(int line)> playguysound;
    std::function<void()> setdojump;
    std::function<void()> irisin;

    // Once per visit when play starts.
    void startambient();
    // Started 2 ms after show "did" begins (a registered delayed call of the scene).
    void duckrocking();

    // What ran, for tests.
    int cloudpasses[2] = {0, 0};
    int crossings = 0;        // crossings begun (the helicopter left its start)
    double crossingMs = 0.0;  // D of the crossing under way
    double helistartX = 0.0, heligoalX = 0.0;
    int direction = 1;        // 1 left to right, 2 right to left

  private:
    void cloudpass(int which);
    void preparecrossing();
    eng::TweenHandle tween(eng::ObjectRef target, std::initializer_list<eng::PropValue> props, eng::TweenOptions o);
    void later(double ms, std::function<void()> fn);

    Game& game_;
    SceneKit& kit_;
    SceneLoader& loader_;
    const AmbienceValues& values_;
    AmbienceParts parts_;
    eng::ScopeToken visit_;
    SkyStars stars_;
    bool started_ = false;
};

// A sound that plays one at a time: a request while it plays is dropped. The latch opens when
// the play ends or is stopped, and a play that cannot start never closes it, so a missing sound
// never silences it for the rest of the visit. One per visit (the latch starts open). The
// pre-wash's voice lines and the main wash's bubble pop use it.
class SoundLatch {
  public:
    SoundLatch(Game& game, SceneLoader& loader, eng::ScopeToken visit);
    // Plays the loader's sound `key` once on channel, keeping the play in soundplay under key.
    // True when it started.
    bool play(const std::string& key, int channel);
    bool busy() const { return busy_; }

  private:
    Game& game_;
    SceneLoader& loader_;
    eng::ScopeToken visit_;
    eng::Scope alive_;  // a completion that comes after the latch has gone is dropped
    bool busy_ = false;
};

// The pre-wash's `playguysound`: line n ("guy<n>" of the loader's sounds) on channel 8, one line
// at a time.
class VoicePlayer {
  public:
    VoicePlayer(Game& game, SceneLoader& loader, eng::ScopeToken visit) : latch_(game, loader, visit) {}
    bool playguysound(int n);
    bool busy() const { return latch_.busy(); }

  private:
    SoundLatch latch_;
};

// The main wash's `playguysound`: plays line n on channel 8 at once (cutting a running line),
// keeping the play in soundplay under "guy<n>".
eng::PlayHandle playguysoundnow(Game& game, SceneLoader& loader, int n);

}  // namespace game
