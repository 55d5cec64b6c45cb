/*
 * Sorts the cells of an RGBA image into clear, opaque and mixed, then cuts a textured box along
 * the cell borders so that clear parts are left out and opaque and mixed parts land in separate
 * meshes. The constructor does the sorting once. split() answers from the last result when its
 * arguments repeat and otherwise calls splitFresh(), which gets the cell borders from edgesOf()
 * and merges equal cells into larger quads. split() is const yet rewrites last_, so calls on one
 * object must not overlap between threads.
 */
#include "engine/render/alpha_cells.hpp"

#include <algorithm>
#include <cmath>

namespace eng {

AlphaCells::AlphaCells(const std::uint8_t* rgba, int w, int h, bool premultiplied) {
    if (!rgba || w <= 0 || h <= 0) return;
    w_ = w;
    h_ = h;
    // Rounded up, so a width of 2 * kCell + 1 gives three columns, the last only partly filled.
    cols_ = (w + kCell - 1) / kCell;
    rows_ = (h + kCell - 1) / kCell;
    // Per texel row and cell column: the least alpha and the most of what makes a texel show,
    // over the cell's columns and one beyond each side.
    std::vector<std::uint8_t> rowMin(static_cast<std::size_t>(h) * cols_), rowShow(rowMin.size());
    for (int y = 0; y < h; ++y) {
        const std::uint8_t* row = rgba + static_cast<std::size_t>(y) * w * 4;
        for (int cx = 0; cx < cols_; ++cx) {
            // The extra texel each side covers samples at the cell's edge that blend with a
            // neighbour; without it an opaque cell could show translucency there.
            const int xa = std::max(0, cx * kCell - 1), xb = std::min(w, (cx + 1) * kCell + 1);
            int lo = 255, show = 0;
            for (int x = xa; x < xb; ++x) {
                const std::uint8_t* p = row + static_cast<std::size_t>(x) * 4;
                lo = std::min<int>(lo, p[3]);
                // Premultiplied colour still adds light at alpha 0, so a texel of 10, 0, 0, 0
                // counts as showing. With straight alpha the same texel is invisible.
                show |= premultiplied ? (p[0] | p[1] | p[2] | p[3]) : p[3];
            }
            rowMin[static_cast<std::size_t>(y) * cols_ + cx] = static_cast<std::uint8_t>(lo);
            rowShow[static_cast<std::size_t>(y) * cols_ + cx] = static_cast<std::uint8_t>(show);
        }
    }
    kinds_.resize(static_cast<std::size_t>(cols_) * rows_);
    for (int cy = 0; cy < rows_; ++cy) {
        const int ya = std::max(0, cy * kCell - 1), yb = std::min(h, (cy + 1) * kCell + 1);
        for (int cx = 0; cx < cols_; ++cx) {
            int lo = 255, show = 0;
            for (int y = ya; y < yb; ++y) {
                lo = std::min<int>(lo, rowMin[static_cast<std::size_t>(y) * cols_ + cx]);
                show |= rowShow[static_cast<std::size_t>(y) * cols_ + cx];
            }
            // A least alpha of 255 means that every texel looked at is fully opaque; a single
            // lesser one makes the cell mixed.
            const Kind k = show == 0 ? Clear : lo == 255 ? Opaque : Mixed;
            kinds_[static_cast<std::size_t>(cy) * cols_ + cx] = k;
            // An image of mixed cells alone gains nothing from being split.
            worth_ = worth_ || k != Mixed;
        }
    }
}

namespace {

// Edges of the cells a texel span [t0, t1] crosses, the span's own ends first and last, mapped
// to local units (a0..a1) and normalised texture coordinates (n0..n1); the first cell's index.
struct Edges {
    std::vector<double> local, norm;
    int first = 0;
};

bool edgesOf(double t0, double t1, int size, double a0, double a1, double n0, double n1, Edges& out) {
    constexpr double kSlack = 1e-6;
    // Refuses empty and reversed spans, those reaching outside the texture, and NaN, for which the
    // negated comparison is true.
    if (!(t1 > t0) || t0 < -kSlack || t1 > size + kSlack) return false;
    // A span from 0.5 to 2.5 cells gives c0 = 0 and c1 = 3: inner edges at 1 and 2, so four edges
    // for three cells. The slack keeps rounding at a border from adding a sliver of a cell.
    const int c0 = std::max(0, static_cast<int>(std::floor(t0 / AlphaCells::kCell + kSlack)));
    const int c1 = std::max(c0 + 1, static_cast<int>(std::ceil(t1 / AlphaCells::kCell - kSlack)));
    out.first = c0;
    out.local.assign(1, a0);
    out.norm.assign(1, n0);
    for (int c = c0 + 1; c < c1; ++c) {
        const double t = static_cast<double>(c) * AlphaCells::kCell;
        out.local.push_back(a0 + (t - t0) / (t1 - t0) * (a1 - a0));
        out.norm.push_back(t / size);
    }
    // The end is stored as given, not interpolated, so the outer border matches the box exactly.
    out.local.push_back(a1);
    out.norm.push_back(n1);
    return true;
}

}  // namespace

bool AlphaCells::split(const Bounds& box, const UvRect& uv, bool opaqueAsMixed, Mesh& opaque, Mesh& mixed) const {
    LastSplit& l = last_;
    // Compared exactly, and a failed split is remembered too.
    if (!l.valid || l.opaqueAsMixed != opaqueAsMixed || l.box.xMin != box.xMin || l.box.yMin != box.yMin ||
        l.box.xMax != box.xMax || l.box.yMax != box.yMax || l.box.empty != box.empty || l.uv.u0 != uv.u0 ||
        l.uv.v0 != uv.v0 || l.uv.u1 != uv.u1 || l.uv.v1 != uv.v1) {
        l.opaque.clear();
        l.mixed.clear();
        l.ok = splitFresh(box, uv, opaqueAsMixed, l.opaque, l.mixed);
        l.valid = true;
        l.opaqueAsMixed = opaqueAsMixed;
        l.box = box;
        l.uv = uv;
    }
    // The caller's meshes are untouched on failure; on success the quads are added to what they
    // already hold.
    if (!l.ok) return false;
    const auto append = [](Mesh& to, const Mesh& from) {
        const int base = static_cast<int>(to.vertices.size());
        to.vertices.insert(to.vertices.end(), from.vertices.begin(), from.vertices.end());
        // Indices are shifted past the vertices already there: with 4 present, index 0 becomes 4.
        for (const int i : from.indices) to.indices.push_back(base + i);
    };
    append(opaque, l.opaque);
    append(mixed, l.mixed);
    return true;
}

bool AlphaCells::splitFresh(const Bounds& box, const UvRect& uv, bool opaqueAsMixed, Mesh& opaque,
                            Mesh& mixed) const {
    if (empty() || box.empty) return false;
    Edges xs, ys;
    if (!edgesOf(uv.u0 * w_, uv.u1 * w_, w_, box.xMin, box.xMax, uv.u0, uv.u1, xs)) return false;
    if (!edgesOf(uv.v0 * h_, uv.v1 * h_, h_, box.yMin, box.yMax, uv.v0, uv.v1, ys)) return false;
    const int nx = static_cast<int>(xs.local.size()) - 1, ny = static_cast<int>(ys.local.size()) - 1;
    const auto kindAt = [&](int i, int j) {
        // The slack in edgesOf() can put a span's cell just past the grid, so the index is held to
        // the last column and row.
        const Kind k = at(std::min(cols_ - 1, xs.first + i), std::min(rows_ - 1, ys.first + j));
        // Done before runs are formed, so opaque cells also merge with mixed neighbours.
        return k == Opaque && opaqueAsMixed ? Mixed : k;
    };
    // Runs of one kind along each row of cells, merged downwards while the next row has the
    // same run.
    struct Run {
        int i0, i1, j0;
        Kind kind;
    };
    std::vector<Run> open, next;
    // Cell i lies between edges i and i + 1, so the exclusive ends i1 and j1 serve directly as the
    // far edges.
    const auto emit = [&](const Run& r, int j1) {
        const Bounds b{xs.local[r.i0], ys.local[r.j0], xs.local[r.i1], ys.local[j1], false};
        const UvRect u{xs.norm[r.i0], ys.norm[r.j0], xs.norm[r.i1], ys.norm[j1]};
        appendQuad(r.kind == Opaque ? opaque : mixed, b, u);
    };
    // The extra pass at j == ny finds no runs, which makes every run still open end and be
    // emitted.
    for (int j = 0; j <= ny; ++j) {
        next.clear();
        for (int i = 0; j < ny && i < nx;) {
            const Kind k = kindAt(i, j);
            int e = i + 1;
            while (e < nx && kindAt(e, j) == k) ++e;
            if (k != Clear) {
                const auto same = std::find_if(open.begin(), open.end(),
                                               [&](const Run& r) { return r.i0 == i && r.i1 == e && r.kind == k; });
                // A run with the same columns and kind as one above inherits its first row. If
                // rows 0 and 1 match and row 2 differs, one quad covering both is emitted at j =
                // 2.
                next.push_back({i, e, same != open.end() ? same->j0 : j, k});
            }
            i = e;
        }
        for (const Run& r : open) {
            const bool goesOn = std::any_of(next.begin(), next.end(), [&](const Run& n) {
                return n.i0 == r.i0 && n.i1 == r.i1 && n.kind == r.kind && n.j0 == r.j0;
            });
            if (!goesOn) emit(r, j);
        }
        open.swap(next);
    }
    return true;
}

}  // namespace eng
