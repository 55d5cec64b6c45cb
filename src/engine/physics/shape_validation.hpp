#pragma once
// Polygon checks and convex splitting in front of Box2D.
//
// Debian's Box2D keeps its assertions, and b2PolygonShape::Set aborts on collinear, welded or
// over-long input. Everything polygonal that reaches the world goes through convexPieces() first:
// it welds, cleans, splits and validates, and drops (with one log line) whatever still fails.
// All lengths here are content units; Box2D sees them divided by kUnitsPerMetre.
#include <cstddef>
#include <span>
#include <string_view>
#include <vector>

namespace eng {

// Content units per Box2D metre.
inline constexpr double kUnitsPerMetre = 60.0;
// Points closer than this (units) are one point: twice Box2D's own weld distance, so Set never
// welds anything further after our check.
inline constexpr double kWeldDistance = 0.3;
// Smallest accepted area of a convex piece, in square metres.
inline constexpr double kMinPieceAreaM2 = 1e-4;
// Coordinates beyond this (units) are treated like non-finite ones: in float metres they would
// overflow Box2D's bounding boxes.
inline constexpr double kMaxCoordinate = 1e9;
// Box2D's vertex limit per polygon.
inline constexpr std::size_t kMaxPieceVertices = 8;

// A point in content units (y down).
struct ShapePoint {
    double x = 0.0;
    double y = 0.0;
    friend bool operator==(const ShapePoint&, const ShapePoint&) = default;
};

using ConvexPiece = std::vector<ShapePoint>;

// Twice the signed area (shoelace); positive for counter-clockwise in the maths sense (x right,
// y up), which is clockwise on a y-down screen.
double signedArea2(std::span<const ShapePoint> poly);

// True when no two non-neighbouring edges of the closed polygon touch or cross.
bool isSimplePolygon(std::span<const ShapePoint> poly);

// True when a polygon can go to b2PolygonShape::Set unchanged: all points finite, 3..8 points,
// no two closer than kWeldDistance, strictly convex in either winding, area > kMinPieceAreaM2.
bool isValidConvexPiece(std::span<const ShapePoint> poly);

// Welds points closer than kWeldDistance to an earlier kept point (the first one wins, closing
// duplicates included) and removes vertices on a straight line between their neighbours.
// Order is kept. Non-finite or out-of-range points are dropped.
std::vector<ShapePoint> cleanPolygon(std::span<const ShapePoint> points);

// Turns a simple polygon (any winding, convex or not, any number of points) into convex pieces
// of at most 8 points, each passing isValidConvexPiece and wound counter-clockwise (maths sense).
// A convex input with ≤ 8 points comes back as one piece. Input that cannot be used (too few
// points, collinear, too small, self-intersecting) gives fewer pieces or none; every dropped
// polygon or piece logs one line starting with `what`. Never throws, never aborts.
std::vector<ConvexPiece> convexPieces(std::span<const ShapePoint> points, std::string_view what);

// Triangulates a simple polygon by ear clipping (indices into poly, each triangle wound
// counter-clockwise). Returns false when the polygon is not simple enough to finish; the
// triangles found so far are kept in out.
bool triangulate(std::span<const ShapePoint> poly, std::vector<std::size_t>& out);

}  // namespace eng
