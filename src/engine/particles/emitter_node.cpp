#include "engine/particles/emitter_node.hpp"

namespace eng {

EmitterNode::EmitterNode(Emitter emitter, PictureRef texture)
    : DisplayObject(ObjectKind::Emitter), emitter_(std::move(emitter)), texture_(std::move(texture)) {}

Affine transformToAncestor(const DisplayObject& obj, const DisplayObject* ancestor) {
    Affine m = obj.localMatrix();
    const Group* p = obj.parent();
    for (; p && p != ancestor; p = p->parent()) m = p->localMatrix() * p->childMatrix() * m;
    // The ancestor's child offset (anchorChildren) still applies to what it holds.
    if (p) m = p->childMatrix() * m;
    return m;
}

void EmitterNode::advance(double dtMs, const DisplayObject* sceneRoot) {
    if (isRemoved()) return;
    toScene_ = transformToAncestor(*this, sceneRoot);
    emitter_.update(dtMs / 1000.0, toScene_);
}

}  // namespace eng
