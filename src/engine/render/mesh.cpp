#include "engine/render/mesh.hpp"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {

constexpr double kTwoPi = 2.0 * M_PI;

float clampUv(double t) { return static_cast<float>(std::clamp(t, 0.0, 1.0)); }

int pushVertex(Mesh& mesh, double x, double y, double u, double v) {
    mesh.vertices.push_back({static_cast<float>(x), static_cast<float>(y), clampUv(u), clampUv(v)});
    return static_cast<int>(mesh.vertices.size()) - 1;
}

void pushTriangle(Mesh& mesh, int a, int b, int c) {
    mesh.indices.push_back(a);
    mesh.indices.push_back(b);
    mesh.indices.push_back(c);
}

Point lerp(Point a, Point b, double t) { return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }

// --- Image fills ---------------------------------------------------------------------------

// A polygon vertex carrying both its local position and its tile coordinates, so clipping in
// tile space interpolates both.
struct FillVertex {
    double qx, qy;  // local units
    double tx, ty;  // tile coordinates
};

// Keeps the part of a convex polygon where the tile coordinate on one axis is ≥ lo (sign +1)
// or ≤ hi (sign −1).
void clipAxis(const std::vector<FillVertex>& in, std::vector<FillVertex>& out, bool yAxis, double limit, double sign) {
    out.clear();
    const std::size_t n = in.size();
    for (std::size_t i = 0; i < n; ++i) {
        const FillVertex& a = in[i];
        const FillVertex& b = in[(i + 1) % n];
        const double da = sign * ((yAxis ? a.ty : a.tx) - limit);
        const double db = sign * ((yAxis ? b.ty : b.tx) - limit);
        if (da >= 0) out.push_back(a);
        if ((da >= 0) != (db >= 0)) {
            const double f = da / (da - db);
            out.push_back({a.qx + (b.qx - a.qx) * f, a.qy + (b.qy - a.qy) * f, a.tx + (b.tx - a.tx) * f,
                           a.ty + (b.ty - a.ty) * f});
        }
    }
}

// Pieces of one axis of tile space between lo and hi, each drawn with one texture mapping.
struct Interval {
    double lo, hi;
};

// Splits [lo, hi] where the mapping from tile coordinate to texture coordinate changes.
void axisIntervals(double lo, double hi, WrapMode mode, std::vector<Interval>& out) {
    out.clear();
    double start = lo;
    auto cut = [&](double at) {
        if (at > start && at < hi) {
            out.push_back({start, at});
            start = at;
        }
    };
    if (mode == WrapMode::Clamp) {
        cut(0.0);
        cut(1.0);
    } else {
        for (double k = std::floor(lo) + 1.0; k < hi; k += 1.0) cut(k);
    }
    out.push_back({start, hi});
}

// Texture coordinate of tile coordinate t inside the interval piece.
double wrapCoord(double t, const Interval& piece, WrapMode mode) {
    const double mid = (piece.lo + piece.hi) / 2.0;
    if (mode == WrapMode::Clamp) return mid < 0.0 ? 0.0 : (mid > 1.0 ? 1.0 : t);
    const double k = std::floor(mid);
    const double f = t - k;
    if (mode == WrapMode::MirroredRepeat && static_cast<long long>(k) % 2 != 0) return 1.0 - f;
    return f;
}

// More pieces than this on one axis means a tile far smaller than a pixel; that axis then
// clamps instead, which looks like the texture's average rather than costing thousands of quads.
constexpr int kMaxIntervals = 256;

}  // namespace

void appendQuad(Mesh& mesh, const Bounds& box, const UvRect& uv) {
    const int a = pushVertex(mesh, box.xMin, box.yMin, uv.u0, uv.v0);
    const int b = pushVertex(mesh, box.xMin, box.yMax, uv.u0, uv.v1);
    const int c = pushVertex(mesh, box.xMax, box.yMax, uv.u1, uv.v1);
    const int d = pushVertex(mesh, box.xMax, box.yMin, uv.u1, uv.v0);
    pushTriangle(mesh, a, b, c);
    pushTriangle(mesh, a, c, d);
}

void appendBilinearGrid(Mesh& mesh, Point tl, Point bl, Point br, Point tr, const UvRect& uv, int cols, int rows) {
    cols = std::max(1, cols);
    rows = std::max(1, rows);
    const int base = static_cast<int>(mesh.vertices.size());
    for (int j = 0; j <= rows; ++j) {
        const double r = static_cast<double>(j) / rows;
        const Point left = lerp(tl, bl, r);
        const Point right = lerp(tr, br, r);
        for (int i = 0; i <= cols; ++i) {
            const double s = static_cast<double>(i) / cols;
            const Point p = lerp(left, right, s);
            pushVertex(mesh, p.x, p.y, uv.u0 + (uv.u1 - uv.u0) * s, uv.v0 + (uv.v1 - uv.v0) * r);
        }
    }
    const int stride = cols + 1;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const int a = base + j * stride + i;
            pushTriangle(mesh, a, a + stride, a + stride + 1);
            pushTriangle(mesh, a, a + stride + 1, a + 1);
        }
    }
}

int discSegments(double pixelRadius) {
    if (!(pixelRadius > 0)) return 16;
    return std::clamp(static_cast<int>(std::ceil(kTwoPi * pixelRadius / 3.0)), 16, 256);
}

void appendDisc(Mesh& mesh, double radius, int segments) {
    segments = std::max(3, segments);
    const int centre = pushVertex(mesh, 0, 0, 0, 0);
    for (int i = 0; i < segments; ++i) {
        const double a = kTwoPi * i / segments;
        pushVertex(mesh, radius * std::cos(a), radius * std::sin(a), 0, 0);
    }
    for (int i = 0; i < segments; ++i) pushTriangle(mesh, centre, centre + 1 + i, centre + 1 + (i + 1) % segments);
}

void appendStroke(Mesh& mesh, const std::vector<Point>& input, double width) {
    const double h = width / 2.0;
    if (!(h > 0) || !std::isfinite(h)) return;
    // Repeated points have no direction; dropping them keeps the joins defined.
    thread_local std::vector<Point> pts;
    pts.clear();
    for (const Point& p : input) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
        if (!pts.empty() && std::hypot(p.x - pts.back().x, p.y - pts.back().y) < 1e-9) continue;
        pts.push_back(p);
    }
    const std::size_t n = pts.size();
    if (n < 2) return;

    auto normalAt = [&](std::size_t seg) {
        const double dx = pts[seg + 1].x - pts[seg].x, dy = pts[seg + 1].y - pts[seg].y;
        const double len = std::hypot(dx, dy);
        return Point{-dy / len, dx / len};
    };
    // The offset of the shared edge at an interior point, or nothing when the join is bevelled.
    auto miterAt = [&](std::size_t j, Point& offset) {
        const Point n1 = normalAt(j - 1), n2 = normalAt(j);
        const double mx = n1.x + n2.x, my = n1.y + n2.y;
        const double ml = std::hypot(mx, my);
        if (ml < 1e-9) return false;
        const double cosHalf = (mx * n1.x + my * n1.y) / ml;
        // The miter spans h / cosHalf either side, so it stays within 2 × width while cosHalf ≥ ½.
        if (cosHalf < 0.5) return false;
        offset = {mx / ml * h / cosHalf, my / ml * h / cosHalf};
        return true;
    };

    for (std::size_t s = 0; s + 1 < n; ++s) {
        const Point nrm = normalAt(s);
        Point startOff{nrm.x * h, nrm.y * h}, endOff = startOff;
        if (s > 0) miterAt(s, startOff);
        if (s + 2 < n) miterAt(s + 1, endOff);
        const Point a = pts[s], b = pts[s + 1];
        const int i0 = pushVertex(mesh, a.x + startOff.x, a.y + startOff.y, 0, 0);
        const int i1 = pushVertex(mesh, a.x - startOff.x, a.y - startOff.y, 0, 0);
        const int i2 = pushVertex(mesh, b.x - endOff.x, b.y - endOff.y, 0, 0);
        const int i3 = pushVertex(mesh, b.x + endOff.x, b.y + endOff.y, 0, 0);
        pushTriangle(mesh, i0, i1, i2);
        pushTriangle(mesh, i0, i2, i3);
    }
    // Bevels fill the outer wedge between the two butt ends at sharp joins.
    for (std::size_t j = 1; j + 1 < n; ++j) {
        Point unused;
        if (miterAt(j, unused)) continue;
        const Point n1 = normalAt(j - 1), n2 = normalAt(j);
        const Point d2{pts[j + 1].x - pts[j].x, pts[j + 1].y - pts[j].y};
        // The next segment bends towards +normal when it has a positive component along it,
        // so the outer side is the other one.
        const double side = (n1.x * d2.x + n1.y * d2.y) > 0 ? -1.0 : 1.0;
        const Point p = pts[j];
        const int c = pushVertex(mesh, p.x, p.y, 0, 0);
        const int o1 = pushVertex(mesh, p.x + side * n1.x * h, p.y + side * n1.y * h, 0, 0);
        const int o2 = pushVertex(mesh, p.x + side * n2.x * h, p.y + side * n2.y * h, 0, 0);
        pushTriangle(mesh, c, o1, o2);
    }
}

bool appendTextureFill(Mesh& mesh, const Bounds& box, const TextureFill& fill, double timeSec) {
    const double w = box.xMax - box.xMin, h = box.yMax - box.yMin;
    const double tileW = fill.scaleX * w, tileH = fill.scaleY * h;
    if (box.empty || !(std::abs(tileW) > 1e-9) || !(std::abs(tileH) > 1e-9) || !std::isfinite(tileW) ||
        !std::isfinite(tileH))
        return false;
    const double cx = (box.xMin + box.xMax) / 2.0, cy = (box.yMin + box.yMax) / 2.0;
    const double r = fill.rotationDeg * (M_PI / 180.0);
    const double cs = std::cos(r), sn = std::sin(r);
    // Tile coordinates of a local point: undo the fill rotation about the centre, measure in
    // tiles from the tile whose centre sits on the box centre, then apply the offset.
    auto tileOf = [&](double qx, double qy, double& tx, double& ty) {
        const double dx = qx - cx, dy = qy - cy;
        tx = (cs * dx + sn * dy) / tileW + 0.5 - fill.offsetX;
        ty = (-sn * dx + cs * dy) / tileH + 0.5 - fill.offsetY;
    };

    const bool wobble = fill.effect == FillEffect::Wobble && fill.wobbleAmplitude != 0.0;
    const int cols = wobble ? std::max(1, static_cast<int>(std::ceil(w / 16.0))) : 1;
    const int rows = wobble ? std::max(1, static_cast<int>(std::ceil(h / 16.0))) : 1;
    const double cellW = w / cols, cellH = h / rows;
    // Displacement of grid vertex (i, j); border vertices stay put so the outline never moves.
    auto displacement = [&](int i, int j, double& ox, double& oy) {
        ox = oy = 0.0;
        if (!wobble || i == 0 || j == 0 || i == cols || j == rows) return;
        double u, v;
        tileOf(box.xMin + i * cellW, box.yMin + j * cellH, u, v);
        ox = fill.wobbleAmplitude * std::sin(kTwoPi * (timeSec / 1.5 + v));
        oy = fill.wobbleAmplitude * std::sin(kTwoPi * (timeSec / 1.7 + u));
    };

    thread_local std::vector<FillVertex> poly, tmp;
    thread_local std::vector<Interval> xs, ys;
    for (int j = 0; j < rows; ++j) {
        for (int i = 0; i < cols; ++i) {
            const double x0 = box.xMin + i * cellW, y0 = box.yMin + j * cellH;
            const double x1 = x0 + cellW, y1 = y0 + cellH;
            double d[4][2];
            displacement(i, j, d[0][0], d[0][1]);
            displacement(i + 1, j, d[1][0], d[1][1]);
            displacement(i, j + 1, d[2][0], d[2][1]);
            displacement(i + 1, j + 1, d[3][0], d[3][1]);

            FillVertex corners[4] = {{x0, y0, 0, 0}, {x0, y1, 0, 0}, {x1, y1, 0, 0}, {x1, y0, 0, 0}};
            double tMin[2] = {1e300, 1e300}, tMax[2] = {-1e300, -1e300};
            for (FillVertex& c : corners) {
                tileOf(c.qx, c.qy, c.tx, c.ty);
                tMin[0] = std::min(tMin[0], c.tx);
                tMax[0] = std::max(tMax[0], c.tx);
                tMin[1] = std::min(tMin[1], c.ty);
                tMax[1] = std::max(tMax[1], c.ty);
            }
            WrapMode modeX = fill.wrapX, modeY = fill.wrapY;
            if (tMax[0] - tMin[0] > kMaxIntervals) modeX = WrapMode::Clamp;
            if (tMax[1] - tMin[1] > kMaxIntervals) modeY = WrapMode::Clamp;
            axisIntervals(tMin[0], tMax[0], modeX, xs);
            axisIntervals(tMin[1], tMax[1], modeY, ys);

            for (const Interval& iy : ys) {
                for (const Interval& ix : xs) {
                    poly.assign(corners, corners + 4);
                    clipAxis(poly, tmp, false, ix.lo, 1.0);
                    clipAxis(tmp, poly, false, ix.hi, -1.0);
                    clipAxis(poly, tmp, true, iy.lo, 1.0);
                    clipAxis(tmp, poly, true, iy.hi, -1.0);
                    if (poly.size() < 3) continue;
                    const int base = static_cast<int>(mesh.vertices.size());
                    for (const FillVertex& fv : poly) {
                        // Bilinear share of the corner displacements at this point of the cell.
                        const double s = (fv.qx - x0) / cellW, t = (fv.qy - y0) / cellH;
                        const double ox = (d[0][0] * (1 - s) + d[1][0] * s) * (1 - t) + (d[2][0] * (1 - s) + d[3][0] * s) * t;
                        const double oy = (d[0][1] * (1 - s) + d[1][1] * s) * (1 - t) + (d[2][1] * (1 - s) + d[3][1] * s) * t;
                        pushVertex(mesh, fv.qx + ox, fv.qy + oy, wrapCoord(fv.tx, ix, modeX), wrapCoord(fv.ty, iy, modeY));
                    }
                    for (int k = 1; k + 1 < static_cast<int>(poly.size()); ++k) pushTriangle(mesh, base, base + k, base + k + 1);
                }
            }
        }
    }
    return true;
}

}  // namespace eng
