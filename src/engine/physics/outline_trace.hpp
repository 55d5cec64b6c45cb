#pragma once
// Body outlines traced from a picture's alpha channel.
//
// The picture is sampled on a grid of `step` content units over its drawn size (so a 1x and an
// @2x file give the same outline), a cell being solid at mean alpha ≥ 0.5. The outer loop of every
// solid region is traced with its holes filled, islands under 2 × 2 cells are dropped, loops are
// simplified to step/2 and split into convex pieces of at most 8 points. Pieces, never chains, so
// a sensor turned solid pushes out whatever is inside it.
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "engine/physics/shape_validation.hpp"

namespace eng {

// One alpha byte per pixel, row-major, top row first. Not owned.
struct AlphaBitmap {
    int width = 0;
    int height = 0;
    std::span<const std::uint8_t> alpha;
};

struct TracedOutline {
    // Simplified outer loops in content units about the picture's centre, one per region.
    std::vector<std::vector<ShapePoint>> loops;
    // The loops split into Box2D-ready convex pieces (same frame).
    std::vector<ConvexPiece> pieces;
};

// Traces the outline of `bitmap` drawn at drawnWidth × drawnHeight units, sampled every `step`
// units. Bad input (empty or short bitmap, non-positive or non-finite sizes or step) logs one
// line naming `what` and gives an empty outline. A step finer than 1/512 of the drawn size is
// coarsened (logged) so the grid stays small. Never throws.
TracedOutline traceOutline(const AlphaBitmap& bitmap, double drawnWidth, double drawnHeight, double step,
                           std::string_view what);

// The solid-cell grid before loop tracing (rows × cols, row-major, 1 = solid), after diagonal
// contacts are joined, holes filled and small islands dropped. Empty on bad input.
struct OutlineGrid {
    int cols = 0;
    int rows = 0;
    double step = 0.0;
    std::vector<std::uint8_t> solid;
};
OutlineGrid sampleOutlineGrid(const AlphaBitmap& bitmap, double drawnWidth, double drawnHeight, double step,
                              std::string_view what);

}  // namespace eng
