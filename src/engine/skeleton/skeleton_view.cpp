/*
 * Turns a skeleton's pose into placed, tinted pictures. Time goes into the animation state, apply
 * hands the skeleton to that state, and the world-transform step reads each slot back and updates
 * its picture. Pictures are made on demand and kept per slot, so a swapped-out attachment is
 * hidden rather than removed.
 */
#include "engine/skeleton/skeleton_view.hpp"

#include <cmath>

namespace eng {

SkeletonView::SkeletonView(std::shared_ptr<const SkeletonData> data, PictureFactory factory)
    : data_(data),
      skeleton_(data ? std::make_shared<Skeleton>(data) : std::make_shared<Skeleton>()),
      state_(data ? std::make_shared<AnimationState>(data) : std::make_shared<AnimationState>()),
      factory_(std::move(factory)),
      group_(make<Group>()) {
    // Without data the count is 0, so no slot groups are made.
    const int slots = data_ ? skeleton_->slotCount() : 0;
    // One group per slot keeps the draw order of the slots whatever attachments come and go.
    for (int i = 0; i < slots; ++i) {
        auto g = make<Group>();
        group_->insert(g);
        slotGroups_.push_back(g);
    }
    slotPictures_.resize(static_cast<std::size_t>(slots));
    // Posing here puts the setup attachments on the stage before the caller's first update.
    skeleton_->setToSetupPose();
    updateWorldTransform();
}

void SkeletonView::update(double seconds) {
    if (!dead()) state_->update(seconds);
}

void SkeletonView::apply() {
    if (!dead()) state_->apply(*skeleton_);
}

void SkeletonView::updateWorldTransform() {
    if (dead() || !data_) return;
    skeleton_->updateWorldTransform();
    for (int i = 0; i < static_cast<int>(slotGroups_.size()); ++i) {
        const std::string_view name = skeleton_->attachmentName(i);
        const std::string_view path = skeleton_->picturePath(i);
        auto& pictures = slotPictures_[static_cast<std::size_t>(i)];
        ImageRef shown;
        if (!name.empty() && skeleton_->attachment(i)) {
            // Two attachment names in one slot that share a path also share one picture.
            const std::string key(path.empty() ? name : path);
            auto it = pictures.find(key);
            if (it == pictures.end()) {
                ImageRef pic = factory_ ? factory_(key) : nullptr;
                if (pic) {
                    pic->setAnchor(0.5, 0.5);
                    slotGroups_[static_cast<std::size_t>(i)]->insert(pic);
                }
                // A null result is stored too, so the factory is not asked again for this key in
                // this slot.
                it = pictures.emplace(key, pic).first;
            }
            shown = it->second;
        }
        // With nothing to show, shown is null and matches no picture, so the whole slot is hidden.
        for (auto& [k, pic] : pictures) {
            if (!pic) continue;
            pic->setVisible(pic == shown);
        }
        if (!shown) continue;
        shown->setMatrix(skeleton_->attachmentMatrix(i, shown->width(), shown->height()));
        const SkeletonColor c = skeleton_->tint(i);
        shown->setFillColor(c.r, c.g, c.b, c.a);
        switch (skeleton_->blend(i)) {
            case SlotBlend::Normal: shown->setBlendMode(BlendMode::Normal); break;
            case SlotBlend::Additive: shown->setBlendMode(BlendMode::Add); break;
            case SlotBlend::Multiply: shown->setBlendMode(BlendMode::Multiply); break;
            case SlotBlend::Screen: shown->setBlendMode(BlendMode::Screen); break;
        }
    }
}

}  // namespace eng
