/*
 * Gives the scenes their shared steps, steered by a table of values per scene. A visit usually
 * ends in buttongate, which turns a released control into an action, and closegaragedoor, which
 * lowers the curtain and moves to the transit scene; the arriving scene raises it with
 * opengaragedoor, and scenestart opens the controls. Timers, tweens and click callbacks are tied
 * to the visit, and hidecleanup and destroycleanup undo what it set up. The curtain, nextscene and
 * the buttonsactive gate live in Game, so they carry over between scenes.
 */
#include "game/shell/scenekit.hpp"

#include <map>

#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "game/shell/channelplan.hpp"

namespace game {
namespace {

namespace sn = scenenames;

// Every scene that is reached, with its own values of the conventions.
const std::map<std::string, SceneValues>& valueTable() {
    // Built on the first call and const from then on, so a kit can keep a pointer to its entry.
    static const std::map<std::string, SceneValues> table = [] {
        std::map<std::string, SceneValues> t;
        // emplace keeps the first entry for a name, so a second add under the same name would be
        // dropped without a word.
        auto add = [&t](SceneValues v) { t.emplace(v.name, std::move(v)); };
        add({.name = sn::startscreen, .keepsreturnto = true});
        add({.name = sn::gamescreen,
             .returnTo = sn::nil,
             .doorclosecutMs = 1400,
             .dooropencutMs = 2100,
             .immediatestartdelayMs = 1,
             .resetcurtainalpha = true,
             .purgelist = {sn::startscreen, sn::carselectionscreen, sn::siegertreppe, sn::laboratory,
                           sn::infoscreen},
             .errorlistener = true,
             .idleperiodMs = 10000});
        add({.name = sn::carselectionscreen,
             .returnTo = sn::gamescreen,
             .doorclosecutMs = 1400,
             .dooropencutMs = 1400,
             .doorneedsfreechannel = true,
             .resetcurtainalpha = true,
             .purgelist = {sn::gamescreen, sn::laboratory, sn::mainwash, sn::prewash, sn::siegertreppe,
                           sn::infoscreen},
             .errorlistener = true,
             .idleperiodMs = 10000});
        add({.name = sn::prewash,
             .returnTo = sn::carselectionscreen,
             .doorclosecutMs = 1450,
             .dooropencutMs = 2100,
             .dooropendelayMs = 19,
             .resetcurtainalpha = true,
             .purgelist = {sn::carselectionscreen, sn::mainwash, sn::siegertreppe},
             .errorlistener = true,
             .idleperiodMs = 16000});
        add({.name = sn::mainwash,
             .returnTo = sn::carselectionscreen,
             .doorclosecutMs = 1450,
             .dooropencutMs = 2100,
             .resetcurtainalpha = true,
             .purgelist = {sn::carselectionscreen, sn::prewash, sn::siegertreppe},
             .errorlistener = true,
             .idleperiodMs = 16000,
             .clearskeletons = true});
        add({.name = sn::siegertreppe,
             .keepsreturnto = true,
             .doorclosecutMs = 1450,
             .dooropencutMs = 2100,
             .purgelist = {sn::carselectionscreen, sn::prewash, sn::mainwash},
             .errorlistener = true,
             .clearskeletons = true});
        add({.name = sn::laboratory,
             .returnTo = sn::gamescreen,
             .purgelist = {sn::carselectionscreen, sn::prewash, sn::mainwash, sn::gamescreen, sn::infoscreen},
             .errorlistener = true,
             .clearskeletons = true});
        add({.name = sn::infoscreen,
             .returnTo = sn::gamescreen,
             .doorclosecutMs = 1450,
             .dooropencutMs = 2100,
             .purgelist = {sn::carselectionscreen, sn::prewash, sn::mainwash, sn::gamescreen},
             .errorlistener = true,
             .clearskeletons = true});
        add({.name = sn::loadnextscene, .keepsreturnto = true, .purgelist = {sn::carselectionscreen}});
        return t;
    }();
    return table;
}

}  // namespace

// Looks in the fixed table first, then in a second map for names it lacks. The reference may be
// kept, as SceneKit does: a std::map does not move its entries when others are added.
const SceneValues& scenevalues(const std::string& name) {
    const auto& table = valueTable();
    if (auto it = table.find(name); it != table.end()) return it->second;
    static std::map<std::string, SceneValues> unknown;
    auto [it, inserted] = unknown.try_emplace(name);
    // Only the first request for an unknown name logs and fills the entry; later requests find it
    // ready.
    if (inserted) {
        eng::log("scene '", name,
                 "' has no scene values; it keeps the back-key target and has no idle check");
        it->second.name = name;
        it->second.keepsreturnto = true;
    }
    return it->second;
}

// The loader may be null: the kit then plays no sounds, and destroycleanup has no tables to work
// through.
SceneKit::SceneKit(Game& game, eng::Scene& scene, const std::string& name, SceneLoader* loader)
    : game_(game), scene_(scene), values_(&scenevalues(name)), loader_(loader) {}

SceneKit::~SceneKit() { removeerrorlistener(); }

// Scenes with keepsreturnto leave the back key as they find it: siegertreppe, for one, keeps the
// target the scene before it set.
void SceneKit::setreturnto() {
    if (!values_->keepsreturnto) game_.state.returnTo = values_->returnTo;
}

// Plays the door sound, cut after cutMs, or in full when cutMs is 0 or less. It stays silent
// without a loader or a loaded sound, and, where doorneedsfreechannel is set, when findFreeChannel
// gives 0. The handle goes into soundplay so that destroycleanup can stop the play.
void SceneKit::playdoorsound(double cutMs) {
    if (!loader_) return;
    const eng::SoundHandle door = loader_->sounds.get("garagedoor");
    if (!game_.engine.audio().isLoaded(door)) return;
    eng::AudioSystem& audio = game_.engine.audio();
    if (values_->doorneedsfreechannel && audio.findFreeChannel(channelplan::firstfreefrom) == 0) return;
    loader_->soundplay["garagedoor"] =
        audio.play(door, channelplan::garagedoor, 0, cutMs > 0 ? cutMs : eng::AudioSystem::kNoCut);
}

// nextscene must be set before the move, because the transit scene reads it on arrival.
void SceneKit::closegaragedoor(const std::string& target) {
    game_.state.nextscene = target;
    dropcurtain([this] {
        game_.gotoScene(scenenames::loadnextscene, {eng::SceneEffect::Fade, 200.0, 10.0});
    });
}

// Runs the given step once the curtain has landed, at the earliest 1 + 1500 + 10 = 1511 ms after
// the call. The tween and the timer are both stashed and bound to the visit, so a scene that hides
// first never gets there.
void SceneKit::dropcurtain(std::function<void()> then) {
    const eng::ImageRef& curtain = game_.globals.loading_top;
    // scenestart may have left the curtain at alpha 0, and it would fall unseen.
    if (curtain) curtain->setAlpha(1.0);
    playdoorsound(values_->doorclosecutMs);
    auto landed = [this, then = std::move(then)] {
        game_.stashTimer(game_.delay(
            10.0,
            [then] {
                if (then) then();
            },
            1, visit()));
    };
    if (!curtain || curtain->isRemoved()) {
        // Without a curtain there is nothing to wait for; what follows still runs.
        landed();
        return;
    }
    // soY is 0 or negative, so the curtain lands at H or beyond: with soY = -40 it stops at H +
    // 40, which covers the strip below the content area as well.
    game_.stashTransition(game_.engine.tweens().to(curtain, {{eng::Prop::Y, H - game_.soY()}},
                                                   {.timeMs = 1500.0,
                                                    .delayMs = 1.0,
                                                    .easing = eng::easing::outBounce,
                                                    .onComplete = landed,
                                                    .scope = visit()}));
}

// Raises a curtain that is showing and calls scenestart after 1 + 2200 + 10 = 2211 ms or a little
// more. With no curtain, a removed one or one at alpha 0 there is no animation: the scene starts
// after immediatestartdelayMs if that is above 0, else within this call.
void SceneKit::opengaragedoor(std::function<void()> play) {
    const eng::ImageRef& curtain = game_.globals.loading_top;
    if (curtain && !curtain->isRemoved() && curtain->alpha() != 0.0) {
        // Of the scenes in the table only prewash sets this delay (19 ms), so its sound starts
        // just after the curtain begins to move.
        if (values_->dooropendelayMs > 0.0) {
            const double cut = values_->dooropencutMs;
            game_.stashTimer(game_.delay(
                values_->dooropendelayMs, [this, cut] { playdoorsound(cut); }, 1, visit()));
        } else {
            playdoorsound(values_->dooropencutMs);
        }
        auto raised = [this, play] {
            game_.stashTimer(game_.delay(
                10.0, [this, play] { scenestart(play); }, 1, visit()));
        };
        game_.stashTransition(game_.engine.tweens().to(curtain, {{eng::Prop::Y, 0.0 + game_.soY()}},
                                                       {.timeMs = 2200.0,
                                                        .delayMs = 1.0,
                                                        .easing = eng::easing::inOutQuad,
                                                        .onComplete = raised,
                                                        .scope = visit()}));
        return;
    }
    if (values_->immediatestartdelayMs > 0.0) {
        if (curtain) curtain->setAlpha(0.0);
        game_.stashTimer(game_.delay(
            values_->immediatestartdelayMs, [this, play] { scenestart(play); }, 1, visit()));
        return;
    }
    scenestart(play);
}

// Opens the gate that the press leading here had closed. It does so before play runs, so play can
// close the gate again if the scene needs that.
void SceneKit::scenestart(const std::function<void()>& play) {
    if (values_->resetcurtainalpha && game_.globals.loading_top) game_.globals.loading_top->setAlpha(0.0);
    game_.globals.activeScreen = true;
    game_.state.buttonsactive = 1;
    if (play) play();
}

// Removes the listed scenes by name first; removeHidden then takes hidden scenes the list does not
// mention.
void SceneKit::purgescenes() {
    eng::SceneManager& scenes = game_.engine.scenes();
    for (const std::string& name : values_->purgelist) scenes.removeScene(name);
    scenes.removeHidden();
}

// The scene's own listeners and handles go first, while both registries are still filled. Only
// stashed timers are cancelled here, so a timer started without stashTimer has to end by its scope
// or in ownhandles.
void SceneKit::hidecleanup(const std::function<void()>& ownlisteners,
                           const std::function<void()>& ownhandles) {
    removeerrorlistener();
    if (ownlisteners) ownlisteners();
    if (ownhandles) ownhandles();
    game_.cancelAllTimers();
    // This reaches tweens that were never stashed. The call after it is still needed: it empties
    // transitionStash and sets off the garbage collection.
    game_.engine.tweens().cancelAll();
    game_.cancelAllTransitions();
}

// Takes down what the loader built, and the order matters: plays stop before their sounds are
// disposed, extras runs while the display tables are still filled, and objects go before the
// groups. The tables that the loops walk are cleared last. Without a loader only the listener and
// extras are dealt with.
void SceneKit::destroycleanup(const std::function<void()>& extras) {
    // A scene destroyed without a hide (the engine shutting down) must not leave its listener.
    removeerrorlistener();
    if (!loader_) {
        if (extras) extras();
        return;
    }
    eng::AudioSystem& audio = game_.engine.audio();
    for (const auto& [key, play] : loader_->soundplay) audio.stop(play);
    for (const auto& [key, sound] : loader_->sounds) audio.dispose(sound);
    if (extras) extras();
    for (auto& [key, list] : loader_->lists) {
        for (auto it = list.rbegin(); it != list.rend(); ++it) {
            game_.safeRemoveObject(*it);
            it->reset();
        }
    }
    for (const auto& [key, obj] : loader_->gfx) game_.safeRemoveObject(obj);
    loader_->sheets.clear();
    for (const auto& [key, group] : loader_->groups) game_.safeRemoveObject(group);
    loader_->masks.clear();
    // Each animation state is released before its skeleton. The hub car's carskeleton and carstate
    // are not touched here.
    if (values_->clearskeletons) {
        Globals& g = game_.globals;
        g.characterstate.reset();
        g.washingman.reset();
        g.machinestate.reset();
        g.machine.reset();
    }
    loader_->gfx.clear();
    loader_->groups.clear();
    loader_->sounds.clear();
    loader_->soundplay.clear();
    loader_->lists.clear();
}

// Works from its arguments alone, so the registered listener can call it without holding the kit.
void SceneKit::errorlistener(const Analytics& analytics, const std::string& scenename,
                             const eng::ErrorEvent& e) {
    eng::log("Houston, we have a problem: ", e.message);
    analytics.logEvent("Runtime Error in " + scenename + ": " + e.message + " : " + e.stack);
}

// Drops an earlier registration first, so a kit has at most one. The listener captures the
// analytics pointer, a copy of the scene name and the visit token, and does nothing once the visit
// has closed.
void SceneKit::adderrorlistener() {
    if (!values_->errorlistener) return;
    removeerrorlistener();
    const Analytics* analytics = &game_.analytics;
    errorToken_ = eng::errorListeners().add(
        [analytics, name = values_->name, visit = visit()](const eng::ErrorEvent& e) {
            if (visit.isOpen()) errorlistener(*analytics, name, e);
            return false;
        });
}

// Token 0 means nothing is registered, which lets hidecleanup, destroycleanup and the destructor
// all call this in any order.
void SceneKit::removeerrorlistener() {
    if (errorToken_ == 0) return;
    eng::errorListeners().remove(errorToken_);
    errorToken_ = 0;
}

// Runs when the click has ended, and leaves 10 ms before the curtain starts to fall.
void SceneKit::moveafterclick(const std::string& target) {
    game_.stashTimer(game_.delay(
        10.0, [this, target] { closegaragedoor(target); }, 1, visit()));
}

// Lets a touch cause at most one action. Began takes the focus and notes the control's id; the end
// of the touch must find that id, an open gate and no refusal. The gate then closes until a Stay
// click ends, until scenestart runs in the scene a Move leads to, or until an Own scene reopens
// it. The result is true on every path, so it does not tell whether anything happened.
bool SceneKit::buttongate(eng::TouchEvent& event, const ButtonActions& actions,
                          const std::function<bool()>& refuses) {
    const eng::ObjectRef control = event.target;
    if (!control) return true;
    eng::TouchDispatcher& touches = game_.engine.touches();
    if (event.phase == eng::TouchPhase::Began) {
        touches.setFocus(control, event.id);
        focused_.insert(control->id());
        return true;
    }
    if (event.phase != eng::TouchPhase::Ended && event.phase != eng::TouchPhase::Cancelled) return true;
    // Only the control the touch began on acts; its focus goes whether or not the gate is open.
    if (focused_.erase(control->id()) == 0) return true;
    touches.setFocus(nullptr);
    if (game_.state.buttonsactive != 1) return true;
    if (refuses && refuses()) return true;

    // Restarts the idle clock that idlecheck reads; a press stopped by the gate or by refuses does
    // not get this far.
    game_.stamptimewithoutpush();
    // Closed before the action is looked up and run, so releasing a second control in the meantime
    // does nothing.
    game_.state.buttonsactive = 0;
    const ButtonAction action = actions ? actions(control->name) : ButtonAction::unhandled();
    using Kind = ButtonAction::Kind;
    if (action.kind == Kind::Own) {
        // The scene plays its own sound and decides when the gate reopens.
        if (action.run) action.run();
        return true;
    }

    // Must be ready before play is called, since the click's end callback copies it. It stays
    // empty for Unhandled and for a Move that does not wait.
    std::function<void()> afterclick;
    if (action.kind == Kind::Stay) {
        afterclick = [this] { game_.state.buttonsactive = 1; };
    } else if (action.kind == Kind::Move && action.waitforclick) {
        afterclick = [this, target = action.target] { moveafterclick(target); };
    }
    eng::PlayHandle click;
    if (loader_) {
        const eng::SoundHandle sound = loader_->sounds.get("clicksound");
        // Bound to the visit: a click that ends after the scene started to hide starts nothing.
        click = game_.engine.audio().play(
            sound, channelplan::click, 0, eng::AudioSystem::kNoCut, 0.0,
            [afterclick](bool) {
                if (afterclick) afterclick();
            },
            visit());
        // An empty handle is not stored, so the entry keeps the last click that really started.
        if (click) loader_->soundplay["click"] = click;
    }

    switch (action.kind) {
        case Kind::Unhandled:
            // The name has no action: the click may sound, but the controls work again at once.
            game_.state.buttonsactive = 1;
            break;
        case Kind::Stay:
            if (action.run) action.run();
            // Without a play no end callback comes, so the gate has to be reopened here.
            if (!click) game_.state.buttonsactive = 1;
            break;
        case Kind::Move:
            if (action.waitforclick && !click) {
                // Nothing would ever start the move: drop the press.
                game_.state.buttonsactive = 1;
                break;
            }
            // The gate stays closed from here on. The cover and the scene's own step are dealt
            // with before the curtain starts to fall.
            if (action.removeblackrect) game_.removeblackrect();
            if (action.run) action.run();
            if (!action.waitforclick) closegaragedoor(action.target);
            break;
        case Kind::Own:
            break;
    }
    return true;
}

// Checks every periodMs during the visit and calls hint when the last counted touch is at least
// gap seconds old. For 10000 ms the gap is 10 - 1 = 9, so a touch stamped at second 100 allows the
// hint from second 109. Both times are whole seconds, so the real pause can differ from the gap by
// almost a second. The hint repeats each period until a touch is stamped; an empty one is skipped.
eng::TimerHandle SceneKit::idlecheck(double periodMs, std::function<void()> hint) {
    const double gap = periodMs / 1000.0 - 1.0;
    return game_.stashTimer(game_.engine.timers().after(
        periodMs,
        [this, gap, hint = std::move(hint)](eng::TimerHandle, int) {
            if (static_cast<double>(game_.wholeseconds()) >=
                    static_cast<double>(game_.globals.timewithoutpush) + gap &&
                hint)
                hint();
        },
        0, visit()));
}

}  // namespace game
