#include "engine/physics/liquid_node.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/physics/liquid_system.hpp"
#include "engine/render/sdl_renderer.hpp"

namespace eng {

LiquidNode::LiquidNode(PhysicsWorld& world, ScopeToken worldAlive, LiquidHandle handle, PictureRef texture)
    : DisplayObject(ObjectKind::Liquid),
      world_(world),
      alive_(std::move(worldAlive)),
      handle_(handle),
      texture_(std::move(texture)) {}

LiquidSystem* LiquidNode::system() {
    if (isRemoved() || !alive_.isOpen()) return nullptr;
    return world_.liquid(handle_);
}

const LiquidSystem* LiquidNode::system() const {
    if (isRemoved() || !alive_.isOpen()) return nullptr;
    return world_.liquid(handle_);
}

void LiquidNode::onRemove() {
    if (alive_.isOpen()) world_.removeLiquidSystem(handle_);
}

namespace {

void drawLiquid(SdlRenderer& r, const DisplayObject& obj, const Affine& matrix, double alpha) {
    const auto& node = static_cast<const LiquidNode&>(obj);
    const LiquidSystem* sys = node.system();
    if (!sys || sys->count() == 0 || alpha <= 0.0) return;
    // Particles are in the parent's frame: undo the node's own transform.
    const Affine m = matrix * node.localMatrix().inverse();
    SDL_Texture* tex = node.texture() ? r.textureFor(*node.texture(), kTexturePlain) : nullptr;
    const auto pos = sys->positionsMetres();
    const auto col = sys->colours();
    const double h = sys->drawnRadius();
    static thread_local std::vector<SDL_Vertex> verts;
    static thread_local std::vector<int> idx;
    verts.clear();
    idx.clear();
    verts.reserve(pos.size() * 4);
    idx.reserve(pos.size() * 6);
    const auto a8 = [alpha](std::uint8_t a) { return static_cast<Uint8>(std::lround(a * std::clamp(alpha, 0.0, 1.0))); };
    for (std::size_t i = 0; i < pos.size(); ++i) {
        const double x = pos[i].x * 60.0, y = pos[i].y * 60.0;
        const SDL_Color c{col[i].r, col[i].g, col[i].b, a8(col[i].a)};
        const int base = static_cast<int>(verts.size());
        const double cx[4] = {-h, h, h, -h}, cy[4] = {-h, -h, h, h};
        const float u[4] = {0, 1, 1, 0}, v[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
            const Point q = m.apply(x + cx[k], y + cy[k]);
            verts.push_back({{static_cast<float>(q.x), static_cast<float>(q.y)}, c, {u[k], v[k]}});
        }
        idx.insert(idx.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    }
    if (tex) SDL_SetTextureBlendMode(tex, SDL_BLENDMODE_BLEND);
    else SDL_SetRenderDrawBlendMode(r.sdl(), SDL_BLENDMODE_BLEND);
    SDL_RenderGeometry(r.sdl(), tex, verts.data(), static_cast<int>(verts.size()), idx.data(),
                       static_cast<int>(idx.size()));
}

}  // namespace

void installLiquidDrawer(SdlRenderer& renderer) { renderer.setKindDrawer(ObjectKind::Liquid, drawLiquid); }

}  // namespace eng
