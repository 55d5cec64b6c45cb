/*
 * Runs the info screen, whose outward links open only after a small tapping task on a lowered
 * shutter. A press goes through action() and outwardpress() to lowershutter(), drawgate() sets the
 * task, and gatetap() counts the taps until changenow() opens the link under the curtain. A wrong
 * tap or the handle leads to rollupshutter() instead, which opens the buttons again. The steps
 * share shutter_, the handle's isActive and the game's buttonsactive, and these have to change
 * together. The suns, the owner's bobbing and his voice run independently of all this.
 */
#include "game/info/infoscreen.hpp"

#include <algorithm>
#include <tuple>

#include "engine/app/engine.hpp"
#include "engine/core/log.hpp"
#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
using namespace infolayout;
namespace ez = eng::easing;

namespace {

// Guards objects kept across callbacks: a reference can still be held after its object has been
// removed from the scene.
bool alive(const eng::ObjectRef& o) { return o && !o->isRemoved(); }

// The owner bobs: the body 4 up and back, the head 6 down and back, 2100 ms a leg.
constexpr double kBodyBob = -4.0;
constexpr double kHeadBob = 6.0;
constexpr double kBobLegMs = 2100.0;

}  // namespace

infoscreen::infoscreen(Game& game)
    : game_(game),
      L(game.loader<loadinfoscreenmaterial>(loadinfoscreenmaterial::kName)),
      kit_(game, *this, scenenames::infoscreen, &L) {}

infoscreen::~infoscreen() = default;

// [SECTION] Scene events

void infoscreen::show(eng::ScenePhase phase) {
    if (phase == eng::ScenePhase::Will) {
        kit_.setreturnto();
        // Handles left from an earlier visit are only forgotten here; hide() has already cancelled
        // their tweens.
        suntransStash_.clear();
        const State& s = game_.state;
        L.loadstuff(game_, view(), s.selectedcar, s.color_R, s.color_G, s.color_B, s.completedcars);
        rightcount_ = 0;
        wagcount_ = 0;
        clickbusy_ = false;
        shutter_ = Shutter::Up;
        return;
    }
    arrive();
}

// Starts what moves by itself and opens the door. The controls get their listeners only in
// activate(), once the door has opened, so an early touch reaches nothing but the background.
void infoscreen::arrive() {
    if (auto midground = obj("midground"); alive(midground))
        midground->addTouchListener(
            "background", [this](eng::TouchEvent& e) { return backgroundhandler(e); }, visitScope());
    // The beams turn in opposite directions: 45 degrees in 4800 ms is a full turn in 38.4 seconds,
    // and the other needs 46.4. Only the first one speaks, at the end of each leg.
    sunturn("sun1", 45.0, 4800.0, true);
    sunturn("sun2", -45.0, 5800.0, false);
    kit_.adderrorlistener();
    for (const char* key : {"chara_mouth", "chara_face", "tischding"})
        if (auto sprite = std::dynamic_pointer_cast<eng::Sprite>(obj(key))) sprite->play();
    // Both rest heights must be read before the first bob, since bob() computes its targets from
    // them.
    if (auto body = obj("chara_body"); alive(body)) bodyY_ = body->y();
    if (auto head = group("head"); alive(head)) headY_ = head->y();
    bob("chara_body", false, kBodyBob, true);
    bob("head", true, kHeadBob, true);
    game_.removeblackrect();
    kit_.opengaragedoor([this] { activate(); });
    kit_.purgescenes();
}

void infoscreen::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    // The suns' tweens are not in the registry, so they are cancelled here by hand. Otherwise each
    // finished leg would start the next.
    kit_.hidecleanup({}, [this] {
        for (eng::TweenHandle& h : suntransStash_) game_.engine.tweens().cancel(h);
        suntransStash_.clear();
    });
}

void infoscreen::destroy() { kit_.destroycleanup(); }

// [SECTION] Arrival and activation

void infoscreen::sunturn(const std::string& key, double byDeg, double timeMs, bool speaks) {
    auto sun = obj(key);
    if (!alive(sun)) return;
    eng::TweenManager& tweens = game_.engine.tweens();
    // Finished legs are dropped first, otherwise the list would grow by one handle for each leg.
    std::erase_if(suntransStash_, [&tweens](eng::TweenHandle h) { return !tweens.isLive(h); });
    // Held in the scene's own list, not the registry: the beams turn whatever the player does.
    suntransStash_.push_back(tweens.to(sun, {{Prop::Rotation, sun->rotation() + byDeg}},
                                       {.timeMs = timeMs,
                                        .easing = ez::linear,
                                        .onComplete =
                                            [this, key, byDeg, timeMs, speaks] {
                                                if (speaks)
                                                    playguysound(
                                                        static_cast<int>(game_.engine.random().random(1, 6)));
                                                sunturn(key, byDeg, timeMs, speaks);
                                            },
                                        .scope = visitScope()}));
}

void infoscreen::playguysound(int n) {
    if (n < 1 || n > 6) return;
    playsound("guy" + std::to_string(n), channelplan::voice);
}

// Moves one leg and calls itself with the direction reversed, so a full cycle takes 4200 ms.
// Targets are computed from the rest height and not from the current one, so no error builds up.
// isGroup picks both the lookup and the rest height, which ties it to the head as the group and
// the body as the object.
void infoscreen::bob(const std::string& key, bool isGroup, double offset, bool away) {
    const eng::ObjectRef o = isGroup ? eng::ObjectRef(group(key)) : obj(key);
    const double rest = isGroup ? headY_ : bodyY_;
    tween(o, {{Prop::Y, away ? rest + offset : rest}}, kBobLegMs, 0, ez::inOutQuad,
          [this, key, isGroup, offset, away] { bob(key, isGroup, offset, !away); });
}

void infoscreen::activate() {
    if (auto icon = std::dynamic_pointer_cast<eng::Sprite>(obj("werbeicon"))) icon->play();
    if (auto handle = obj("rollohandle"); alive(handle))
        handle->addTouchListener(
            "handletap", [this](eng::TouchEvent& e) { return handletap(e); }, visitScope());
    auto handler = [this](eng::TouchEvent& e) { return buttonhandler(e); };
    for (const eng::ObjectRef& control :
         {obj("facebook"), obj("twitter"), eng::ObjectRef(group("tv")), obj("review"), obj("support")})
        if (alive(control)) control->addTouchListener("buttongate", handler, visitScope());
    auto back = obj("btn_back");
    if (!alive(back)) return;
    // Made transparent before it becomes visible, so it does not flash up. Its listener is added
    // when the fade ends, so it takes no press until then.
    back->setAlpha(0);
    back->setVisible(true);
    tween(back, {{Prop::Alpha, 1.0}}, 300, 1, ez::inOutQuad, [this, back, handler] {
        back->addTouchListener("buttongate", handler, visitScope());
    });
}

// [SECTION] Controls

bool infoscreen::buttonhandler(eng::TouchEvent& e) {
    // The buttons also refuse while the lowered shutter's handle is active.
    return kit_.buttongate(
        e, [this](const std::string& name) { return action(name); }, [this] { return L.rollohandle.isActive; });
}

ButtonAction infoscreen::action(const std::string& name) {
    if (name == "backtomenu") return ButtonAction::move(scenenames::gamescreen);
    struct Outward {
        const char* control;
        const char* pending;
    };
    // The third and fourth entries matter to linkof(), which looks up the pending name and not the
    // control's: "tv" is filed as "moreapps".
    for (const Outward& o : {Outward{"facebook", "facebook"}, Outward{"twitter", "twitter"},
                             Outward{"rating", "rating"}, Outward{"tv", "moreapps"}})
        if (name == o.control)
            return ButtonAction::own(
                [this, pending = std::string(o.pending)] { outwardpress(pending, "clicksound", channelplan::click); });
    if (name == "support")
        return ButtonAction::own([this] { outwardpress("support", "bellring", channelplan::bellring); });
    return ButtonAction::unhandled();
}

void infoscreen::outwardpress(const std::string& pending, const std::string& soundkey, int channel) {
    // Remembered until changenow(), which runs much later and has no other way to know which
    // control was pressed.
    pendinglink_ = pending;
    // Without the click no press is taken, the bell's included: the buttons stay open.
    if (!game_.engine.audio().isLoaded(L.sounds.get("clicksound"))) {
        game_.state.buttonsactive = 1;
        return;
    }
    // The shutter starts 10 ms after the sound ends. If the sound cannot play, playsound() calls
    // the function at once, so the press still leads on.
    playsound(soundkey, channel, [this] { after(10, [this] { lowershutter(); }); });
}

// Returns the address and the line for the analytics. An unknown name gives two empty strings, and
// changenow() then opens and logs nothing for it.
std::pair<std::string, std::string> infoscreen::linkof(const std::string& pending) const {
    const Links& links = game_.links;
    if (pending == "facebook") return {links.socialpage, "Opened Facebook Link"};
    if (pending == "twitter") return {links.microblog, "Opened Twitter Link"};
    if (pending == "support") return {links.website, "Opened Link to Ravelfinch Website"};
    if (pending == "rating") return {game_.globals.gameurl, "Opened the RATING link"};
    if (pending == "moreapps") return {links.developerpage, "User looked at Ravelfinch Portfolio in Google Play"};
    return {};
}

// [SECTION] Shutter and gate

void infoscreen::lowershutter() {
    auto rollo = obj("rollo");
    auto handle = obj("rollohandle");
    if (!alive(rollo) || !alive(handle)) {
        // No shutter will come down and no roll-up will follow, so the buttons have to be opened
        // again here.
        game_.state.buttonsactive = 1;
        return;
    }
    shutter_ = Shutter::Lowering;
    playsound("rollo1", channelplan::rollo);
    // The top corners settle in 500 ms and the bottom ones spring for 2210 ms, so the picture is
    // stretched downwards rather than moved.
    tween(rollo, {{Prop::Y1, kShutterTopDrop}, {Prop::Y4, kShutterTopDrop}}, 500, 1, ez::inOutQuad);
    const double bottom = kShutterBottomDrop - game_.soY();
    tween(rollo, {{Prop::Y2, bottom}, {Prop::Y3, bottom}}, 2210, 1, ez::outElastic,
          [this] { after(20, [this] { drawgate(); }); });
    // The handle becomes active after 2201 ms, 30 ms before drawgate() runs at 2231. A pull in
    // between is how a gate comes to be drawn on a shutter that is already rolling up.
    tween(handle, {{Prop::Y, kHandleDownY}}, 2200, 1, ez::outElastic, [this] {
        L.rollohandle.isActive = true;
        wagcount_ = 0;
    });
}

void infoscreen::drawgate() {
    auto writing = group("rollowriting");
    if (!alive(writing)) return;
    writing->setVisible(true);
    // From 0 every time, so a gate drawn after a fade that outlived its roll-up still fades in.
    writing->setAlpha(0);
    eng::Random& rng = game_.engine.random();
    askedcount_ = static_cast<int>(rng.random(3, 5));
    askedmotive_ = static_cast<int>(rng.random(1, 4));
    // A fixed gate replaces the values after they are drawn, so the random generator advances by
    // the same two draws either way.
    if (fixedgate_) std::tie(askedcount_, askedmotive_) = *fixedgate_;
    rightcount_ = 0;
    // The three number pictures stand for 3, 4 and 5 taps: when 4 are asked, only picture 2 has i
    // + 2 == 4.
    for (int i = 1; i <= 3; ++i)
        if (auto n = obj("clicknumber" + std::to_string(i))) n->setVisible(i + 2 == askedcount_);
    for (int m = 1; m <= 4; ++m)
        if (auto s = obj("clicksample" + std::to_string(m))) s->setVisible(m == askedmotive_);
    // A gate drawn while the shutter already rolls up (the handle was pulled just before) is
    // shown and faded out again, but takes no taps.
    if (shutter_ != Shutter::RollingUp) {
        shutter_ = Shutter::Down;
        auto tap = [this](eng::TouchEvent& e) { return gatetap(e); };
        // The sample listens as well as the four motives, so a tap on it counts as a wrong one
        // instead of falling through to the background.
        std::vector<eng::ObjectRef> pictures = {obj("clicksample" + std::to_string(askedmotive_))};
        for (int m = 1; m <= 4; ++m) pictures.push_back(obj("clickmotive" + std::to_string(m)));
        for (const eng::ObjectRef& p : pictures)
            if (alive(p)) p->addTouchListener("gatetap", tap, visitScope());
    }
    tween(writing, {{Prop::Alpha, 1.0}}, 400, 0, ez::inOutQuad);
}

// Returns true once per tap, when a touch that began on this object ends or is cancelled. The
// focus set at the start keeps the touch with the object even if the finger slides off. A touch
// that only ends here, having begun elsewhere, is not in the list and gives false.
bool infoscreen::tookfocus(eng::TouchEvent& e) {
    if (!e.target) return false;
    const std::uint32_t id = e.target->id();
    if (e.phase == eng::TouchPhase::Began) {
        game_.engine.touches().setFocus(e.target, e.id);
        if (std::find(focused_.begin(), focused_.end(), id) == focused_.end()) focused_.push_back(id);
        return false;
    }
    if (e.phase != eng::TouchPhase::Ended && e.phase != eng::TouchPhase::Cancelled) return false;
    const auto it = std::find(focused_.begin(), focused_.end(), id);
    if (it == focused_.end()) return false;
    focused_.erase(it);
    game_.engine.touches().setFocus(nullptr);
    return true;
}

void infoscreen::gateclick() {
    // Set before the sound is started, because playsound() calls the function at once when it
    // cannot play; the other order would leave the flag set for good.
    clickbusy_ = true;
    playsound("clicksound", channelplan::click, [this] { clickbusy_ = false; });
}

bool infoscreen::gatetap(eng::TouchEvent& e) {
    // tookfocus() comes first so that the focus is released even for a tap ignored during the
    // click. Returning true from the start of the touch keeps it from backgroundhandler(), which
    // would reset the count.
    if (!tookfocus(e) || clickbusy_) return true;
    game_.stamptimewithoutpush();
    gateclick();
    if (loadinfoscreenmaterial::motiveid(*e.target) == askedmotive_) {
        ++rightcount_;
    } else {
        // Another motive, or the sample, which has no number.
        rightcount_ = 0;
        // Buttons and handle are both closed before the roll-up, so nothing else can be started
        // until it finishes.
        game_.state.buttonsactive = 0;
        L.rollohandle.isActive = false;
        rollupshutter(RollUp::WrongTap);
        after(500, [this] { wagfinger(); });
        return true;
    }
    // Asked for 4 taps on motive 2, the gate passes on the fourth tap on that motive, provided no
    // touch on the background came between. Taps made during the click are not counted at all.
    if (rightcount_ == askedcount_) {
        game_.state.buttonsactive = 0;
        L.rollohandle.isActive = false;
        stopgatetaps();
        shutter_ = Shutter::Passed;
        // The shutter and the gate stay as they are under the falling curtain.
        kit_.dropcurtain([this] { changenow(); });
    }
    return true;
}

bool infoscreen::handletap(eng::TouchEvent& e) {
    if (!tookfocus(e)) return true;
    game_.stamptimewithoutpush();
    // The handle takes a pull only while the shutter is fully down, and not during a click. It is
    // made inactive below, so a second pull cannot start another roll-up.
    if (!L.rollohandle.isActive || clickbusy_) return true;
    gateclick();
    game_.state.buttonsactive = 0;
    L.rollohandle.isActive = false;
    rollupshutter(RollUp::Handle);
    return true;
}

bool infoscreen::backgroundhandler(eng::TouchEvent& e) {
    if (e.phase == eng::TouchPhase::Began) {
        game_.stamptimewithoutpush();
        // A touch beside the pictures breaks the run: after two right taps out of three, the count
        // starts again from 0, but the shutter stays down.
        rightcount_ = 0;
    }
    return true;
}

void infoscreen::stopgatetaps() {
    // A touch still down on a gate picture must not act on a later gate when it ends there.
    focused_.clear();
    // The asked motive changes from gate to gate, so all eight pictures are covered instead of
    // only the ones in use.
    for (int m = 1; m <= 4; ++m)
        for (const char* kind : {"clicksample", "clickmotive"})
            if (auto p = obj(kind + std::to_string(m))) p->removeTouchListener("gatetap");
}

void infoscreen::rollupshutter(RollUp /*form*/) {
    // Both forms stop every gate tap at once: an aborted gate can never pass, and no second
    // roll-up or wag can start while the pictures fade.
    shutter_ = Shutter::RollingUp;
    stopgatetaps();
    // The writing fades for 250 ms and everything else waits 251, so the task is gone before the
    // shutter moves. The buttons open again when the bottom edge has settled, after 2451 ms.
    if (auto writing = group("rollowriting"); alive(writing))
        tween(writing, {{Prop::Alpha, 0.0}}, 250, 0, ez::inOutQuad, [writing] { writing->setVisible(false); });
    auto rollo = obj("rollo");
    tween(rollo, {{Prop::Y1, 0.0}, {Prop::Y4, 0.0}}, 500, 251, ez::inOutQuad);
    tween(rollo, {{Prop::Y2, 0.0}, {Prop::Y3, 0.0}}, 2200, 251, ez::outElastic, [this] {
        shutter_ = Shutter::Up;
        game_.state.buttonsactive = 1;
    });
    tween(obj("rollohandle"), {{Prop::Y, game_.soY() + kHandleParkDy}}, 2180, 251, ez::outElastic);
    after(252, [this] { playsound("rollo2", channelplan::rollo); });
    // Without the picture tween() starts nothing and its end function does not run, so the final
    // state is set directly.
    if (!alive(rollo)) {
        shutter_ = Shutter::Up;
        game_.state.buttonsactive = 1;
    }
}

void infoscreen::wagfinger() {
    tween(group("hand"), {{Prop::Y, kHandUpY}}, 550, 10, ez::inOutQuad, [this] { wag(); });
}

// One wag is 280 ms to -30 degrees and 550 ms to 20, after which the function calls itself. The
// fourth call finds wagcount_ at 3, straightens the finger and lowers the hand, so three wags take
// 2490 ms. lowershutter() sets the count back to 0 for the next time.
void infoscreen::wag() {
    auto finger = obj("finger");
    if (!alive(finger)) return;
    if (wagcount_ < 3) {
        tween(finger, {{Prop::Rotation, -30.0}}, 280, 0, ez::inOutQuad, [this, finger] {
            ++wagcount_;
            tween(finger, {{Prop::Rotation, 20.0}}, 550, 0, ez::inOutQuad, [this] { wag(); });
        });
        return;
    }
    tween(finger, {{Prop::Rotation, 0.0}}, 280, 0, ez::inOutQuad);
    tween(group("hand"), {{Prop::Y, kHandRestY}}, 280, 250, ez::inOutQuad);
}

void infoscreen::changenow() {
    // The way out leads through the loading scene, with this same scene named as the next one.
    game_.state.nextscene = scenenames::infoscreen;
    const auto [url, line] = linkof(pendinglink_);
    // A missing address is only logged; the change of scene below still happens, so the player is
    // not left under the curtain.
    if (url.empty())
        eng::log("infoscreen: no link for '", pendinglink_, "'");
    else
        game_.engine.platform().openUrl(url);
    if (!line.empty()) game_.analytics.logEvent(line);
    game_.gotoScene(scenenames::loadnextscene, {eng::SceneEffect::Fade, 200.0, 0.0});
}

// [SECTION] Helpers

bool infoscreen::playsound(const std::string& key, int channel, std::function<void()> ended) {
    eng::AudioSystem& audio = game_.engine.audio();
    const eng::SoundHandle sound = L.sounds.get(key);
    eng::PlayHandle play;
    if (audio.isLoaded(sound)) {
        eng::AudioSystem::CompletionFn done;
        if (ended) done = [ended](bool) { ended(); };
        play = audio.play(sound, channel, 0, eng::AudioSystem::kNoCut, 0.0, std::move(done), visitScope());
    }
    if (play) {
        // The click is filed as "click" and the other sounds under their own keys; a later play of
        // the same sound replaces the handle.
        L.soundplay[key == "clicksound" ? "click" : key] = play;
        return true;
    }
    // A sound that cannot play must not leave anything waiting for its end.
    if (ended) ended();
    return false;
}

eng::TweenHandle infoscreen::tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props,
                                   double timeMs, double delayMs, eng::Easing easing, std::function<void()> done) {
    // Neither the tween nor its end function runs for an object that is gone, so a caller that
    // must go on regardless has to check the object itself.
    if (!alive(o)) return {};
    return game_.stashTransition(game_.engine.tweens().to(
        o, props,
        {.timeMs = timeMs, .delayMs = delayMs, .easing = easing, .onComplete = std::move(done), .scope = visitScope()}));
}

void infoscreen::after(double ms, std::function<void()> fn) {
    game_.stashTimer(game_.delay(ms, std::move(fn), 1, visitScope()));
}

void registerInfoScene(Game& game) {
    game.engine.scenes().registerScene(scenenames::infoscreen, [g = &game] { return std::make_unique<infoscreen>(*g); });
}

}  // namespace game
