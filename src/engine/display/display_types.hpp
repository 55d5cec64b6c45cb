#pragma once
// The display list's small types: colours, blend modes, object kinds, bounds, tweenable
// properties, masks and object attachments (display_object.hpp has the whole list).
#include <cstdint>
#include <functional>
#include <memory>

#include "engine/core/affine.hpp"
#include "engine/display/picture.hpp"

namespace eng {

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

}  // namespace eng
