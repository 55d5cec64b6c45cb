#pragma once
// Pieces of the SDL renderer's masked and clipped drawing: mask placement, the clamp-to-edge mask
// mesh, polygon clipping, pixel rectangles and a pool of transparent ARGB8888 render targets.
//
// A masked subtree is drawn into a pooled target covering its pixels, the mask's coverage is
// multiplied into that target, and the target is composited premultiplied (sdl_renderer.cpp).
// The geometry here is plain CPU work, tested without a GPU.
#include <memory>
#include <vector>

#include <SDL.h>

#include "engine/core/affine.hpp"
#include "engine/display/display_object.hpp"
#include "engine/render/mesh.hpp"

namespace eng {

// Where obj's mask picture (picW × picH pixels) lies in obj's local frame: centred on
// maskCentre() moved by (maskX, maskY), one pixel per unit × (maskScaleX, maskScaleY).
Bounds maskRectLocal(const DisplayObject& obj, int picW, int picH);

// The mask quad over maskRect (texture coordinates 0..1) plus the eight border cells around it out
// to reach, whose texture coordinates are pinned to the centres of the edge texels: the picture's
// edge pixels extend outward however far reach goes. Both boxes are in the same frame; cells of
// no area are left out.
void appendClampedMask(Mesh& mesh, const Bounds& maskRect, const Bounds& reach, int picW, int picH);

// Cuts a convex polygon to an axis-aligned box (Sutherland–Hodgman); the result is convex, maybe
// empty.
void clipConvexToBox(std::vector<Point>& polygon, const Bounds& box);

// Whether m keeps axis-aligned rectangles axis-aligned (no turn but quarter turns and mirrors).
bool isAxisAligned(const Affine& m, double tolerance = 1e-6);

// An integer rectangle of target pixels.
struct PixelRect {
    int x = 0, y = 0, w = 0, h = 0;
    bool empty() const { return w <= 0 || h <= 0; }
    Bounds bounds() const;
};

// The whole pixels touched by a box of pixel coordinates, grown by pad on each side and cut to
// limit. Empty when the box is empty or outside limit.
PixelRect coverPixels(const Bounds& pixels, int pad, const PixelRect& limit);
PixelRect intersect(const PixelRect& a, const PixelRect& b);

// Render targets lent for one masked draw at a time (nested masks hold several). Sizes are
// rounded up so a moving or tweened mask keeps reusing the same texture; targets unused for a
// while are freed at the end of a frame.
class TargetPool {
public:
    struct Target {
        SDL_Texture* texture = nullptr;
        int w = 0, h = 0;
        bool inUse = false;
        int idleFrames = 0;
    };

    TargetPool() = default;
    ~TargetPool();
    TargetPool(const TargetPool&) = delete;
    TargetPool& operator=(const TargetPool&) = delete;

    // The renderer the textures belong to; clear() first when it changes.
    void setRenderer(SDL_Renderer* r) { renderer_ = r; }
    // A free target of at least w × h, made if needed; null when SDL refuses (logged once).
    Target* acquire(int w, int h);
    void release(Target* t);
    // Counts a frame; frees targets idle for more than maxIdleFrames.
    void endFrame(int maxIdleFrames = 120);
    // Destroys every target (device reset, renderer going away).
    void clear();
    // Forgets the textures without destroying them (their renderer is gone already).
    void abandon() { targets_.clear(); }
    std::size_t size() const { return targets_.size(); }

    // Sizes are rounded up to this step.
    static constexpr int kStep = 64;

private:
    SDL_Renderer* renderer_ = nullptr;
    std::vector<std::unique_ptr<Target>> targets_;
    bool loggedFailure_ = false;
};

}  // namespace eng
