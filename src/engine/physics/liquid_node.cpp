#include "engine/physics/liquid_node.hpp"

#include "engine/physics/liquid_system.hpp"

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

}  // namespace eng
