#pragma once
// A liquid system on the stage: a display node (no bounds, no hit area) at any layer of a view.
// Its particles live in the world's frame, which is the node's parent frame, and are drawn there
// as textured quads of side 2 × drawn radius, tinted per particle, in birth order, in one call
// (render/node_drawers.cpp).
// Removing the node (or its view) destroys the system; later calls on a removed node do nothing.
#include <memory>

#include "engine/core/scope.hpp"
#include "engine/display/display_object.hpp"
#include "engine/physics/physics_world.hpp"

namespace eng {

class LiquidNode : public DisplayObject {
public:
    LiquidNode(PhysicsWorld& world, ScopeToken worldAlive, LiquidHandle handle, PictureRef texture);

    // The system, or null once the node is removed.
    LiquidSystem* system();
    const LiquidSystem* system() const;
    LiquidHandle handle() const { return handle_; }
    const PictureRef& texture() const { return texture_; }

    bool hasHitArea() const override { return false; }
    bool hitsLocal(Point) const override { return false; }

protected:
    void onRemove() override;

private:
    PhysicsWorld& world_;
    ScopeToken alive_;
    LiquidHandle handle_;
    PictureRef texture_;
};
using LiquidRef = std::shared_ptr<LiquidNode>;

}  // namespace eng
