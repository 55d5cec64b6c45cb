#pragma once
// Objects that hold objects: groups, the stage, and clipping containers.
#include <memory>
#include <vector>

#include "engine/display/object.hpp"

namespace eng {

class Group : public DisplayObject {
public:
    Group() : DisplayObject(ObjectKind::Group) {}

    // Appends on top. An object that has a parent moves here and keeps its local numbers.
    // Returns false (and logs) when refused: a removed object, or a group into its own descendant.
    bool insert(const ObjectRef& child);
    // i ≤ 1 goes to the back, past the end goes on top (1-based, as the game counts).
    bool insert(int index, const ObjectRef& child);
    int numChildren() const { return static_cast<int>(children_.size()); }
    // 1-based; nullptr out of range.
    ObjectRef child(int index) const;
    const std::vector<ObjectRef>& children() const { return children_; }
    // 1-based index of a child, or 0.
    int indexOf(const DisplayObject* child) const;

    // The anchor point of the children's bounds sits at the group's origin.
    bool anchorChildren() const { return anchorChildren_; }
    void setAnchorChildren(bool on);
    // The extra offset applied to children (non-zero only with anchorChildren).
    Point childOffset() const;
    // Children's frame to the group's local frame.
    Affine childMatrix() const { return Affine::translate(childOffset().x, childOffset().y); }

    // Group bounds are the union of the children's transformed bounds.
    Bounds localBounds() const override;
    double width() const override { return localBounds().width(); }
    double height() const override { return localBounds().height(); }
    void setWidth(double) override {}
    void setHeight(double) override {}
    bool hitsLocal(Point) const override { return false; }
    bool hasHitArea() const override { return false; }

    // Content bounds of the children only (without anchorChildren's offset), in this frame.
    Bounds childrenBounds() const;

protected:
    explicit Group(ObjectKind k) : DisplayObject(k) {}
    void onRemove() override;
    void removeChild(DisplayObject* child);
    friend class DisplayObject;

    std::vector<ObjectRef> children_;
    bool anchorChildren_ = false;
};
using GroupRef = std::shared_ptr<Group>;

// The root the game sees. Its own transform moves everything (the title's pan).
class Stage : public Group {
public:
    Stage() : Group(ObjectKind::Stage) {}
};
using StageRef = std::shared_ptr<Stage>;

// Clips its children to width × height about its anchor, for drawing and hits.
class Container : public Group {
public:
    Container(double w, double h) : Group(ObjectKind::Container) {
        width_ = w;
        height_ = h;
    }
    double width() const override { return width_; }
    double height() const override { return height_; }
    void setWidth(double w) override;
    void setHeight(double h) override;
    Bounds localBounds() const override;
    // The clip rectangle in the local frame.
    Bounds clipRect() const;
};
using ContainerRef = std::shared_ptr<Container>;

}  // namespace eng
