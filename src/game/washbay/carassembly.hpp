#pragma once
// The car assembly `carassembly`: the car the player washes, built anew on every visit by the
// pre-wash and main-wash loaders from the chosen car's catalogue records.
//
// The tree, in the loader's tables (groups by key, pictures in gfx, sheets, masks and the dirt
// spots in lists["dirt"]):
//   view
//     carshadow, carsmoke_emitter                 (put in early, above the bay's back layers)
//     tirefingerGroup1, tirefingerGroup2          (invisible tyre outside areas at the view's origin)
//     maskGroup                                   (the whole car; origin = centre of the body)
//       fingerGroup   "Outside of the Karosserie" (invisible 512 x 256 area, at the very back)
//       characterGroup "Window"                   (cloth, face, eyes, hair)
//       tireGroup1 "Tire 1", tireGroup2 "Tire 2"  (tyre, dirt overlay, wet layer)
//       carGroup "Karosserie"                     (body, dirt film, wet layer, 5 dirt spots, curtain)
// The outside area of the body stands behind the driver rather than in front of the tyres: it is
// invisible, so the picture is the same, and a plain topmost-first hit test then never lets it
// take a touch from a visible tyre or the driver.
//
// Touch ids: each group's name is its id ("Karosserie", "Tire 1", "Tire 2", "Window", "Outside of
// the Karosserie", "Outside of Tire 1", "Outside of Tire 2"); the scenes' routers read the name of
// the group their listener sits on. Only the four car-part ids mean "on the car".
//
// One thread; built in the scene's show "will" and removed with the scene.
#include <array>
#include <optional>
#include <string>

#include "engine/app/engine.hpp"
#include "game/shell/cardata.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

// Which wash scene builds the piece; the two differ in a few values at load.
enum class WashScene { prewash, mainwash };

namespace carpart {
inline constexpr const char* body = "Karosserie";
inline constexpr const char* tire1 = "Tire 1";
inline constexpr const char* tire2 = "Tire 2";
inline constexpr const char* window = "Window";
inline constexpr const char* outsidebody = "Outside of the Karosserie";
inline constexpr const char* outsidetire1 = "Outside of Tire 1";
inline constexpr const char* outsidetire2 = "Outside of Tire 2";
inline constexpr const char* background = "background";
}  // namespace carpart

// Whether a touch id names one of the four car parts (every other id means "off the car").
bool iscarpart(const std::string& id);

// The catalogue records of a car, looked up with a check: a car number outside the catalogue or a
// driver row that does not exist falls back to row 1 with one console line.
cardata::CarSpec carrecord(int car);
cardata::DirtSpotSet dirtrecord(int car);
cardata::DriverPreset driverrecord(int row);

// A dirt spot's fields: the main wash numbers them (`id` 1..5) and notes their frame (`sheetid`);
// the pre-wash gives them none.
struct DirtSpotFields {
    std::optional<int> id;
    std::optional<int> sheetid;
};

// The four frames of the driver, in the order they are drawn from.
struct DriverFrames {
    int face = 1, cloth = 1, eyes = 1, hair = 1;
};

class CarAssembly {
  public:
    // Loads the six sheets into the loader, then puts the shadow and the exhaust emitter into view.
    void buildshadow(Game& game, SceneLoader& loader, const eng::GroupRef& view, const cardata::CarSpec& car,
                     WashScene scene);
    // Puts the tyre outside areas and the car itself into view (after buildshadow).
    void buildcar(const eng::GroupRef& view, const cardata::DirtSpotSet& spots);
    // Both, one after the other, for car number n of the catalogue.
    void build(Game& game, SceneLoader& loader, const eng::GroupRef& view, int car, WashScene scene);

    // The groups (also in the loader's groups under these names).
    eng::GroupRef maskGroup, carGroup, tireGroup1, tireGroup2, fingerGroup, tirefingerGroup1, tirefingerGroup2,
        characterGroup;
    eng::ImageRef carshadow;
    eng::EmitterRef carsmoke_emitter;
    // The exhaust's place relative to the shadow (the emitter's offsetX / offsetY).
    double offsetX = 0.0, offsetY = 0.0;
    std::array<DirtSpotFields, 5> spotfields{};
    DriverFrames driver;
    // The three dirt frames drawn: body, left tyre, right tyre.
    std::array<int, 3> dirtframes{};

  private:
    void buildtire(int side);
    void builddriver();
    void buildbody(const cardata::DirtSpotSet& spots);

    Game* game_ = nullptr;
    SceneLoader* loader_ = nullptr;
    cardata::CarSpec car_;
    WashScene scene_ = WashScene::mainwash;
};

}  // namespace game
