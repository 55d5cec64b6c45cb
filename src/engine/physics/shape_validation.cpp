/*
 * Turns arbitrary point lists into convex pieces fit for a Box2D polygon. The path through
 * convexPieces is: refuse bad coordinates, weld and straighten, swap a self-crossing outline for
 * its hull, force counter-clockwise winding, then return the polygon whole or cut it into
 * triangles and merge those greedily. The order matters, because the crossing test skips
 * neighbouring edges and so counts on the cleaning before it, and merging matches edges by
 * direction and so needs one winding throughout. Triangles and merged pieces travel as indices
 * into the cleaned polygon and become points only for the last check. Nothing is kept between
 * calls.
 */
#include "engine/physics/shape_validation.hpp"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

#include "engine/core/log.hpp"

namespace eng {

namespace {

// 1e-4 m² times 60 × 60 gives 0.36 square units.
constexpr double kMinPieceAreaUnits2 = kMinPieceAreaM2 * kUnitsPerMetre * kUnitsPerMetre;

// Twice the signed area of triangle o, a, b: positive when the path o, a, b turns left in the
// maths sense, zero when the three are in line.
double cross(ShapePoint o, ShapePoint a, ShapePoint b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

double dist2(ShapePoint a, ShapePoint b) {
    const double dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// Stricter than the name: a finite coordinate beyond kMaxCoordinate fails too.
bool finite(ShapePoint p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::abs(p.x) <= kMaxCoordinate &&
           std::abs(p.y) <= kMaxCoordinate;
}

// b lies on the line through a and c (within a hair, relative to the edge lengths), including
// the case where the path doubles back on itself.
bool straight(ShapePoint a, ShapePoint b, ShapePoint c) {
    // Divided by the two edge lengths this is the sine of the turn at b, so the tolerance does not
    // depend on the polygon's size. The added 1e-12 covers coinciding points, where the scale is
    // zero.
    const double c2 = cross(a, b, c);
    const double scale = std::sqrt(dist2(a, b) * dist2(b, c));
    return std::abs(c2) <= 1e-9 * scale + 1e-12;
}

// A left turn at b (counter-clockwise polygon), allowing a straight continuation.
bool turnsLeftOrStraight(ShapePoint a, ShapePoint b, ShapePoint c) {
    const double scale = std::sqrt(dist2(a, b) * dist2(b, c));
    return cross(a, b, c) >= -1e-9 * scale;
}

// Opposite signs on both segments mean a proper crossing. The exact-zero cases below add touching
// ends and collinear overlap, which also count as crossing.
bool segmentsCross(ShapePoint a, ShapePoint b, ShapePoint c, ShapePoint d) {
    const double d1 = cross(c, d, a), d2 = cross(c, d, b);
    const double d3 = cross(a, b, c), d4 = cross(a, b, d);
    if (((d1 > 0 && d2 < 0) || (d1 < 0 && d2 > 0)) && ((d3 > 0 && d4 < 0) || (d3 < 0 && d4 > 0))) return true;
    // Only a bounding-box test, so it means "on the segment" just when r is already known to be
    // collinear with p and q; check the matching cross product for zero first.
    auto onSeg = [](ShapePoint p, ShapePoint q, ShapePoint r) {
        return std::min(p.x, q.x) <= r.x && r.x <= std::max(p.x, q.x) && std::min(p.y, q.y) <= r.y &&
               r.y <= std::max(p.y, q.y);
    };
    if (d1 == 0 && onSeg(c, d, a)) return true;
    if (d2 == 0 && onSeg(c, d, b)) return true;
    if (d3 == 0 && onSeg(a, b, c)) return true;
    if (d4 == 0 && onSeg(a, b, d)) return true;
    return false;
}

// Monotone chain: sorts by x then y, builds the lower chain left to right, then the upper chain
// back. The result is counter-clockwise, and points exactly on a hull edge are popped. Fewer than
// three distinct points come back as they are, and collinear input shrinks to its two ends, so
// callers must check the size.
std::vector<ShapePoint> convexHull(std::vector<ShapePoint> pts) {
    std::sort(pts.begin(), pts.end(),
              [](ShapePoint a, ShapePoint b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    pts.erase(std::unique(pts.begin(), pts.end()), pts.end());
    if (pts.size() < 3) return pts;
    std::vector<ShapePoint> hull(2 * pts.size());
    std::size_t k = 0;
    for (const ShapePoint& p : pts) {
        while (k >= 2 && cross(hull[k - 2], hull[k - 1], p) <= 0) --k;
        hull[k++] = p;
    }
    // Starts at the second-last point because the last one already ends the lower chain. The bound
    // t keeps the upper chain from popping points of the lower one.
    for (std::size_t i = pts.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && cross(hull[k - 2], hull[k - 1], pts[i]) <= 0) --k;
        hull[k++] = pts[i];
    }
    // The upper chain ends on the starting point again, so that duplicate is cut off.
    hull.resize(k - 1);
    return hull;
}

// Drops vertices that lie on the straight line between their neighbours, in place.
void dropStraightVertices(std::vector<ShapePoint>& poly) {
    // Removing a vertex gives its neighbours new neighbours, so passes repeat until one removes
    // nothing. A fully collinear polygon ends with two points.
    bool changed = true;
    while (changed && poly.size() >= 3) {
        changed = false;
        for (std::size_t i = 0; i < poly.size() && poly.size() >= 3; ++i) {
            const std::size_t n = poly.size();
            if (straight(poly[(i + n - 1) % n], poly[i], poly[(i + 1) % n])) {
                poly.erase(poly.begin() + static_cast<std::ptrdiff_t>(i));
                changed = true;
                // Looks at the same index again, now holding the next vertex. At index 0 the
                // unsigned value wraps and the loop's increment brings it back to 0.
                --i;
            }
        }
    }
}

// Merges triangles across shared diagonals while the union stays convex and within the
// vertex limit (Hertel–Mehlhorn, greedy in a fixed order so the result is reproducible).
std::vector<std::vector<std::size_t>> mergeConvex(std::span<const ShapePoint> poly,
                                                  const std::vector<std::size_t>& tris) {
    std::vector<std::vector<std::size_t>> pieces;
    for (std::size_t t = 0; t + 2 < tris.size(); t += 3)
        pieces.push_back({tris[t], tris[t + 1], tris[t + 2]});
    std::vector<bool> alive(pieces.size(), true);
    // Keyed by directed edge. All pieces wind the same way, so a diagonal that one piece holds as
    // (a, b) is held by its neighbour as (b, a), and looking up the reverse finds the neighbour.
    std::map<std::pair<std::size_t, std::size_t>, std::size_t> edgeOwner;
    auto registerEdges = [&](std::size_t p) {
        const auto& pc = pieces[p];
        for (std::size_t i = 0; i < pc.size(); ++i) edgeOwner[{pc[i], pc[(i + 1) % pc.size()]}] = p;
    };
    for (std::size_t p = 0; p < pieces.size(); ++p) registerEdges(p);

    bool merged = true;
    while (merged) {
        merged = false;
        for (std::size_t p = 0; p < pieces.size(); ++p) {
            if (!alive[p]) continue;
            for (std::size_t e = 0; e < pieces[p].size(); ++e) {
                const auto& pc = pieces[p];
                const std::size_t a = pc[e], b = pc[(e + 1) % pc.size()];
                const auto it = edgeOwner.find({b, a});
                if (it == edgeOwner.end()) continue;
                const std::size_t q = it->second;
                if (q == p || !alive[q]) continue;
                const auto& qc = pieces[q];
                // Walk p from b round to a, then q from after a to before b.
                std::vector<std::size_t> out;
                // For p = {0, 1, 2} and q = {0, 2, 3} the shared edge is 2 to 0 in p: p gives 0,
                // 1, 2, q adds only 3, and the union is {0, 1, 2, 3}.
                const std::size_t np = pc.size(), nq = qc.size();
                for (std::size_t k = 0; k < np; ++k) out.push_back(pc[(e + 1 + k) % np]);
                std::size_t qa = 0;
                while (qc[qa] != a) ++qa;
                for (std::size_t k = 1; k + 1 < nq; ++k) out.push_back(qc[(qa + k) % nq]);
                bool convex = true;
                for (std::size_t k = 0; k < out.size() && convex; ++k) {
                    const std::size_t m = out.size();
                    convex =
                        turnsLeftOrStraight(poly[out[(k + m - 1) % m]], poly[out[k]], poly[out[(k + 1) % m]]);
                }
                if (!convex) continue;
                // Straight vertices (T-junctions after the merge) do not count toward the limit.
                std::vector<std::size_t> trimmed;
                for (std::size_t k = 0; k < out.size(); ++k) {
                    const std::size_t m = out.size();
                    if (!straight(poly[out[(k + m - 1) % m]], poly[out[k]], poly[out[(k + 1) % m]]))
                        trimmed.push_back(out[k]);
                }
                if (trimmed.size() > kMaxPieceVertices || trimmed.size() < 3) continue;
                // Both old outlines must leave the map before pieces[p] is overwritten, since pc
                // refers to it. Stale entries would point at edges that no longer exist.
                for (std::size_t k = 0; k < pc.size(); ++k) edgeOwner.erase({pc[k], pc[(k + 1) % pc.size()]});
                for (std::size_t k = 0; k < nq; ++k) edgeOwner.erase({qc[k], qc[(k + 1) % nq]});
                alive[q] = false;
                pieces[p] = std::move(trimmed);
                registerEdges(p);
                merged = true;
                // The increment wraps this to 0. Each merge retires one piece, so the restarts
                // come to an end.
                e = static_cast<std::size_t>(-1);  // restart on the grown piece
            }
        }
    }
    std::vector<std::vector<std::size_t>> result;
    for (std::size_t p = 0; p < pieces.size(); ++p)
        if (alive[p]) result.push_back(std::move(pieces[p]));
    return result;
}

}  // namespace

// Tests every pair of non-neighbouring edges, so the cost grows with the square of the point
// count. Up to three points there is no such pair and the answer is true.
bool isSimplePolygon(std::span<const ShapePoint> poly) {
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ShapePoint a = poly[i], b = poly[(i + 1) % n];
        for (std::size_t j = i + 1; j < n; ++j) {
            // Neighbouring edges share a point by construction.
            if (j == i + 1 || (i == 0 && j == n - 1)) continue;
            if (segmentsCross(a, b, poly[j], poly[(j + 1) % n])) return false;
        }
    }
    return true;
}

// For the square (0,0), (10,0), (10,10), (0,10) the terms are 0, 100, 100 and 0, giving 200 for an
// area of 100. An empty polygon gives 0.
double signedArea2(std::span<const ShapePoint> poly) {
    double a = 0.0;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const ShapePoint p = poly[i], q = poly[(i + 1) % n];
        a += p.x * q.y - q.x * p.y;
    }
    return a;
}

bool isValidConvexPiece(std::span<const ShapePoint> poly) {
    const std::size_t n = poly.size();
    if (n < 3 || n > kMaxPieceVertices) return false;
    for (const ShapePoint& p : poly)
        if (!finite(p)) return false;
    // Checks all pairs, not just neighbours, on squared distances: under 0.09 is too close,
    // exactly 0.3 units apart passes.
    for (std::size_t i = 0; i < n; ++i)
        for (std::size_t j = i + 1; j < n; ++j)
            if (dist2(poly[i], poly[j]) < kWeldDistance * kWeldDistance) return false;
    const double area2 = signedArea2(poly);
    // Written as a negation so that a NaN area would be refused as well.
    if (!(std::abs(area2) * 0.5 > kMinPieceAreaUnits2)) return false;
    // Multiplying by the sign lets one test serve both windings.
    const double sign = area2 > 0 ? 1.0 : -1.0;
    // Every vertex strictly on the inner side of every edge not touching it: rules out reflex
    // corners, straight runs and star shapes whose turns all agree.
    for (std::size_t i = 0; i < n; ++i) {
        const ShapePoint a = poly[i], b = poly[(i + 1) % n];
        for (std::size_t k = 0; k < n; ++k) {
            if (k == i || k == (i + 1) % n) continue;
            if (!(sign * cross(a, b, poly[k]) > 0)) return false;
        }
    }
    return true;
}

// Each point is compared with all kept points, not with dropped ones: at x = 0, 0.2 and 0.4 on a
// line, 0.2 welds to 0, while 0.4 stays because it is 0.4 from the kept point. A later point near
// any earlier corner is dropped even when the two are not neighbours.
std::vector<ShapePoint> cleanPolygon(std::span<const ShapePoint> points) {
    std::vector<ShapePoint> out;
    out.reserve(points.size());
    for (const ShapePoint& p : points) {
        if (!finite(p)) continue;
        bool unique = true;
        for (const ShapePoint& q : out) {
            if (dist2(p, q) < kWeldDistance * kWeldDistance) {
                unique = false;
                break;
            }
        }
        if (unique) out.push_back(p);
    }
    // Runs after welding because dropping points can leave new straight runs. It only removes
    // vertices, so the spacing still holds.
    dropStraightVertices(out);
    return out;
}

// Clips ears from a ring of indices that is reversed for clockwise input, so a convex corner
// always has a positive cross product. Indices refer to poly as passed in, and triangles are
// appended to out without clearing it.
bool triangulate(std::span<const ShapePoint> poly, std::vector<std::size_t>& out) {
    const std::size_t n = poly.size();
    if (n < 3) return false;
    std::vector<std::size_t> idx(n);
    for (std::size_t i = 0; i < n; ++i) idx[i] = i;
    if (signedArea2(poly) < 0) std::reverse(idx.begin(), idx.end());

    // The border counts as inside, or a cut could run through another vertex. In the L shape
    // (0,0), (20,0), (20,10), (10,10), (10,20), (0,20) the corner (0,0) is refused because (10,10)
    // lies on its diagonal, and (20,0) is clipped first.
    auto insideOrOn = [&](ShapePoint p, ShapePoint a, ShapePoint b, ShapePoint c) {
        return cross(a, b, p) >= 0 && cross(b, c, p) >= 0 && cross(c, a, p) >= 0;
    };
    std::size_t guard = 0;
    while (idx.size() > 3) {
        const std::size_t m = idx.size();
        bool clipped = false;
        for (std::size_t i = 0; i < m; ++i) {
            const std::size_t ia = idx[(i + m - 1) % m], ib = idx[i], ic = idx[(i + 1) % m];
            const ShapePoint a = poly[ia], b = poly[ib], c = poly[ic];
            if (straight(a, b, c)) {
                // A corner flattened by earlier clips: it adds no triangle.
                idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
                clipped = true;
                break;
            }
            if (cross(a, b, c) <= 0) continue;
            bool ear = true;
            for (std::size_t k = 0; k < m && ear; ++k) {
                const std::size_t ik = idx[k];
                if (ik == ia || ik == ib || ik == ic) continue;
                if (insideOrOn(poly[ik], a, b, c)) ear = false;
            }
            if (!ear) continue;
            out.push_back(ia);
            out.push_back(ib);
            out.push_back(ic);
            idx.erase(idx.begin() + static_cast<std::ptrdiff_t>(i));
            clipped = true;
            break;
        }
        // A full round without a clip means no ear is left, so it gives up. Otherwise the ring has
        // lost one index.
        if (!clipped || ++guard > 4 * n) return false;
    }
    if (idx.size() == 3 && cross(poly[idx[0]], poly[idx[1]], poly[idx[2]]) > 0) {
        out.push_back(idx[0]);
        out.push_back(idx[1]);
        out.push_back(idx[2]);
    }
    return true;
}

std::vector<ConvexPiece> convexPieces(std::span<const ShapePoint> points, std::string_view what) {
    std::vector<ConvexPiece> result;
    // This check comes before cleaning, which would quietly drop the bad point and leave a
    // different shape.
    for (const ShapePoint& p : points) {
        if (!finite(p)) {
            log(what, ": polygon with a non-finite or out-of-range point dropped");
            return result;
        }
    }
    std::vector<ShapePoint> poly = cleanPolygon(points);
    if (poly.size() >= 3 && !isSimplePolygon(poly)) {
        log(what, ": polygon of ", points.size(), " points crosses itself, using its convex hull");
        // The hull can cover more than the outline did: the bow tie (0,0), (10,10), (10,0), (0,10)
        // becomes the full 10 × 10 square.
        poly = convexHull(poly);
        // The hull removes only exactly collinear points; this applies the wider tolerance.
        dropStraightVertices(poly);
    }
    if (poly.size() < 3 || !(std::abs(signedArea2(poly)) * 0.5 > kMinPieceAreaUnits2)) {
        log(what, ": polygon of ", points.size(), " points is degenerate after welding (", poly.size(),
            " points, area under 1e-4 m^2), no shape made");
        return result;
    }
    // mergeConvex accepts left turns only, and callers are promised counter-clockwise pieces.
    if (signedArea2(poly) < 0) std::reverse(poly.begin(), poly.end());

    if (poly.size() <= kMaxPieceVertices && isValidConvexPiece(poly)) {
        result.push_back(std::move(poly));
        return result;
    }

    std::vector<std::size_t> tris;
    // A failed split is not fatal: the triangles found so far still go on to merging.
    if (!triangulate(poly, tris)) log(what, ": polygon of ", poly.size(), " points could not be fully split");
    std::size_t dropped = 0;
    // The L shape above yields four triangles, which merge into two quadrilaterals. Each piece is
    // checked again because a sliver triangle that found no partner can still be too thin or
    // small.
    for (const auto& piece : mergeConvex(poly, tris)) {
        ConvexPiece pc;
        for (std::size_t i : piece) pc.push_back(poly[i]);
        if (isValidConvexPiece(pc))
            result.push_back(std::move(pc));
        else
            ++dropped;
    }
    if (dropped > 0)
        log(what, ": ", dropped, " convex piece(s) too thin or small for Box2D dropped, ", result.size(),
            " kept");
    return result;
}

}  // namespace eng
