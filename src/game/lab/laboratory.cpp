/*
 * Runs the pouring scene as a set of flags that input sets and clocks read. The Will phase of show
 * has the loader build the objects, the next phase starts timers, finger tracking and the garage
 * door, and the door's callback connects the controls. Presses and drags then change flags,
 * sprites and palette positions, while two pour timers and two per-frame listeners look at these
 * to create liquid, push it or switch sound loops. Picked colours travel through the shared game
 * state, so they outlive the scene. Leaving takes off the listeners, then the objects, and finally
 * empties the loader.
 */
#include "game/lab/laboratory.hpp"

#include <cmath>

#include "engine/app/engine.hpp"
#include "engine/core/log.hpp"
#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
using namespace lablayout;

namespace {

constexpr double kTiltDeg = 170.0;
constexpr double kTiltMs = 525.0;
constexpr double kTurnBackMs = 460.0;
constexpr double kSlideMs = 400.0;
constexpr double kFunnelPeriodMs = 100.0;
constexpr double kBottlePeriodMs = 80.0;
// A paddle swings 30 units out and 30 back, turning 40 degrees in the same direction on each move,
// so nine moves make one full turn. The first move takes twice as long as those after it.
constexpr double kPaddleSwing = 30.0;
constexpr double kPaddleTurn = 40.0;
constexpr double kFirstMoveMs = 280.0;
constexpr double kMoveMs = 140.0;

// A reference can still be held after its object has left the display, so a null test alone is not
// enough before adding listeners or tweens.
bool alive(const eng::ObjectRef& o) { return o && !o->isRemoved(); }

}  // namespace

// The loader belongs to the game and is only referenced here, which is why destroy has to empty
// it. The order of the three loops must match the order of the conditions array in soundlistener,
// since both are read with one index.
laboratory::laboratory(Game& game)
    : game_(game),
      L(game.loader<loadlaboratorymaterial>(loadlaboratorymaterial::kName)),
      kit_(game, *this, scenenames::laboratory, &L),
      loops_{{{"liquid", channelplan::liquid}, {"rotator", channelplan::labrotator}, {"flasche", channelplan::flasche}}} {}

laboratory::~laboratory() = default;

// Null until loadstuff has made the particle system and again after forget, so callers test the
// result before using it.
eng::LiquidSystem* laboratory::liquid() const {
    return L.var.particleSystem ? L.var.particleSystem->system() : nullptr;
}

// [SECTION] Scene events

void laboratory::show(eng::ScenePhase phase) {
    if (phase == eng::ScenePhase::Will) {
        kit_.setreturnto();
        const State& s = game_.state;
        L.loadstuff(game_, view(), s.selectedcar, s.color_R, s.color_G, s.color_B, s.completedcars, s.colorindex1,
                    s.colorindex2);
        // Both pours start shut. faucetPressed_ goes back to false together with the freshly built
        // continue button, which stays grey and without a listener until the first faucet press.
        liquid1_check = liquid2_check = false;
        faucetPressed_ = fingerDown_ = false;
        return;
    }
    arrive();
}

void laboratory::arrive() {
    eng::Engine& engine = game_.engine;
    if (auto bg = obj("background"))
        bg->addTouchListener(
            "stamp",
            [this](eng::TouchEvent& e) {
                if (e.phase == eng::TouchPhase::Began) game_.stamptimewithoutpush();
                return false;
            },
            visitScope());
    // The sparks run from the start although the loader left them hidden; togglefaucet merely
    // changes their visibility.
    for (const char* key : {"electric", "electric2"})
        if (auto spark = std::dynamic_pointer_cast<eng::Sprite>(obj(key))) spark->play();

    // A larger addless shortens both periods: at 2 the funnel timer fires after 50 ms instead of
    // 100. Zero or less counts as 1, which also avoids a division by zero. The timers are not
    // touched by the controls; each pour checks its own flag when called.
    const double addless = game_.state.addless > 0 ? game_.state.addless : 1.0;
    game_.stashTimer(game_.delay(kFunnelPeriodMs / addless, [this] { pourfunnel(); }, 0, visitScope()));
    game_.stashTimer(game_.delay(kBottlePeriodMs / addless, [this] { pourbottle(); }, 0, visitScope()));

    // The first event is therefore measured from time zero and the origin, a meaningless speed. It
    // does no harm, because pushing needs a Began first and Began sets the velocity to zero.
    lastTime_ = 0.0;
    last_ = {};
    fingerV_ = {};
    engine.touches().addScreenListener(
        "fingertouch", [this](eng::TouchEvent& e) { return fingertouch(e); }, visitScope());
    pushFrame_ = engine.timers().onFrame([this](const eng::FrameEvent&) { pushliquid(); }, visitScope());

    watercycle();
    kit_.adderrorlistener();
    game_.removeblackrect();
    // The controls get their listeners only when the door calls back, while the finger can already
    // push liquid before that.
    kit_.opengaragedoor([this] { scenestart(); });
    kit_.purgescenes();
}

// Connects the controls through one shared handler, which passes the pressed object's name to
// action. The continue button is left out on purpose of the list: togglefaucet connects it at the
// first faucet press.
void laboratory::scenestart() {
    auto handler = [this](eng::TouchEvent& e) {
        return kit_.buttongate(e, [this](const std::string& name) { return action(name); });
    };
    for (const eng::ObjectRef& control : {eng::ObjectRef(group("farbzeiger")), obj("wirlerbtn"), obj("colorbtn1"),
                                          obj("colorbtn2"), obj("btn_left"), obj("btn_right"),
                                          eng::ObjectRef(group("filler"))})
        if (alive(control)) control->addTouchListener("buttongate", handler, visitScope());
    // The bottle needs the whole course of a drag and has no entry in action, so it gets a handler
    // of its own.
    if (auto bottle = group("bottle_1"))
        bottle->addTouchListener("bottle", [this](eng::TouchEvent& e) { return bottletouch(e); }, visitScope());
    soundFrame_ = game_.engine.timers().onFrame([this](const eng::FrameEvent&) { soundlistener(); }, visitScope());

    // Alpha goes to 0 before the button is made visible, so it does not flash up at full strength.
    // It accepts presses only once the 300 ms fade has ended, and only if it still exists by then.
    if (auto back = obj("btn_back")) {
        back->setAlpha(0);
        back->setVisible(true);
        tween(back, {{Prop::Alpha, 1.0}}, 300, 1, ez::inOutQuad, [this, back, handler] {
            if (alive(back)) back->addTouchListener("buttongate", handler, visitScope());
        });
    }
}

// Only the Will phase does anything. The listeners taken off here read the liquid, the sprites and
// the sounds, so they have to stop before destroy removes those objects.
void laboratory::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    kit_.hidecleanup(
        [this] {
            eng::Engine& engine = game_.engine;
            engine.timers().removeFrameListener(soundFrame_);
            engine.timers().removeFrameListener(pushFrame_);
            engine.touches().removeScreenListener("fingertouch");
        },
        [this] {
            for (auto it = wirlerTweens_.rbegin(); it != wirlerTweens_.rend(); ++it) game_.engine.tweens().cancel(*it);
            wirlerTweens_.clear();
        });
}

void laboratory::destroy() {
    kit_.destroycleanup([this] {
        game_.safeRemoveObject(physicwirler);
        game_.safeRemoveObject(physicwirler2);
        physicwirler.reset();
        physicwirler2.reset();
    });
    // The liquid goes with the view; the loader forgets it and the toys.
    game_.safeRemoveObject(L.var.particleSystem);
    // The toy lists live in L.var, so they must be walked before forget replaces it with an empty
    // one.
    for (auto* list : {&L.var.funtoy_L, &L.var.funtoy_R})
        for (const eng::ImageRef& toy : *list) game_.safeRemoveObject(toy);
    L.forget();
}

// [SECTION] Controls

ButtonAction laboratory::action(const std::string& name) {
    // Without a click sound an accepted press only reopens the gate.
    if (!game_.engine.audio().isLoaded(L.sounds.get("clicksound"))) return ButtonAction::unhandled();
    // These are the name fields the loader sets, not its lookup keys: the gauge and the funnel are
    // both called "fauceton", so either one works the faucet. A stay result runs its function
    // within the scene, a move result gives the scene to go to.
    if (name == "fauceton") return ButtonAction::stay([this] { togglefaucet(); });
    if (name == "wirlit") return ButtonAction::stay([this] { togglewirler(); });
    if (name == "colorbtn1") return ButtonAction::stay([this] { stepcolour(1); });
    if (name == "colorbtn2") return ButtonAction::stay([this] { stepcolour(2); });
    if (name == "left") return ButtonAction::stay([this] { steptoy(false); });
    if (name == "right") return ButtonAction::stay([this] { steptoy(true); });
    if (name == "carwash") return ButtonAction::move(scenenames::carselectionscreen);
    if (name == "backtomenu") return ButtonAction::move(scenenames::gamescreen);
    return ButtonAction::unhandled();
}

void laboratory::stepcolour(int which) {
    State& s = game_.state;
    // A reference into the shared state, so the new position is stored by the assignment below.
    // updatemix has to come last because it reads both positions from there.
    int& index = which == 1 ? s.colorindex1 : s.colorindex2;
    index = paintpalette::next(index);
    const auto& table = which == 1 ? L.var.btn1_colors : L.var.btn2_colors;
    const paintpalette::Rgba c = loadlaboratorymaterial::colourAt(table, index);
    if (auto button = obj(which == 1 ? "colorbtn1" : "colorbtn2")) button->setFillColor(c.r, c.g, c.b, c.a);
    // The second colour is the one the draggable bottle pours, so its painted content follows the
    // button.
    if (which == 2)
        if (auto paint = obj("bottle_1_fill")) paint->setFillColor(c.r, c.g, c.b, c.a);
    updatemix();
}

void laboratory::updatemix() {
    State& s = game_.state;
    const paintpalette::Rgba a = loadlaboratorymaterial::colourAt(L.var.btn1_colors, s.colorindex1);
    const paintpalette::Rgba b = loadlaboratorymaterial::colourAt(L.var.btn2_colors, s.colorindex2);
    // A channel of 0.2 in one colour and 0.6 in the other gives 0.4, both in the corner bottle and
    // in the state.
    const auto mix = mixColors(a.r, a.g, a.b, b.r, b.g, b.b);
    if (auto fill = obj("bottlefill")) fill->setFillColor(mix[0], mix[1], mix[2]);
    s.color_R = mix[0];
    s.color_G = mix[1];
    s.color_B = mix[2];
}

// Flips the funnel's pour and the display that goes with it. The visibility of "electric" is more
// than decoration: soundlistener takes it as the sign to run the liquid sound.
void laboratory::togglefaucet() {
    liquid1_check = !liquid1_check;
    auto lamp = obj("colresult");
    auto emitter = std::dynamic_pointer_cast<eng::EmitterNode>(obj("bgemitter"));
    if (liquid1_check) {
        if (lamp) lamp->setFillColor(1, 1, 100.0 / 255.0, 1);
        if (emitter) emitter->start();
    } else {
        if (lamp) lamp->setFillColor(0.38, 0.3, 0.28, 1);
        if (emitter) emitter->stop();
    }
    for (const char* key : {"electric", "electric2"})
        if (auto spark = obj(key)) spark->setVisible(liquid1_check);

    // What follows happens once a visit. Turning the faucet off later does not lock the continue
    // button again, and further presses do not add its listener a second time.
    if (faucetPressed_) return;
    faucetPressed_ = true;
    if (auto button = std::dynamic_pointer_cast<eng::Image>(obj("weiterbtn"))) {
        button->setAlpha(1);
        button->setGrayscale(false);
        button->addTouchListener(
            "buttongate",
            [this](eng::TouchEvent& e) {
                return kit_.buttongate(e, [this](const std::string& name) { return action(name); });
            },
            visitScope());
    }
}

// The ring has kToys + 1 places because 0, no toy, is one of them. Right from the last toy gives 0
// and right again gives 1; left from 0 gives the last toy. Values beyond either end fold back in
// the same way.
int laboratory::nexttoy(int shown, bool right) {
    if (right) return shown >= loadlaboratorymaterial::kToys ? 0 : shown + 1;
    return shown <= 0 ? loadlaboratorymaterial::kToys : shown - 1;
}

void laboratory::steptoy(bool right) {
    const int next = nexttoy(L.var.toyindex, right);
    // The old toy is hidden before the new one is shown, and toyindex changes last because it
    // still names the old one here. settoy ignores 0, so the empty place needs no special case.
    L.settoy(L.var.toyindex, false);
    L.settoy(next, true);
    L.var.toyindex = next;
}

// [SECTION] Whirler

void laboratory::togglewirler() {
    // The sprite's own playing state is the switch, and soundlistener reads the same state, so
    // picture and sound cannot disagree.
    auto wirler = std::dynamic_pointer_cast<eng::Sprite>(obj("wirler"));
    if (!wirler) return;
    if (wirler->isPlaying()) {
        stopwirler();
        return;
    }
    wirler->play();
    const double y = 0.78 * H - game_.soY();
    auto paddle = [&](double x) {
        auto r = game_.engine.newRect(view(), x, y, 16, 18);
        // The paddles are invisible and take no touches; they are there for their bodies, which
        // stir the liquid while the sprite shows the whirl.
        r->setAlpha(0);
        r->setHitTestable(false);
        eng::BodyDef def;
        def.type = eng::BodyType::Static;
        def.name = "physicwirler";
        eng::ShapeMaterial m;
        m.friction = 0.3;
        def.shapes.push_back(eng::ShapeDef::rect(16, 18, m));
        game_.engine.addBody(r, def);
        return r;
    };
    physicwirler = paddle(0.49 * W);
    physicwirler2 = paddle(0.51 * W);
    // The two paddles mirror each other: the left one first goes 30 to the left with a turn of
    // +40, the right one 30 to the right with -40.
    wirlermove(physicwirler, -kPaddleSwing, kPaddleTurn, kFirstMoveMs, -1);
    wirlermove(physicwirler2, kPaddleSwing, -kPaddleTurn, kFirstMoveMs, 1);
}

// One swing of a paddle, from where it stands; then the next, the other way, without end.
void laboratory::wirlermove(const eng::RectRef& paddle, double dx, double drot, double timeMs, int sign) {
    // The chain of moves ends here once the paddle has been removed.
    if (!alive(paddle)) return;
    // The turn grows by 40 degrees a move; keep it within one turn.
    paddle->setRotation(std::fmod(paddle->rotation(), 360.0));
    // Targets are taken from where the paddle stands now. With dx changing sign on each move, a
    // paddle starting at x 200 with -30 goes to 170, back to 200, and so on, while the turn keeps
    // its direction.
    eng::TweenHandle h = game_.engine.tweens().to(
        paddle, {{Prop::X, paddle->x() + dx}, {Prop::Rotation, paddle->rotation() + drot}},
        {.timeMs = timeMs,
         .easing = ez::inOutQuad,
         .onComplete = [this, paddle, dx, drot, sign] { wirlermove(paddle, -dx, drot, kMoveMs, -sign); },
         .scope = visitScope()});
    // Finished handles are dropped before the new one is added. At 140 ms a move the two paddles
    // make about 14 tweens a second, and the list would otherwise grow for as long as the whirler
    // runs.
    std::erase_if(wirlerTweens_, [this](eng::TweenHandle t) { return !game_.engine.tweens().isLive(t); });
    wirlerTweens_.push_back(h);
}

void laboratory::stopwirler() {
    if (auto wirler = std::dynamic_pointer_cast<eng::Sprite>(obj("wirler"))) {
        // Pausing makes isPlaying false, so the next press starts the whirler again and its sound
        // stops at the next frame.
        wirler->setFrame(1);
        wirler->pause();
    }
    // The tweens are cancelled before the paddles go, so none is left working on a removed object.
    for (auto it = wirlerTweens_.rbegin(); it != wirlerTweens_.rend(); ++it) game_.engine.tweens().cancel(*it);
    wirlerTweens_.clear();
    game_.safeRemoveObject(physicwirler);
    game_.safeRemoveObject(physicwirler2);
    physicwirler.reset();
    physicwirler2.reset();
}

// [SECTION] Pours

void laboratory::pourfunnel() {
    // The timer goes on firing while the faucet is off. With it on, a group every 100 ms and a
    // life of 8 seconds keep up to about 80 groups in the flow at once.
    if (!liquid1_check) return;
    pour({.x = kFunnelSpawnX, .y = kFunnelSpawnY, .radius = 12, .lifetimeS = 8,
          .flags = eng::kLiquidWater | eng::kLiquidColourMixing},
         L.var.btn1_colors, game_.state.colorindex1, L.var.particleParams_blue);
}

void laboratory::pourbottle() {
    auto bottle = group("bottle_1");
    // liquid2_check becomes true only when the tilt has finished, so a bottle still turning pours
    // nothing.
    if (!liquid2_check || !alive(bottle)) return;
    // Below the bottle's position; the point does not turn with the bottle.
    pour({.x = bottle->x() - 6, .y = bottle->y() + 0.35 * kBottleHeight, .radius = 5, .lifetimeS = 6,
          .flags = eng::kLiquidViscous | eng::kLiquidColourMixing},
         L.var.btn2_colors, game_.state.colorindex2, L.var.particleParams_red);
}

void laboratory::pour(eng::LiquidGroupDef g, const std::array<paintpalette::Rgba, paintpalette::count>& colours,
                      int index, eng::LiquidGroupDef& stored) {
    // The group definition arrives by value with place, size and behaviour set; this adds the
    // colour and keeps a copy in the loader's var.
    eng::LiquidSystem* system = liquid();
    if (!system) return;
    // The colour is read at every spawn, so a press changes only the groups after it.
    const paintpalette::Rgba c = loadlaboratorymaterial::colourAt(colours, index);
    g.r = c.r, g.g = c.g, g.b = c.b, g.a = c.a;
    stored = g;
    system->createGroup(g);
    // The order matters: the liquid is raised first and the bottle after it, so the bottle stays
    // drawn over the stream.
    L.var.particleSystem->toFront();
    if (auto bottle = group("bottle_1")) bottle->toFront();
}

// [SECTION] Bottle

bool laboratory::bottletouch(eng::TouchEvent& event) {
    auto bottle = group("bottle_1");
    if (!alive(bottle)) return true;
    switch (event.phase) {
        case eng::TouchPhase::Began:
            bottlebegan(event);
            break;
        case eng::TouchPhase::Moved:
            // Only a bottle that took the focus at Began follows the finger. The offset from the
            // touch's start is added to the bottle's place at that moment, so it does not jump to
            // the fingertip: from (100, 50), a finger going from (110, 60) to (130, 55) moves it
            // to (120, 45).
            if (game_.engine.touches().focus() == bottle)
                bottle->setPosition(bottleAt_.x + event.x - event.xStart, bottleAt_.y + event.y - event.yStart);
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            // A cancelled touch counts as a release; otherwise the bottle would stay tilted and
            // pouring.
            bottlereleased();
            game_.engine.touches().setFocus(nullptr);
            break;
    }
    return true;
}

void laboratory::bottlebegan(const eng::TouchEvent& event) {
    auto bottle = group("bottle_1");
    eng::TweenManager& tweens = game_.engine.tweens();
    game_.engine.touches().setFocus(bottle, event.id);
    // Caught while turning back home: the way home ends here and the bottle tilts again.
    if (tilted_ && (tweens.isLive(turnback_) || tweens.isLive(slide_))) {
        tweens.cancel(turnback_);
        tweens.cancel(slide_);
        tilted_ = false;
    }
    // A static body does not fall, so gravity does not fight the drag and the rotation.
    game_.engine.physics().setType(eng::bodyOf(bottle), eng::BodyType::Static);
    if (!tilted_) {
        tilted_ = true;
        // tilted_ is set when the tilt starts, the pour flag only when it ends, so liquid comes
        // once the bottle is at 170 degrees.
        tilt_ = tween(bottle, {{Prop::Rotation, kTiltDeg}}, kTiltMs, 1, ez::inQuad, [this] { liquid2_check = true; });
    }
    // Read after the slide has been cancelled, so a bottle caught on its way home is dragged from
    // where it was caught.
    bottleAt_ = {bottle->x(), bottle->y()};
}

void laboratory::bottlereleased() {
    auto bottle = group("bottle_1");
    // The pour stops at once, before the bottle has turned upright.
    liquid2_check = false;
    if (!tilted_) return;
    eng::TweenManager& tweens = game_.engine.tweens();
    // On a quick release the tilt may still be running; left alone, it would work against the turn
    // back and its callback would switch the pour on with no finger down.
    tweens.cancel(tilt_);
    turnback_ = tween(bottle, {{Prop::Rotation, 0.0}}, kTurnBackMs, 1, ez::inQuad, [this, bottle] {
        // Only now may the next touch count as a fresh one, and only now does the body fall again.
        // The slide is 60 ms shorter than the turn, so the bottle is back at kBottleX by then, and
        // gravity takes care of its height.
        tilted_ = false;
        if (alive(bottle)) game_.engine.physics().setType(eng::bodyOf(bottle), eng::BodyType::Dynamic);
    });
    slide_ = tween(bottle, {{Prop::X, kBottleX}}, kSlideMs, 1, ez::inOutQuad);
}

// [SECTION] Finger

bool laboratory::fingertouch(const eng::TouchEvent& event) {
    // Event times are in milliseconds, while the velocity is in units per second.
    const double t = event.time / 1000.0;
    const double dt = t - lastTime_;
    // Two events of one time (or a step too short to measure) keep the velocity they had.
    if (dt > 1e-6) {
        double vx = (event.x - last_.x) / dt, vy = (event.y - last_.y) / dt;
        const double speed = std::hypot(vx, vy);
        if (std::isfinite(speed)) {
            // Both parts are scaled by the same factor, which keeps the direction: (3000, 4000)
            // has speed 5000 and becomes (1800, 2400), speed 3000.
            if (speed > kMaxFingerSpeed) vx *= kMaxFingerSpeed / speed, vy *= kMaxFingerSpeed / speed;
            fingerV_ = {vx, vy};
        }
    }
    lastTime_ = t;
    last_ = {event.x, event.y};
    switch (event.phase) {
        case eng::TouchPhase::Began:
            fingerDown_ = true;
            // A new touch has no movement yet, and the step from the previous touch's last point
            // must not count as one.
            fingerV_ = {};
            finger_ = {event.x, event.y};
            break;
        case eng::TouchPhase::Moved:
            finger_ = {event.x, event.y};
            break;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            fingerDown_ = false;
            break;
    }
    return true;
}

void laboratory::pushliquid() {
    eng::LiquidSystem* system = liquid();
    // Runs per frame, not per event, so the last measured velocity is applied again between two
    // events. A finger at (100, 60) acts on the square from (92, 52) to (108, 68).
    if (!fingerDown_ || !system) return;
    system->setVelocityInRegion({finger_.x - kPushHalf, finger_.y - kPushHalf, finger_.x + kPushHalf,
                                 finger_.y + kPushHalf},
                                fingerV_.x, fingerV_.y);
}

// [SECTION] Sound gate

void laboratory::soundlistener() {
    eng::AudioSystem& audio = game_.engine.audio();
    auto spark = obj("electric");
    auto wirler = std::dynamic_pointer_cast<eng::Sprite>(obj("wirler"));
    // Same order as loops_: liquid, rotator, flasche.
    const std::array<bool, 3> conditions = {spark && spark->isVisible(), wirler && wirler->isPlaying(),
                                            liquid2_check};
    for (std::size_t i = 0; i < loops_.size(); ++i) {
        Loop& loop = loops_[i];
        const eng::SoundHandle sound = L.sounds.get(loop.key);
        if (conditions[i] && loop.playing == 0) {
            // The flag stays 0 when the sound is not loaded, so the next frame tries again.
            if (!audio.isLoaded(sound)) continue;
            loop.playing = 1;
            const unsigned generation = ++loop.generation;
            // Only the end of this very play clears the flag: a late end of a stopped play
            // must not let the next frame cut a newer one.
            L.soundplay[loop.key] = audio.play(
                sound, loop.channel, 0, eng::AudioSystem::kNoCut, 0.0,
                [this, i, generation](bool) {
                    if (loops_[i].generation == generation) loops_[i].playing = 0;
                },
                visitScope());
        } else if (!conditions[i] && loop.playing == 1 && audio.isPlaying(L.soundplay.get(loop.key))) {
            audio.stop(L.soundplay.get(loop.key));
            // Makes the stopped play's callback out of date: if it was started as generation 4,
            // the counter is now 5 and its late end changes nothing. A play that ends by itself
            // clears the flag instead, and the next frame starts it again while the condition
            // holds.
            ++loop.generation;
            loop.playing = 0;
        }
    }
}

// [SECTION] Corner bottle

void laboratory::watercycle() {
    auto w1 = obj("water1"), w2 = obj("water2");
    if (!alive(w1) || !alive(w2)) return;
    // The alpha of water1 tells which half of the cycle is due. It starts at 0.1, so the first
    // round leads to 0.2, the next to 0.3, then back to 0.2. The comparison has a tolerance
    // because a tween left the value there.
    if (std::abs(w1->alpha() - 0.2) < 1e-6) {
        tween(w1, {{Prop::Alpha, 0.3}}, 3000, 0, ez::inOutQuad);
        tween(w2, {{Prop::Alpha, 0.2}}, 3600, 0, ez::inOutQuad);
    } else {
        tween(w1, {{Prop::Alpha, 0.2}}, 3000, 0, ez::inOutQuad);
        tween(w2, {{Prop::Alpha, 0.1}}, 3600, 0, ez::inOutQuad);
    }
    // As a delta, the offset grows by 0.5 each round instead of returning to 0.5. This tween
    // outlasts both fades, 4000 ms against 3000 and 3600, so the next round finds finished alphas.
    // Only one of the two carries the callback, or the rounds would multiply.
    tween(w1, {{Prop::FillOffsetX, 0.5}}, 4000, 0, ez::linear, [this] { watercycle(); }, true);
    tween(w2, {{Prop::FillOffsetX, 0.5}}, 4000, 0, ez::linear, {}, true);
}

// [SECTION] Helpers

eng::TweenHandle laboratory::tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props,
                                   double timeMs, double delayMs, eng::Easing easing, std::function<void()> done,
                                   bool delta) {
    // For a missing or removed object no tween is made and done is not called.
    if (!alive(o)) return {};
    return game_.stashTransition(game_.engine.tweens().to(o, props,
                                                          {.timeMs = timeMs,
                                                           .delayMs = delayMs,
                                                           .easing = easing,
                                                           .delta = delta,
                                                           .onComplete = std::move(done),
                                                           .scope = visitScope()}));
}

// The factory keeps a pointer to the game and makes a new scene at each call, so the game has to
// outlive the registration.
void registerLaboratoryScene(Game& game) {
    Game* g = &game;
    game.engine.scenes().registerScene(scenenames::laboratory, [g] { return std::make_unique<laboratory>(*g); });
}

}  // namespace game
