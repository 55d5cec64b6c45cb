#pragma once
// An emitter on the stage: a display node (no bounds, no hit area) that owns an Emitter, steps it
// in the engine's advance phase and draws its particles in one geometry call with the file's
// blend. x, y, scale, visibility and removal work as for any object; the anchor is kept but
// does nothing. A missing or broken description file gives an empty emitter and one log line.
// SDL_BlendMode, the answer of blendMode().
#include <SDL_blendmode.h>

#include <memory>
#include <string>

#include "engine/display/display_object.hpp"
#include "engine/particles/emitter.hpp"

namespace eng {

class EmitterNode : public DisplayObject {
public:
    EmitterNode(Emitter emitter, PictureRef texture);

    Emitter& emitter() { return emitter_; }
    const Emitter& emitter() const { return emitter_; }
    const PictureRef& texture() const { return texture_; }

    // Convenience passthroughs the game reads and calls.
    void start() { emitter_.start(); }
    void stop() { emitter_.stop(); }
    void pause() { emitter_.pause(); }
    std::string_view state() const { return emitterStateName(emitter_.state()); }
    void setAbsolutePosition(bool on) { emitter_.setPositionMode(on ? PositionMode::Absolute : PositionMode::Relative); }
    void setColor(ColorChannel c, double v) { emitter_.setColor(c, v); }

    bool hasHitArea() const override { return false; }
    bool hitsLocal(Point) const override { return false; }

    // The engine's advance phase: dt in ms; sceneRoot is the scene view (or stage) whose frame
    // absolute particles stay in.
    void advance(double dtMs, const DisplayObject* sceneRoot);
    // The node's transform into the scene root's frame, as of the last advance.
    const Affine& toSceneRoot() const { return toScene_; }

    // The SDL mode the particles draw with. A pair that needs a custom mode falls back where the
    // renderer takes none (software): 1/1 to additive, any other pair to normal with one log line.
    // Defined with the drawing, in render/node_drawers.cpp.
    SDL_BlendMode blendMode(bool customModes) const;

protected:
    void onRemove() override { emitter_.retire(); }

private:
    Emitter emitter_;
    PictureRef texture_;
    Affine toScene_;
    mutable bool fallbackLogged_ = false;
};
using EmitterRef = std::shared_ptr<EmitterNode>;

// The transform from obj's local frame into ancestor's local frame (the ancestor's own transform
// excluded); the whole chain when ancestor is not an ancestor.
Affine transformToAncestor(const DisplayObject& obj, const DisplayObject* ancestor);

}  // namespace eng
