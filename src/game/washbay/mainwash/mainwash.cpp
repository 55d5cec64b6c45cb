/*
 * Carries one visit to the washing hall from build to teardown. Show "will" brings in the count,
 * then builds the hall, then the services that work on the hall's objects; show "did" attaches the
 * frame listeners and opens the garage door, whose callback starts play. From there beginwash()
 * lays the arrival out as delays on one clock, and two tween completions lead on from it: one
 * drops the step buttons, the other reveals the back button. Hide takes listeners and pending work
 * away before destroy deletes the hose's elements and releases the services. The helpers at the
 * end bind tweens, timers and sounds to the visit scope.
 */
#include "game/washbay/mainwash/mainwash.hpp"

#include "engine/app/engine.hpp"
#include "game/shell/channelplan.hpp"
#include "game/washbay/countfile.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;

namespace {

// The arrival, in ms from the start of play.
constexpr double kToolsInMs = 1600.0, kToolsFadeMs = 800.0;
// The two lamp fades overlap: light_off rises from 1800 to 2100 ms while light_on sinks from 2000
// to 2300 ms, so one lamp is already showing before the other begins to go.
constexpr double kStopLampMs = 1800.0, kGoLampMs = 2000.0, kLampFadeMs = 300.0;
// The drive runs from 2000 to 7000 ms. The back button hangs on its end, so a longer drive also
// delays the way out of the scene.
constexpr double kDriveInMs = 2000.0, kDriveMs = 5000.0;
// The door starts together with the car but is down at 4800 ms, 2200 ms before the car stops.
constexpr double kDoorCloseMs = 2000.0, kDoorMoveMs = 2800.0;
constexpr double kEngineAtMs = 2005.0, kEngineCutMs = 4970.0;
constexpr double kDoorSoundAtMs = 2060.0, kDoorSoundCutMs = 2800.0;
constexpr double kBackFadeMs = 300.0;
constexpr double kDuckStartMs = 2.0;

}  // namespace

// L refers to the loader held by the game, so its tables are not owned by the scene. kit_ receives
// the scene and the loader's address, which is why it is declared after game_ and L in the class.
mainwash::mainwash(Game& game)
    : game_(game),
      L(game.loader<loadmainwashmaterials>(loadmainwashmaterials::kName)),
      kit_(game, *this, scenenames::mainwash, &L) {}

mainwash::~mainwash() = default;

// [SECTION] Scene events

void mainwash::show(eng::ScenePhase phase) {
    // This phase ends in its own return, so the code below the block runs for the other phase
    // alone.
    if (phase == eng::ScenePhase::Will) {
        showwillsteps_ = 0;
        // 1, 2. The back key leads to the car selection; the error listener names this scene
        // (it is registered in show "did").
        kit_.setreturnto();
        // 3. The count file: state.completedcars is the file's from here on.
        countfile_ = std::make_unique<CountFile>(game_);
        // Has to run before loadstuff(), which is handed completedcars from the state further
        // down.
        countfile_->entry();
        // 4-7. Idle clock, flags, the jet test's guard (the idle period is the ambience's).
        game_.stamptimewithoutpush();
        game_.globals.machinedragged = false;
        game_.globals.shower = false;
        // A fresh state also reopens the `began` latch; without it beginwash() would return at
        // once on the next visit to the same scene object.
        S = MainWashState{};
        objectYoffset_ = -10.0;
        // 8. The hall.
        const State& s = game_.state;
        L.loadstuff(game_, view(), visitScope(), s.selectedcar, s.color_R, s.color_G, s.color_B, s.completedcars);
        // 9-11. The services of this visit.
        poplatch_ = std::make_unique<SoundLatch>(game_, L, visitScope());
        // Gathered only now because loadstuff() has just filled these table entries; an earlier
        // lookup could not find this visit's objects.
        AmbienceParts parts{.cloud1 = L.gfx.get("cloud1"),
                            .cloud2 = L.gfx.get("cloud2"),
                            .hubschrauber = L.hubschrauber,
                            .stars = L.stars(),
                            .duck = L.gfx.get("duck")};
        ambience_ = std::make_unique<Ambience>(game_, kit_, L, WashBay::Mainwash, std::move(parts), visitScope());
        // These callbacks capture the scene itself, which is sound because the scene owns the
        // ambience and releases it in destroy().
        ambience_->playguysound = [this](int n) { playguysound(n); };
        ambience_->setdojump = [this] { L.worker.dojump = true; };
        ambience_->irisin = [this] { L.cover.irisin(visitScope()); };
        // Progress mark readable through showwillsteps(): 0 on entry, 11 once hall and services
        // stand, 12 when the phase has run through.
        showwillsteps_ = 11;
        // 12. A standing black bridge stays in front of the hall just built.
        if (game_.globals.blackrect && !game_.globals.blackrect->isRemoved()) game_.globals.blackrect->toFront();
        showwillsteps_ = 12;
        return;
    }

    // Show "did".
    if (auto bg = L.gfx.get("background"))
        bg->addTouchListener("idletouch", [this](eng::TouchEvent& e) { return idletouch(e); }, visitScope());
    if (L.hubschrauber) L.hubschrauber->setSequence("fly");
    kit_.adderrorlistener();
    // Each frame listener is registered under an object, and hidecleanupown() removes it by that
    // same object. Change the object here and the removal there has to follow.
    if (L.worker.view)
        game_.addRuntimeListener(L.worker.view->group(),
                                 [this](const eng::FrameEvent& e) { L.worker.animcharacterfunc(e); }, visitScope());
    if (L.machine.view)
        game_.addRuntimeListener(L.machineGroup, [this](const eng::FrameEvent& e) { L.machine.animmachine(e); },
                                 visitScope());
    game_.addRuntimeListener(L.strahlemitter, [this](const eng::FrameEvent&) { poschecker(); }, visitScope());
    game_.addRuntimeListener(L.gfx.get("background"), [this](const eng::FrameEvent&) { soundlistener(); },
                             visitScope());
    // Play hangs on this callback: until it runs there are no tool or car touch listeners and no
    // arrival tweens.
    kit_.opengaragedoor([this] { beginwash(); });
    later(kDuckStartMs, [this] {
        if (ambience_) ambience_->duckrocking();
    });
    kit_.purgescenes();
    if (game_.globals.blackrect && !game_.globals.blackrect->isRemoved()) game_.globals.blackrect->toFront();
}

void mainwash::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    // Two pieces of work are handed over, the listener removal and the cancelling of timers and
    // tweens; the kit decides when each one runs.
    kit_.hidecleanup([this] { hidecleanupown(); },
                     [this] {
                         if (L.hose) L.hose->watertimer.cancelall(true);
                         // Walks from the newest timer to the oldest and blanks each handle after
                         // cancelling, so the list keeps its length but no longer refers to a
                         // timer.
                         for (auto it = S.foenbuttontimer.rbegin(); it != S.foenbuttontimer.rend(); ++it) {
                             game_.safeCancelTimer(*it);
                             *it = {};
                         }
                         eng::TweenManager& tweens = game_.engine.tweens();
                         for (auto it = S.spongetrans.rbegin(); it != S.spongetrans.rend(); ++it) {
                             tweens.cancel(*it);
                             *it = {};
                         }
                     });
}

void mainwash::hidecleanupown() {
    if (L.hose) L.hose->removeRuntimeListenernow();
    // The second element is converted explicitly because a braced list in a range-for needs a
    // single element type.
    for (const eng::ObjectRef& o : {L.gfx.get("background"), eng::ObjectRef(L.strahlemitter)})
        if (o) game_.removeRuntimeListener(*o);
    if (L.worker.view) game_.removeRuntimeListener(*L.worker.view->group());
    if (L.machineGroup) game_.removeRuntimeListener(*L.machineGroup);
    // This one is registered on the machine's own object rather than on its group, and only for
    // part of a visit, hence the flag.
    if (S.listenerstillhere && L.machine.theobject) game_.removeRuntimeListener(*L.machine.theobject);
}

void mainwash::destroy() {
    kit_.destroycleanup([this] {
        game_.engine.tweens().cancelTag("hand");
        if (L.hose) L.hose->deleteElements();
    });
    ambience_.reset();
    poplatch_.reset();
}

// [SECTION] Play

void mainwash::registerlisteners() {
    // Called from beginwash(), not from show. The background thereby carries two listeners,
    // "idletouch" since show "did" and "parttouch" from here on. Objects that are null are passed
    // over.
    const eng::ScopeToken visit = visitScope();
    auto tool = [this](eng::TouchEvent& e) { return tooltouch(e); };
    auto part = [this](eng::TouchEvent& e) { return parttouch(e); };
    if (L.hose && L.hose->hoseGroup) L.hose->hoseGroup->addTouchListener("tooltouch", tool, visit);
    if (L.toolsprite) L.toolsprite->addTouchListener("tooltouch", tool, visit);
    const CarAssembly& car = L.car;
    for (const eng::ObjectRef& o :
         std::vector<eng::ObjectRef>{L.gfx.get("background"), car.characterGroup, car.fingerGroup, car.tirefingerGroup1,
                                     car.tirefingerGroup2, car.carGroup, car.tireGroup1, car.tireGroup2})
        if (o) o->addTouchListener("parttouch", part, visit);
    for (const eng::ObjectRef& b : L.plopbubbles()) {
        eng::ObjectRef bubble = b;
        // The listener is attached to the bubble itself, so capturing a strong reference would let
        // the bubble keep itself alive. The lock yields null once the bubble is gone.
        std::weak_ptr<eng::DisplayObject> weak = bubble;
        b->addTouchListener(
            "plopbubbles",
            [this, weak](eng::TouchEvent& e) { return plopbubbles(e, weak.lock()); }, visit);
    }
}

// Latched, since a second run would stack another set of tweens and listeners. The button drop
// follows the hose's fade, which ends at 1600 + 800 = 2400 ms; with no hose that chain does not
// start.
void mainwash::beginwash() {
    if (S.began) return;
    S.began = true;
    if (game_.globals.loading_top) game_.globals.loading_top->setAlpha(0.0);
    if (L.hose) L.hose->start(visitScope(), L.toolsprite);
    if (ambience_) ambience_->startambient();
    game_.globals.activeScreen = true;
    game_.state.buttonsactive = 1;
    registerlisteners();

    // The hose and the machine fade in, then the buttons drop.
    if (L.hose)
        tween(L.hose->toolGroup, {{Prop::Alpha, 1.0}}, kToolsFadeMs, kToolsInMs, ez::outQuad,
              [this] { showtheactionbuttons(); });
    // The lamp turns to stop.
    tween(L.light_off, {{Prop::Alpha, 1.0}}, kLampFadeMs, kStopLampMs, ez::linear);
    tween(L.light_on, {{Prop::Alpha, 0.0}}, kLampFadeMs, kGoLampMs, ez::linear);
    // The exit door closes.
    tween(L.garagedoor, {{Prop::Y1, 0.0 + 20.0}, {Prop::Y2, 0.0 - 120.0}, {Prop::Y3, 0.0 + 40.0}, {Prop::Y4, 0.0 - 10.0}},
          kDoorMoveMs, kDoorCloseMs, ez::inOutQuad);
    // The car drives in; when the right tyre's turn ends the back button appears.
    const CarAssembly& car = L.car;
    // Body, shadow, smoke and tyres are separate objects. They share duration, delay and easing so
    // that they stay together on the way in; altering one alone would pull the car apart.
    tween(car.maskGroup, {{Prop::X, 0.5 * W}}, kDriveMs, kDriveInMs, ez::inOutQuad);
    tween(car.carshadow, {{Prop::X, 0.5 * W}}, kDriveMs, kDriveInMs, ez::inOutQuad);
    tween(car.carsmoke_emitter, {{Prop::X, 0.5 * W + car.offsetX}}, kDriveMs, kDriveInMs, ez::inOutQuad);
    // 1080 degrees is three full turns when the tyre starts at 0.
    tween(car.tireGroup1, {{Prop::Rotation, 1080.0}}, kDriveMs, kDriveInMs, ez::inOutQuad);
    tween(car.tireGroup2, {{Prop::Rotation, 1080.0}}, kDriveMs, kDriveInMs, ez::inOutQuad,
          [this] { backbuttonreveal(); });
    later(kEngineAtMs, [this] { play("car1", channelplan::car1, 0, kEngineCutMs); });
    later(kDoorSoundAtMs, [this] { play("garagedoor", channelplan::garagedoor, 0, kDoorSoundCutMs); });
}

// Alpha goes to 0 before the button becomes visible, so it does not flash at full strength. Its
// listener is attached only when the fade ends, about 7301 ms into play, so a tap during the fade
// does not leave the scene.
void mainwash::backbuttonreveal() {
    const eng::ImageRef& b = L.btn_back;
    if (!b || b->isRemoved()) return;
    b->setAlpha(0.0);
    b->setVisible(true);
    tween(b, {{Prop::Alpha, 1.0}}, kBackFadeMs, 1.0, ez::inOutQuad, [this] {
        S.backlive = true;
        addsomelisteners();
        if (L.car.carsmoke_emitter) L.car.carsmoke_emitter->stop();
    });
}

// [SECTION] Helpers

eng::TweenHandle mainwash::tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props, double timeMs,
                                 double delayMs, eng::Easing easing, std::function<void()> done) {
    // A missing or removed object gives an empty handle and `done` is not called. A follow-up step
    // placed in `done` is therefore lost along with its object.
    if (!o || o->isRemoved()) return {};
    return game_.stashTransition(game_.engine.tweens().to(
        o, props,
        {.timeMs = timeMs, .delayMs = delayMs, .easing = easing, .onComplete = std::move(done), .scope = visitScope()}));
}

eng::TimerHandle mainwash::later(double ms, std::function<void()> fn) {
    return game_.stashTimer(game_.delay(ms, std::move(fn), 1, visitScope()));
}

void mainwash::setbodytype(const eng::ObjectRef& o, bool dynamic) {
    if (!o || o->isRemoved()) return;
    eng::PhysicsWorld& world = game_.engine.physics();
    const eng::BodyHandle body = eng::bodyOf(o);
    // The handle can be empty or outlive its body, so it is checked before the type is changed.
    if (!world.isAlive(body)) return;
    world.setType(body, dynamic ? eng::BodyType::Dynamic : eng::BodyType::Static);
}

// Looks at the visibility flag alone; a sprite faded to alpha 0 still counts as shown.
bool mainwash::toolshown() const { return L.toolsprite && !L.toolsprite->isRemoved() && L.toolsprite->isVisible(); }

eng::PlayHandle mainwash::play(const std::string& key, int channel, int loops, double cutMs,
                               std::function<void(bool)> done) {
    // With an unknown key nothing plays, and `done` is dropped uncalled.
    const eng::SoundHandle sound = L.sounds.get(key);
    if (!sound) return {};
    // A cut of 0 or below, the default -1 included, means the sound is not cut short.
    const eng::PlayHandle h = game_.engine.audio().play(sound, channel, loops, cutMs > 0 ? cutMs : eng::AudioSystem::kNoCut,
                                                        0.0, std::move(done), visitScope());
    // Only a play that started is stored, so after a failed one the key still holds the earlier
    // handle.
    if (h) L.soundplay[key] = h;
    return h;
}

// The factory keeps a pointer to the game and builds the scene when it is called, so the game has
// to outlive the registration.
void registermainwash(Game& game) {
    Game* g = &game;
    game.engine.scenes().registerScene(scenenames::mainwash, [g] { return std::make_unique<mainwash>(*g); });
}

}  // namespace game
