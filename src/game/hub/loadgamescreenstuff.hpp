#pragma once
// The hub's loader `loadgamescreenstuff`: builds the whole hub into the scene's view on every
// visit (sky, rainbow, stars, sun, clouds on their arms, world, laboratory, shop, garage, duck and
// the hub car) and keeps it in its tables. It also owns the hub car's behaviour: the per-frame
// function `animcarfunc` and the whole-screen touch listener `touchcarfunc`, which the hub scene
// registers while it is shown.
//
// The hub car plays "standing", "jumping" and "lights" once each time on track 0, without
// mixing. Its track holds what plays and at most one "standing" waiting behind it. `carbusy` is
// true while "jumping" or "lights" plays; it is cleared 1 ms after one of them ends, but only when
// "standing" (or nothing) takes over, so a touch can never cut the lights short.
//
// One thread: the game thread. The loader lives as long as the Game; loadstuff refills it.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

struct loadgamescreenstuff : SceneLoader {
    // The loader's name in Game::loader.
    static constexpr const char* kName = "loadgamescreenstuff";

    // Builds everything into view, back to front, from the wash-liquid colour (fractions 0..1)
    // and the two palette positions (1..21). Loads the four sounds, clears the car's flags, sets
    // the previous frame time to 0 and replaces the car skeleton globals.
    void loadstuff(Game& game, const eng::GroupRef& view, double red, double green, double blue, int colorindex1,
                   int colorindex2);

    // Every picture file a build of the hub reads (its pictures, sheets, the car's attachments
    // and the smoke's particle), so a scene before it can have them decoded in advance.
    static const std::vector<std::string>& picturefiles();

    // `func.jumpthecar`: when the car is not busy, marks it busy and asks the next frame to jump.
    void jumpthecar();
    // The car's whole-screen touch listener: "began" and "moved" inside the car's rectangle (the
    // borders included) while activeScreen is true jump the car and stamp timewithoutpush. Never
    // handles the touch (returns false).
    bool touchcarfunc(const eng::TouchEvent& event);
    // The car's per-frame function: advances and poses the car, then serves a jump request, else
    // a siren request, else keeps one "standing" queued.
    void animcarfunc(const eng::FrameEvent& event);

    // The car's state, for the hub scene and for tests.
    bool jumprequest = false;
    bool carbusy = false;
    double previousframetime = 0.0;  // seconds
    eng::SkeletonViewRef car;
    eng::GroupRef cargroup() const { return car ? car->group() : nullptr; }

    // The list `stars` (7 sky stars) and `emoicons` (28 speech-bubble icons) live in lists.
    std::vector<eng::ObjectRef>& stars() { return lists["stars"]; }
    std::vector<eng::ObjectRef>& emoicons() { return lists["emoicons"]; }
    // The scene's view this visit builds into.
    eng::GroupRef view;

    // The start angles (degrees) the loader gave the eight cloud arms, and their factors r(i).
    std::array<double, 8> cloudangles{};
    std::array<double, 8> cloudfactors{};

private:
    void buildsky();
    void buildclouds();
    void buildlaboratory(double red, double green, double blue, int colorindex1, int colorindex2);
    void buildshop();
    void buildgarage();
    void buildcar();
    void onCarEnd(const std::string& animation);
    void reseedfromclock();

    Game* game_ = nullptr;
    // The animation a setAnimation call is putting over the current one, while that call runs.
    std::string takingOver_;
};

// Placements and sizes of the hub, in content units (W = 480, H = 320).
namespace hublayout {

inline constexpr double kCarHalfWidth = 0.2 * W;   // 96: the car's touch rectangle, either side
inline constexpr double kCarHalfHeight = 0.2 * H;  // 64
inline constexpr double kCarX = 0.5 * W;
// The car's y before the top margin is added: 0.5 H + 0.3 x the garage's height (262).
inline constexpr double kCarY = 0.5 * H + 0.3 * 262.0;
inline constexpr double kCarScale = 0.5;

inline constexpr double kCloudPivotX = 0.5 * W;
inline constexpr double kCloudPivotY = 2.5 * H;
inline constexpr double kCloudArmWidth = 22.0;
inline constexpr double kCloudArmHeight = 2.0 * H;

inline constexpr double kLabBuildingX = 0.5 * W - 0.98 * 160.0;  // 83.2
inline constexpr double kLabBuildingY = 0.5 * H + 0.24 * 154.0;  // 196.96
inline constexpr double kShopFrontX = 0.5 * W + 0.9025 * 173.0;  // 396.1325
inline constexpr double kShopFrontY = 0.5 * H - 5.0 + 0.235 * 164.0;  // 193.54
inline constexpr double kGarageX = 0.5 * W;
inline constexpr double kGarageY = 0.405 * H;  // 129.6
inline constexpr double kGarageWidth = 306.0;
inline constexpr double kSpeakerX = kGarageX + 0.28 * kGarageWidth;  // 325.68
inline constexpr double kSpeakerY = kGarageY - 0.03 * H;              // 120
inline constexpr double kDuckX = 0.142 * W;
inline constexpr double kDuckY = 0.852 * H;

}  // namespace hublayout

}  // namespace game
