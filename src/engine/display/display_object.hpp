#pragma once
// The display list: shared handles to objects in a tree under the stage.
//
// Every object keeps its local numbers (x, y, rotation in degrees clockwise, xScale, yScale,
// anchors, alpha); its local origin is its anchor point, so x and y place the anchor and rotation
// and scale turn about it. A removed object is detached for good: later writes are ignored and
// reads give the last values, so a table that still holds it is harmless.
//
// Index of this file:
//   [SECTION] Basic types
//   [SECTION] DisplayObject
//   [SECTION] Group, Stage
//   [SECTION] Drawn objects: Image, Rect, Circle, Sprite, Polyline, Text, Container
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <vector>

#include "engine/core/affine.hpp"
#include "engine/core/scope.hpp"
#include "engine/display/picture.hpp"
#include "engine/input/touch_event.hpp"

namespace eng {

// [SECTION] Basic types

struct Color {
    double r = 1.0, g = 1.0, b = 1.0, a = 1.0;
    friend bool operator==(const Color&, const Color&) = default;
};

// Erase only acts inside render targets (snapshot canvases): it clears under opaque source pixels.
enum class BlendMode { Normal, Add, Multiply, Screen, Erase };

enum class ObjectKind { Group, Stage, Image, Rect, Circle, Sprite, Polyline, Text, Container, Snapshot, Emitter, Liquid };

// Axis-aligned bounds; an empty box has empty == true and sits at its origin.
struct Bounds {
    double xMin = 0.0, yMin = 0.0, xMax = 0.0, yMax = 0.0;
    bool empty = true;
    double width() const { return empty ? 0.0 : xMax - xMin; }
    double height() const { return empty ? 0.0 : yMax - yMin; }
    void add(Point p);
    void add(const Bounds& o);
    // The bounds of this box's four corners after m.
    Bounds transformed(const Affine& m) const;
    bool contains(Point p) const { return !empty && p.x >= xMin && p.x <= xMax && p.y >= yMin && p.y <= yMax; }
};

// Numeric properties that tweens (and generic code) can read and write by name.
enum class Prop {
    X, Y, Rotation, Alpha, XScale, YScale, Scale,
    MaskX, MaskY, MaskScaleX, MaskScaleY,
    X1, Y1, X2, Y2, X3, Y3, X4, Y4,
    FillOffsetX, FillOffsetY, FillScaleX, FillScaleY, FillRotation,
    Width, Height,
};

struct TouchEvent;
struct EngineContext;
class Group;
class DisplayObject;
using ObjectRef = std::shared_ptr<DisplayObject>;

// A touch listener returns true when it handled the event (propagation stops after its object).
using TouchListener = std::function<bool(TouchEvent&)>;

// Something riding on an object that must hear about its transform writes and its removal
// (a physics body, an emitter's bookkeeping). Owned by the object.
class Attachment {
public:
    virtual ~Attachment() = default;
    // Game or tween code wrote x, y or rotation.
    virtual void onTransformWritten(DisplayObject&) {}
    // The object is being removed: free what is held.
    virtual void onRemoved(DisplayObject&) {}
};

// A mask picture: coverage = luminance × alpha, read on the CPU for hit tests.
struct Mask {
    PictureRef picture;
    // Coverage 0..1 at a mask pixel, clamped to the edge (edge pixels extend outward).
    double coverageAt(double px, double py) const;
};
using MaskRef = std::shared_ptr<Mask>;

// [SECTION] DisplayObject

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

// [SECTION] Group, Stage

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

// [SECTION] Drawn objects

// A w × h rectangle about the anchor: the geometry of images, rects, sprites and text.
class BoxObject : public DisplayObject {
public:
    using DisplayObject::DisplayObject;
    Bounds localBounds() const override;
    bool hitsLocal(Point p) const override;
    Point maskCentre() const override;
    // The drawn rectangle in the local frame.
    Bounds box() const;
};

// Corner offsets of a distorted picture: 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right.
struct CornerOffsets {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
    bool any() const { return x1 || y1 || x2 || y2 || x3 || y3 || x4 || y4; }
};

enum class WrapMode { Clamp, Repeat, MirroredRepeat };
enum class FillEffect { None, Wobble, Grayscale };

// A texture fill on a rect: tiles of fill scale × object size, turned by the fill rotation.
struct TextureFill {
    PictureRef picture;
    double scaleX = 1.0, scaleY = 1.0;
    double rotationDeg = 0.0;
    double offsetX = 0.0, offsetY = 0.0;  // in tiles, kept modulo the wrap period
    WrapMode wrapX = WrapMode::Clamp, wrapY = WrapMode::Clamp;
    FillEffect effect = FillEffect::None;
    double wobbleAmplitude = 0.0;
};

class Image : public BoxObject {
public:
    // A picture at a drawn size; a sheet frame when sheet is set.
    Image(PictureRef pic, double w, double h);
    Image(SheetRef sheet, int frame, double w, double h);

    const PictureRef& picture() const { return picture_; }
    const SheetRef& sheet() const { return sheet_; }
    int sheetFrame() const { return frame_; }
    void setSheetFrame(int frame);

    const CornerOffsets& corners() const { return corners_; }
    void setCorners(const CornerOffsets& c);

    // The grayscale look (greyed-out buttons).
    bool grayscale() const { return grayscale_; }
    void setGrayscale(bool on) {
        if (writable()) grayscale_ = on;
    }

    Bounds localBounds() const override;
    bool getProp(Prop p, double& out) const override;
    bool setProp(Prop p, double v) override;

protected:
    PictureRef picture_;
    SheetRef sheet_;
    int frame_ = 1;
    CornerOffsets corners_;
    bool grayscale_ = false;
};
using ImageRef = std::shared_ptr<Image>;

class Rect : public BoxObject {
public:
    Rect(double w, double h) : BoxObject(ObjectKind::Rect) {
        width_ = w;
        height_ = h;
    }
    const std::optional<TextureFill>& textureFill() const { return texFill_; }
    void setTextureFill(std::optional<TextureFill> f);
    TextureFill* textureFillMut() { return texFill_ ? &*texFill_ : nullptr; }
    bool getProp(Prop p, double& out) const override;
    bool setProp(Prop p, double v) override;

    // The wrap mode copied into new texture fills.
    static void setDefaultWrap(WrapMode x, WrapMode y);
    static WrapMode defaultWrapX();
    static WrapMode defaultWrapY();

private:
    std::optional<TextureFill> texFill_;
};
using RectRef = std::shared_ptr<Rect>;

class Circle : public DisplayObject {
public:
    explicit Circle(double radius) : DisplayObject(ObjectKind::Circle), radius_(radius) {}
    double radius() const { return radius_; }
    void setRadius(double r) {
        if (writable()) radius_ = r;
    }
    Bounds localBounds() const override;
    bool hitsLocal(Point p) const override;

private:
    double radius_;
};
using CircleRef = std::shared_ptr<Circle>;

// A named sequence of sheet frames: start + count, or an explicit list.
struct Sequence {
    std::string name;
    int start = 1;
    int count = 1;
    std::vector<int> frames;  // explicit list, used when not empty
    double timeMs = 0.0;      // per pass; 0 = one frame (1/60 s) per entry
    int loopCount = 0;        // 0 = forever
    SheetRef sheet;           // the sheet it plays from (the sprite's own if empty)
    int entries() const { return frames.empty() ? count : static_cast<int>(frames.size()); }
    int frameAt(int entry) const { return frames.empty() ? start + entry - 1 : frames[entry - 1]; }
};

// Frame events a sprite reports: began, next, loop, ended.
enum class SpritePhase { Began, Next, Loop, Ended };

class Sprite : public BoxObject {
public:
    Sprite(SheetRef sheet, std::vector<Sequence> sequences, double w, double h);

    void setSequence(const std::string& name);
    void play();
    void pause();
    void setFrame(int entry);
    bool isPlaying() const { return playing_; }
    const std::string& sequence() const;
    // The sheet frame shown now.
    int frame() const;
    // The 1-based entry of the current sequence.
    int entry() const { return entry_; }
    const SheetRef& currentSheet() const;
    const std::vector<Sequence>& sequences() const { return sequences_; }

    // Told of each phase as it happens; one that throws is reported and playback goes on.
    using SpriteListener = std::function<void(Sprite&, SpritePhase)>;
    void setSpriteListener(SpriteListener fn, std::source_location where = std::source_location::current()) {
        listener_ = std::move(fn);
        listenerSite_ = where;
    }

    // Advances playback to the clock time nowMs (called in the engine's advance phase).
    void advance(double nowMs);

private:
    const Sequence* current() const;
    void notify(SpritePhase phase);
    SheetRef sheet_;
    std::vector<Sequence> sequences_;
    int seq_ = 0;
    int entry_ = 1;
    bool playing_ = false;
    double startMs_ = 0.0;
    int startEntry_ = 1;
    // A play-once sequence ran out; play() restarts it at entry 1. setSequence and setFrame
    // clear it, so play() after them starts from the entry they set.
    bool finished_ = false;
    SpriteListener listener_;
    std::source_location listenerSite_;
};
using SpriteRef = std::shared_ptr<Sprite>;

class Polyline : public DisplayObject {
public:
    Polyline() : DisplayObject(ObjectKind::Polyline) {}
    std::vector<Point> points;
    double strokeWidth = 1.0;
    Color strokeColor;
    void setStroke(double r, double g, double b, double a = 1.0) {
        if (writable()) strokeColor = {r, g, b, a};
    }
    Bounds localBounds() const override;
    bool hasHitArea() const override { return false; }
    bool hitsLocal(Point) const override { return false; }
};
using PolylineRef = std::shared_ptr<Polyline>;

enum class TextAlign { Left, Center, Right };

class Text : public BoxObject {
public:
    Text() : BoxObject(ObjectKind::Text) {}
    const std::string& text() const { return text_; }
    void setText(std::string s);
    std::string font;
    double fontSize = 12.0;
    double wrapWidth = 0.0;  // 0 = no wrapping
    TextAlign align = TextAlign::Left;
    // Set by the text layout service: measured size in content units.
    void setMeasuredSize(double w, double h) {
        width_ = w;
        height_ = h;
    }
    std::uint64_t revision() const { return revision_; }

private:
    std::string text_;
    std::uint64_t revision_ = 0;
};
using TextRef = std::shared_ptr<Text>;

// Makes an object of type T and returns the shared handle.
template <class T, class... Args>
std::shared_ptr<T> make(Args&&... args) {
    return std::make_shared<T>(std::forward<Args>(args)...);
}

}  // namespace eng
