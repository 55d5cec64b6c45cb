/*
 * Computes where masks and clipped shapes land, in local units and in whole pixels, and lends out
 * the render targets they are drawn into. The geometry functions keep no state: boxes and polygons
 * go in, and boxes, mesh quads or trimmed polygons come out. TargetPool holds the state. acquire()
 * returns null until setRenderer() has supplied a renderer, a lent target stays reserved until
 * release(), and only released ones age in endFrame().
 */
#include "engine/render/mask_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"

namespace eng {

Bounds maskRectLocal(const DisplayObject& obj, int picW, int picH) {
    const Point c = obj.maskCentre();
    const double cx = c.x + obj.maskX(), cy = c.y + obj.maskY();
    // Half extents: a picture 100 wide at scale 0.5 gives hw = 25, so the box runs from cx - 25 to
    // cx + 25.
    const double hw = picW * obj.maskScaleX() / 2.0, hh = picH * obj.maskScaleY() / 2.0;
    Bounds b;
    b.add(Point{cx - hw, cy - hh});
    b.add(Point{cx + hw, cy + hh});
    return b;
}

void appendClampedMask(Mesh& mesh, const Bounds& maskRect, const Bounds& reach, int picW, int picH) {
    if (maskRect.empty || picW <= 0 || picH <= 0) return;
    // The min and max keep the four cuts in ascending order even when reach ends inside the mask.
    // With the mask at 10..20 and reach at 0..15 they are 0, 10, 20, 20: the left border is drawn
    // and the zero-width right one is skipped below. An empty reach leaves just the middle quad.
    const double xs[4] = {std::min(reach.empty ? maskRect.xMin : reach.xMin, maskRect.xMin), maskRect.xMin,
                          maskRect.xMax, std::max(reach.empty ? maskRect.xMax : reach.xMax, maskRect.xMax)};
    const double ys[4] = {std::min(reach.empty ? maskRect.yMin : reach.yMin, maskRect.yMin), maskRect.yMin,
                          maskRect.yMax, std::max(reach.empty ? maskRect.yMax : reach.yMax, maskRect.yMax)};
    // Texture coordinates per cell: the border cells sample one edge texel's centre throughout.
    const double uLo = 0.5 / picW, uHi = 1.0 - 0.5 / picW;
    const double vLo = 0.5 / picH, vHi = 1.0 - 0.5 / picH;
    const double us[3][2] = {{uLo, uLo}, {0.0, 1.0}, {uHi, uHi}};
    const double vs[3][2] = {{vLo, vLo}, {0.0, 1.0}, {vHi, vHi}};
    for (int row = 0; row < 3; ++row) {
        if (!(ys[row + 1] > ys[row])) continue;
        for (int col = 0; col < 3; ++col) {
            if (!(xs[col + 1] > xs[col])) continue;
            Bounds cell;
            cell.add(Point{xs[col], ys[row]});
            cell.add(Point{xs[col + 1], ys[row + 1]});
            appendQuad(mesh, cell, {us[col][0], vs[row][0], us[col][1], vs[row][1]});
        }
    }
}

void clipConvexToBox(std::vector<Point>& poly, const Bounds& box) {
    if (box.empty) {
        poly.clear();
        return;
    }
    std::vector<Point> out;
    // Each edge of the box as: keep points where sign × (coordinate − limit) ≥ 0.
    const struct {
        bool y;
        double limit, sign;
    } edges[4] = {{false, box.xMin, 1}, {false, box.xMax, -1}, {true, box.yMin, 1}, {true, box.yMax, -1}};
    // Each pass trims against one edge, and the swap makes its result the next pass's input.
    for (const auto& e : edges) {
        out.clear();
        const std::size_t n = poly.size();
        for (std::size_t i = 0; i < n; ++i) {
            const Point a = poly[i], b = poly[(i + 1) % n];
            const double da = e.sign * ((e.y ? a.y : a.x) - e.limit);
            const double db = e.sign * ((e.y ? b.y : b.x) - e.limit);
            if (da >= 0) out.push_back(a);
            // The edge crosses the limit, so da and db differ and the division is sound. From x =
            // 1 to x = -3 with limit 0, f = 1 / 4 and the new point has x = 0. A vertex exactly on
            // the limit counts as inside and may be pushed twice.
            if ((da >= 0) != (db >= 0)) {
                const double f = da / (da - db);
                out.push_back({a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f});
            }
        }
        poly.swap(out);
        if (poly.empty()) return;
    }
}

bool isAxisAligned(const Affine& m, double tolerance) {
    const double scale = std::max({std::abs(m.a), std::abs(m.b), std::abs(m.c), std::abs(m.d)});
    // The tolerance scales with the largest coefficient, so the answer doesn't depend on zoom; the
    // floor keeps it above zero for an all-zero matrix.
    const double t = tolerance * std::max(scale, 1e-12);
    return (std::abs(m.b) <= t && std::abs(m.c) <= t) || (std::abs(m.a) <= t && std::abs(m.d) <= t);
}

Bounds PixelRect::bounds() const {
    Bounds b;
    if (empty()) return b;
    b.add(Point{static_cast<double>(x), static_cast<double>(y)});
    b.add(Point{static_cast<double>(x + w), static_cast<double>(y + h)});
    return b;
}

PixelRect intersect(const PixelRect& a, const PixelRect& b) {
    const int x0 = std::max(a.x, b.x), y0 = std::max(a.y, b.y);
    const int x1 = std::min(a.x + a.w, b.x + b.w), y1 = std::min(a.y + a.h, b.y + b.h);
    // Rectangles that merely touch share no pixel and give the empty rectangle.
    if (x1 <= x0 || y1 <= y0) return {};
    return {x0, y0, x1 - x0, y1 - y0};
}

PixelRect coverPixels(const Bounds& px, int pad, const PixelRect& limit) {
    if (px.empty || limit.empty()) return {};
    if (!std::isfinite(px.xMin) || !std::isfinite(px.yMin) || !std::isfinite(px.xMax) || !std::isfinite(px.yMax))
        return limit;
    // Clamp before converting so far-off boxes cannot overflow an int.
    auto lo = [&](double v, int from, int size) {
        // The clamp reaches one pixel past limit, so a box far to one side gets equal ends and
        // comes out empty. Within 0..100, 10.3..20.2 with pad 1 becomes 9..22.
        return static_cast<int>(std::floor(std::clamp(v - pad, from - 1.0, from + size + 1.0)));
    };
    auto hi = [&](double v, int from, int size) {
        return static_cast<int>(std::ceil(std::clamp(v + pad, from - 1.0, from + size + 1.0)));
    };
    const int x0 = lo(px.xMin, limit.x, limit.w), y0 = lo(px.yMin, limit.y, limit.h);
    const int x1 = hi(px.xMax, limit.x, limit.w), y1 = hi(px.yMax, limit.y, limit.h);
    return intersect({x0, y0, x1 - x0, y1 - y0}, limit);
}

// --- TargetPool -----------------------------------------------------------------------------

TargetPool::~TargetPool() { clear(); }

TargetPool::Target* TargetPool::acquire(int w, int h) {
    if (!renderer_ || w <= 0 || h <= 0) return nullptr;
    Target* best = nullptr;
    for (const auto& t : targets_) {
        if (t->inUse || t->w < w || t->h < h) continue;
        // The smallest fitting area wins, leaving larger targets for larger requests. The result
        // may exceed w × h and still hold earlier pixels.
        if (!best || t->w * t->h < best->w * best->h) best = t.get();
    }
    if (!best) {
        // Rounds up to a multiple of kStep: 65 becomes 128, while 64 stays 64.
        const int tw = (w + kStep - 1) / kStep * kStep, th = (h + kStep - 1) / kStep * kStep;
        SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, tw, th);
        if (!tex) {
            if (!loggedFailure_) log("render: cannot make a ", tw, " x ", th, " mask target: ", SDL_GetError());
            loggedFailure_ = true;
            return nullptr;
        }
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        // Each Target has its own allocation, so pointers already lent stay valid when the vector
        // grows.
        auto t = std::make_unique<Target>();
        t->texture = tex;
        t->w = tw;
        t->h = th;
        best = t.get();
        targets_.push_back(std::move(t));
    }
    best->inUse = true;
    best->idleFrames = 0;
    return best;
}

void TargetPool::release(Target* t) {
    if (t) t->inUse = false;
}

void TargetPool::endFrame(int maxIdleFrames) {
    std::erase_if(targets_, [&](const std::unique_ptr<Target>& t) {
        if (t->inUse) return false;
        // With a limit of 120, a target is freed on the 121st call since it was last acquired, not
        // counting calls made while it was lent.
        if (++t->idleFrames <= maxIdleFrames) return false;
        SDL_DestroyTexture(t->texture);
        return true;
    });
}

// Lent targets are destroyed too, so no pointer from acquire() may be used afterwards.
void TargetPool::clear() {
    for (const auto& t : targets_)
        if (t->texture) SDL_DestroyTexture(t->texture);
    targets_.clear();
}

}  // namespace eng
