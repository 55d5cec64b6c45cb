#pragma once
// The car selection's loader `loadcarselectionstuff`: builds the whole car selection into the
// scene's view on every visit and keeps it in its tables: the sky (the winter sky in January,
// November and December, read on every visit), seven sparkles, the 64 number badges, one flat
// picture per catalogue car, the back, info and start-wash buttons and the hint hand.
//
// Each car is put together from its right tyre, left tyre and masked body in a build group at
// half size, captured into one picture and the build group thrown away; the carousel then moves
// 21 plain pictures. The captures are released with the scene (its destroy empties the lists).
//
// Layering in the view when loadstuff returns, back to front: sky, the 7 sparkles, the 21 car
// pictures (car 21 on top), the gui group (badges 1..64, info button, back button, start-wash
// button, hand).
//
// One thread: the game thread. The loader lives as long as the Game; loadstuff refills it.
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/cardata.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

struct loadcarselectionstuff : SceneLoader {
    // The loader's name in Game::loader.
    static constexpr const char* kName = "loadcarselectionstuff";

    // Builds everything into view and refills the tables. Reads the device date and the car
    // catalogue.
    void loadstuff(Game& game, const eng::GroupRef& view);

    // The lists, removed from the last entry to the first on destroy.
    std::vector<eng::ObjectRef>& stars() { return lists["stars"]; }
    // Badge i (1-based) of car i is entry i - 1.
    std::vector<eng::ObjectRef>& carnumber() { return lists["carnumber"]; }
    // The flat picture of car i is entry i - 1.
    std::vector<eng::ObjectRef>& vehicleimages() { return lists["vehicleimages"]; }

    // The build lists: the body, tyres and build group of the car being built; empty whenever
    // loadstuff is not running.
    std::vector<eng::ObjectRef> selectioncars, tires_left, tires_right, cargroups;

    // The start-wash button's parked and raised y (its bottom edge), set by loadstuff.
    double startpos = 0.0;
    double goalpos = 0.0;

  private:
    void buildcar(const cardata::CarSpec& car);

    Game* game_ = nullptr;
    eng::GroupRef view_;
};

// One piece of a car's build: its picture and mask files, drawn size and centre in the build
// group (whose origin is the build's centre).
struct CarBuildPiece {
    std::string picture, mask;
    double w = 0.0, h = 0.0, x = 0.0, y = 0.0;
};
// A car's build at half size, its pieces in the order they are stacked.
struct CarBuild {
    CarBuildPiece right, left, body;
};
CarBuild carbuild(const cardata::CarSpec& car);

// The sky picture of a month (1..12).
std::string carselectionsky(int month);

// Sizes and placements of the car selection, in content units (W = 480, H = 320).
namespace carselectionlayout {

inline constexpr int kBadgeCount = 64;
inline constexpr int kStarCount = 7;
// Cars are built at half their catalogue size; the masks (made for two pixels a unit at full
// size) at a quarter.
inline constexpr double kBuildScale = 0.5;
inline constexpr double kCarMaskScale = kBuildScale * 0.5;
inline constexpr double kBadgeSize = 64.0;
inline constexpr double kStartWashW = 128.0, kStartWashH = 98.0;
inline constexpr double kButtonSize = 64.0;
inline constexpr double kBackScale = 0.8;
inline constexpr double kHandX = 0.65 * W, kHandY = 0.58 * H;

}  // namespace carselectionlayout

}  // namespace game
