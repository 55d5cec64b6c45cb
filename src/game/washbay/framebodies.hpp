#pragma once
// The frame bodies around the visible screen and the collision filters of the hose.
//
// Four invisible static rectangles, placed by their top-left corners: `ground` (its top 10 above
// the visible bottom edge), `wall1` and `wall2` (their inner sides on the visible left and right
// edges) and `ceiling` (its bottom on the visible top edge). The hose bodies (nozzle, two chain
// points, machine) collide with the frame only, never with each other; a body without a filter
// of its own (category 1, all mask bits) never touches a hose body but meets the frame.
#include <array>
#include <cstdint>

#include "engine/app/engine.hpp"

namespace game {

class Game;
struct SceneLoader;

struct CollisionFilter {
    std::uint16_t category;
    std::uint16_t mask;
};

// `collisionfilters`, entries 1..8 at indices 0..7: nozzle, chain point 1, chain point 2,
// machine, wall1, wall2, ceiling, ground.
inline constexpr std::array<CollisionFilter, 8> collisionfilters = {{
    {1, 240}, {2, 240}, {4, 240}, {8, 240}, {16, 15}, {32, 15}, {64, 15}, {128, 15},
}};
inline constexpr CollisionFilter filterentry(int entry) { return collisionfilters[entry - 1]; }

struct FrameRects {
    eng::RectRef ground, wall1, wall2, ceiling;
};

// Builds the four rectangles (alpha 0) into view and keeps them in the loader's gfx.
FrameRects buildframe(Game& game, const eng::GroupRef& view, SceneLoader& loader);
// Gives them their static bodies: density 1000000, friction 1, bounce 0, filters 8, 5, 6, 7.
void giveframebodies(Game& game, const FrameRects& frame);

// A material with a filter entry (0: no filter of its own).
eng::ShapeMaterial hosematerial(double density, double friction, double bounce, int entry);

}  // namespace game
