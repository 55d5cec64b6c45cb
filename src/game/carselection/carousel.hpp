#pragma once
// The car selection's carousel: the 21 car pictures on the rim of a huge wheel whose hub lies far
// below the screen, at (W/2, 2.5 H). Each car group holds an invisible arm from the hub up to
// 2 H above it and the car picture 2.1 H above the hub; the group turns about the hub. The car in
// front stands at rotation 0, the cars before it at -90 and the cars after it at +90, far off
// either side of the screen.
//
// A drag turns the touched car and its two neighbours by 0.1 degree per unit of finger travel; on
// release the travel D = x - xStart decides (the bounds are strict):
//   D < -40   the next car (at car 21: settle)
//   D > 40    the previous car (at car 1: settle)
//   |D| < 3   with the button gate open: settle, then choose
//   otherwise settle
// and a "cancelled" touch settles once more after the rule.
//
// Car tweens are not registered; the last one started is kept in lastcartween and a drag
// cancels only that one. Badge and button tweens go into transitionStash. A tween takes its
// start values when it begins (for no delay, when it is made), so a step's outgoing car swings
// out even though initImage puts it at its rest angle right after.
//
// One thread: the game thread. Made anew by every visit of the scene.
#include <functional>
#include <vector>

#include "game/carselection/loadcarselectionstuff.hpp"

namespace game {

class Carousel {
  public:
    static constexpr double kPivotY = 2.5 * H;
    static constexpr double kArmWidth = 22.0;
    static constexpr double kArmLength = 2.0 * H;
    static constexpr double kCarRadius = 2.1 * H;
    static constexpr double kDegreesPerUnit = 0.1;
    static constexpr double kStepTravel = 40.0;
    static constexpr double kTapTravel = 3.0;

    Carousel(Game& game, loadcarselectionstuff& loader, eng::ScopeToken scope);

    // What a release with a net travel does.
    enum class Release { Next, Previous, Settle, Choose };
    static Release releaserule(double travel, int currentcar, int buttonsactive);

    // Builds one car group per car picture into view, in car order: car 1 in front with its
    // badge shown, every other car at +90; currentcar = 1.
    void build(const eng::GroupRef& view);
    // Registers carouseltouch on every car group (bound to the visit).
    void listen();
    // Puts the carousel at car n at once, then raises the start-wash button after 250 ms.
    void jumptocar(int n);
    // The rest poses of car n's two neighbours, at once.
    void initImage(int n);
    // The touch listener of every car group; always handles the touch.
    bool carouseltouch(const eng::GroupRef& group, const eng::TouchEvent& event);
    void steptonext();
    void steptoprevious();
    void settlecarousel();
    // state.selectedcar = currentcar (1 when out of range).
    void storeselection();
    // The start-wash button to its goal in 300 ms after delayMs, out-expo.
    void raisebutton(double delayMs);
    void cancellastcartween();
    // Removes the car groups from the last to the first and empties the list.
    void remove();

    // Run by rule 4 (a tap on the carousel with the gate open), after its settle.
    std::function<void()> onchoose;

    int currentcar() const { return currentcar_; }
    eng::TweenHandle lastcartween() const { return lastcartween_; }
    // Car group k (1-based), or null.
    eng::GroupRef group(int k) const;
    const std::vector<eng::GroupRef>& groups() const { return carousel_; }
    int count() const { return static_cast<int>(carousel_.size()); }

  private:
    eng::TweenHandle turn(int k, double rotation);
    void badge(int k, double alpha, bool animated);
    void pose(int k, double rotation);
    void playswipe(int fromchannel);

    Game& game_;
    loadcarselectionstuff& L;
    eng::ScopeToken scope_;
    std::vector<eng::GroupRef> carousel_;
    int currentcar_ = 1;
    eng::TweenHandle lastcartween_;
    // The drag in progress: its start x and the x of its last move.
    double xStart_ = 0.0;
    double xLast_ = 0.0;
};

}  // namespace game
