#pragma once
// The hub scene "gamescreen": the game's home. Its objects come from loadgamescreenstuff; the
// scene runs the ambient loops, the four controls (start button, shop, laboratory, speaker), the
// background-track rule, the idle siren and the hub car's listeners, and follows the scene
// conventions of the kit (curtain, transit, clean-up, button gate, idle check).
//
// Every loop is a chain of tweens registered with transitionStash; a step whose object is gone
// does nothing, which ends the loop. The speaker pulse and the note flights carry a generation:
// a loop superseded by a later speaker toggle stops at its next step, so quick toggles never
// leave two loops running on one object.
//
// One thread: the game thread. Built anew for every visit.
#include <array>
#include <memory>

#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/scenekit.hpp"
#include "game/shell/skystars.hpp"

namespace game {

class gamescreen : public eng::Scene {
public:
    static constexpr double kIdlePeriodMs = 10000.0;
    static constexpr double kNoteStartDelayMs = 2001.0;

    explicit gamescreen(Game& game);
    ~gamescreen() override;

    void create() override;
    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // What a control's release does, by its touch name ("play", "shop", "enterlab", "music").
    ButtonAction action(const std::string& name);
    // The speaker's toggle between the menu music (musicon 1) and the ambient track (0).
    void togglemusic();

    // Named loop steps.
    void pulsespeaker();
    void note1big() { notebig(0); }
    void note2big() { notebig(1); }
    void note3big() { notebig(2); }

    // For tests: the pending note start, and loops begun so far.
    eng::TimerHandle pendingnotestart() const { return noteStart_; }
    int pulsesteps() const { return pulseSteps_; }
    int noteflights(int note) const { return noteFlights_[note]; }
    bool pressing() const { return pressing_; }

private:
    void scenestart();
    void attachbuttons();
    // Whether the control is what the player sees at a content point.
    bool seenat(const eng::DisplayObject& control, double x, double y) const;
    void applytrackrule();
    void startpressafterclick();
    void startbuttonpress();
    void startpulse();

    void notebig(int note);
    void armnotes();
    void cloudswing(int cloud, bool toMinus);
    void chimneydown();
    void chimneyup();
    void chimneyclose();
    void chimneyopen();
    void duckswing(bool plus);
    void sunbeamstep();
    void glint(int n);
    void tubejiggle(int tube);
    void btnpulse();
    void rainbowstep();
    void speechbubble();

    // Registers the tween in transitionStash and binds its callbacks to this visit.
    eng::TweenHandle tween(const eng::ObjectRef& obj, std::initializer_list<eng::PropValue> props, double timeMs,
                           double delayMs, eng::Easing easing, std::function<void()> done = {});
    eng::ObjectRef obj(const std::string& key) const;
    eng::GroupRef group(const std::string& key) const;
    bool alive(const eng::ObjectRef& o) const { return o && !o->isRemoved(); }
    double rnd(double a, double b);
    void reseed();

    Game& game_;
    loadgamescreenstuff& L;
    SceneKit kit_;
    std::unique_ptr<SkyStars> stars_;

    eng::FrameListenerHandle carFrame_;
    eng::FrameListenerHandle pressWatch_;
    eng::TweenHandle pulseUp_, pulseDown_;
    eng::TimerHandle noteStart_;
    int pulseGeneration_ = 0;
    std::array<int, 3> noteGeneration_{};
    int pulseSteps_ = 0;
    std::array<int, 3> noteFlights_{};
    bool pressing_ = false;

    // Values the loops take when play starts.
    double chimneyY_ = 0.0, chimneyH_ = 0.0;
    double sunbeamX_ = 0.0;
    double duckBase_ = 0.0;
    std::array<eng::Point, 2> tubeBase_{};
};

// Registers the title "startscreen" and the hub "gamescreen".
void registerHubScenes(Game& game);

}  // namespace game
