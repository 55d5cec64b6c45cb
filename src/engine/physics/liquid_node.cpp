#include "engine/physics/liquid_node.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/physics/liquid_system.hpp"
#include "engine/render/quad_batch.hpp"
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
    const auto pos = sys->positionsMetres();
    const auto col = sys->colours();
    const double a = std::clamp(alpha, 0.0, 1.0);
    static thread_local QuadBatch batch;
    batch.clear();
    for (std::size_t i = 0; i < pos.size(); ++i) {
        const SDL_Color c{col[i].r, col[i].g, col[i].b, static_cast<Uint8>(std::lround(col[i].a * a))};
        batch.add(m, pos[i].x * 60.0, pos[i].y * 60.0, sys->drawnRadius(), 0.0, c);
    }
    batch.draw(r, node.texture().get(), SDL_BLENDMODE_BLEND);
}

}  // namespace

void installLiquidDrawer(SdlRenderer& renderer) { renderer.setKindDrawer(ObjectKind::Liquid, drawLiquid); }

}  // namespace eng
