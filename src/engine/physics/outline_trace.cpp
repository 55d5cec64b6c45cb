/*
 * Turns the alpha channel of a bitmap into closed outlines and convex pieces, in units centred on
 * the drawn rectangle. Sampling averages alpha over square cells, marks each cell solid or empty,
 * and then repairs the grid until no corner contacts or holes turn up. Tracing relies on those
 * repairs: it links the open sides of solid cells into loops by following one successor per
 * corner, which works only when no corner has two ways out. Each loop is then reduced to its
 * turning points, simplified, and cut into convex pieces. Input that sampling refuses gives an
 * empty grid, which tracing passes on as an empty result.
 */
#include "engine/physics/outline_trace.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/log.hpp"

namespace eng {

namespace {

// Limit on cells along the longer drawn side; a finer step is coarsened to respect it.
constexpr int kMaxGridCells = 512;
// Solid regions below this size are dropped: three cells go, four stay.
constexpr std::size_t kMinIslandCells = 4;

struct Grid {
    int cols = 0, rows = 0;
    std::vector<std::uint8_t> s;
    // Outside the grid counts as empty, so neighbour tests need no bounds checks and solid cells
    // on the border still get an outer edge.
    std::uint8_t at(int x, int y) const {
        if (x < 0 || y < 0 || x >= cols || y >= rows) return 0;
        return s[static_cast<std::size_t>(y) * cols + x];
    }
    // Unlike at(), this does no range check; callers pass coordinates inside the grid.
    void set(int x, int y, std::uint8_t v) { s[static_cast<std::size_t>(y) * cols + x] = v; }
};

// Mean alpha (0..255) over a rectangle in pixel coordinates, weighting partly covered pixels.
double meanAlpha(const AlphaBitmap& bm, double x0, double x1, double y0, double y1) {
    const int ix0 = std::clamp(static_cast<int>(std::floor(x0)), 0, bm.width - 1);
    // The right edge is exclusive: x1 = 3.0 ends at pixel 2, while x1 = 3.2 also takes in pixel 3.
    // The clamp keeps rounding at the bitmap's far edge from reading past a row.
    const int ix1 = std::clamp(static_cast<int>(std::ceil(x1)) - 1, 0, bm.width - 1);
    const int iy0 = std::clamp(static_cast<int>(std::floor(y0)), 0, bm.height - 1);
    const int iy1 = std::clamp(static_cast<int>(std::ceil(y1)) - 1, 0, bm.height - 1);
    double sum = 0.0, area = 0.0;
    for (int y = iy0; y <= iy1; ++y) {
        const double wy = std::min(y1, y + 1.0) - std::max(y0, static_cast<double>(y));
        if (wy <= 0) continue;
        for (int x = ix0; x <= ix1; ++x) {
            // Width of the pixel that lies inside the rectangle. For x0 = 0.5 and x1 = 2.25,
            // pixels 0, 1 and 2 weigh 0.5, 1 and 0.25.
            const double wx = std::min(x1, x + 1.0) - std::max(x0, static_cast<double>(x));
            if (wx <= 0) continue;
            sum += wx * wy * bm.alpha[static_cast<std::size_t>(y) * bm.width + x];
            area += wx * wy;
        }
    }
    return area > 0 ? sum / area : 0.0;
}

// Two solid cells touching only at a corner would make a loop that meets itself there, so one
// of the empty cells between them is made solid. Returns true when anything changed.
bool joinDiagonals(Grid& g) {
    bool any = false;
    for (int y = 0; y + 1 < g.rows; ++y) {
        for (int x = 0; x + 1 < g.cols; ++x) {
            const bool a = g.at(x, y), b = g.at(x + 1, y), c = g.at(x, y + 1), d = g.at(x + 1, y + 1);
            if (a && d && !b && !c) {
                // Both cases fill a cell in the upper row, which can create a new corner contact
                // with the row above, already scanned. One pass is therefore not enough, and the
                // caller repeats until nothing changes.
                g.set(x + 1, y, 1);
                any = true;
            } else if (b && c && !a && !d) {
                g.set(x, y, 1);
                any = true;
            }
        }
    }
    return any;
}

// Empty cells not 4-connected to the border are holes: make them solid.
bool fillHoles(Grid& g) {
    std::vector<std::uint8_t> outside(g.s.size(), 0);
    std::vector<int> stack;
    auto push = [&](int x, int y) {
        if (x < 0 || y < 0 || x >= g.cols || y >= g.rows) return;
        const std::size_t i = static_cast<std::size_t>(y) * g.cols + x;
        if (g.s[i] || outside[i]) return;
        // Marked when pushed, not when popped, so a cell enters the stack at most once.
        outside[i] = 1;
        stack.push_back(static_cast<int>(i));
    };
    // The flood starts from every empty border cell. It moves only sideways and up or down, so an
    // empty pocket that meets the outside just at a corner is still a hole.
    for (int x = 0; x < g.cols; ++x) push(x, 0), push(x, g.rows - 1);
    for (int y = 0; y < g.rows; ++y) push(0, y), push(g.cols - 1, y);
    while (!stack.empty()) {
        const int i = stack.back();
        stack.pop_back();
        const int x = i % g.cols, y = i / g.cols;
        push(x + 1, y), push(x - 1, y), push(x, y + 1), push(x, y - 1);
    }
    bool any = false;
    for (std::size_t i = 0; i < g.s.size(); ++i) {
        if (!g.s[i] && !outside[i]) {
            g.s[i] = 1;
            any = true;
        }
    }
    return any;
}

// Labels 4-connected solid regions (1-based, in scan order); 0 = empty.
std::vector<int> labelRegions(const Grid& g, std::vector<std::size_t>& sizes) {
    std::vector<int> label(g.s.size(), 0);
    // Entry 0 stands for empty cells, so a label indexes sizes directly.
    sizes.assign(1, 0);
    std::vector<int> stack;
    for (std::size_t start = 0; start < g.s.size(); ++start) {
        if (!g.s[start] || label[start]) continue;
        const int id = static_cast<int>(sizes.size());
        sizes.push_back(0);
        label[start] = id;
        stack.push_back(static_cast<int>(start));
        while (!stack.empty()) {
            const int i = stack.back();
            stack.pop_back();
            ++sizes[id];
            const int x = i % g.cols, y = i / g.cols;
            const int nx[4] = {x + 1, x - 1, x, x};
            const int ny[4] = {y, y, y + 1, y - 1};
            for (int k = 0; k < 4; ++k) {
                // This test also rejects neighbours outside the grid, so the index below cannot
                // wrap into the next row.
                if (!g.at(nx[k], ny[k])) continue;
                const std::size_t j = static_cast<std::size_t>(ny[k]) * g.cols + nx[k];
                if (label[j]) continue;
                label[j] = id;
                stack.push_back(static_cast<int>(j));
            }
        }
    }
    return label;
}

// Squared distance from p to the segment, not to its infinite line. With a = (0,0), b = (4,0), p =
// (6,3), t is 1.5, clamped to 1, giving 4 + 9 = 13. A segment of zero length measures to a.
double pointSegmentDist2(ShapePoint p, ShapePoint a, ShapePoint b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / len2 : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
    return ex * ex + ey * ey;
}

// Douglas–Peucker on the open chain pts[first..last], marking kept points.
void simplifyChain(const std::vector<ShapePoint>& pts, std::size_t first, std::size_t last, double tol2,
                   std::vector<std::uint8_t>& keep) {
    if (last <= first + 1) return;
    double best = -1.0;
    std::size_t bestAt = first;
    for (std::size_t i = first + 1; i < last; ++i) {
        const double d = pointSegmentDist2(pts[i], pts[first], pts[last]);
        // The strict comparison keeps the first of equally distant points, so ties resolve the
        // same way each run.
        if (d > best) best = d, bestAt = i;
    }
    // A point exactly at the tolerance is dropped. Only interior points are marked here; the
    // caller must mark both ends of the chain.
    if (best > tol2) {
        keep[bestAt] = 1;
        simplifyChain(pts, first, bestAt, tol2, keep);
        simplifyChain(pts, bestAt, last, tol2, keep);
    }
}

// Simplifies a closed loop as two open chains. It may return only two points when everything else
// lies within tolerance, so the caller has to check the size.
std::vector<ShapePoint> simplifyLoop(const std::vector<ShapePoint>& loop, double tol) {
    const std::size_t n = loop.size();
    if (n <= 3) return loop;
    // Split the loop at its first point and the point farthest from it.
    std::size_t far = 0;
    double best = -1.0;
    for (std::size_t i = 1; i < n; ++i) {
        const double dx = loop[i].x - loop[0].x, dy = loop[i].y - loop[0].y;
        if (dx * dx + dy * dy > best) best = dx * dx + dy * dy, far = i;
    }
    std::vector<ShapePoint> ring(loop);
    // The first point is repeated at index n so the second chain can run back to it; the output
    // stops before n and does not duplicate it.
    ring.push_back(loop[0]);
    std::vector<std::uint8_t> keep(ring.size(), 0);
    keep[0] = keep[far] = keep[n] = 1;
    simplifyChain(ring, 0, far, tol * tol, keep);
    simplifyChain(ring, far, n, tol * tol, keep);
    std::vector<ShapePoint> out;
    for (std::size_t i = 0; i < n; ++i)
        if (keep[i]) out.push_back(ring[i]);
    return out;
}

}  // namespace

// Returns an empty grid on bad input. The step in the result may be coarser than the one asked
// for, so callers must scale by that one.
OutlineGrid sampleOutlineGrid(const AlphaBitmap& bitmap, double drawnWidth, double drawnHeight, double step,
                              std::string_view what) {
    OutlineGrid out;
    if (bitmap.width <= 0 || bitmap.height <= 0 ||
        bitmap.alpha.size() <
            static_cast<std::size_t>(bitmap.width) * static_cast<std::size_t>(bitmap.height)) {
        log(what, ": outline bitmap is empty or shorter than ", bitmap.width, "x", bitmap.height,
            ", no outline");
        return out;
    }
    if (!(std::isfinite(drawnWidth) && drawnWidth > 0 && std::isfinite(drawnHeight) && drawnHeight > 0)) {
        log(what, ": outline drawn size ", drawnWidth, "x", drawnHeight, " is not positive, no outline");
        return out;
    }
    if (!(std::isfinite(step) && step > 0)) {
        log(what, ": outline step ", step, " is not positive, no outline");
        return out;
    }
    // For a 1024x100 drawing at step 1, minStep is 2, giving 512 by 50 cells.
    const double minStep = std::max(drawnWidth, drawnHeight) / kMaxGridCells;
    if (step < minStep) {
        log(what, ": outline step ", step, " is too fine for ", drawnWidth, "x", drawnHeight, ", using ",
            minStep);
        step = minStep;
    }
    Grid g;
    // A hair of slack so a size that is an exact multiple of the step gets no sliver column.
    g.cols = std::max(1, static_cast<int>(std::ceil(drawnWidth / step - 1e-9)));
    // At least one row remains even when the step exceeds the drawn size.
    g.rows = std::max(1, static_cast<int>(std::ceil(drawnHeight / step - 1e-9)));
    g.s.assign(static_cast<std::size_t>(g.cols) * g.rows, 0);
    const double sx = bitmap.width / drawnWidth, sy = bitmap.height / drawnHeight;
    for (int y = 0; y < g.rows; ++y) {
        // The last row may be partial: height 100 at step 30 gives four rows, the last covering 90
        // to 100. Cropping it averages only over the drawn part.
        const double y0 = y * step, y1 = std::min((y + 1) * step, drawnHeight);
        for (int x = 0; x < g.cols; ++x) {
            const double x0 = x * step, x1 = std::min((x + 1) * step, drawnWidth);
            // Solid from half of full alpha upwards, the midpoint included.
            if (meanAlpha(bitmap, x0 * sx, x1 * sx, y0 * sy, y1 * sy) >= 127.5) g.set(x, y, 1);
        }
    }
    // Joining corners can close off an empty area, so holes are filled after it in the same pass.
    // The loop ends once a pass changes nothing, with a cap on passes.
    for (int guard = 0; guard < 64; ++guard) {
        const bool joined = joinDiagonals(g);
        const bool filled = fillHoles(g);
        if (!joined && !filled) break;
    }
    std::vector<std::size_t> sizes;
    const std::vector<int> label = labelRegions(g, sizes);
    // Small islands go only after the repairs, so specks joined to a neighbour are counted at
    // their merged size.
    for (std::size_t i = 0; i < g.s.size(); ++i)
        if (label[i] && sizes[label[i]] < kMinIslandCells) g.s[i] = 0;

    out.cols = g.cols;
    out.rows = g.rows;
    out.step = step;
    out.solid = std::move(g.s);
    return out;
}

TracedOutline traceOutline(const AlphaBitmap& bitmap, double drawnWidth, double drawnHeight, double step,
                           std::string_view what) {
    TracedOutline result;
    OutlineGrid og = sampleOutlineGrid(bitmap, drawnWidth, drawnHeight, step, what);
    // A fully transparent bitmap passes this test, as its grid has cells, but it yields no edges
    // and so no loops.
    if (og.solid.empty()) return result;
    Grid g{og.cols, og.rows, og.solid};
    step = og.step;

    // Boundary edges on the corner lattice, each solid cell's open sides walked clockwise on
    // screen. Regions have no holes and no corner contacts, so every corner has one way out.
    const int stride = g.cols + 1;
    std::unordered_map<int, int> next;
    // Edge starts in scan order. Walking these instead of the unordered map keeps the order of
    // loops and their first points repeatable.
    std::vector<int> starts;
    auto corner = [&](int x, int y) { return y * stride + x; };
    auto addEdge = [&](int from, int to) {
        next[from] = to;
        starts.push_back(from);
    };
    for (int y = 0; y < g.rows; ++y) {
        for (int x = 0; x < g.cols; ++x) {
            if (!g.at(x, y)) continue;
            // For a 2x2 solid block filling its grid, stride is 3 and the edges link corners 0, 1,
            // 2, 5, 8, 7, 6, 3 and back to 0. Sides shared by two solid cells add no edge.
            if (!g.at(x, y - 1)) addEdge(corner(x, y), corner(x + 1, y));
            if (!g.at(x + 1, y)) addEdge(corner(x + 1, y), corner(x + 1, y + 1));
            if (!g.at(x, y + 1)) addEdge(corner(x + 1, y + 1), corner(x, y + 1));
            if (!g.at(x - 1, y)) addEdge(corner(x, y + 1), corner(x, y));
        }
    }

    auto toUnits = [&](int c) {
        const int cx = c % stride, cy = c / stride;
        // The clip puts the far corner of a partial cell on the drawn edge: width 100 at step 30
        // gives corner 4 min(120, 100) - 50 = 50, and corner 1 gives -20.
        return ShapePoint{std::min(cx * step, drawnWidth) - drawnWidth / 2,
                          std::min(cy * step, drawnHeight) - drawnHeight / 2};
    };
    std::unordered_map<int, bool> used;
    for (int start : starts) {
        if (used[start]) continue;
        std::vector<int> cornersOnLoop;
        int c = start;
        std::size_t guard = 0;
        // Stops on returning to a visited corner; the counter bounds the walk by the number of
        // edges.
        while (!used[c] && guard++ <= starts.size()) {
            used[c] = true;
            cornersOnLoop.push_back(c);
            c = next[c];
        }
        std::vector<ShapePoint> loop;
        const std::size_t n = cornersOnLoop.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Adding n before subtracting 1 keeps the unsigned index from wrapping at i = 0.
            const ShapePoint a = toUnits(cornersOnLoop[(i + n - 1) % n]);
            const ShapePoint b = toUnits(cornersOnLoop[i]);
            const ShapePoint d = toUnits(cornersOnLoop[(i + 1) % n]);
            // Keep corners only; straight runs add nothing.
            const double cr = (b.x - a.x) * (d.y - b.y) - (b.y - a.y) * (d.x - b.x);
            // Comparing with exact zero works because points on a straight run share the very same
            // x or y, so both products vanish.
            if (cr != 0) loop.push_back(b);
        }
        if (loop.size() < 3) continue;
        // Half a cell of tolerance flattens shallow stairs. At step 1, the jog (0,0), (10,0),
        // (10,1), (20,1) has its inner points about 0.499 from the chord, so both go.
        std::vector<ShapePoint> simple = simplifyLoop(loop, step / 2);
        // Simplifying a thin part can fold the loop onto itself; then keep the exact staircase.
        if (simple.size() < 3 || !isSimplePolygon(simple)) simple = loop;
        result.loops.push_back(simple);
        // Pieces from all loops go into one flat list, with no record here of which loop they came
        // from.
        for (ConvexPiece& piece : convexPieces(simple, what)) result.pieces.push_back(std::move(piece));
    }
    return result;
}

}  // namespace eng
