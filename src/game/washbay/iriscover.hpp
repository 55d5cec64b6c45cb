#pragma once
// The iris cover `iriscover` of the wash bay: a black picture with a round window cut by a mask.
// On the two forward moves of a wash (pre-wash to main wash, main wash to podium) the window
// closes on a point (`irisoutto`), a black rectangle `blackrect` then stands over the transit,
// and the arriving scene removes it and opens its own window from a point (`irisin`).
//
// The window's centre is the cover's centre plus the mask offset, its size the mask scale (the
// same on both axes). Outside the mask picture the mask reads its white border, so at scale
// 0.001 the whole cover is black with a pinhole.
//
// Each of the three scenes builds its own cover through its loader on every visit; the cover's
// picture goes into the loader's gfx as "blackscenebg" and its mask into the loader's masks as
// "scenemask", so the scene's destroy removes both. Every tween and timer of the close and the
// opening goes into the registries and is bound to the visit, so a hide of the scene cancels
// what is still running. One thread.
#include <functional>
#include <string>

#include "engine/app/engine.hpp"
#include "game/shell/cardata.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

// Which scene a cover belongs to; it decides the goal offset and the extra steps of the close.
enum class IrisPlace { prewash, mainwash, podium };

namespace iris {
inline constexpr const char* kCoverPicture = "images/bg_black.png";
inline constexpr const char* kMaskPicture = "images/circlemask.png";
inline constexpr double kCloseMoveMs = 1700.0;   // the window travels to the goal
inline constexpr double kCloseScaleMs = 2500.0;  // the window shrinks to a pinhole
inline constexpr double kOpenScaleMs = 1700.0;   // the window grows on the goal
inline constexpr double kOpenHoldMs = 2500.0;    // then the cover is hidden
inline constexpr double kPinhole = 0.001;
inline constexpr double kOpen = 1.25;
}  // namespace iris

// The point a wash scene's window closes on or opens from: the car's workerpos raised by 0.34 H.
eng::Point irisgoal(const cardata::CarSpec& car);
// The podium's goal, (0.5 W, 0.4 H).
eng::Point podiumirisgoal();

// Makes the global blackrect over the whole visible screen, on the stage above every scene view,
// unless one stands already. Returns it.
eng::ObjectRef makeblackrect(Game& game);

class IrisCover {
  public:
    // Builds the cover into parent (the pre-wash passes the stage, the other two their view, as
    // the last object), hidden, window centred on the cover at scale 1, and keeps its picture and
    // mask in the loader's tables.
    void build(Game& game, SceneLoader& loader, const eng::GroupRef& parent, IrisPlace place, eng::Point goal);

    // The close towards scene `target`: nextscene, the cover shown (main wash: the button row
    // behind the background first, the cover to the front), the window to the goal offset in
    // 1700 ms and to a pinhole in 2500 ms (both after 1 ms, in-out quadratic); 1 ms after the
    // pinhole a blackrect (main wash: to the front), then the move to the transit scene.
    void irisoutto(const std::string& target, eng::ScopeToken visit);

    // The opening. With a blackrect standing: the window at the goal as a pinhole, the cover shown,
    // the blackrect removed, the window grows to 1.25 in 1700 ms and a 2500 ms hold hides the cover
    // and then runs then. Without one: the window at rest at 1.25, the cover stays hidden, then runs
    // at once.
    void irisin(eng::ScopeToken visit, std::function<void()> then = {});

    // A close cut off by the scene's hide leaves a half-shut cover; the pre-wash's cover stands on
    // the stage above every scene, so its hide calls this to take it off the screen.
    void dropunfinishedclose();

    // The mask offset that puts the window on the goal in this scene.
    eng::Point goaloffset() const;
    // Where the window's centre lies now, in content units.
    eng::Point windowcentre() const;

    // The fields the loader sets on the cover.
    double maskPosX = 0.0, maskPosY = 0.0;  // the rest offset
    double goalX = 0.0, goalY = 0.0;        // the goal in content units
    IrisPlace place = IrisPlace::prewash;
    eng::ImageRef blackscenebg;
    // Main wash: the button row sent behind the background at the close.
    eng::GroupRef gui;

  private:
    Game* game_ = nullptr;
    bool closing_ = false;
};

}  // namespace game
