/*
 * Turns particle data into coloured squares and hands each node's squares to the renderer in one
 * submission. The two install functions register a callback for an object kind, which the renderer
 * then calls with the node, its matrix to target pixels and the alpha gathered from its ancestors.
 * Each callback works out the matrix that suits its particles' frame, refills a per-thread
 * QuadBatch and draws it with the node's texture. An emitter's blend depends on what the driver
 * accepts, so it is chosen at draw time.
 */
#include "engine/render/node_drawers.hpp"

#include <SDL.h>

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/particles/emitter_node.hpp"
#include "engine/physics/liquid_node.hpp"
#include "engine/physics/liquid_system.hpp"
#include "engine/render/quad_batch.hpp"
#include "engine/render/sdl_renderer.hpp"

namespace eng {

// [SECTION] Emitters

namespace {

// The switch has no default, so a compiler can warn about an unhandled factor; the return after it
// covers only values outside the enumerators.
SDL_BlendFactor glFactor(GlBlendFactor f) {
    switch (f) {
        case GlBlendFactor::Zero: return SDL_BLENDFACTOR_ZERO;
        case GlBlendFactor::One: return SDL_BLENDFACTOR_ONE;
        case GlBlendFactor::SrcColor: return SDL_BLENDFACTOR_SRC_COLOR;
        case GlBlendFactor::OneMinusSrcColor: return SDL_BLENDFACTOR_ONE_MINUS_SRC_COLOR;
        case GlBlendFactor::SrcAlpha: return SDL_BLENDFACTOR_SRC_ALPHA;
        case GlBlendFactor::OneMinusSrcAlpha: return SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA;
        case GlBlendFactor::DstAlpha: return SDL_BLENDFACTOR_DST_ALPHA;
        case GlBlendFactor::OneMinusDstAlpha: return SDL_BLENDFACTOR_ONE_MINUS_DST_ALPHA;
        case GlBlendFactor::DstColor: return SDL_BLENDFACTOR_DST_COLOR;
        case GlBlendFactor::OneMinusDstColor: return SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR;
    }
    return SDL_BLENDFACTOR_ONE;
}

// Clamping comes first because a value outside 0..255 would wrap in the cast. Rounding is to
// nearest: 0.5 gives 127.5 and so 128.
Uint8 to8(double v) { return static_cast<Uint8>(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); }

void drawEmitter(SdlRenderer& r, const DisplayObject& obj, const Affine& matrix, double alpha) {
    // The unchecked cast holds because this callback is registered for ObjectKind::Emitter alone.
    const auto& node = static_cast<const EmitterNode&>(obj);
    const auto particles = node.emitter().particles();
    if (particles.empty() || alpha <= 0.0) return;
    // Absolute particles are drawn through the scene root's frame as it stands now.
    const Affine sceneToPixels = matrix * node.toSceneRoot().inverse();
    // Shared by the emitters drawn on this thread to keep the vectors' capacity, so it must be
    // cleared before each fill.
    static thread_local QuadBatch batch;
    batch.clear();
    for (const Particle& p : particles) {
        if (p.size <= 0.0 || p.a <= 0.0) continue;
        // An absolute particle goes through the frame stored at its birth, so later movement of
        // the emitter does not carry it along; the others follow the node's current matrix. The
        // batch wants half a side: a size of 8 is passed as 4.
        batch.add(p.absolute ? sceneToPixels * p.birthToScene : matrix, p.x, p.y, p.size / 2.0, p.rotation,
                  SDL_Color{to8(p.r), to8(p.g), to8(p.b), to8(p.a * alpha)});
    }
    batch.draw(r, node.texture().get(), node.blendMode(r.customBlendModes()));
}

}  // namespace

// Pass false for customModes when the driver refuses composed modes. The one-one blend then
// becomes SDL's additive mode, which scales the source colour by its alpha, whereas the composed
// mode adds the colour unscaled.
SDL_BlendMode EmitterNode::blendMode(bool customModes) const {
    const EmitterConfig& c = emitter_.config();
    switch (c.blend) {
        case ParticleBlend::Normal: return SDL_BLENDMODE_BLEND;
        case ParticleBlend::Additive: return SDL_BLENDMODE_ADD;
        case ParticleBlend::AdditiveOneOne:
            if (!customModes) return SDL_BLENDMODE_ADD;
            // Alpha as SDL's own additive mode keeps it: the destination's coverage stays.
            return SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                              SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
        case ParticleBlend::Modulate: return SDL_BLENDMODE_MOD;
        case ParticleBlend::Multiply: return SDL_BLENDMODE_MUL;
        case ParticleBlend::Custom:
            if (!customModes) {
                // Drawing asks for the blend every frame, so the flag keeps this to one line per
                // emitter.
                if (!fallbackLogged_) {
                    log("emitter: blend pair ", static_cast<int>(c.blendSource), "/",
                        static_cast<int>(c.blendDestination),
                        " needs a GL renderer; drawing with normal blending");
                    fallbackLogged_ = true;
                }
                return SDL_BLENDMODE_BLEND;
            }
            // Alpha composes as normal blending does, so particles drawn into a target (a masked
            // group) add their coverage there.
            return SDL_ComposeCustomBlendMode(glFactor(c.blendSource), glFactor(c.blendDestination),
                                              SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                              SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    }
    return SDL_BLENDMODE_BLEND;
}

void installEmitterDrawer(SdlRenderer& renderer) { renderer.setKindDrawer(ObjectKind::Emitter, drawEmitter); }

// [SECTION] Liquid systems

namespace {

void drawLiquid(SdlRenderer& r, const DisplayObject& obj, const Affine& matrix, double alpha) {
    const auto& node = static_cast<const LiquidNode&>(obj);
    const LiquidSystem* sys = node.system();
    // A node may have no system attached, hence the null test before the count.
    if (!sys || sys->count() == 0 || alpha <= 0.0) return;
    // Particles are in the parent's frame: undo the node's own transform.
    const Affine m = matrix * node.localMatrix().inverse();
    const auto pos = sys->positionsMetres();
    const auto col = sys->colours();
    // Kept within 0..1 so that the scaled alpha below still fits a byte: 200 at 0.5 becomes 100.
    const double a = std::clamp(alpha, 0.0, 1.0);
    static thread_local QuadBatch batch;
    batch.clear();
    // Positions and colours are parallel arrays, so the colours must be at least as many as the
    // positions.
    for (std::size_t i = 0; i < pos.size(); ++i) {
        const SDL_Color c{col[i].r, col[i].g, col[i].b, static_cast<Uint8>(std::lround(col[i].a * a))};
        // Only the positions are scaled from metres: 1.5 becomes 90 in the parent's units. The
        // radius is passed as it is and serves as the half-side, so a square is two radii wide.
        batch.add(m, pos[i].x * 60.0, pos[i].y * 60.0, sys->drawnRadius(), 0.0, c);
    }
    batch.draw(r, node.texture().get(), SDL_BLENDMODE_BLEND);
}

}  // namespace

// Without this registration the renderer's own switch has no case for liquid nodes and draws
// nothing.
void installLiquidDrawer(SdlRenderer& renderer) { renderer.setKindDrawer(ObjectKind::Liquid, drawLiquid); }

}  // namespace eng
