#pragma once
// The info scene's loader `loadinfoscreenmaterial`: builds the whole shop into the scene's view on
// every visit (room, shop owner with his blinking face and mouth, the counter toy, the TV with
// its sunbeams and icon slide, the review sign, the link buttons, the back button, the roller
// shutter with its handle and the shutter gate's pictures, the hand with the wagging finger) and
// loads the scene's sounds. It makes three choices while it builds: the season from the local
// date, the review sign from the interface language and the left-to-right order of the gate's
// four motives. Nothing moves here; the scene drives everything.
//
// One thread: the game thread. The loader lives as long as the Game; loadstuff refills it.
#include <array>
#include <string>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/seasonalvariant.hpp"

namespace game {

struct loadinfoscreenmaterial : SceneLoader {
    // The loader's name in Game::loader.
    static constexpr const char* kName = "loadinfoscreenmaterial";

    // Builds everything into view, back to front, with the sprites set to their sequences but not
    // playing. The five state values are passed as every loader takes them; nothing built here
    // depends on them.
    void loadstuff(Game& game, const eng::GroupRef& view, int selectedcar, double red, double green, double blue,
                   int completedcars);

    // `rollohandle.isActive`: true while the lowered shutter may be rolled up by its handle.
    struct Handle {
        bool isActive = false;
    } rollohandle;

    // The choices of this visit's build.
    seasonalvariant::InfoSeason season = seasonalvariant::InfoSeason::Plain;
    std::string reviewpicture;
    // r, 1..4: the leftmost motive; the row shows r, r + 1, r + 2, r + 3 counted cyclically.
    int motiveorder = 1;

    // The gate pictures carry the motive's number (`id`, 1..4) in their tag; the samples carry 0.
    static int motiveid(const eng::DisplayObject& picture) { return static_cast<int>(picture.tag); }

  private:
    void buildowner(Game& game, const eng::GroupRef& view);
    void buildtv(Game& game, const eng::GroupRef& view);
    void buildshutter(Game& game, const eng::GroupRef& view);
};

// Placements of the info scene, in content units (W = 480, H = 320).
namespace infolayout {

inline constexpr double kShutterW = 406.0;
inline constexpr double kShutterH = 338.0;
// Rolled up, only the shutter's lowest tenth shows at the top of the screen: its centre stands
// 0.4 of its height above the visible top.
inline constexpr double kShutterParkAbove = 0.4 * kShutterH;  // 135.2
// Lowered: the top corners come down by 0.9 of its height, the bottom corners by 0.8 of it minus
// the screen origin's y, so the shutter spans the visible top to y = 304.2.
inline constexpr double kShutterTopDrop = 0.9 * kShutterH;     // 304.2
inline constexpr double kShutterBottomDrop = 0.8 * kShutterH;  // 270.4 (before - soY)
// The handle hangs 8 under the visible top, and comes down to 0.8 of the height + 14.
inline constexpr double kHandleX = 0.5 * W + 4.0;
inline constexpr double kHandleParkDy = 8.0;
inline constexpr double kHandleDownY = 0.8 * kShutterH + 14.0;  // 284.4

inline constexpr double kMotiveY = 0.62 * H;
inline constexpr std::array<double, 4> kMotiveX = {0.2 * W, 0.4 * W, 0.6 * W, 0.8 * W};
inline constexpr double kSampleScale = 0.8;

inline constexpr double kHandX = 0.62 * W;
inline constexpr double kHandRestY = H;
inline constexpr double kHandUpY = 0.7 * H;

}  // namespace infolayout

}  // namespace game
