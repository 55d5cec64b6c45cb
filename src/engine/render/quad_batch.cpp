/*
 * Gathers squares as already transformed vertices plus triangle indices, then submits them
 * together. Clear, add and draw run in that order for each use.
 */
#include "engine/render/quad_batch.hpp"

#include <cmath>

#include "engine/render/sdl_renderer.hpp"

namespace eng {

// Corners turn about the centre before m applies. With half 4 and 90 degrees, (-4, -4) becomes (4,
// -4).
void QuadBatch::add(const Affine& m, double x, double y, double half, double rotationDeg, SDL_Color colour) {
    const double rad = rotationDeg * (M_PI / 180.0);
    const double cs = std::cos(rad), sn = std::sin(rad);
    const double cx[4] = {-half, half, half, -half}, cy[4] = {-half, -half, half, half};
    const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
    const int base = static_cast<int>(verts_.size());
    for (int k = 0; k < 4; ++k) {
        const Point q = m.apply(x + cx[k] * cs - cy[k] * sn, y + cx[k] * sn + cy[k] * cs);
        verts_.push_back({{static_cast<float>(q.x), static_cast<float>(q.y)}, colour, {u[k], v[k]}});
    }
    // Two triangles share a diagonal; the second square starts at base 4 and adds 4, 5, 6, 4, 6,
    // 7.
    idx_.insert(idx_.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

// Atlas coordinates are rewritten in place, so clear and refill before drawing again.
void QuadBatch::draw(SdlRenderer& renderer, Picture* texture, SDL_BlendMode mode) {
    if (idx_.empty()) return;
    const TextureView tex = texture ? renderer.textureFor(*texture, kTexturePlain) : TextureView{};
    // Squares are laid out with coordinates 0..1: map them to where the picture lies.
    if (tex.shared)
        for (SDL_Vertex& v : verts_) v.tex_coord = {tex.u(v.tex_coord.x), tex.v(v.tex_coord.y)};
    // The renderer copies the vertices into its own batch, so this storage can be reused at once.
    renderer.submitVertices(verts_.data(), static_cast<int>(verts_.size()), idx_.data(), static_cast<int>(idx_.size()),
                            tex, mode);
}

}  // namespace eng
