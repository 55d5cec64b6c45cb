#pragma once
// A live skeleton: the current pose of every bone and slot of one SkeletonData, and the y-down
// world matrices a display layer needs to place one picture per slot. No drawing here: the display
// node asks for each slot's attachment, matrix and tint after updateWorldTransform().
// Single-threaded: call from the game thread only.
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/affine.hpp"
#include "engine/skeleton/skeleton_data.hpp"

namespace eng {

struct Bone {
    // Local pose, in the parent's frame (y up, degrees counter-clockwise), as timelines set it.
    double x = 0.0, y = 0.0, rotation = 0.0;
    double scaleX = 1.0, scaleY = 1.0, shearX = 0.0, shearY = 0.0;
    // World matrix in the skeleton group's space (y down): world = (a·x + b·y + worldX,
    // c·x + d·y + worldY) for a point (x, y) in the bone's frame.
    double a = 1.0, b = 0.0, c = 0.0, d = 1.0, worldX = 0.0, worldY = 0.0;

    // The world matrix as an Affine.
    Affine world() const { return {a, c, b, d, worldX, worldY}; }
};

struct Slot {
    SkeletonColor color;
    std::optional<std::string> attachmentName;     // nullopt = nothing shown
    const RegionAttachment* attachment = nullptr;  // null when the name resolves to no region
};

class Skeleton {
  public:
    // An empty skeleton: no bones, no slots; every call is harmless.
    Skeleton() = default;
    // Starts in the setup pose with world transforms computed.
    explicit Skeleton(std::shared_ptr<const SkeletonData> data);

    bool empty() const { return !data_; }
    const std::shared_ptr<const SkeletonData>& data() const { return data_; }

    void setToSetupPose();
    void setBonesToSetupPose();
    void setSlotsToSetupPose();
    // Bones parents first; the root is placed at the origin and mirrored into y down.
    void updateWorldTransform();

    std::span<Bone> bones() { return bones_; }
    std::span<const Bone> bones() const { return bones_; }
    std::span<Slot> slots() { return slots_; }
    std::span<const Slot> slots() const { return slots_; }
    std::size_t slotCount() const { return slots_.size(); }
    int findBone(std::string_view name) const { return data_ ? data_->findBone(name) : -1; }
    int findSlot(std::string_view name) const { return data_ ? data_->findSlot(name) : -1; }

    // Chooses the skin searched before "default"; an unknown name is logged and keeps the skin.
    bool setSkin(std::string_view name);
    // Shows the named attachment in a slot (nullopt clears it). A name no skin holds as a region
    // keeps the name but shows nothing. Out-of-range slots are ignored.
    void setAttachment(int slot, std::optional<std::string_view> name);

    // The current attachment's name in a slot; empty when none.
    std::string_view attachmentName(int slot) const;
    // The current attachment's region, or null (none, not a region, or slot out of range).
    const RegionAttachment* attachment(int slot) const;
    // The key of the picture to show: the region's path; empty when none.
    std::string_view picturePath(int slot) const;
    // The matrix that places a picture of natural size (naturalWidth, naturalHeight), drawn centred
    // on its own origin in content units (y down), into the skeleton group's space: the region's
    // offset, turn and scale, stretched to the region's size (natural size x the read scale when the
    // region has none). Identity when the slot shows nothing.
    Affine attachmentMatrix(int slot, double naturalWidth, double naturalHeight) const;
    // The tint of a slot's picture: slot colour x attachment colour.
    SkeletonColor tint(int slot) const;
    SlotBlend blend(int slot) const;

  private:
    const RegionAttachment* resolve(int slot, std::string_view name) const;
    bool validSlot(int slot) const { return slot >= 0 && static_cast<std::size_t>(slot) < slots_.size(); }

    std::shared_ptr<const SkeletonData> data_;
    const SkinData* skin_ = nullptr;
    std::vector<Bone> bones_;
    std::vector<Slot> slots_;
};

}  // namespace eng
