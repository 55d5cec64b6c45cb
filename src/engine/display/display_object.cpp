/*
 * Implements the behaviour of the display tree: property writes, matrices and bounds,
 * re-parenting, removal and sprite playback. Setters change nothing unless writable() holds, and
 * writes of x, y or rotation are then passed on to the attachments. Bounds travel upward, since a
 * group unites its children's local bounds through their local matrices, while contentMatrix()
 * climbs the parents to reach content space. Removal takes a whole subtree down, children first.
 * The removal hook, the clock and the default wrap modes are shared through the engine context:
 * static functions use the current one, objects the one they took at construction.
 */
#include "engine/display/display_object.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/core/engine_context.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/numbers.hpp"
#include "engine/core/log.hpp"

namespace eng {
namespace {

// The test is negated because comparisons with NaN are false: written as v < 0.0, NaN would pass
// both tests and be returned.
double clamp01(double v) {
    if (!(v >= 0.0)) return 0.0;  // NaN too
    return v > 1.0 ? 1.0 : v;
}
// Setters pass the field's present value as the fallback, which turns a NaN or infinite write into
// no change.
double finiteOr(double v, double fallback) { return std::isfinite(v) ? v : fallback; }
}  // namespace

// [SECTION] Bounds

void Bounds::add(Point p) {
    // The first point sets both extremes. Merging it with the zero defaults would stretch a box
    // around (5, 5) and (8, 8) back to the origin.
    if (empty) {
        xMin = xMax = p.x;
        yMin = yMax = p.y;
        empty = false;
        return;
    }
    xMin = std::min(xMin, p.x);
    yMin = std::min(yMin, p.y);
    xMax = std::max(xMax, p.x);
    yMax = std::max(yMax, p.y);
}

// Two opposite corners are enough because both boxes are axis-aligned. An empty box still has a
// position, which must not count as area.
void Bounds::add(const Bounds& o) {
    if (o.empty) return;
    add(Point{o.xMin, o.yMin});
    add(Point{o.xMax, o.yMax});
}

Bounds Bounds::transformed(const Affine& m) const {
    Bounds out;
    // An empty box stays empty and is placed where m sends the origin; its own coordinates are not
    // used.
    if (empty) {
        out.xMin = out.xMax = m.tx;
        out.yMin = out.yMax = m.ty;
        return out;
    }
    // All four corners are needed once m rotates. A unit box turned by 45 degrees is about 1.41
    // wide, yet its corners (0, 0) and (1, 1) land on the same x.
    out.add(m.apply(xMin, yMin));
    out.add(m.apply(xMax, yMin));
    out.add(m.apply(xMin, yMax));
    out.add(m.apply(xMax, yMax));
    return out;
}

double Mask::coverageAt(double px, double py) const {
    // Without a loaded picture the coverage is full, so the mask hides nothing until its pixels
    // are there.
    if (!picture || !picture->loaded) return 1.0;
    std::uint8_t c[4];
    // floor() sends -0.3 to pixel -1, where a plain cast would give 0.
    picture->pixelAt(clampToInt<int>(std::floor(px)), clampToInt<int>(std::floor(py)), c);
    // The weights add up to 1, so opaque white gives 1.0. A grey of 128 with alpha 128 gives about
    // 0.502 × 0.502 = 0.25.
    const double lum = (0.299 * c[0] + 0.587 * c[1] + 0.114 * c[2]) / 255.0;
    return lum * (c[3] / 255.0);
}

// [SECTION] DisplayObject

DisplayObject::DisplayObject(ObjectKind kind)
    : kind_(kind), context_(currentContextRef()), id_(context_->nextObjectId++) {}
DisplayObject::~DisplayObject() = default;

void DisplayObject::setRemovalHook(std::function<void(DisplayObject&)> hook) {
    currentContext().removalHook = std::move(hook);
}
void DisplayObject::setTimeSource(std::function<double()> now) { currentContext().timeSource = std::move(now); }
// Reads the current context's clock, and 0 when no time source is set.
double DisplayObject::timeNow() {
    const EngineContext& c = currentContext();
    return c.timeSource ? c.timeSource() : 0.0;
}
// Reads the clock of the object's own context, which need not be the one that is current at the
// time of the call.
double DisplayObject::clockNow() const { return context_->timeSource ? context_->timeSource() : 0.0; }

// Also runs when the written number was rejected as not finite, since the setters call it after
// the fallback. The list is walked in place, so a callback must leave this object's attachments as
// they are.
void DisplayObject::notifyTransform() {
    for (const auto& a : attachments_) a->onTransformWritten(*this);
}

void DisplayObject::setX(double v) {
    if (!writable()) return;
    x_ = finiteOr(v, x_);
    notifyTransform();
}
void DisplayObject::setY(double v) {
    if (!writable()) return;
    y_ = finiteOr(v, y_);
    notifyTransform();
}
// Each coordinate falls back separately, so (NaN, 5) moves only y. Attachments hear once, after
// both are stored, and never see a half-made move.
void DisplayObject::setPosition(double x, double y) {
    if (!writable()) return;
    x_ = finiteOr(x, x_);
    y_ = finiteOr(y, y_);
    notifyTransform();
}
void DisplayObject::setRotation(double deg) {
    if (!writable()) return;
    rotation_ = finiteOr(deg, rotation_);
    notifyTransform();
}
// Scale writes do not reach the attachments, unlike x, y and rotation.
void DisplayObject::setXScale(double v) {
    if (writable()) xScale_ = finiteOr(v, xScale_);
}
void DisplayObject::setYScale(double v) {
    if (writable()) yScale_ = finiteOr(v, yScale_);
}
void DisplayObject::setScale(double sx, double sy) {
    setXScale(sx);
    setYScale(sy);
}
void DisplayObject::setAnchor(double ax, double ay) {
    if (!writable()) return;
    anchorX_ = finiteOr(ax, anchorX_);
    anchorY_ = finiteOr(ay, anchorY_);
}
// NaN becomes 0 here rather than keeping the old alpha, because clamp01() has no fallback.
void DisplayObject::setAlpha(double v) {
    if (writable()) alpha_ = clamp01(v);
}
void DisplayObject::setVisible(bool v) {
    if (writable()) visible_ = v;
}
void DisplayObject::setHitTestable(bool v) {
    if (writable()) hitTestable_ = v;
}
void DisplayObject::setWidth(double w) {
    if (writable()) width_ = finiteOr(w, width_);
}
void DisplayObject::setHeight(double h) {
    if (writable()) height_ = finiteOr(h, height_);
}
void DisplayObject::setFillColor(double r, double g, double b, double a) {
    if (writable()) fill_ = {r, g, b, a};
}
void DisplayObject::setBlendMode(BlendMode m) {
    if (writable()) blend_ = m;
}
// Setting a mask switches masked hit testing on and clearing it switches that off, so a
// setHitTestMasked() call must come after this one to last.
void DisplayObject::setMask(MaskRef m) {
    if (!writable()) return;
    mask_ = std::move(m);
    hitTestMasked_ = static_cast<bool>(mask_);
}
void DisplayObject::setMaskX(double v) {
    if (writable()) maskX_ = finiteOr(v, maskX_);
}
void DisplayObject::setMaskY(double v) {
    if (writable()) maskY_ = finiteOr(v, maskY_);
}
// The lower limit keeps the scale above zero: 0 and negative numbers are stored as 1e-6.
void DisplayObject::setMaskScaleX(double v) {
    if (writable()) maskScaleX_ = std::max(1e-6, finiteOr(v, maskScaleX_));
}
void DisplayObject::setMaskScaleY(double v) {
    if (writable()) maskScaleY_ = std::max(1e-6, finiteOr(v, maskScaleY_));
}
void DisplayObject::setHitTestMasked(bool v) {
    if (writable()) hitTestMasked_ = v;
}
void DisplayObject::setMatrix(std::optional<Affine> m) {
    if (writable()) matrix_ = m;
}

// The object must be owned by a shared_ptr, or shared_from_this() throws. A second call returns at
// once.
void DisplayObject::removeSelf() {
    if (removed_) return;
    // Keep ourselves alive through the clean-up even if the parent held the last reference.
    auto keep = shared_from_this();
    if (parent_) parent_->removeChild(this);
    // Set before any callback runs, so a hook or attachment that calls removeSelf() again gets an
    // immediate return instead of a second clean-up.
    removed_ = true;
    onRemove();
    if (context_->removalHook) context_->removalHook(*this);
    // The callbacks run over a local list, so one that calls detach() does not disturb the walk.
    auto attachments = std::move(attachments_);
    attachments_.clear();
    for (const auto& a : attachments) a->onRemoved(*this);
    touchListeners_.clear();
    life_.close();
}

void DisplayObject::toFront() {
    if (!writable() || !parent_) return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [this](const ObjectRef& o) { return o.get() == this; });
    if (it == kids.end()) return;
    // Moves this child to the end and keeps the order of the rest: B in [A, B, C, D] gives [A, C,
    // D, B].
    std::rotate(it, it + 1, kids.end());
}

void DisplayObject::toBack() {
    if (!writable() || !parent_) return;
    auto& kids = parent_->children_;
    auto it = std::find_if(kids.begin(), kids.end(), [this](const ObjectRef& o) { return o.get() == this; });
    if (it == kids.end()) return;
    // The mirror case of toFront(): C in [A, B, C, D] gives [C, A, B, D].
    std::rotate(kids.begin(), it, it + 1);
}

Affine DisplayObject::localMatrix() const {
    // An explicit matrix replaces position, rotation and scale as a whole. Those fields keep their
    // numbers and count again once setMatrix() is given nullopt.
    if (matrix_) return *matrix_;
    return Affine::trs(x_, y_, rotation_, xScale_, yScale_);
}

Affine DisplayObject::contentMatrix() const {
    Affine m = localMatrix();
    // The childMatrix() of each parent sits between its own transform and the child's. With a
    // group at x = 100, a child offset of -20 and a child at x = 30, the child's origin lands at
    // 100 - 20 + 30 = 110. The walk ends at the ancestor without a parent and includes that one's
    // transform.
    for (const Group* p = parent_; p; p = p->parent_) m = p->localMatrix() * p->childMatrix() * m;
    return m;
}

Point DisplayObject::localToContent(double lx, double ly) const { return contentMatrix().apply(lx, ly); }

Point DisplayObject::contentToLocal(double cx, double cy) const {
    const Affine m = contentMatrix();
    // A scale of 0 leaves nothing to invert. The (0, 0) returned then looks the same as a real
    // result at the local origin.
    if (!m.invertible()) return {0.0, 0.0};
    return m.inverse().apply(cx, cy);
}

// The base object has no area; kinds with a shape override this.
Bounds DisplayObject::localBounds() const { return {}; }

Bounds DisplayObject::contentBounds() const {
    const Bounds lb = localBounds();
    // An object without area still reports where it is: a zero-sized box at its origin in content
    // space. The box keeps empty == true, so contains() stays false for it.
    if (lb.empty) {
        const Point o = localToContent(0, 0);
        Bounds b;
        b.xMin = b.xMax = o.x;
        b.yMin = b.yMax = o.y;
        return b;
    }
    return lb.transformed(contentMatrix());
}

bool DisplayObject::hitsLocal(Point p) const { return localBounds().contains(p); }

void DisplayObject::addTouchListener(const std::string& key, TouchListener fn, ScopeToken scope,
                                     std::source_location where) {
    if (!writable()) return;
    // A registration whose scope has closed was dropped: its key is free again (a scene that
    // comes back registers under the key of its earlier visit).
    std::erase_if(touchListeners_, [&](const KeyedListener& l) { return l.key == key && !l.scope.isOpen(); });
    // While a key's scope is open its first listener stays and the new one is dropped silently. To
    // replace it, call removeTouchListener() first.
    for (const auto& l : touchListeners_)
        if (l.key == key) return;
    touchListeners_.push_back({key, std::move(fn), std::move(scope), where});
}

void DisplayObject::removeTouchListener(const std::string& key) {
    std::erase_if(touchListeners_, [&](const KeyedListener& l) { return l.key == key; });
}

// Entries whose scope has closed stay in the list until their key is registered again or removed,
// so a non-empty list alone proves nothing.
bool DisplayObject::hasTouchListeners() const {
    for (const auto& l : touchListeners_)
        if (l.scope.isOpen()) return true;
    return false;
}

void DisplayObject::attach(std::shared_ptr<Attachment> a) {
    if (writable()) attachments_.push_back(std::move(a));
}

// Only drops the object's reference; onRemoved() is not called, so the caller must do any
// clean-up.
void DisplayObject::detach(const Attachment* a) {
    std::erase_if(attachments_, [a](const auto& p) { return p.get() == a; });
}

bool DisplayObject::getProp(Prop p, double& out) const {
    switch (p) {
        case Prop::X: out = x_; return true;
        case Prop::Y: out = y_; return true;
        case Prop::Rotation: out = rotation_; return true;
        case Prop::Alpha: out = alpha_; return true;
        case Prop::XScale: out = xScale_; return true;
        case Prop::YScale: out = yScale_; return true;
        // Scale reads xScale alone although setProp() writes both axes. With xScale 2 and yScale 1
        // it reads 2, and writing that back makes both 2.
        case Prop::Scale: out = xScale_; return true;
        case Prop::MaskX: out = maskX_; return true;
        case Prop::MaskY: out = maskY_; return true;
        case Prop::MaskScaleX: out = maskScaleX_; return true;
        case Prop::MaskScaleY: out = maskScaleY_; return true;
        // Goes through the virtual width(), so a group reports the extent of its children.
        case Prop::Width: out = width(); return true;
        case Prop::Height: out = height(); return true;
        default: return false;
    }
}

// The result says whether the property is known here, not whether the number was stored: a write
// to a removed object, or a width given to a plain group, still returns true.
bool DisplayObject::setProp(Prop p, double v) {
    switch (p) {
        case Prop::X: setX(v); return true;
        case Prop::Y: setY(v); return true;
        case Prop::Rotation: setRotation(v); return true;
        case Prop::Alpha: setAlpha(v); return true;
        case Prop::XScale: setXScale(v); return true;
        case Prop::YScale: setYScale(v); return true;
        case Prop::Scale: setScale(v, v); return true;
        case Prop::MaskX: setMaskX(v); return true;
        case Prop::MaskY: setMaskY(v); return true;
        case Prop::MaskScaleX: setMaskScaleX(v); return true;
        case Prop::MaskScaleY: setMaskScaleY(v); return true;
        case Prop::Width: setWidth(v); return true;
        case Prop::Height: setHeight(v); return true;
        default: return false;
    }
}

// [SECTION] Group

bool Group::insert(const ObjectRef& child) { return insert(numChildren() + 1, child); }

bool Group::insert(int index, const ObjectRef& child) {
    if (!child || removed_ || child->removed_) {
        log("display: refused to insert a removed or empty object");
        return false;
    }
    if (child.get() == this) {
        log("display: refused to insert a group into itself");
        return false;
    }
    // Climbs from this group to the root. Accepting an ancestor as a child would close a ring of
    // parents, and walks such as contentMatrix() would never end.
    for (const Group* p = this; p; p = p->parent_) {
        if (p == child.get()) {
            log("display: refused to insert a group into its own descendant");
            return false;
        }
    }
    // The copy is needed because child may refer to the very slot in the old parent's list that
    // removeChild() erases, and that slot may hold the last reference.
    ObjectRef keep = child;
    if (child->parent_) child->parent_->removeChild(child.get());
    // Counted after the child has left its old place, so a move within one group uses the
    // shortened list. Moving A in [A, B, C] to index 2 gives [B, A, C], and to index 3 gives [B,
    // C, A].
    const int n = numChildren();
    const int pos = index <= 1 ? 0 : (index > n ? n : index - 1);
    children_.insert(children_.begin() + pos, keep);
    keep->parent_ = this;
    // A body follows the kept local numbers.
    for (const auto& a : keep->attachments_) a->onTransformWritten(*keep);
    return true;
}

ObjectRef Group::child(int index) const {
    if (index < 1 || index > numChildren()) return nullptr;
    return children_[index - 1];
}

int Group::indexOf(const DisplayObject* c) const {
    for (int i = 0; i < numChildren(); ++i)
        if (children_[i].get() == c) return i + 1;
    return 0;
}

// Only unlinks the child, which stays usable; insert() relies on this to move objects. The back
// pointer is cleared before the erase, as that may destroy the child.
void Group::removeChild(DisplayObject* c) {
    auto it = std::find_if(children_.begin(), children_.end(), [c](const ObjectRef& o) { return o.get() == c; });
    if (it == children_.end()) return;
    (*it)->parent_ = nullptr;
    children_.erase(it);
}

void Group::setAnchorChildren(bool on) {
    if (writable()) anchorChildren_ = on;
}

// Works in the frame before childOffset() is applied. Emitters and liquids are left out, as are
// children with empty bounds, so an empty group parked far away does not stretch the result.
// Hidden children do count.
Bounds Group::childrenBounds() const {
    Bounds b;
    for (const auto& c : children_) {
        if (c->kind() == ObjectKind::Emitter || c->kind() == ObjectKind::Liquid) continue;
        const Bounds lb = c->localBounds();
        if (lb.empty && (c->kind() == ObjectKind::Group || c->kind() == ObjectKind::Container)) continue;
        if (lb.empty) continue;
        b.add(lb.transformed(c->localMatrix()));
    }
    return b;
}

// Moves the anchor point of the children's bounds to the group's origin. Children spanning x from
// 10 to 110 with anchorX 0.5 get -(10 + 50) = -60 and then span -50 to 50. It must start from
// childrenBounds(), because localBounds() calls this method and would recurse without end.
Point Group::childOffset() const {
    if (!anchorChildren_) return {0.0, 0.0};
    const Bounds b = childrenBounds();
    if (b.empty) return {0.0, 0.0};
    return {-(b.xMin + anchorX_ * b.width()), -(b.yMin + anchorY_ * b.height())};
}

Bounds Group::localBounds() const {
    const Bounds b = childrenBounds();
    if (b.empty) return b;
    const Point o = childOffset();
    return b.transformed(Affine::translate(o.x, o.y));
}

// The children are moved out and lose their parent pointer first, so each removeSelf() skips
// removeChild() and cannot change the list being walked. As removeSelf() calls this before the
// removal hook, the hook hears of children before their group.
void Group::onRemove() {
    auto kids = std::move(children_);
    children_.clear();
    for (const auto& c : kids) {
        c->parent_ = nullptr;
        c->removeSelf();
    }
}

// [SECTION] Container

void Container::setWidth(double w) {
    // Stores the size, where Group ignores such writes because its size follows from its children.
    if (writable()) width_ = finiteOr(w, width_);
}
void Container::setHeight(double h) {
    if (writable()) height_ = finiteOr(h, height_);
}
Bounds Container::clipRect() const {
    Bounds b;
    // The anchor splits the size around the origin: width 200 with anchorX 0.25 spans -50 to 150.
    b.add(Point{-anchorX_ * width_, -anchorY_ * height_});
    b.add(Point{(1 - anchorX_) * width_, (1 - anchorY_) * height_});
    return b;
}
// Independent of the children and never empty, so a container without children still counts in its
// parent's bounds.
Bounds Container::localBounds() const { return clipRect(); }

// [SECTION] BoxObject

Bounds BoxObject::box() const {
    Bounds b;
    // Asks the virtual getters, not the fields, so a subclass that overrides its size gets a
    // matching box.
    const double w = width(), h = height();
    b.add(Point{-anchorX_ * w, -anchorY_ * h});
    b.add(Point{(1 - anchorX_) * w, (1 - anchorY_) * h});
    return b;
}
Bounds BoxObject::localBounds() const { return box(); }
// Tests the plain box and not localBounds(), so an image's corner offsets do not shift the area
// tested here.
bool BoxObject::hitsLocal(Point p) const { return box().contains(p); }
// The centre in local coordinates, which depends on the anchor: width 100 gives x = 50 with
// anchorX 0, and 0 with anchorX 0.5.
Point BoxObject::maskCentre() const {
    const Bounds b = box();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// [SECTION] Image

Image::Image(PictureRef pic, double w, double h) : BoxObject(ObjectKind::Image), picture_(std::move(pic)) {
    width_ = w;
    height_ = h;
}

// Members are initialised in declaration order, so picture_ must stay declared before sheet_: it
// reads the parameter that sheet_ then moves from.
Image::Image(SheetRef sheet, int frame, double w, double h)
    : BoxObject(ObjectKind::Image), picture_(sheet ? sheet->picture : nullptr), sheet_(std::move(sheet)), frame_(frame) {
    width_ = w;
    height_ = h;
}

void Image::setSheetFrame(int frame) {
    if (writable()) frame_ = frame;
}

void Image::setCorners(const CornerOffsets& c) {
    if (writable()) corners_ = c;
}

Bounds Image::localBounds() const {
    Bounds b = box();
    if (!corners_.any()) return b;
    Bounds out;
    // Corners run from (xMin, yMin) through (xMin, yMax) and (xMax, yMax) to (xMax, yMin). The
    // result encloses the shifted corners: a box from 0 to 100 with only x3 = 20 reaches 120.
    out.add(Point{b.xMin + corners_.x1, b.yMin + corners_.y1});
    out.add(Point{b.xMin + corners_.x2, b.yMax + corners_.y2});
    out.add(Point{b.xMax + corners_.x3, b.yMax + corners_.y3});
    out.add(Point{b.xMax + corners_.x4, b.yMin + corners_.y4});
    return out;
}

bool Image::getProp(Prop p, double& out) const {
    switch (p) {
        case Prop::X1: out = corners_.x1; return true;
        case Prop::Y1: out = corners_.y1; return true;
        case Prop::X2: out = corners_.x2; return true;
        case Prop::Y2: out = corners_.y2; return true;
        case Prop::X3: out = corners_.x3; return true;
        case Prop::Y3: out = corners_.y3; return true;
        case Prop::X4: out = corners_.x4; return true;
        case Prop::Y4: out = corners_.y4; return true;
        default: return DisplayObject::getProp(p, out);
    }
}

bool Image::setProp(Prop p, double v) {
    // Checked before the property is looked at, so a NaN alpha leaves an image unchanged, while
    // setAlpha() itself would store 0.
    if (!std::isfinite(v)) return true;
    double* slot = nullptr;
    switch (p) {
        case Prop::X1: slot = &corners_.x1; break;
        case Prop::Y1: slot = &corners_.y1; break;
        case Prop::X2: slot = &corners_.x2; break;
        case Prop::Y2: slot = &corners_.y2; break;
        case Prop::X3: slot = &corners_.x3; break;
        case Prop::Y3: slot = &corners_.y3; break;
        case Prop::X4: slot = &corners_.x4; break;
        case Prop::Y4: slot = &corners_.y4; break;
        default: return DisplayObject::setProp(p, v);
    }
    // Tested last, so a known corner property returns true even when the write is refused.
    if (writable()) *slot = v;
    return true;
}

// [SECTION] Rect

void Rect::setDefaultWrap(WrapMode x, WrapMode y) {
    currentContext().wrapX = x;
    currentContext().wrapY = y;
}
WrapMode Rect::defaultWrapX() { return currentContext().wrapX; }
WrapMode Rect::defaultWrapY() { return currentContext().wrapY; }

void Rect::setTextureFill(std::optional<TextureFill> f) {
    if (!writable()) return;
    // The context's defaults at this moment overwrite the wrap modes passed in. A later
    // setDefaultWrap() does not reach fills already set.
    if (f) {
        f->wrapX = context().wrapX;
        f->wrapY = context().wrapY;
    }
    texFill_ = std::move(f);
}

namespace {
// Brings an offset into one period, which is 2 for mirrored wrapping because the picture and its
// mirror image repeat together. 1.25 becomes 0.25 when repeating but stays 1.25 when mirrored;
// fmod() keeps the sign, so -0.25 needs the added period and becomes 0.75 or 1.75.
double wrapOffset(double v, WrapMode m) {
    const double period = m == WrapMode::MirroredRepeat ? 2.0 : 1.0;
    const double r = std::fmod(v, period);
    return r < 0 ? r + period : r;
}
}  // namespace

bool Rect::getProp(Prop p, double& out) const {
    // Without a texture fill these properties are unknown, and the base class answers false.
    if (texFill_) {
        switch (p) {
            case Prop::FillOffsetX: out = texFill_->offsetX; return true;
            case Prop::FillOffsetY: out = texFill_->offsetY; return true;
            case Prop::FillScaleX: out = texFill_->scaleX; return true;
            case Prop::FillScaleY: out = texFill_->scaleY; return true;
            case Prop::FillRotation: out = texFill_->rotationDeg; return true;
            default: break;
        }
    }
    return DisplayObject::getProp(p, out);
}

bool Rect::setProp(Prop p, double v) {
    if (texFill_ && std::isfinite(v)) {
        switch (p) {
            case Prop::FillOffsetX:
                // Wrapped on writing, so reading back can differ from what was written: 1.25 reads
                // as 0.25 under Repeat.
                if (writable()) texFill_->offsetX = wrapOffset(v, texFill_->wrapX);
                return true;
            case Prop::FillOffsetY:
                if (writable()) texFill_->offsetY = wrapOffset(v, texFill_->wrapY);
                return true;
            case Prop::FillScaleX:
                if (writable()) texFill_->scaleX = v;
                return true;
            case Prop::FillScaleY:
                if (writable()) texFill_->scaleY = v;
                return true;
            case Prop::FillRotation:
                if (writable()) texFill_->rotationDeg = v;
                return true;
            default: break;
        }
    }
    return DisplayObject::setProp(p, v);
}

// [SECTION] Circle

Bounds Circle::localBounds() const {
    Bounds b;
    b.add(Point{-radius_, -radius_});
    b.add(Point{radius_, radius_});
    return b;
}
// Compares squares, which avoids the root, and counts the rim as a hit. The corners of the
// bounding box are outside.
bool Circle::hitsLocal(Point p) const { return p.x * p.x + p.y * p.y <= radius_ * radius_; }

// [SECTION] Sprite

Sprite::Sprite(SheetRef sheet, std::vector<Sequence> sequences, double w, double h)
    : BoxObject(ObjectKind::Sprite), sheet_(std::move(sheet)), sequences_(std::move(sequences)) {
    width_ = w;
    height_ = h;
    // Guarantees at least one sequence, so current() has something to point at. It reads sheet_
    // since the parameter has been moved from, and a missing sheet counts as one frame.
    if (sequences_.empty()) {
        Sequence all;
        all.name = "default";
        all.start = 1;
        all.count = sheet_ ? std::max(1, sheet_->frameCount) : 1;
        sequences_.push_back(all);
    }
}

const Sequence* Sprite::current() const { return sequences_.empty() ? nullptr : &sequences_[seq_]; }

const std::string& Sprite::sequence() const {
    // Static, so that the returned reference outlives the call.
    static const std::string none;
    return current() ? current()->name : none;
}

const SheetRef& Sprite::currentSheet() const {
    const Sequence* s = current();
    // A sequence's own sheet takes precedence over the sprite's.
    return (s && s->sheet) ? s->sheet : sheet_;
}

int Sprite::frame() const {
    const Sequence* s = current();
    if (!s || s->entries() == 0) return 1;
    // entry_ is a 1-based place in the sequence; frameAt() turns it into a sheet frame.
    return s->frameAt(std::clamp(entry_, 1, s->entries()));
}

void Sprite::notify(SpritePhase phase) {
    if (!listener_) return;
    // Game code: a throwing listener is reported and playback goes on. A copy, as the listener
    // may replace itself.
    const SpriteListener fn = listener_;
    guarded("sprite listener", listenerSite_, [&] { fn(*this, phase); });
}

void Sprite::setSequence(const std::string& name) {
    if (!writable()) return;
    for (std::size_t i = 0; i < sequences_.size(); ++i) {
        if (sequences_[i].name == name) {
            // Selecting a sequence rewinds and stops it, even if it was already current; play()
            // must follow. The first match wins among equal names, and an unknown name leaves
            // playback as it was.
            seq_ = static_cast<int>(i);
            entry_ = 1;
            playing_ = false;
            finished_ = false;
            return;
        }
    }
    log("sprite: unknown sequence '", name, "' ignored");
}

void Sprite::play() {
    if (!writable()) return;
    const Sequence* s = current();
    if (!s) return;
    // A finished run starts over, while a paused one goes on from its present entry.
    if (!playing_ && finished_) entry_ = 1;
    finished_ = false;
    playing_ = true;
    // Start time and start entry belong together: advance() derives the position from this pair,
    // so loops are counted afresh from each play().
    startMs_ = clockNow();
    startEntry_ = entry_;
    notify(SpritePhase::Began);
}

void Sprite::pause() {
    if (writable()) playing_ = false;
}

void Sprite::setFrame(int e) {
    if (!writable()) return;
    const Sequence* s = current();
    if (!s) return;
    // The inner max() keeps the upper limit at 1 or more, since std::clamp needs its limits in
    // order.
    entry_ = std::clamp(e, 1, std::max(1, s->entries()));
    // A jump leaves the finished state: the next play() starts from the entry jumped to.
    finished_ = false;
    // Moves the starting pair to the jump; otherwise the next advance() would return to the old
    // timeline.
    if (playing_) {
        startMs_ = clockNow();
        startEntry_ = entry_;
    }
}

void Sprite::advance(double nowMs) {
    if (!playing_ || removed_) return;
    const Sequence* s = current();
    if (!s || s->entries() <= 0) return;
    const int n = s->entries();
    // timeMs covers one whole pass: 800 ms over 8 entries gives 100 ms each, so 250 ms after
    // starting at entry 1 the sprite shows entry 3. Without a time, entries change 60 times a
    // second.
    const double perEntry = s->timeMs > 0 ? s->timeMs / n : 1000.0 / 60.0;
    // Entries elapsed since play(), counted from the entry play() started at.
    const double elapsed = std::max(0.0, nowMs - startMs_);
    // The small addition stops rounding from holding back a step that is due, as when a quotient
    // of 3 comes out just below it.
    const auto steps = clampToInt<long long>(std::floor(elapsed / perEntry + 1e-9));
    // Capping steps at the maximum less n leaves room to add startEntry_ - 1 without overflow.
    const long long absolute = std::min(steps, std::numeric_limits<long long>::max() - n) + (startEntry_ - 1);  // 0-based entry index across passes
    // A loopCount of 0 or less runs on without end. With 4 entries and 2 loops from entry 1, the
    // end comes at absolute 8, after the last entry has had its full time. State is settled before
    // the notice, so a listener may call play() from it.
    if (s->loopCount > 0 && absolute >= static_cast<long long>(n) * s->loopCount) {
        entry_ = n;
        playing_ = false;
        finished_ = true;
        notify(SpritePhase::Ended);
        return;
    }
    const int e = static_cast<int>(absolute % n) + 1;
    if (e != entry_) {
        // A smaller entry means the pass wrapped. One call sends at most one notice however many
        // entries went by, and none if it lands on the same entry.
        const bool looped = e < entry_;
        entry_ = e;
        notify(looped ? SpritePhase::Loop : SpritePhase::Next);
    }
}

// [SECTION] Polyline, Text

Bounds Polyline::localBounds() const {
    Bounds b;
    // Widens every point by half the stroke, so a straight horizontal line still has height. No
    // points leave the bounds empty.
    const double h = strokeWidth / 2;
    for (const Point& p : points) {
        b.add(Point{p.x - h, p.y - h});
        b.add(Point{p.x + h, p.y + h});
    }
    return b;
}

void Text::setText(std::string s) {
    if (!writable()) return;
    text_ = std::move(s);
    // Goes up on each accepted write, even when the new text equals the old.
    ++revision_;
}

}  // namespace eng
