#pragma once
// The podium "siegertreppe", the last scene of a wash: the iris opens on a sunny stage, confetti
// falls under two turning sunbeams, a win jingle plays, the liquid in the trophy glass rises by 4
// units for every car ever washed (up to 50), stars burst from it with a chime, and a pulsing next
// button fades in. Its press drops the curtain and leads back to the hub. The podium sets no
// back-key target: the back key keeps the main wash's, the car selection.
//
// One thread: the game thread. Built anew for every visit.
#include <vector>

#include "game/shell/scenekit.hpp"
#include "game/washbay/podium/loadsiegertreppematerial.hpp"

namespace game {

class siegertreppe : public eng::Scene {
  public:
    explicit siegertreppe(Game& game);
    ~siegertreppe() override;

    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // For tests: the celebration has started, and the next button listens.
    bool celebrating() const { return celebrating_; }
    bool buttonlistening() const { return listening_; }

  private:
    void celebrate();
    void reward();
    void turnsun(const char* key, double degrees, double timeMs);
    void pulse();
    void press();
    bool backdroptouch(eng::TouchEvent& event);

    eng::TweenHandle tween(const eng::ObjectRef& obj, std::initializer_list<eng::PropValue> props, double timeMs,
                           double delayMs, eng::Easing easing, std::function<void()> done = {});
    eng::ObjectRef obj(const std::string& key) const;
    eng::SoundHandle sound(const std::string& key) const { return L.sounds.get(key); }

    Game& game_;
    loadsiegertreppematerial& L;
    SceneKit kit_;
    // Every sunbeam turn of this visit.
    std::vector<eng::TweenHandle> suntransStash_;
    // The two halves of the next button's pulse.
    eng::TweenHandle pulseUp_, pulseDown_;
    bool celebrating_ = false;
    bool listening_ = false;
};

void registerpodium(Game& game);

}  // namespace game
