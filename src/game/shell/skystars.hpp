#pragma once
// The twinkling sky stars of the title, hub, car selection, pre-wash and main wash: each star
// repeatedly picks a duration and a place in its scene's band of the sky, grows and brightens in
// the first half of the duration and shrinks and fades in the second.
#include <string>
#include <vector>

#include "game/shell/gamestate.hpp"

namespace game {

// A scene's stars: how many, and the band their places are drawn from. A new place is
// x = soX + random(0, W - 2 soX) and y = soY + k + random(0, fraction * H - 2 soY), where k is 0
// except in the title once its first pan has started (then one visible height, H - 2 soY).
struct StarBand {
    int count = 7;
    double fraction = 1.0;
    bool title = false;
};

// The band of a scene by name: title 7 stars over the full height (with the pan shift), hub 7
// down to 0.65 H, car selection 7 down to 0.4 H, pre-wash and main wash 12 down to 0.5 H. Other
// names log one line and get the hub's band.
StarBand starband(const std::string& scenename);

// Builds count star pictures into parent: "images/particles/p_star.png" at 64 x 64, additive,
// alpha 0, scale 0.05. The loader keeps them as its "stars" list; destroycleanup removes them.
std::vector<eng::ObjectRef> makestars(Game& game, const eng::GroupRef& parent, int count);

// The sparkle of one scene's stars. Everything it schedules is registered (timerStash,
// transitionStash) and bound to the given scope, so it ends when the scene hides; the owner must
// outlive that scope (a scene member does: its visit scope closes before it is destroyed).
class SkyStars {
  public:
    SkyStars(Game& game, std::vector<eng::ObjectRef> stars, StarBand band, eng::ScopeToken scope);

    // For each star i, animatestar(i) after random(3, 1200) ms.
    void start();
    // One cycle of star i (1-based): draw D = random(766, 6455) ms, then x and y, put the star
    // there, re-seed the generator from the clock's whole seconds, and after random(1, 20) ms
    // tween to alpha 1 and scale 0.1 in D / 2 (in-out quad), then finishtheanim.
    void animatestar(int i);
    // The second half: after random(40, 190) ms tween to alpha 0 and scale 0.05 in D / 2 (in-out
    // quad), then the next cycle.
    void finishtheanim(int i, double durationMs);

    // The title: its first pan has started, so new places move one visible height down.
    void setpanned(bool panned) { panned_ = panned; }
    double k() const;

    // The places a new cycle can draw, in content units (both ends included).
    struct Range {
        double xMin = 0.0, xMax = 0.0, yMin = 0.0, yMax = 0.0;
    };
    Range range() const;

    const std::vector<eng::ObjectRef>& stars() const { return stars_; }
    // Cycles begun so far by star i (1-based).
    int cycles(int i) const;

  private:
    Game& game_;
    std::vector<eng::ObjectRef> stars_;
    std::vector<int> cycles_;
    StarBand band_;
    eng::ScopeToken scope_;
    bool panned_ = false;
};

}  // namespace game
