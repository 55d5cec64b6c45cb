#include "engine/input/hit_test.hpp"

namespace eng {
namespace {

// What the path from the top of the tree down to an object says about its eligibility.
struct PathState {
    bool visible = true;
    double alpha = 1.0;
    bool hitTestable = false;

    void add(const DisplayObject& o) {
        visible = visible && o.isVisible();
        alpha *= o.drawAlpha();
        hitTestable = hitTestable || o.isHitTestable();
    }
    bool eligible() const { return (visible && alpha > 0.0) || hitTestable; }
};

// Removed and touch-disabled nodes shut their whole subtree out.
bool blocks(const DisplayObject& o) { return o.isRemoved() || !o.touchEnabled(); }

// The frame the object's local matrix maps into, in content coordinates.
Affine parentFrameToContent(const DisplayObject& obj) {
    Affine m;
    for (const Group* p = obj.parent(); p; p = p->parent()) m = p->localMatrix() * p->childMatrix() * m;
    return m;
}

struct Walker {
    Point content;
    std::vector<ObjectRef>* out;

    // parentToContent maps the parent's child frame to content coordinates.
    void visit(const ObjectRef& obj, const Affine& parentToContent, PathState state) {
        if (blocks(*obj)) return;
        const Affine toContent = parentToContent * obj->localMatrix();
        // Scale 0 (or any singular transform) hits nothing, children included.
        if (!toContent.invertible()) return;
        const Point local = toContent.inverse().apply(content);
        state.add(*obj);

        // A container's clip and a flagged mask cut the object and everything inside it.
        if (obj->kind() == ObjectKind::Container &&
            !static_cast<const Container&>(*obj).clipRect().contains(local))
            return;
        if (!passesOwnMask(*obj, local)) return;

        if (const auto* group = dynamic_cast<const Group*>(obj.get())) {
            const Affine childToContent = toContent * group->childMatrix();
            const auto& kids = group->children();
            // Later children are drawn on top, so they come first.
            for (auto it = kids.rbegin(); it != kids.rend(); ++it) visit(*it, childToContent, state);
        }
        // The object's own area lies under its children (a container draws before what it holds).
        if (state.eligible() && hitAreaContains(*obj, local)) out->push_back(obj);
    }

    void visitRoot(const ObjectRef& root) {
        if (!root) return;
        PathState above;
        for (const Group* p = root->parent(); p; p = p->parent()) {
            if (blocks(*p)) return;
            above.add(*p);
        }
        visit(root, parentFrameToContent(*root), above);
    }
};

}  // namespace

bool isTouchEligible(const DisplayObject& obj) {
    PathState state;
    for (const DisplayObject* p = &obj; p; p = p->parent()) {
        if (blocks(*p)) return false;
        state.add(*p);
    }
    return state.eligible();
}

bool hitAreaContains(const DisplayObject& obj, Point local) {
    switch (obj.kind()) {
        case ObjectKind::Polyline:
        case ObjectKind::Emitter:
        case ObjectKind::Liquid:
            return false;
        case ObjectKind::Container:
            return static_cast<const Container&>(obj).clipRect().contains(local);
        default:
            break;
    }
    return obj.hasHitArea() && obj.hitsLocal(local);
}

bool passesOwnMask(const DisplayObject& obj, Point local) {
    const MaskRef& mask = obj.mask();
    if (!mask || !obj.isHitTestMasked()) return true;
    const PictureRef& pic = mask->picture;
    if (!pic || !pic->loaded || pic->pixelW <= 0 || pic->pixelH <= 0) return true;
    const Point centre = obj.maskCentre();
    // Mask scales are kept at or above 1e-6 by their setters, so the division is safe.
    const double px = (local.x - centre.x - obj.maskX()) / obj.maskScaleX() + pic->pixelW / 2.0;
    const double py = (local.y - centre.y - obj.maskY()) / obj.maskScaleY() + pic->pixelH / 2.0;
    return mask->coverageAt(px, py) >= kMaskHitThreshold;
}

std::vector<ObjectRef> buildHitList(const ObjectRef& root, const ObjectRef& top, Point content) {
    std::vector<ObjectRef> out;
    Walker w{content, &out};
    w.visitRoot(top);
    w.visitRoot(root);
    return out;
}

}  // namespace eng
