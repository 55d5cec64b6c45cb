#pragma once
// The car catalogue: the data of the 21 washable cars, their drivers and their dirt spots.
// Pure data behind three getters; every call builds a fresh record, so a caller may change what it
// gets without touching the catalogue. Call from the game thread (any thread would do: nothing is
// shared or written).
#include <array>
#include <optional>

#include "engine/core/affine.hpp"  // eng::Point for places and offsets

namespace game::cardata {

// Number of cars in the catalogue (car numbers 1 to carcount).
inline constexpr int carcount = 21;
// Upper bound of the frames a random driver draws for face, clothes, eyes and hair.
inline constexpr int characount = 20;
// Number of rows in the driver table; row 21 serves only car 21.
inline constexpr int driverrows = 21;
// Frames of "images/cars/schmutzsheet.png", the range a random dirt frame is drawn from.
inline constexpr int dirtframecount = 16;

// A width and height in content units.
struct Size {
    double width = 0.0;
    double height = 0.0;
    bool operator==(const Size&) const = default;
};

// The dirt film's frame: a number 1..16 of the dirt sheet, or "random", which makes the body film
// and each tyre draw their own frame. Every catalogue car gives a number.
struct DirtFrame {
    int frame = 1;        // 1..16; meaningless when random is set
    bool random = false;  // the text "random"

    static DirtFrame number(int f) { return {f, false}; }
    static DirtFrame randomFrame() { return {0, true}; }
    bool operator==(const DirtFrame&) const = default;
};

// The record of one car, its 15 fields in the catalogue's order.
struct CarSpec {
    int carimage = 0;         // n of "images/cars/car_<n>.jpg" and "images/cars/mask_car_<n>@2x.png"
    int lefttireimage = 0;    // n of "images/cars/tires/tire_<n>.jpg" and its "mask_tire_<n>@2x.png"
    int righttireimage = 0;   // the same for the right tyre
    Size carsize;             // body picture size, (512, 256) for every car
    Size lefttiresize;        // left tyre picture size, also its touch area in the wash scenes
    Size righttiresize;       // the same for the right tyre
    eng::Point carpos;        // (0, 0) for every car; nobody reads it
    eng::Point lefttirepos;   // (fx, fy): see tireCentre
    eng::Point righttirepos;  // the same for the right tyre
    int driverindex = 0;      // driver table row 1..21; 0 = the wash scenes draw a random driver
    int smokevariant = 1;     // exhaust emitter "carsmoke<n>.json", n in 1..3
    eng::Point workerpos;     // content units: where the pre-wash worker stands
    eng::Point smokeoffset;   // content units: exhaust place relative to the car's shadow
    eng::Point driveroffset;  // content units: driver group place relative to the body's centre
    DirtFrame dirtframe;      // frame of the dirt film and both tyre overlays
};

// The record of one driver: frame numbers of the character sheets.
struct DriverPreset {
    int faceframe = 1;    // "images/characters/head_sheet.png", 64 frames
    int clothframe = 1;   // "images/characters/cloth_sheet.png", 64 frames
    int eyesframe = 1;    // "images/characters/eyes_sheet.png", 64 frames
    int hairframe = 1;    // "images/characters/hair_sheet.png", 64 frames
    int windowframe = 1;  // "images/characters/window_sheet.png", 16 frames

    bool operator==(const DriverPreset&) const = default;
};

// One car's five dirt spots. Index 0 holds spot 1.
struct DirtSpotSet {
    // Content units relative to the body's centre.
    std::array<eng::Point, 5> spotpos{};
    // Frames of "images/mainwash/dirt.png"; each also names its mask "images/mainwash/dirtmask_<f>.png".
    std::array<int, 5> spotframe{};
};

// The record of car i (1..carcount); an i outside that range gives nothing. workerpos and
// smokeoffset are worked out from the 480 x 320 content area as the record is built.
std::optional<CarSpec> getdata(int i = 1);

// The driver preset of row i (1..21); 0 (the random driver's index) and any other i outside the
// range give nothing.
std::optional<DriverPreset> getcharadata(int i = 1);

// The dirt spots of car i (1..carcount), keyed by the car's number; outside the range, nothing.
std::optional<DirtSpotSet> getchardirtpos(int i = 1);

// Centre of a tyre relative to the body's centre, for a body and tyre drawn at the given sizes:
// (fx * tyre width, fy * tyre height + a quarter of the body's height). The quarter lifts the
// tyre line to the car's lower half whatever size the car is drawn at.
eng::Point tireCentre(eng::Point tirepos, Size drawnTire, double drawnBodyHeight);

// The left and right tyre centres of a car drawn at scale times its catalogue sizes (1 in the wash
// scenes, 0.5 on the car selection's carousel).
eng::Point leftTireCentre(const CarSpec& car, double scale = 1.0);
eng::Point rightTireCentre(const CarSpec& car, double scale = 1.0);

}  // namespace game::cardata
