#pragma once
// The car selection "carselectionscreen": where the player picks the car to wash, between the hub
// and the pre-wash. Its objects come from loadcarselectionstuff; the carousel turns the cars; the
// scene runs the visit counters that bring the rating popup and the banner, the idle swipe hint,
// the sparkles, the ambient track, its three buttons and the scene conventions of the kit.
//
// It leaves through the curtain to "prewash" (start-wash button or a tap on the car in front),
// "gamescreen" (back button) or "infoscreen" (info button), storing the car in front as
// state.selectedcar when the curtain starts to drop; the back key goes to the hub without
// storing.
//
// One thread: the game thread. Built anew for every visit.
#include <memory>

#include "game/carselection/carousel.hpp"
#include "game/carselection/loadcarselectionstuff.hpp"
#include "game/carselection/prompts.hpp"
#include "game/shell/scenekit.hpp"
#include "game/shell/skystars.hpp"

namespace game {

class carselectionscreen : public eng::Scene {
  public:
    static constexpr double kIdlePeriodMs = 10000.0;

    carselectionscreen(Game& game, std::shared_ptr<CarSelectionPrompts> prompts);
    ~carselectionscreen() override;

    void create() override;
    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // What a button's release does, by its name ("backtomenu", "startwash", "info").
    ButtonAction action(const std::string& name);
    // The swipe demonstration of the pointing hand; nothing while one runs.
    void showswipehint();
    bool hintbusy() const { return hintbusy_; }
    // Rule 4 of the carousel: shut the gate, play the click and move to the pre-wash 10 ms after
    // it ends. A click that cannot play drops the choice and reopens the gate.
    void choose();

    Carousel& carousel() { return *carousel_; }
    // The scene's play has started (the curtain is up, the buttons act).
    bool active() const { return active_; }

  private:
    void activateselection();
    void startselection();
    void attachbuttons();
    void slidewerbung();
    eng::ObjectRef obj(const std::string& key) const { return L.gfx.get(key); }

    Game& game_;
    loadcarselectionstuff& L;
    SceneKit kit_;
    std::shared_ptr<CarSelectionPrompts> prompts_;
    std::unique_ptr<Carousel> carousel_;
    std::unique_ptr<SkyStars> stars_;
    bool hintbusy_ = false;
    bool active_ = false;
};

// Registers the car selection. Without prompts the scene shows none.
void registerCarSelectionScenes(Game& game, std::shared_ptr<CarSelectionPrompts> prompts = nullptr);

}  // namespace game
