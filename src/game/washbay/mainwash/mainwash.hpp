#pragma once
// The main wash "mainwash": the washing hall in which the car runs through eight steps. Each of
// the first seven steps fills a progress ring around its button at the top; a full ring lights the
// button, and a tap on the lit button confirms the step and sets up the next. Step 8, the star
// polisher, ends with the finish, which takes the car to the podium.
//
// This file is the frame the steps run in:
//   mainwash.cpp           show / hide / destroy, the arrival (`beginwash`) and the clean-up
//   mainwash_services.cpp  the sound gate, voice lines, chime, tool sequence switch, the back
//                          button and its listener juggling, `idletouch`
//   mainwash_rings.cpp     step buttons and progress rings (`advancering`, `completering`,
//                          `showtheactionbuttons`), the pointing hand
//   mainwash_steps.cpp     the step machine (`actionlistener`, `startaction`) and the set-ups of the
//                          hand-tool steps 2, 3, 7 and 8 (the sponge bucket included)
//   mainwash_touch.cpp     the touch routers `parttouch`, `tooltouch`, `toolcontact`, the shower
//                          ring and the bubble pop
//   steps_handtools.cpp    the jet, rim brush, sponge and dryer; finish.cpp the star polisher and
//                          the finish; steps_machine.cpp the machine and the shower; steps_steam.cpp
//                          the steam step (see "Step hooks" below)
//
// Everything the scene schedules (tweens, delayed calls, sound completions, touch listeners) is
// bound to the visit scope, which closes before hide "will" runs: nothing of a visit runs after
// it has started to hide. One thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "game/shell/scenekit.hpp"
#include "game/washbay/ambience.hpp"
#include "game/washbay/countfile.hpp"
#include "game/washbay/mainwash/loadmainwashmaterials.hpp"
#include "game/washbay/mainwash/steps_state.hpp"

namespace game {

// The per-visit table `scenefuncs` of the main wash: flags, counters and lists, rebuilt on every
// show "will". The steps add their fields here.
struct MainWashState {
    // Sound gate: one play flag per row (rows 1..9 at 0..8).
    std::array<int, 9> soundflags{};
    // The bucket has been brought in (once per visit), and the sponge's bobbing tweens.
    int eimercheck = 0;
    std::vector<eng::TweenHandle> spongetrans;
    // `toolcontact`'s arm flag.
    bool contactarmed = false;
    // The steam step's ring timers.
    std::vector<eng::TimerHandle> foenbuttontimer;
    // The machine step's per-frame bubble test is registered.
    bool listenerstillhere = false;
    // Re-entry guard and dirt-particle flag of step 1's jet test.
    bool codelock = false;
    int ismoving = 0;
    // Sponge foam and polisher stars.
    int bubblecounter = 1;
    int starcounter = 1;
    // The car has been finished by the star polisher (the finish sets it).
    bool carfinished = false;
    // The held object's offset to the finger (`x0`, `y0`), per object; unset until a "began"
    // or the first move that finds none.
    struct Offset {
        bool set = false;
        double dx = 0.0, dy = 0.0;
    };
    Offset hoseoffset, tooloffset;
    // What the back button's "began" hid, to show again when its release is refused.
    struct Hidden {
        bool any = false;
        bool toolsprite = false, toolGroup = false, hoseGroup = false;
    } backhid;
    // Play has begun, and the back button has faded in.
    bool began = false;
    bool backlive = false;
    bool leaving = false;
    // What the steps keep (steps_*.cpp).
    MainWashStepState steps;
};

class mainwash : public eng::Scene {
  public:
    explicit mainwash(Game& game);
    ~mainwash() override;

    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // [SECTION] Scene services
    // Voice line n (1..33) on channel 8 at once, cutting a running line; other n do nothing.
    void playguysound(int n);
    // `soundlistener`: the per-frame sound gate.
    void soundlistener();
    // The ring chime `stars3` on channel 11.
    void playsternsound();
    // "on" / "off": the tool sprite between the idle and the working form of its tool.
    void setToolSequence(const std::string& mode);
    static bool isPointInCircle(double px, double py, double cx, double cy, double r);
    // Detach / attach the back button's listener.
    void removesomelisteners();
    void addsomelisteners();
    bool idletouch(eng::TouchEvent& event);
    bool buttonlistener(eng::TouchEvent& event);

    // [SECTION] Step buttons and rings
    // One step of ring n (1..7) by d degrees; a full ring takes no step.
    void advancering(int n, double d);
    bool ringfull(int n) const;
    // The full ring's reaction; runs once per ring.
    void completering(int n);
    // Advances ring n and completes it when it has just become full (the callers' pattern).
    void fillring(int n, double d);
    void showtheactionbuttons();

    // [SECTION] Step machine
    // The current step: the lowest unconfirmed of 1..7, 8 once all seven are confirmed.
    int step() const;
    bool actionlistener(int n, eng::TouchEvent& event);
    void startaction(int n);

    // [SECTION] Touch routing
    bool parttouch(eng::TouchEvent& event);
    bool tooltouch(eng::TouchEvent& event);
    void toolcontact(const std::string& id, bool moving);
    void dobuttonfillwhileshowering();
    bool plopbubbles(eng::TouchEvent& event, const eng::ObjectRef& bubble);

    // [SECTION] Step hooks
    // What the steps themselves do (the step files):
    //   toolaction(step, part)  a counted tool move of steps 2, 3, 7 and 8 over `part`
    //   poschecker()            step 1's per-frame jet test on the dirt spots
    //   beginMachineStep()      set-up of step 4 (startaction(3), after the tool's id is "Tool 4")
    //   beginMachineRing()      the end of button 3's enlarging tween: ring 4's timer starts here
    //   beginShowerStep()       set-up of step 5 (startaction(4)); the hose listener comes back at
    //                           the end of button 4's tween here
    //   endShowerBeginSteam()   set-up of step 6 (startaction(5))
    //   endSteamStep()          the end of step 6, called by the dryer's set-up (startaction(6))
    void toolaction(int step, const std::string& part);
    void poschecker();
    void beginMachineStep();
    void beginMachineRing();
    void beginShowerStep();
    void endShowerBeginSteam();
    void endSteamStep();

    // [SECTION] Helpers for the steps
    loadmainwashmaterials& loader() { return L; }
    MainWashState& scenefuncs() { return S; }
    Game& game() { return game_; }
    SceneKit& kit() { return kit_; }
    CountFile* countfile() { return countfile_.get(); }
    // A tween / delayed call registered and bound to the visit.
    eng::TweenHandle tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props, double timeMs,
                           double delayMs, eng::Easing easing, std::function<void()> done = {});
    eng::TimerHandle later(double ms, std::function<void()> fn);
    // Sets a body-carrying object static or dynamic (nothing without a body).
    void setbodytype(const eng::ObjectRef& o, bool dynamic);
    // The tool sprite is shown (its visibility flag).
    bool toolshown() const;
    // Plays a loaded sound on a channel, keeping the play in soundplay under key.
    eng::PlayHandle play(const std::string& key, int channel, int loops = 0, double cutMs = -1.0,
                         std::function<void(bool)> done = {});

    // For tests.
    bool playbegun() const { return S.began; }
    bool backbuttonlive() const { return S.backlive; }
    Ambience* ambience() { return ambience_.get(); }
    int showwillsteps() const { return showwillsteps_; }

  private:
    void beginwash();
    void backbuttonreveal();
    void bringbucket();
    void bucketarrived();
    void startspongeswimanim(bool down);
    void spongeleaves();
    void bereitetool();
    void jetpoints();
    void wateroff();
    void holdhose(const eng::TouchEvent& event, bool jump);
    void holdtool(const eng::TouchEvent& event, bool jump);
    void registerlisteners();
    void hidecleanupown();

    Game& game_;
    loadmainwashmaterials& L;
    SceneKit kit_;
    MainWashState S;
    std::unique_ptr<CountFile> countfile_;
    std::unique_ptr<Ambience> ambience_;
    std::unique_ptr<SoundLatch> poplatch_;
    std::array<eng::PlayHandle, 9> soundplays_{};
    // The stand-in steps' self-arming tick (steps_pending.cpp).
    std::shared_ptr<std::function<void()>> standin_;
    int showwillsteps_ = 0;
    double objectYoffset_ = -10.0;
};

void registermainwash(Game& game);

}  // namespace game
