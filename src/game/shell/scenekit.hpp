#pragma once
// The scene conventions every scene follows, once, as a kit the scenes call with their own values.
//
// A scene (a class deriving from eng::Scene, built anew for every visit) holds one SceneKit and
// calls it in the order of its life:
//   show "will"  kit.setreturnto(); stamp timewithoutpush where the scene does; loadstuff; handlers
//   show "did"   what runs under the curtain; kit.adderrorlistener(); kit.opengaragedoor(play);
//                kit.purgescenes()
//   hide "will"  kit.hidecleanup(ownlisteners, ownhandles)
//   destroy      kit.destroycleanup(extras)
// Controls call kit.buttongate(event, actions) from their touch listener; a move by a control is
// kit.closegaragedoor(target), and kit.dropcurtain(then) drops the same curtain before a scene's
// own continuation. The per-scene values (back-key target, door cuts, curtain reset, purge list,
// error name, idle period) come from the table below.
//
// Everything a kit schedules is bound to the scene's visit scope: a click completion, a delayed
// move or a tween callback of a scene that has started to hide is dropped unrun. One thread.
#include <functional>
#include <string>
#include <unordered_set>
#include <vector>

#include "engine/core/errors.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

// A scene's own values of the conventions.
// Every member has a default, so designated initialisers build without warnings.
struct SceneValues {
    std::string name{};
    // The back-key target set in show "will"; keepsreturnto: the scene keeps the value it finds.
    bool keepsreturnto = false;
    std::string returnTo{};
    // Door sound cuts (ms) when the curtain drops and rises; wholesound plays it whole.
    static constexpr double wholesound = -1.0;
    double doorclosecutMs = wholesound;
    double dooropencutMs = wholesound;
    // The car selection plays its door sound only while a channel from 4 up is free.
    bool doorneedsfreechannel = false;
    // The pre-wash starts its rising door sound this long after the curtain starts to rise.
    double dooropendelayMs = 0.0;
    // With the curtain already at alpha 0, the hub sets it to 0 and starts this much later.
    double immediatestartdelayMs = 0.0;
    // The start step sets the curtain's alpha back to 0.
    bool resetcurtainalpha = false;
    // Scenes removed by name before every other hidden scene.
    std::vector<std::string> purgelist{};
    // The scene listens for unhandled errors (all but the title and the transit scene).
    bool errorlistener = false;
    // The idle check's period in ms, 0 for none (the hint is the scene's own).
    double idleperiodMs = 0.0;
    // Destroy clears the skeleton globals of the worker and the washing machine.
    bool clearskeletons = false;
};

// The values of a scene by name. An unknown name logs one line and gives a neutral set (keeps
// the back-key target, no purge list beyond the hidden scenes, no idle check).
const SceneValues& scenevalues(const std::string& name);

// What a control's release does, chosen by the control's name.
struct ButtonAction {
    enum class Kind {
        Unhandled,  // the gate reopens at once
        Stay,       // run now; the gate reopens when the click has finished
        Move,       // to `target` behind the curtain; the gate stays shut until the next scene starts
        Own,        // the scene's own press: no click from the kit; run now, and the action plays its
                    // own sound and reopens the gate itself
    };
    Kind kind = Kind::Unhandled;
    std::string target{};
    // Stay: the action. Move: what runs at once before the move (a press animation, a state
    // write). A waiting move with no click sound runs neither.
    std::function<void()> run{};
    // Move: closegaragedoor 10 ms after the click has finished; false starts it at once while
    // the click plays.
    bool waitforclick = true;
    // Move: a back button first removes a blackrect left standing.
    bool removeblackrect = false;

    static ButtonAction unhandled() { return {}; }
    static ButtonAction stay(std::function<void()> fn) { return {.kind = Kind::Stay, .run = std::move(fn)}; }
    static ButtonAction move(std::string to) { return {.kind = Kind::Move, .target = std::move(to)}; }
    static ButtonAction own(std::function<void()> fn) { return {.kind = Kind::Own, .run = std::move(fn)}; }
};
using ButtonActions = std::function<ButtonAction(const std::string& name)>;

class SceneKit {
  public:
    // The kit of one visit of scene `name`; loader may be null (the title, the transit scene).
    SceneKit(Game& game, eng::Scene& scene, const std::string& name, SceneLoader* loader = nullptr);
    ~SceneKit();
    SceneKit(const SceneKit&) = delete;
    SceneKit& operator=(const SceneKit&) = delete;

    const SceneValues& values() const { return *values_; }

    // Show "will": sets state.returnTo from the table (unless the scene keeps it).
    void setreturnto();

    // The move by a control (`closegaragedoor`): state.nextscene = target; the curtain to alpha 1;
    // the door sound on channel 6 at the scene's cut (kept as soundplay "garagedoor"); the curtain
    // drops to H - soY in 1500 ms after 1 ms, bouncing out; 10 ms after it lands the move to the
    // transit scene with a 200 ms fade after 10 ms. Tween and timer go into the registries.
    void closegaragedoor(const std::string& target);

    // The same drop of the curtain (alpha 1, door sound at the scene's cut, 1500 ms bouncing drop
    // after 1 ms, both registered), with `landed` in place of the move: it runs 10 ms after the
    // curtain lands (at once with no curtain), bound to the visit. Sets no nextscene.
    void dropcurtain(std::function<void()> landed);

    // The arrival step (`opengaragedoor`), in show "did". With the curtain's alpha not 0: the door
    // sound at the scene's cut, the curtain rises to soY in 2200 ms after 1 ms (in-out quad), and
    // 10 ms after it is up scenestart(play). With alpha 0: scenestart(play) at once (the hub: 1 ms
    // later).
    void opengaragedoor(std::function<void()> play);

    // The start step (`scenestart`): the curtain's alpha to 0 where the table says so,
    // activeScreen true, state.buttonsactive 1, then the scene's own play.
    void scenestart(const std::function<void()>& play);

    // `purgescenes`, in show "did" after the arrival step: removes the scenes of the table's list
    // by name (absent ones skipped), then every hidden scene.
    void purgescenes();

    // `hidecleanup`, the whole of hide "will": unregisters the error listener, then the scene's
    // own listeners (ownlisteners), cancels the handles it keeps itself (ownhandles), then
    // cancelAllTimers(), every running tween, cancelAllTransitions(). A curtain movement under
    // way stops where it stands.
    void hidecleanup(const std::function<void()>& ownlisteners = {},
                     const std::function<void()>& ownhandles = {});

    // `destroycleanup`, the whole of destroy: stops the plays of soundplay (each by its play
    // handle, so a sound the next scene already started on the same channel plays on), disposes
    // the sounds, runs the scene's extras, removes the object lists from the last entry to the
    // first, every gfx object, drops the sheets, removes the groups, drops the masks, clears the
    // skeleton globals where the table says so, and empties the loader's tables.
    void destroycleanup(const std::function<void()>& extras = {});

    // `errorlistener`: registered in show "did" (scenes that have one), unregistered first in
    // hide "will". It never marks an error as handled.
    void adderrorlistener();
    void removeerrorlistener();
    bool listening() const { return errorToken_ != 0; }
    // What the listener does with one error: the console line "Houston, we have a problem: "
    // + message, and "Runtime Error in <scene>: <message> : <stack>" to analytics.logEvent.
    static void errorlistener(const Analytics& analytics, const std::string& scenename,
                              const eng::ErrorEvent& e);

    // `buttongate`, the touch listener of every control (the control carries its name). "began"
    // takes the focus; "ended" or "cancelled" of the focused control releases it, accepted or
    // not, and is accepted only while state.buttonsactive is 1: stamp timewithoutpush, shut the
    // gate, play the click on channel 5 (soundplay "click"), act by the name. refuses, when
    // given, is the scene's own further condition: while it holds, a release is refused like one
    // with the gate shut. Returns true.
    bool buttongate(eng::TouchEvent& event, const ButtonActions& actions,
                    const std::function<bool()>& refuses = {});

    // `idlecheck`: a repeating timer of period P ms in timerStash; each firing runs hint when the
    // time in whole seconds is at least timewithoutpush + P / 1000 - 1.
    eng::TimerHandle idlecheck(double periodMs, std::function<void()> hint);

    // The door sound on channel 6 at cutMs (wholesound: whole), as soundplay "garagedoor"; no
    // sound without a loaded door sound, or (car selection) without a free channel from 4.
    void playdoorsound(double cutMs);

  private:
    eng::ScopeToken visit() const { return scene_.visitScope(); }
    void moveafterclick(const std::string& target);

    Game& game_;
    eng::Scene& scene_;
    const SceneValues* values_;
    SceneLoader* loader_;
    int errorToken_ = 0;
    std::unordered_set<std::uint32_t> focused_;
};

}  // namespace game
