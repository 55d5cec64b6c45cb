/*
 * Runs the background life of a wash scene and plays its numbered voice lines. startambient sets
 * off chains that renew themselves: cloudpass and preparecrossing each place their object at the
 * side, wait, tween it across, and are called again when the full-length tween completes. Their
 * timers and tweens go through later and tween, which bind them to the visit scope and stash them.
 * The random draws share the engine's generator, so changing their order changes what follows. The
 * voice code looks a sound up in the loader and files the running play in soundplay under the same
 * key.
 */
#include "game/washbay/ambience.hpp"

#include <cmath>

#include "game/shell/channelplan.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"

namespace game {

namespace {

// Margin added beyond an edge for the start or end of a flight, so the jump back to the start
// happens off to the side.
constexpr double kSpriteW = 128.0;
// Height gained by mid-flight; y grows downwards, so the tweens go to y0 - 90 and then back to y0.
constexpr double kRise = 90.0;
constexpr double kTilt = 20.0;

std::string linekey(int n) { return "guy" + std::to_string(n); }

}  // namespace

// Both sets are static because Ambience keeps only a reference to the result. A bay other than
// Prewash gets the main wash's values.
const AmbienceValues& ambiencevalues(WashBay bay) {
    static const AmbienceValues mainwash{.bay = WashBay::Mainwash,
                                         .idlelines = 33,
                                         .idledrawnatcheck = false,
                                         .cloudlines = 33,
                                         .heliwaitMinMs = 33000,
                                         .heliwaitMaxMs = 92000,
                                         .helieitherway = true};
    static const AmbienceValues prewash{.bay = WashBay::Prewash,
                                        .idlelines = 12,
                                        .idledrawnatcheck = true,
                                        .cloudlines = 14,
                                        .heliwaitMinMs = 34000,
                                        .heliwaitMaxMs = 96000,
                                        .helieitherway = false};
    return bay == WashBay::Prewash ? prewash : mainwash;
}

// The frames run 1 to 7, then 1 to 8, then a single 2 before the list repeats; loopCount 0 is what
// keeps it going.
eng::Sequence flysequence() {
    return {.name = "fly",
            .start = 1,
            .count = 1,
            .frames = {1, 2, 3, 4, 5, 6, 7, 1, 2, 3, 4, 5, 6, 7, 8, 2},
            .timeMs = 450.0,
            .loopCount = 0,
            .sheet = nullptr};
}

// stars_ is built from parts_.stars, so parts_ must stay declared before stars_ in the class:
// members are initialised in declaration order.
Ambience::Ambience(Game& game, SceneKit& kit, SceneLoader& loader, WashBay bay, AmbienceParts parts,
                   eng::ScopeToken visit)
    : game_(game),
      kit_(kit),
      loader_(loader),
      values_(ambiencevalues(bay)),
      parts_(std::move(parts)),
      visit_(visit),
      stars_(game, parts_.stars, starband(bay == WashBay::Prewash ? "prewash" : "mainwash"), visit) {}

eng::TweenHandle Ambience::tween(eng::ObjectRef target, std::initializer_list<eng::PropValue> props,
                                 eng::TweenOptions o) {
    // Replaces whatever scope the caller's options carry, so no tween made here can be left
    // unbound.
    o.scope = visit_;
    return game_.stashTransition(game_.engine.tweens().to(std::move(target), props, std::move(o)));
}

void Ambience::later(double ms, std::function<void()> fn) {
    game_.stashTimer(game_.delay(ms, std::move(fn), 1, visit_));
}

void Ambience::startambient() {
    // A second call would start another set of cloud, helicopter and idle chains beside the first.
    if (started_) return;
    started_ = true;
    eng::Random& random = game_.engine.random();

    // 1. The idle check.
    kit_.idlecheck(kIdlePeriodMs, [this, &random] {
        if (setdojump) setdojump();
        // Both branches speak one second after the jump and differ in when they use the shared
        // generator: drawing at the check comes before any draws other timers make in that second,
        // drawing late comes after them.
        if (values_.idledrawnatcheck) {
            const int n = static_cast<int>(random.random(1, values_.idlelines));
            later(1000, [this, n] {
                if (playguysound) playguysound(n);
            });
        } else {
            later(1000, [this, &random] {
                const int n = static_cast<int>(random.random(1, values_.idlelines));
                if (playguysound) playguysound(n);
            });
        }
    });

    // 2, 3. The clouds.
    cloudpass(1);
    later(kCloud2DelayMs, [this] { cloudpass(2); });

    // 4. The helicopter.
    if (parts_.hubschrauber && !parts_.hubschrauber->isRemoved()) {
        parts_.hubschrauber->setSequence("fly");
        parts_.hubschrauber->play();
    }
    // Needs no guard here, because it tests the sprite itself.
    preparecrossing();

    // 5. The iris.
    if (irisin) irisin();

    // 6. The sky stars.
    stars_.start();
}

// which must be 1 or 2, as it also indexes cloudpasses. With d = 40000 the cloud rises 90 units in
// 20 s and sinks back in 20 s, while one 40 s tween moves and turns it; the completion of that
// tween begins the next pass. A missing or removed cloud ends its chain.
void Ambience::cloudpass(int which) {
    const eng::ObjectRef& cloud = which == 1 ? parts_.cloud1 : parts_.cloud2;
    if (!cloud || cloud->isRemoved()) return;
    eng::Random& random = game_.engine.random();
    ++cloudpasses[which - 1];
    const double y0 = which == 1 ? random.random(0.25 * H, 0.6 * H) : random.random(0.3 * H, 0.65 * H);
    const double d = random.random(26000, 56000);
    if (which == 1) {
        // The reseed comes after y0 and d are drawn, so those two belong to the earlier stream,
        // while the voice line and later draws follow from the new seed.
        random.seed(static_cast<double>(game_.wholeseconds()));
        const int n = static_cast<int>(random.random(1, values_.cloudlines));
        if (playguysound) playguysound(n);
    }
    // Starts one cloud width left of soX and holds there for the 150 ms before the tweens begin.
    cloud->setPosition(game_.soX() - cloud->width(), y0);
    cloud->setRotation(-kTilt);
    later(150, [this, which, cloud, y0, d] {
        tween(cloud, {{eng::Prop::Y, y0 - kRise}},
              {.timeMs = d / 2, .easing = eng::easing::outCubic, .onComplete = [this, cloud, y0, d] {
                   tween(cloud, {{eng::Prop::Y, y0}}, {.timeMs = d / 2, .easing = eng::easing::inCubic});
               }});
        tween(cloud, {{eng::Prop::Rotation, kTilt}, {eng::Prop::X, W + kSpriteW}},
              {.timeMs = d, .easing = eng::easing::linear, .onComplete = [this, which] { cloudpass(which); }});
    });
}

// Sets up one flight, parks the sprite at its start and then waits. Height, duration and size are
// drawn now and the later steps capture them, so they can't change during the wait. The last tween
// calls back here, so the next wait counts from the end of this flight.
void Ambience::preparecrossing() {
    const eng::SpriteRef heli = parts_.hubschrauber;
    if (!heli || heli->isRemoved()) return;
    eng::Random& random = game_.engine.random();
    const double y0 = random.random(0.45 * H, 0.58 * H);
    const double d = random.random(10000, 20000);
    const double s = random.random(5, 9) * 0.1;
    const double soX = game_.soX();
    // These defaults are the pre-wash's flight from left to right. With soX at -40 it starts at
    // -168 and ends at W + 128; in the main wash direction 1 ends at W + 168, and direction 2
    // flies that path backwards, with a negative x scale mirroring the sprite and the tilt
    // reversed.
    double startX = soX - kSpriteW, goalX = W + kSpriteW, sx = s, from = -kTilt, to = kTilt;
    direction = 1;
    if (values_.helieitherway) {
        direction = static_cast<int>(random.random(1, 2));
        if (direction == 1) {
            goalX = W - soX + kSpriteW;
        } else {
            startX = W - soX + kSpriteW;
            goalX = soX - kSpriteW;
            sx = -s;
            from = kTilt;
            to = -kTilt;
        }
    }
    helistartX = startX;
    heligoalX = goalX;
    heli->setScale(sx, s);
    heli->setRotation(from);
    heli->setPosition(startX, y0);
    const double wait = random.random(values_.heliwaitMinMs, values_.heliwaitMaxMs);
    later(wait, [this, heli, y0, d, goalX, to] {
        ++crossings;
        crossingMs = d;
        // The flight time d stands where the voice lines pass kNoCut, so the sound is cut as the
        // crossing ends. Without a loaded "heli" sound the flight goes ahead silently.
        if (const eng::SoundHandle* sound = loader_.sounds.find("heli"))
            loader_.soundplay["heli"] = game_.engine.audio().play(*sound, channelplan::heli, -1, d, 0.0, {}, visit_);
        tween(heli, {{eng::Prop::Y, y0 - kRise}},
              {.timeMs = d / 2, .easing = eng::easing::outCubic, .onComplete = [this, heli, y0, d] {
                   tween(heli, {{eng::Prop::Y, y0}}, {.timeMs = d / 2, .easing = eng::easing::inCubic});
               }});
        tween(heli, {{eng::Prop::X, goalX}, {eng::Prop::Rotation, to}},
              {.timeMs = d, .easing = eng::easing::linear, .onComplete = [this] { preparecrossing(); }});
    });
}

// Swings to 8 degrees, then to -8, then calls itself, so a full cycle takes 2 x 848 = 1696 ms. The
// check at the top stops the rocking once the duck is gone.
void Ambience::duckrocking() {
    const eng::ObjectRef duck = parts_.duck;
    if (!duck || duck->isRemoved()) return;
    tween(duck, {{eng::Prop::Rotation, 8.0}},
          {.timeMs = kDuckMs, .easing = eng::easing::inOutQuad, .onComplete = [this, duck] {
               tween(duck, {{eng::Prop::Rotation, -8.0}},
                     {.timeMs = kDuckMs, .easing = eng::easing::inOutQuad, .onComplete = [this] { duckrocking(); }});
           }});
}

// [SECTION] Voice lines

SoundLatch::SoundLatch(Game& game, SceneLoader& loader, eng::ScopeToken visit)
    : game_(game), loader_(loader), visit_(visit) {}

// False covers three cases the caller can't tell apart: a play is still running, the key isn't
// loaded, or the play could not start. A refused request is not queued.
bool SoundLatch::play(const std::string& key, int channel) {
    if (busy_) return false;
    const eng::SoundHandle* sound = loader_.sounds.find(key);
    if (!sound) return false;
    const eng::PlayHandle play = game_.engine.audio().play(
        *sound, channel, 0, eng::AudioSystem::kNoCut, 0.0, 
        [this, alive = alive_.token()](bool) {
            if (alive.isOpen()) busy_ = false;
        },
        visit_);
    if (play.empty()) return false;  // no completion will come: the latch stays open
    busy_ = true;
    loader_.soundplay[key] = play;
    return true;
}

bool VoicePlayer::playguysound(int n) { return latch_.play(linekey(n), channelplan::voice); }

// A missing sound gives an empty handle, and a play that cannot start leaves the earlier soundplay
// entry as it was.
eng::PlayHandle playguysoundnow(Game& game, SceneLoader& loader, int n) {
    const std::string key = linekey(n);
    const eng::SoundHandle* sound = loader.sounds.find(key);
    if (!sound) return {};
    const eng::PlayHandle play = game.engine.audio().play(*sound, channelplan::voice);
    if (!play.empty()) loader.soundplay[key] = play;
    return play;
}

}  // namespace game
