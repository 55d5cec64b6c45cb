#pragma once
// A skeleton on the stage: a group the caller places, scales, fades and fronts, with one picture
// per attachment shown in matrix mode. The game drives it from its own frame listeners with
// update → apply → updateWorldTransform; the engine never advances it. Once its group is removed,
// all three are ignored.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/skeleton/animation_state.hpp"
#include "engine/skeleton/skeleton.hpp"

namespace eng {

class SkeletonView {
public:
    // Makes the picture for an attachment (called once per attachment, on first use); the result
    // is drawn centred on its origin at its natural size, and the skeleton stretches it.
    using PictureFactory = std::function<ImageRef(const std::string& attachmentName)>;

    // data may be null (a missing or broken file): an empty skeleton that draws nothing.
    SkeletonView(std::shared_ptr<const SkeletonData> data, PictureFactory factory);

    const GroupRef& group() const { return group_; }
    Skeleton& skeleton() { return *skeleton_; }
    AnimationState& state() { return *state_; }
    // Shared, so game globals can hold the skeleton and its state beyond this view.
    const std::shared_ptr<Skeleton>& skeletonRef() const { return skeleton_; }
    const std::shared_ptr<AnimationState>& stateRef() const { return state_; }
    bool isEmpty() const { return !data_; }

    void update(double seconds);
    void apply();
    // Poses the bones, then places, tints and shows each slot's current attachment picture.
    void updateWorldTransform();

private:
    bool dead() const { return group_->isRemoved(); }
    std::shared_ptr<const SkeletonData> data_;
    std::shared_ptr<Skeleton> skeleton_;
    std::shared_ptr<AnimationState> state_;
    PictureFactory factory_;
    GroupRef group_;
    std::vector<GroupRef> slotGroups_;
    std::vector<std::map<std::string, ImageRef, std::less<>>> slotPictures_;
};
using SkeletonViewRef = std::shared_ptr<SkeletonView>;

}  // namespace eng
