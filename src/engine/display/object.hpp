#pragma once
// The base of every display object: local numbers, tree, listeners, attachments, removal
// (display_object.hpp describes the display list).
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "engine/core/affine.hpp"
#include "engine/core/scope.hpp"
#include "engine/display/display_types.hpp"
#include "engine/input/touch_event.hpp"

namespace eng {

class DisplayObject : public std::enable_shared_from_this<DisplayObject> {
public:
    explicit DisplayObject(ObjectKind kind);
    virtual ~DisplayObject();
    DisplayObject(const DisplayObject&) = delete;
    DisplayObject& operator=(const DisplayObject&) = delete;

    ObjectKind kind() const { return kind_; }
    // Stable id, unique for the run; game-side tables key on it.
    std::uint32_t id() const { return id_; }

    // Free game fields the engine never reads.
    std::string name;
    std::uint64_t tag = 0;

    // Transform (content units, degrees clockwise).
    double x() const { return x_; }
    double y() const { return y_; }
    double rotation() const { return rotation_; }
    double xScale() const { return xScale_; }
    double yScale() const { return yScale_; }
    void setX(double v);
    void setY(double v);
    void setPosition(double x, double y);
    void setRotation(double deg);
    void setXScale(double v);
    void setYScale(double v);
    void setScale(double sx, double sy);

    double anchorX() const { return anchorX_; }
    double anchorY() const { return anchorY_; }
    void setAnchor(double ax, double ay);
    void setAnchorX(double v) { setAnchor(v, anchorY_); }
    void setAnchorY(double v) { setAnchor(anchorX_, v); }

    // Alpha is clamped to [0, 1] on every write and multiplies down the tree.
    double alpha() const { return alpha_; }
    void setAlpha(double v);
    bool isVisible() const { return visible_; }
    void setVisible(bool v);
    bool isHitTestable() const { return hitTestable_; }
    void setHitTestable(bool v);
    // Engine-internal: a touch-disabled subtree takes no touches (scene views during moves).
    bool touchEnabled() const { return touchEnabled_; }
    void setTouchEnabled(bool v) { touchEnabled_ = v; }
    // Engine-internal: a multiplier on the effective alpha that the alpha property never shows
    // (scene fades).
    double fadeFactor() const { return fadeFactor_; }
    void setFadeFactor(double f) { fadeFactor_ = f < 0 ? 0 : (f > 1 ? 1 : f); }
    // Alpha as drawn: own alpha × fade factor (not including ancestors).
    double drawAlpha() const { return alpha_ * fadeFactor_; }

    // Unscaled size. Writable on images, rects, containers and snapshots; groups report bounds.
    virtual double width() const { return width_; }
    virtual double height() const { return height_; }
    virtual void setWidth(double w);
    virtual void setHeight(double h);

    // Multiply tint on pictures and text, the fill colour of rects and circles.
    const Color& fillColor() const { return fill_; }
    void setFillColor(double r, double g, double b, double a = 1.0);
    void setFillColor(const Color& c) { setFillColor(c.r, c.g, c.b, c.a); }
    BlendMode blendMode() const { return blend_; }
    void setBlendMode(BlendMode m);

    // Masks: placed on a group's origin or a picture's centre, moved and scaled by these.
    const MaskRef& mask() const { return mask_; }
    void setMask(MaskRef m);
    double maskX() const { return maskX_; }
    double maskY() const { return maskY_; }
    double maskScaleX() const { return maskScaleX_; }
    double maskScaleY() const { return maskScaleY_; }
    void setMaskX(double v);
    void setMaskY(double v);
    void setMaskScaleX(double v);
    void setMaskScaleY(double v);
    bool isHitTestMasked() const { return hitTestMasked_; }
    void setHitTestMasked(bool v);
    // The mask's centre in local units (the origin for groups, the picture's centre otherwise).
    virtual Point maskCentre() const { return {0.0, 0.0}; }

    // Matrix mode: the local transform is this matrix (shear allowed) instead of x/y/rotation/scale.
    void setMatrix(std::optional<Affine> m);
    bool hasMatrix() const { return matrix_.has_value(); }

    // Tree.
    Group* parent() const { return parent_; }
    bool isRemoved() const { return removed_; }
    // Detaches and frees this object and its subtree; a second call is a no-op.
    void removeSelf();
    void toFront();
    void toBack();

    // Local frame (origin at the anchor) to the parent's frame.
    Affine localMatrix() const;
    // Local frame to content coordinates (through every ancestor and the stage).
    Affine contentMatrix() const;
    Point localToContent(double lx, double ly) const;
    // A singular transform gives (0, 0).
    Point contentToLocal(double cx, double cy) const;

    // Bounds of the object's own geometry in its local frame (empty for nodes without bounds).
    virtual Bounds localBounds() const;
    // Bounds in the parent's frame, and in content coordinates.
    Bounds parentBounds() const { return localBounds().transformed(localMatrix()); }
    Bounds contentBounds() const;
    // Whether a local point lies in the hit area (before masks and clipping).
    virtual bool hitsLocal(Point local) const;
    virtual bool hasHitArea() const { return true; }

    // Touch listeners under caller-chosen keys: the same key twice registers once; a closed
    // scope drops the listener unrun and frees its key for a new registration.
    void addTouchListener(const std::string& key, TouchListener fn, ScopeToken scope = {},
                          std::source_location where = std::source_location::current());
    void removeTouchListener(const std::string& key);
    bool hasTouchListeners() const;
    struct KeyedListener {
        std::string key;
        TouchListener fn;
        ScopeToken scope;
        std::source_location where;  // named in error reports
    };
    const std::vector<KeyedListener>& touchListeners() const { return touchListeners_; }

    // A scope closed when the object is removed; bind per-object callbacks to it.
    ScopeToken lifeToken() const { return life_.token(); }

    // Attachments (physics body, ...). The object owns them and tells them of writes and removal.
    void attach(std::shared_ptr<Attachment> a);
    void detach(const Attachment* a);
    template <class T>
    T* findAttachment() const {
        for (const auto& a : attachments_)
            if (auto* p = dynamic_cast<T*>(a.get())) return p;
        return nullptr;
    }

    // Generic property access for tweens; false when the object has no such property.
    virtual bool getProp(Prop p, double& out) const;
    virtual bool setProp(Prop p, double v);

    // Hooks called by removal; the engine uses these to end tweens and drop focus. The static
    // forms act on the current engine's context (core/engine_context.hpp).
    static void setRemovalHook(std::function<void(DisplayObject&)> hook);
    // The engine clock's time, for objects that start timed playback (sprites).
    static void setTimeSource(std::function<double()> now);
    static double timeNow();
    // The clock of the engine this object was made in.
    double clockNow() const;
    // The engine this object was made in.
    const EngineContext& context() const { return *context_; }

protected:
    friend class Group;
    // Subclass clean-up on removal (children, textures, particles).
    virtual void onRemove() {}
    void notifyTransform();
    bool writable() const { return !removed_; }

    ObjectKind kind_;
    std::shared_ptr<EngineContext> context_;
    std::uint32_t id_;
    double x_ = 0.0, y_ = 0.0, rotation_ = 0.0, xScale_ = 1.0, yScale_ = 1.0;
    double anchorX_ = 0.5, anchorY_ = 0.5;
    double alpha_ = 1.0;
    bool visible_ = true;
    bool hitTestable_ = false;
    bool touchEnabled_ = true;
    double fadeFactor_ = 1.0;
    double width_ = 0.0, height_ = 0.0;
    Color fill_;
    BlendMode blend_ = BlendMode::Normal;
    MaskRef mask_;
    double maskX_ = 0.0, maskY_ = 0.0, maskScaleX_ = 1.0, maskScaleY_ = 1.0;
    bool hitTestMasked_ = false;
    std::optional<Affine> matrix_;
    Group* parent_ = nullptr;
    bool removed_ = false;
    std::vector<KeyedListener> touchListeners_;
    std::vector<std::shared_ptr<Attachment>> attachments_;
    Scope life_;
};

// Makes an object of type T and returns the shared handle.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace eng
