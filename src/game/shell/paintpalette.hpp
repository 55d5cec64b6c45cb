#pragma once
// The paint palette: 21 constant, opaque colours, positions 1 to 21. The laboratory steps its two
// colour buttons through it and mixes the two picks into the wash-liquid colour; the hub shows the
// picks in its two tubes. Read only; call from the game thread.

namespace game::paintpalette {

// A colour as fractions 0 to 1.
struct Rgba {
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    double a = 1.0;
    bool operator==(const Rgba&) const = default;
};

// Number of colours; positions run from 1 to count.
inline constexpr int count = 21;

// The wash-liquid colour before the first colour-button press of a run, (22, 119, 228) / 255. It is
// deliberately not the mix of the default picks, so an untouched game keeps the blue it ships with.
inline constexpr Rgba kDefaultWashColour{22.0 / 255.0, 119.0 / 255.0, 228.0 / 255.0, 1.0};

// The colour at position p, each channel n / 255 and alpha 1. A p outside 1..count logs one line and
// gives position 1.
Rgba colour(int p);

// The position after p: p + 1, and from count back to 1. A p outside 1..count logs one line and
// gives 1.
int next(int p);

// The even mix of positions p and q: each channel the average of the two. Bad positions fall back
// as in colour().
Rgba mix(int p, int q);

}  // namespace game::paintpalette
