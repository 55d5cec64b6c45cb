/*
 * Plays the winners' stage with the pictures and sounds the loader has built. Showing runs in two
 * phases: the first has the loader refill its tables and starts the confetti, the second starts
 * the sunbeams and opens the iris. From there completion callbacks carry the play on: iris, rising
 * liquid, star burst and button, then press and curtain. Pictures are looked up by key, so the
 * keys here must match the loader's. The tweens carry the visit's scope, and hiding also cancels
 * the looping ones by handle.
 */
#include "game/washbay/podium/siegertreppe.hpp"

#include "engine/app/engine.hpp"
#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;

namespace {

constexpr double kRiseDelayMs = 50.0;
constexpr double kRiseBaseMs = 600.0;
// The rise takes longer the further it goes: 40 units need 600 + 10 * 40 = 1000 ms, and a rise of
// 0 still takes 600 ms.
constexpr double kRiseMsPerUnit = 10.0;
// The stars burst this far above the liquid picture's centre, as a share of its height.
constexpr double kSparkleRise = 0.28;
constexpr double kButtonFadeDelayMs = 1800.0;
// Counted from the reward, the button is fully opaque after 1800 + 1200 = 3000 ms.
constexpr double kButtonFadeMs = 1200.0;
constexpr double kPressDip = 0.2;

}  // namespace

// The loader outlives this scene, so L is only a reference to it. kit_ is given &L and must stay
// declared after L.
siegertreppe::siegertreppe(Game& game)
    : game_(game),
      L(game.loader<loadsiegertreppematerial>(loadsiegertreppematerial::kName)),
      kit_(game, *this, scenenames::siegertreppe, &L) {}

siegertreppe::~siegertreppe() = default;

// [SECTION] Scene events

void siegertreppe::show(eng::ScenePhase phase) {
    if (phase == eng::ScenePhase::Will) {
        kit_.setreturnto();  // keeps the main wash's target
        const State& s = game_.state;
        // Refilled before obj() is used, since the tables may still hold an earlier visit's
        // pictures.
        L.loadstuff(game_, view(), s.selectedcar, s.color_R, s.color_G, s.color_B, s.completedcars);
        suntransStash_.clear();
        if (auto confetti = std::dynamic_pointer_cast<eng::EmitterNode>(obj("confetti"))) confetti->emitter().start();
        return;
    }

    if (auto bg = obj("background"))
        bg->addTouchListener("backdrop", [this](eng::TouchEvent& e) { return backdroptouch(e); }, visitScope());
    turnsun("sun1", 45.0, 4800.0);
    turnsun("sun2", -45.0, 5800.0);
    kit_.adderrorlistener();
    L.cover.irisin(visitScope(), [this] { celebrate(); });
    kit_.opengaragedoor([] {});
    kit_.purgescenes();
}

void siegertreppe::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    // The sunbeams have a list of their own because turnsun() goes straight to the tween manager,
    // past tween() and its stash.
    kit_.hidecleanup({}, [this] {
        eng::TweenManager& tweens = game_.engine.tweens();
        for (eng::TweenHandle h : suntransStash_) tweens.cancel(h);
        suntransStash_.clear();
        tweens.cancel(pulseUp_);
        tweens.cancel(pulseDown_);
        pulseUp_ = pulseDown_ = {};
    });
}

void siegertreppe::destroy() { kit_.destroycleanup(); }

// [SECTION] Play

bool siegertreppe::backdroptouch(eng::TouchEvent& event) {
    if (event.phase == eng::TouchPhase::Began) game_.stamptimewithoutpush();
    return true;
}

// Turns by a relative angle and calls itself again at the end, so the rotation runs on without a
// jump back. The callback keeps key as a bare pointer, so it must outlive the tween, as the string
// literals in show() do.
void siegertreppe::turnsun(const char* key, double degrees, double timeMs) {
    auto sun = obj(key);
    if (!sun || sun->isRemoved()) return;
    suntransStash_.push_back(game_.engine.tweens().to(
        sun, {{Prop::Rotation, sun->rotation() + degrees}},
        {.timeMs = timeMs,
         .easing = ez::linear,
         .onComplete = [this, key, degrees, timeMs] { turnsun(key, degrees, timeMs); },
         .scope = visitScope()}));
    // A long stay keeps only the turns still running.
    std::erase_if(suntransStash_, [this](eng::TweenHandle h) { return !game_.engine.tweens().isLive(h); });
}

void siegertreppe::celebrate() {
    celebrating_ = true;
    eng::AudioSystem& audio = game_.engine.audio();
    if (sound("win")) L.soundplay["win"] = audio.play(sound("win"), channelplan::win);
    auto fill = obj("glas_fill");
    if (!fill) return;
    const double rise = L.var.carfilloffset;
    // Y grows downward, so the rise is subtracted: from the starting drop of 203.04, a rise of 40
    // ends at 163.04. The reward waits for the end of this tween.
    tween(fill, {{Prop::Y, fill->y() - rise}}, kRiseBaseMs + kRiseMsPerUnit * rise, kRiseDelayMs, ez::inOutQuad,
          [this] { reward(); });
}

void siegertreppe::reward() {
    auto fill = obj("glas_fill");
    if (auto sparkle = std::dynamic_pointer_cast<eng::EmitterNode>(obj("sternchenemitter")); sparkle && fill) {
        // The liquid sits in nested groups and the emitter directly in the view, hence the content
        // coordinates. At a height of 282 the stars burst 78.96 units above the centre.
        const eng::Point centre = fill->localToContent(0.0, 0.0);
        sparkle->setPosition(0.5 * W, centre.y - kSparkleRise * fill->height());
        sparkle->emitter().start();
    }
    if (sound("stars")) L.soundplay["stars"] = game_.engine.audio().play(sound("stars"), channelplan::stars);

    auto next = obj("nextbutton");
    if (!next) return;
    // The button is fully transparent until its fade-in begins, and so takes no touch before: a
    // tap there reaches the backdrop.
    listening_ = true;
    next->addTouchListener(
        "buttongate",
        [this](eng::TouchEvent& e) {
            return kit_.buttongate(e, [this](const std::string& name) {
                // This is the name the loader gives the picture, not its table key "nextbutton".
                if (name != "play") return ButtonAction::unhandled();
                return ButtonAction::own([this] { press(); });
            });
        },
        visitScope());
    tween(next, {{Prop::Alpha, 1.0}}, kButtonFadeMs, kButtonFadeDelayMs, ez::linear);
    pulse();
}

// One pulse lasts 280 + 1100 + 80 + 800 = 2260 ms and then starts the next. Each half clears its
// handle when it completes.
void siegertreppe::pulse() {
    auto next = obj("nextbutton");
    if (!next || next->isRemoved()) return;
    pulseUp_ = tween(next, {{Prop::XScale, 1.05}, {Prop::YScale, 1.05}}, 1100, 280, ez::inOutQuad, [this, next] {
        pulseUp_ = {};
        pulseDown_ = tween(next, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, 800, 80, ez::inOutQuad, [this] {
            pulseDown_ = {};
            pulse();
        });
    });
}

void siegertreppe::press() {
    // The kit leaves the click to this press: without a click sound the press is dropped.
    const eng::SoundHandle click = sound("clicksound");
    if (!click) {
        game_.state.buttonsactive = 1;
        return;
    }
    L.soundplay["click"] = game_.engine.audio().play(click, channelplan::click);
    game_.globals.activeScreen = false;
    eng::TweenManager& tweens = game_.engine.tweens();
    // Pulse and press both drive the button's scale, so the pulse must stop before the dip begins.
    tweens.cancel(pulseUp_);
    tweens.cancel(pulseDown_);
    pulseUp_ = pulseDown_ = {};
    auto next = obj("nextbutton");
    // The dip starts from the scale the pulse had reached, so 1.05 goes to 0.85. The way back ends
    // at 1.0, and only then does the curtain close.
    const double s = next->xScale() - kPressDip;
    tween(next, {{Prop::XScale, s}, {Prop::YScale, s}}, 160, 1, ez::inQuad, [this, next] {
        tween(next, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, 160, 3, ez::outQuad,
              [this] { kit_.closegaragedoor(scenenames::gamescreen); });
    });
}

// [SECTION] Helpers

eng::TweenHandle siegertreppe::tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props,
                                     double timeMs, double delayMs, eng::Easing easing, std::function<void()> done) {
    // For a missing or removed object the handle is empty and done is not called, so a chain of
    // tweens ends here.
    if (!o || o->isRemoved()) return {};
    return game_.stashTransition(game_.engine.tweens().to(
        o, props,
        {.timeMs = timeMs, .delayMs = delayMs, .easing = easing, .onComplete = std::move(done), .scope = visitScope()}));
}

eng::ObjectRef siegertreppe::obj(const std::string& key) const {
    const eng::ObjectRef* o = L.gfx.find(key);
    return o ? *o : nullptr;
}

void registerpodium(Game& game) {
    Game* g = &game;
    // The factory keeps a pointer to the Game, which must outlive the registration.
    game.engine.scenes().registerScene(scenenames::siegertreppe, [g] { return std::make_unique<siegertreppe>(*g); });
}

}  // namespace game
