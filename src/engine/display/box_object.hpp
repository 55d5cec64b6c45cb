#pragma once
// Objects drawn in a w × h box about the anchor, and the two plain ones: images and rects
// (with corner offsets and texture fills).
#include <memory>
#include <optional>

#include "engine/display/object.hpp"

namespace eng {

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

}  // namespace eng
