/*
 * Holds the live pose of one shared SkeletonData and turns it into world matrices, attachments and
 * tints per slot. Callers change local bone values or slots, then run updateWorldTransform()
 * before asking for matrices, since nothing here recomputes them on demand. A slot keeps both the
 * attachment's name and the region found for it, so a change of skin can look the same name up
 * again. The region and skin pointers point into the data, which the shared pointer keeps alive.
 */
#include "engine/skeleton/skeleton.hpp"

#include <cmath>

#include "engine/core/log.hpp"

namespace eng {
namespace {

constexpr double kDegToRad = M_PI / 180.0;

// Where the root sits in the skeleton's group: at the origin, with y mirrored so that the file's
// y-up data shows upright on a y-down screen.
constexpr double kRootX = 0.0, kRootY = 0.0, kRootScaleX = 1.0, kRootScaleY = -1.0;

}  // namespace

// With null data the bone and slot vectors stay empty, so validSlot() refuses every index and the
// slot queries never reach data_.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
    if (!data_) return;
    bones_.resize(data_->bones.size());
    slots_.resize(data_->slots.size());
    setToSetupPose();
    updateWorldTransform();
}

void Skeleton::setToSetupPose() {
    setBonesToSetupPose();
    setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
    if (!data_) return;
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        const BoneData& s = data_->bones[i];
        Bone& b = bones_[i];
        b.x = s.x;
        b.y = s.y;
        b.rotation = s.rotation;
        b.scaleX = s.scaleX;
        b.scaleY = s.scaleY;
        b.shearX = s.shearX;
        b.shearY = s.shearY;
    }
}

// Goes through setAttachment(), so setup names are looked up in the skin chosen now; the skin
// itself is not reset.
void Skeleton::setSlotsToSetupPose() {
    if (!data_) return;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        const SlotData& s = data_->slots[i];
        slots_[i].color = s.color;
        if (s.attachment) {
            setAttachment(static_cast<int>(i), std::string_view(*s.attachment));
        } else {
            setAttachment(static_cast<int>(i), std::nullopt);
        }
    }
}

void Skeleton::updateWorldTransform() {
    if (!data_) return;
    for (std::size_t i = 0; i < bones_.size(); ++i) {
        Bone& b = bones_[i];
        // The x and y axes get separate angles, which is how shear enters: with rotation 30 and
        // shearY 10 the x axis points at 30 degrees and the y axis at 130.
        const double rx = (b.rotation + b.shearX) * kDegToRad;
        const double ry = (b.rotation + 90.0 + b.shearY) * kDegToRad;
        const double la = std::cos(rx) * b.scaleX, lb = std::cos(ry) * b.scaleY;
        const double lc = std::sin(rx) * b.scaleX, ld = std::sin(ry) * b.scaleY;
        const int parent = data_->bones[i].parent;
        // Each bone without a parent takes the root mirror. Unrotated and unscaled it gets a = 1
        // and d = -1, so a child at (10, 5) lands at (10, -5), and deeper bones inherit the flip
        // through the product below.
        if (parent < 0) {
            b.a = la * kRootScaleX;
            b.b = lb * kRootScaleX;
            b.c = lc * kRootScaleY;
            b.d = ld * kRootScaleY;
            b.worldX = b.x * kRootScaleX + kRootX;
            b.worldY = b.y * kRootScaleY + kRootY;
            continue;
        }
        // Parents come first, so the parent's world matrix is already this frame's.
        const Bone& p = bones_[static_cast<std::size_t>(parent)];
        b.worldX = p.a * b.x + p.b * b.y + p.worldX;
        b.worldY = p.c * b.x + p.d * b.y + p.worldY;
        b.a = p.a * la + p.b * lc;
        b.b = p.a * lb + p.b * ld;
        b.c = p.c * la + p.d * lc;
        b.d = p.c * lb + p.d * ld;
    }
}

bool Skeleton::setSkin(std::string_view name) {
    if (!data_) return false;
    const SkinData* skin = data_->findSkin(name);
    if (!skin) {
        log("skeleton: unknown skin '", name, "'");
        return false;
    }
    // Slots showing a name are looked up again, including those whose name found no region before.
    // Slots that were cleared stay cleared.
    skin_ = skin;
    for (std::size_t i = 0; i < slots_.size(); ++i) {
        if (slots_[i].attachmentName)
            slots_[i].attachment = resolve(static_cast<int>(i), *slots_[i].attachmentName);
    }
    return true;
}

const RegionAttachment* Skeleton::resolve(int slot, std::string_view name) const {
    if (!data_) return nullptr;
    // The chosen skin wins; a name it lacks falls through to the default skin, so a skin need only
    // hold what differs.
    if (skin_) {
        if (const RegionAttachment* r = skin_->find(slot, name)) return r;
    }
    if (const SkinData* def = data_->defaultSkin()) return def->find(slot, name);
    return nullptr;
}

void Skeleton::setAttachment(int slot, std::optional<std::string_view> name) {
    if (!validSlot(slot)) return;
    Slot& s = slots_[static_cast<std::size_t>(slot)];
    if (!name) {
        s.attachmentName.reset();
        s.attachment = nullptr;
        return;
    }
    // The string is copied only when it differs, so showing the same name repeatedly does not
    // allocate.
    if (!s.attachmentName || *s.attachmentName != *name) s.attachmentName = std::string(*name);
    s.attachment = resolve(slot, *name);
}

// The view points into the slot's own string and holds only until that slot's name changes.
std::string_view Skeleton::attachmentName(int slot) const {
    if (!validSlot(slot)) return {};
    const auto& name = slots_[static_cast<std::size_t>(slot)].attachmentName;
    return name ? std::string_view(*name) : std::string_view();
}

const RegionAttachment* Skeleton::attachment(int slot) const {
    return validSlot(slot) ? slots_[static_cast<std::size_t>(slot)].attachment : nullptr;
}

std::string_view Skeleton::picturePath(int slot) const {
    const RegionAttachment* r = attachment(slot);
    return r ? std::string_view(r->path) : std::string_view();
}

Affine Skeleton::attachmentMatrix(int slot, double naturalWidth, double naturalHeight) const {
    const RegionAttachment* r = attachment(slot);
    if (!r) return Affine{};
    // A non-null region proves the slot index valid and data_ set, so both lookups need no further
    // check.
    const Bone& bone = bones_[static_cast<std::size_t>(data_->slots[static_cast<std::size_t>(slot)].bone)];
    // Stretch the picture to the region's size; without one (or without a known natural size) the
    // read scale applies to the natural size.
    const auto fit = [&](const std::optional<double>& size, double natural) {
        return size && natural > 0.0 ? *size / natural : data_->scale;
    };
    const double sx = r->scaleX * fit(r->width, naturalWidth);
    // The picture is y down and the bone frame y up: flip it here so that, with the root's mirror,
    // the picture stands upright.
    const double sy = -r->scaleY * fit(r->height, naturalHeight);
    // Read from right to left: the picture is scaled, turned, moved to its offset in the bone's
    // frame, then carried by the bone. A region 100 wide with a picture 50 wide is stretched by 2
    // before that.
    return bone.world() * Affine::translate(r->x, r->y) * Affine::rotateDeg(r->rotation) *
           Affine::scale(sx, sy);
}

SkeletonColor Skeleton::tint(int slot) const {
    if (!validSlot(slot)) return {};
    SkeletonColor c = slots_[static_cast<std::size_t>(slot)].color;
    if (const RegionAttachment* r = attachment(slot)) {
        c.r *= r->color.r;
        c.g *= r->color.g;
        c.b *= r->color.b;
        c.a *= r->color.a;
    }
    return c;
}

SlotBlend Skeleton::blend(int slot) const {
    return validSlot(slot) ? data_->slots[static_cast<std::size_t>(slot)].blend : SlotBlend::Normal;
}

}  // namespace eng
