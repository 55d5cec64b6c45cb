/*
 * Runs one visit as a chain of callbacks. show "will" refills the loader's tables and resets the
 * flags; the later phase calls opengaragedoor with beginwash as its callback, which attaches the
 * touches and starts the drive-in. From then on parttouch turns finger moves into bar progress
 * through fillprogress, until finish lights the lamp. Leaving needs two flags set by independent
 * tweens, golamp_ and drivenin_, so trydriveout is called from both ends and from the water's
 * frame listener. Once hiding_ is set, beginwash, the touch handlers, trydriveout and irisoutto do
 * nothing.
 */
#include "game/washbay/prewash/prewash.hpp"

#include <algorithm>

#include "engine/app/engine.hpp"
#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace sn = scenenames;

namespace {

constexpr double kBarRowDrop = 34.0;  // one bar height
constexpr double kBackFadeMs = 300.0;
// The worker's animations from which the car may leave.
bool maydriveout(const std::string& animation) {
    // "callingcar" and "winkoutcar" hold the car back, and so does the empty name current() gives
    // for a worker without a view or a running animation.
    return animation == "random" || animation == "blinking" || animation == "jump1" || animation == "smiling";
}

}  // namespace

// L refers to the loader the Game keeps, so its tables outlast this scene object. kit_ takes its
// address, so L has to stay declared before kit_ in the class.
prewash::prewash(Game& game)
    : game_(game), L(game.loader<loadprewashstuff>(loadprewashstuff::kName)), kit_(game, *this, sn::prewash, &L) {}

prewash::~prewash() = default;

// [SECTION] Scene events

void prewash::show(eng::ScenePhase phase) {
    if (phase == eng::ScenePhase::Will) {
        kit_.setreturnto();
        countfile_ = std::make_unique<CountFile>(game_);
        countfile_->entry();
        game_.stamptimewithoutpush();
        game_.globals.machinedragged = false;
        const State& s = game_.state;
        // Has to run before the lookups below, because obj() reads the tables this call refills.
        L.loadstuff(game_, view(), s.selectedcar, s.color_R, s.color_G, s.color_B, s.completedcars, s.addless);

        // Reset here as well as in the class, so a scene object shown a second time starts without
        // old progress.
        armed_ = finished_ = hoseplaying_ = false;
        lit_ = {};
        grab_.reset();
        lastcountMs_ = -1.0;
        chimes_ = 0;
        hiding_ = drivenin_ = backlive_ = golamp_ = drivingout_ = false;
        winktimer_ = {};

        AmbienceParts parts{obj("cloud1"), obj("cloud2"),
                            std::dynamic_pointer_cast<eng::Sprite>(obj("hubschrauber")), L.stars(), obj("duck")};
        ambience_ = std::make_unique<Ambience>(game_, kit_, L, WashBay::Prewash, parts, visitScope());
        voice_ = std::make_unique<VoicePlayer>(game_, L, visitScope());
        ambience_->playguysound = [this](int n) { voice_->playguysound(n); };
        ambience_->setdojump = [this] { L.worker.dojump = true; };
        ambience_->irisin = [this] { L.cover.irisin(visitScope()); };
        return;
    }

    if (auto bg = obj("background"))
        bg->addTouchListener(
            "idletouch",
            [this](eng::TouchEvent& e) {
                if (!hiding_ && e.phase == eng::TouchPhase::Began) game_.stamptimewithoutpush();
                return true;
            },
            visitScope());
    if (auto heli = std::dynamic_pointer_cast<eng::Sprite>(obj("hubschrauber"))) heli->setSequence("fly");
    kit_.adderrorlistener();
    if (L.worker.view)
        game_.addRuntimeListener(L.worker.view->group(), [this](const eng::FrameEvent& e) { L.animcharacterfunc(e); },
                                 visitScope());
    kit_.opengaragedoor([this] { beginwash(); });
    later(2, [this] { ambience_->duckrocking(); });
    kit_.purgescenes();
}

void prewash::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    // Raised before the clean-up, so a callback or touch that still arrives while timers and
    // listeners are taken down finds it set.
    hiding_ = true;
    kit_.hidecleanup(
        [this] {
            L.removeRuntimeListenernow();
            if (auto water = obj("water")) game_.removeRuntimeListener(*water);
            if (L.worker.view) game_.removeRuntimeListener(*L.worker.view->group());
        },
        [this] {
            game_.safeCancelTimer(winktimer_);
            winktimer_ = {};
            if (L.hose) L.hose->watertimer.cancelall(true);
            // The cover stands on the stage: a close cut short must not stay over the next scene.
            L.cover.dropunfinishedclose();
        });
}

void prewash::destroy() {
    kit_.destroycleanup([this] {
        if (L.hose) L.hose->watertimer.cancelall(true);
        L.deleteElements();
    });
}

// [SECTION] Start of play and the drive-in

void prewash::beginwash() {
    if (hiding_) return;
    if (L.hose) L.hose->start(visitScope());
    ambience_->startambient();
    // The touches come before the drive-in, so the player can already spray while the car is
    // rolling, but not before this callback.
    attachtouches();
    if (auto water = obj("water"))
        game_.addRuntimeListener(water, [this](const eng::FrameEvent&) { soundlistener(); }, visitScope());
    drivein();
}

void prewash::attachtouches() {
    if (L.hose && L.hose->hoseGroup)
        L.hose->hoseGroup->addTouchListener("tooltouch", [this](eng::TouchEvent& e) { return tooltouch(e); },
                                            visitScope());
    const CarAssembly& car = L.car;
    for (const eng::ObjectRef& o :
         std::vector<eng::ObjectRef>{obj("background"), car.characterGroup, car.fingerGroup, car.tirefingerGroup1,
                                     car.tirefingerGroup2, car.carGroup, car.tireGroup1, car.tireGroup2})
        if (o) o->addTouchListener("parttouch", [this](eng::TouchEvent& e) { return parttouch(e); }, visitScope());
}

// All delays count from this call. The lamps swap between 1800 and 2300 ms, the door moves from
// 2000 to 4800 and the car from 2000 to 7000; the bar row slides down from 2760 to 4030. The back
// button follows when the car stops.
void prewash::drivein() {
    if (L.hose) tween(L.hose->toolGroup, {{Prop::Alpha, 1.0}}, 800, 1600, ez::outQuad);
    tween(obj("light_off"), {{Prop::Alpha, 1.0}}, 300, 1800, ez::linear);
    tween(obj("light_on"), {{Prop::Alpha, 0.0}}, 300, 2000, ez::linear);
    movedoor(kDoorDown, 2800, 2000);
    drivecar(0.5 * W, 1080.0, 2000, [this] { revealback(); });
    later(2060, [this] {
        playsound("garagedoor", channelplan::garagedoor, 0, 2730);
        playsound("car1", channelplan::car1, 3, 4430);
    });
    if (auto row = L.groups.get("arrowanzeige"))
        tween(row, {{Prop::Y, row->y() + kBarRowDrop}}, 1270, 2760, ez::outQuad);
}

void prewash::revealback() {
    // Set before the button is looked up, so a scene without one can still drive out through the
    // frame listener.
    drivenin_ = true;
    auto back = obj("btn_back");
    if (!back) return;
    back->setAlpha(0.0);
    back->setVisible(true);
    tween(back, {{Prop::Alpha, 1.0}}, kBackFadeMs, 1, ez::inOutQuad, [this] {
        // A finish that came during the drive-in leaves the button out.
        if (!drivingout_) {
            // The button listens only after its fade. addsomelisteners checks this flag, so
            // letting go of the hose during the fade cannot attach the listener early.
            backlive_ = true;
            addsomelisteners();
        }
        if (L.car.carsmoke_emitter) L.car.carsmoke_emitter->stop();
        trydriveout();
    });
}

// [SECTION] Back button

void prewash::addsomelisteners() {
    auto back = obj("btn_back");
    if (!back || !backlive_) return;
    back->addTouchListener("buttonlistener", [this](eng::TouchEvent& e) { return buttonlistener(e); }, visitScope());
}

void prewash::removesomelisteners() {
    if (auto back = obj("btn_back")) back->removeTouchListener("buttonlistener");
}

bool prewash::buttonlistener(eng::TouchEvent& event) {
    if (hiding_) return false;
    kit_.buttongate(event, [this](const std::string& name) {
        // Without a click sound the kit drops the press and reopens the gate.
        if (name != "backtomenu") return ButtonAction::unhandled();
        return ButtonAction::move(sn::carselectionscreen);
    });
    // The press also reaches the background below, where the hose jumps to the finger.
    return false;
}

// [SECTION] Drive-out and the iris

void prewash::trydriveout() {
    // drivingout_ makes leaving a one-time step although three places call this: the end of the
    // button's fade, the end of the lamp's fade and soundlistener on each frame.
    if (drivingout_ || hiding_ || !golamp_ || !drivenin_) return;
    if (!maydriveout(L.worker.current())) return;  // tried again every frame while he waves
    driveout();
}

// Leaves in overlapping steps, counted from this call: the button is out at 300 ms, the bar row is
// up at 1150, the door rolls up from 130 to 2930 and the car moves from 2000 to 7000. The car's
// finish callback closes the iris.
void prewash::driveout() {
    drivingout_ = true;
    game_.state.buttonsactive = 0;
    // Cleared along with the listener: a hose let go during the drive-out calls addsomelisteners,
    // which would otherwise attach it again.
    backlive_ = false;
    removesomelisteners();
    tween(obj("btn_back"), {{Prop::Alpha, 0.0}}, kBackFadeMs, 0, ez::linear);
    const int line = static_cast<int>(game_.engine.random().random(1, 12));
    if (auto row = L.groups.get("arrowanzeige"))
        tween(row, {{Prop::Y, row->y() - kBarRowDrop}}, 1120, 30, ez::inQuad);
    movedoor(kDoorRolledUp, 2800, 130);
    later(190, [this] { playsound("garagedoor", channelplan::garagedoor, 0, 2720); });
    drivecar(1.5 * W, 900.0, 2000, [this] { irisoutto(sn::mainwash); });
    later(2020, [this] { playsound("car1", channelplan::car1, 3, 4950); });
    // Kept in its own handle besides the stash so that hide can cancel it by name; the callback
    // empties the handle once the timer has fired.
    winktimer_ = game_.stashTimer(game_.delay(
        3300,
        [this, line] {
            winktimer_ = {};
            voice_->playguysound(line);
            L.worker.play("winkoutcar");
        },
        1, visitScope()));
}

void prewash::irisoutto(const std::string& target) {
    if (hiding_) return;
    L.cover.irisoutto(target, visitScope());
}

// [SECTION] Spraying

void prewash::holdat(double x, double y) {
    if (L.hose) L.hose->holdnozzle(x, y);
}

void prewash::wateron() {
    if (L.hose) L.hose->wateron();
}

void prewash::wateroff() {
    if (L.hose) L.hose->wateroff();
}

bool prewash::parttouch(eng::TouchEvent& event) {
    if (hiding_ || game_.globals.machinedragged || !event.target || !L.hose || !L.hose->hoseGroup) return true;
    const std::string id = event.target->name;
    const eng::GroupRef& nozzle = L.hose->hoseGroup;
    // Decided on each event before the phase is looked at. Over anything iscarpart refuses, the
    // count is disarmed and the water stopped first, so the Moved branch below can only arm again
    // and such moves never fill a bar.
    if (iscarpart(id)) {
        wateron();
        holdat(nozzle->x(), nozzle->y());
    } else {
        fillprogress(id, false);
        wateroff();
    }
    switch (event.phase) {
        case eng::TouchPhase::Began:
            holdat(event.x + 20.0, event.y - 10.0);
            // The finger's offset is the jump with its signs turned: a press at (300, 400) puts
            // the nozzle at (320, 390), and subtracting (-20, 10) on the next move gives the same
            // spot, so the nozzle doesn't leap.
            grab_ = eng::Point{-20.0, 10.0};
            break;
        case eng::TouchPhase::Moved:
            if (grab_) holdat(event.x - grab_->x, event.y - grab_->y);
            fillprogress(id, true);
            game_.stamptimewithoutpush();
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            fillprogress(id, false);
            wateroff();
            break;
    }
    return true;
}

bool prewash::tooltouch(eng::TouchEvent& event) {
    if (hiding_ || !L.hose || !L.hose->hoseGroup) return false;
    switch (event.phase) {
        case eng::TouchPhase::Began:
            if (game_.globals.machinedragged) break;
            // Without its listener the back button cannot be pressed by a finger dragging the hose
            // across it. The end of the touch puts the listener back if backlive_ still allows it.
            removesomelisteners();
            holdat(event.x + 50.0, event.y - 10.0);
            grab_ = eng::Point{-50.0, 10.0};
            break;
        case eng::TouchPhase::Moved:
            if (grab_) L.hose->hoseGroup->setPosition(event.x - grab_->x, event.y - grab_->y);
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            addsomelisteners();
            wateroff();
            L.hose->letgonozzle();
            break;
    }
    return false;
}

void prewash::fillprogress(const std::string& id, bool moving) {
    // The first move after a press on the car only arms the count and fills nothing, so a bare tap
    // makes no progress.
    if (!armed_ && moving) {
        armed_ = true;
        return;
    }
    if (!moving) {
        armed_ = false;
        return;
    }
    // One counted move per frame, however many events the frame brought.
    const double now = game_.engine.clock().now();
    if (now == lastcountMs_) return;
    lastcountMs_ = now;

    // Tested before the part is worked out: once the last bar is full, the next counted move over
    // any car part finishes. finish then lights that bar's frame, so it gets one chime and not
    // two.
    const bool allfull = std::all_of(L.bars.begin(), L.bars.end(), [](const FillBar& b) { return b.full(); });
    if (allfull) {
        if (!finished_) finish();
        return;
    }
    int i = -1;
    const char* wet = nullptr;
    if (id == carpart::tire1) i = 0, wet = "tirewater_left";
    if (id == carpart::tire2) i = 1, wet = "tirewater_right";
    if (id == carpart::body) i = 2, wet = "waterlayer";
    if (i < 0) return;
    FillBar& bar = L.bars[static_cast<std::size_t>(i)];
    // A bar travels from -161.04 to -69.96, which is 91.08 units. 125 steps of 0.728 make 91.0,
    // just short; the 126th makes 91.728 and fills it. The frame lights on the next counted move
    // over that part, not on the filling one.
    if (!bar.full()) {
        // The cap is needed because a layer starting at 0 is opaque after 100 moves, while the bar
        // takes 126.
        if (auto layer = obj(wet)) layer->setAlpha(std::min(1.0, layer->alpha() + kWetStep));
        bar.fill->setX(bar.fill->x() + kFillStep);
        if (i == 2)
            if (auto curtain = obj("watercurtain")) {
                // Over the 126 moves of the body bar this adds 1.26 to the curtain's vertical
                // scale and moves it 315 units.
                curtain->setYScale(curtain->yScale() + 0.01);
                curtain->setY(curtain->y() + 2.5);
            }
    } else if (!lit_[static_cast<std::size_t>(i)]) {
        lit_[static_cast<std::size_t>(i)] = true;
        bar.on->setVisible(true);
        bar.off->setVisible(false);
        chime();
    }
}

void prewash::finish() {
    finished_ = true;
    for (FillBar& bar : L.bars) {
        bar.on->setVisible(true);
        bar.off->setVisible(false);
    }
    lit_ = {true, true, true};
    chime();
    // golamp_ rises only when the lamp has fully faded in, 590 ms after this call, so the car
    // doesn't start on a half-lit light.
    tween(obj("light_on"), {{Prop::Alpha, 1.0}}, 300, 290, ez::linear, [this] {
        golamp_ = true;
        trydriveout();
    });
    tween(obj("light_off"), {{Prop::Alpha, 0.0}}, 300, 10, ez::linear);
    if (L.car.carsmoke_emitter) L.car.carsmoke_emitter->start();
}

void prewash::chime() {
    ++chimes_;
    playsound("stars3", channelplan::stars, 0, eng::AudioSystem::kNoCut);
}

// Follows the water's visibility, not the touches. If the sound isn't loaded or doesn't start,
// hoseplaying_ stays false and the next frame tries again; when the sound runs out its callback
// clears the flag, which starts it anew while the water still shows.
void prewash::soundlistener() {
    trydriveout();
    auto water = obj("water");
    eng::AudioSystem& audio = game_.engine.audio();
    const bool flowing = water && water->isVisible();
    if (flowing && !hoseplaying_) {
        const eng::SoundHandle sound = L.sounds.get("schlauch");
        if (!audio.isLoaded(sound)) return;
        const eng::PlayHandle play = audio.play(
            sound, channelplan::schlauch, 0, eng::AudioSystem::kNoCut, 0.0, [this](bool) { hoseplaying_ = false; },
            visitScope());
        if (!play) return;
        hoseplaying_ = true;
        L.soundplay["schlauch"] = play;
    } else if (!flowing && audio.isPlaying(L.soundplay.get("schlauch"))) {
        audio.stop(L.soundplay.get("schlauch"));
        hoseplaying_ = false;
    }
}

// [SECTION] Helpers

eng::TweenHandle prewash::tween(const eng::ObjectRef& o, std::vector<eng::PropValue> props, double timeMs,
                                double delayMs, eng::Easing easing, std::function<void()> done) {
    // For a missing or removed object done is never called, so whatever is chained to it doesn't
    // happen either.
    if (!o || o->isRemoved()) return {};
    return game_.stashTransition(game_.engine.tweens().to(
        o, props,
        {.timeMs = timeMs, .delayMs = delayMs, .easing = easing, .onComplete = std::move(done), .scope = visitScope()}));
}

void prewash::later(double ms, std::function<void()> fn) {
    game_.stashTimer(game_.delay(ms, std::move(fn), 1, visitScope()));
}

void prewash::movedoor(const DoorShape& shape, double timeMs, double delayMs) {
    // The targets are the undistorted offsets plus the shape, not the current corners plus the
    // shape, so moves don't add up: from an offset of 0 the first corner goes to 20 when down and
    // to -150 when rolled up.
    const auto& y = L.doorypos;
    tween(obj("garagedoor"),
          {{Prop::Y1, y[0] + shape.y[0]}, {Prop::Y2, y[1] + shape.y[1]}, {Prop::Y3, y[2] + shape.y[2]},
           {Prop::Y4, y[3] + shape.y[3]}},
          timeMs, delayMs, ez::inOutQuad);
}

// The tweens share one length and delay, so done hangs on the second tyre alone and runs once; a
// car without tireGroup2 never reports its arrival. turn is added to the present rotation: 1080 is
// three turns on the way in, 900 two and a half on the way out.
void prewash::drivecar(double toX, double turn, double delayMs, std::function<void()> done) {
    CarAssembly& car = L.car;
    tween(car.maskGroup, {{Prop::X, toX}}, 5000, delayMs, ez::inOutQuad);
    tween(car.carshadow, {{Prop::X, toX}}, 5000, delayMs, ez::inOutQuad);
    tween(car.carsmoke_emitter, {{Prop::X, toX + car.offsetX}}, 5000, delayMs, ez::inOutQuad);
    if (car.tireGroup1)
        tween(car.tireGroup1, {{Prop::Rotation, car.tireGroup1->rotation() + turn}}, 5000, delayMs, ez::inOutQuad);
    if (car.tireGroup2)
        tween(car.tireGroup2, {{Prop::Rotation, car.tireGroup2->rotation() + turn}}, 5000, delayMs, ez::inOutQuad,
              std::move(done));
}

void prewash::playsound(const char* key, int channel, int loops, double cutMs) {
    const eng::SoundHandle sound = L.sounds.get(key);
    eng::AudioSystem& audio = game_.engine.audio();
    if (!audio.isLoaded(sound)) return;
    // A new play replaces the handle under its key, so only the latest one can be reached through
    // the table.
    L.soundplay[key] = audio.play(sound, channel, loops, cutMs);
}

// An unknown key gives null, which tween accepts and other callers have to test for.
eng::ObjectRef prewash::obj(const std::string& key) const {
    const eng::ObjectRef* o = L.gfx.find(key);
    return o ? *o : nullptr;
}

void registerprewash(Game& game) {
    // The factory runs after this function has returned, so it copies a pointer; the Game must
    // outlive the registration.
    Game* g = &game;
    game.engine.scenes().registerScene(sn::prewash, [g] { return std::make_unique<prewash>(*g); });
}

}  // namespace game
