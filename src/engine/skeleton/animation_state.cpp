/*
 * Samples keyed timelines into a skeleton's bones, slot colours and attachments, and runs the
 * single track that decides which animation and time to sample. A set or add request becomes an
 * entry in a slot table, and the current, queued and deferred lists hold only handles to it.
 * Advancing the track moves the current entry's time, fires listeners and hands over to the queue.
 * Applying it only turns the resulting time into a pose, so a frame updates first and applies
 * afterwards. Listeners may call back into the track at these points, so handles are checked again
 * after a complete and requests made during an end are parked.
 */
#include "engine/skeleton/animation_state.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"

namespace eng {
namespace {

constexpr double kFirstUpdateMaxSeconds = 1.0 / 60.0;

// NaN fails both comparisons and comes back unchanged.
double clamp01(double v) { return v < 0.0 ? 0.0 : (v > 1.0 ? 1.0 : v); }

// Index of the last key at or before `time`, or -1 before the first key.
template <class Key>
int keyBefore(const std::vector<Key>& keys, double time) {
    // Finds the first key strictly later than `time`, so keys must be sorted by time. With keys at
    // 0, 1 and 2 and time 1 it stops at index 2 and the result is 1. Of several keys at the same
    // time the last one wins, and an empty list gives -1.
    const auto it =
        std::upper_bound(keys.begin(), keys.end(), time, [](double t, const Key& k) { return t < k.time; });
    return static_cast<int>(it - keys.begin()) - 1;
}

// The value of one animated channel; nullopt before the first key.
std::optional<double> sampleChannel(const std::vector<CurveKey>& keys, int channel, double time) {
    const int i = keyBefore(keys, time);
    if (i < 0) return std::nullopt;
    const CurveKey& k = keys[static_cast<std::size_t>(i)];
    // The last key has nothing to blend towards, so its value holds and its curve is not read.
    if (static_cast<std::size_t>(i) + 1 >= keys.size()) return k.values[channel];
    const CurveKey& next = keys[static_cast<std::size_t>(i) + 1];
    // The curve stored on a key shapes the stretch from that key to the next one.
    return sampleCurve(k.curves[channel], k.time, k.values[channel], next.time, next.values[channel], time);
}

// Combines the keyed value with the setup value, not with the bone's present one, so posing
// repeatedly never accumulates. A setup rotation of 30 with a key of 15 gives 45 on each call.
// Scales multiply instead: setup 2 with key 1.5 gives 3.
void poseBone(const BoneTimeline& tl, const BoneData& setup, Bone& bone, double time) {
    const bool two = tl.valueCount == 2;
    const bool scale = tl.property == BoneProperty::Scale || tl.property == BoneProperty::ScaleX ||
                       tl.property == BoneProperty::ScaleY;
    // Before the first key the setup value holds: the neutral offset or factor.
    const double neutral = scale ? 1.0 : 0.0;
    const double v0 = sampleChannel(tl.keys, 0, time).value_or(neutral);
    const double v1 = two ? sampleChannel(tl.keys, 1, time).value_or(neutral) : neutral;
    switch (tl.property) {
        case BoneProperty::Rotate:
            bone.rotation = setup.rotation + v0;
            break;
        case BoneProperty::Translate:
            bone.x = setup.x + v0;
            bone.y = setup.y + v1;
            break;
        case BoneProperty::TranslateX:
            bone.x = setup.x + v0;
            break;
        case BoneProperty::TranslateY:
            bone.y = setup.y + v0;
            break;
        case BoneProperty::Scale:
            bone.scaleX = setup.scaleX * v0;
            bone.scaleY = setup.scaleY * v1;
            break;
        case BoneProperty::ScaleX:
            bone.scaleX = setup.scaleX * v0;
            break;
        case BoneProperty::ScaleY:
            bone.scaleY = setup.scaleY * v0;
            break;
        case BoneProperty::Shear:
            bone.shearX = setup.shearX + v0;
            bone.shearY = setup.shearY + v1;
            break;
        case BoneProperty::ShearX:
            bone.shearX = setup.shearX + v0;
            break;
        case BoneProperty::ShearY:
            bone.shearY = setup.shearY + v0;
            break;
    }
}

}  // namespace

void poseAnimation(const AnimationData& animation, double time, Skeleton& skeleton) {
    const auto& data = skeleton.data();
    if (!data) return;
    // NaN must be caught here because std::clamp would pass it through. Infinity also becomes 0,
    // not the duration.
    if (!std::isfinite(time)) time = 0.0;
    time = std::clamp(time, 0.0, animation.duration);
    auto bones = skeleton.bones();
    auto slots = skeleton.slots();

    for (const BoneTimeline& tl : animation.bones) {
        // The same index picks the setup bone and the live bone, so both lists must run in
        // parallel. A timeline for a bone outside the list is skipped.
        if (tl.bone < 0 || static_cast<std::size_t>(tl.bone) >= bones.size()) continue;
        poseBone(tl, data->bones[static_cast<std::size_t>(tl.bone)], bones[static_cast<std::size_t>(tl.bone)],
                 time);
    }
    for (const ColorTimeline& tl : animation.colors) {
        if (tl.slot < 0 || static_cast<std::size_t>(tl.slot) >= slots.size()) continue;
        const SkeletonColor& setup = data->slots[static_cast<std::size_t>(tl.slot)].color;
        SkeletonColor& c = slots[static_cast<std::size_t>(tl.slot)].color;
        // Colour keys replace the setup colour instead of being combined with it. RGB and alpha
        // have separate flags, so a timeline that keys one leaves the other as it was. Alpha is
        // channel 3 even when RGB is not set.
        if (tl.setsRgb) {
            c.r = clamp01(sampleChannel(tl.keys, 0, time).value_or(setup.r));
            c.g = clamp01(sampleChannel(tl.keys, 1, time).value_or(setup.g));
            c.b = clamp01(sampleChannel(tl.keys, 2, time).value_or(setup.b));
        }
        if (tl.setsAlpha) c.a = clamp01(sampleChannel(tl.keys, 3, time).value_or(setup.a));
    }
    for (const AttachmentTimeline& tl : animation.attachments) {
        if (tl.slot < 0 || static_cast<std::size_t>(tl.slot) >= slots.size()) continue;
        // Attachments switch in steps with no blending: with keys at 0 and 1, time 0.9 still uses
        // the first.
        const int i = keyBefore(tl.keys, time);
        const std::optional<std::string>& name =
            i < 0 ? data->slots[static_cast<std::size_t>(tl.slot)].attachment
                  : tl.keys[static_cast<std::size_t>(i)].name;
        // A key may hold no name. That is passed on as nullopt, unlike the time before the first
        // key, when the setup attachment applies.
        if (name) {
            skeleton.setAttachment(tl.slot, std::string_view(*name));
        } else {
            skeleton.setAttachment(tl.slot, std::nullopt);
        }
    }
}

AnimationState::AnimationState(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {}

// Stores the entry without linking it to the track, so even a deferred request has a live handle
// to return. Serials start at 1, so the initial lastAppliedSerial_ of 0 matches no entry.
TrackEntryHandle AnimationState::allocate(int animation, bool loop, double delay) {
    Entry e;
    e.serial = nextSerial_++;
    e.animation = animation;
    e.loop = loop;
    e.delay = std::isfinite(delay) ? delay : 0.0;
    return entries_.emplace(e);
}

bool AnimationState::isLive(TrackEntryHandle h) const { return entries_.contains(h); }

double AnimationState::durationOf(TrackEntryHandle h) const {
    return data_->animations[static_cast<std::size_t>(entry(h).animation)].duration;
}

bool AnimationState::isCurrent(TrackEntryHandle h) const { return !h.empty() && current_ == h && isLive(h); }

void AnimationState::onComplete(Listener fn, std::source_location where) {
    onComplete_ = std::move(fn);
    completeSite_ = where;
}

void AnimationState::onEnd(Listener fn, std::source_location where) {
    onEnd_ = std::move(fn);
    endSite_ = where;
}

// Unlike fireEnd this does not raise inEnd_, so the listener can replace and erase `h` at once.
// The caller must check isCurrent before it touches the entry again.
void AnimationState::fireComplete(TrackEntryHandle h) {
    if (!onComplete_) return;
    // Copies: the listener may replace itself or start entries that reuse storage.
    const std::string name = data_->animations[static_cast<std::size_t>(entry(h).animation)].name;
    const Listener fn = onComplete_;
    guarded("skeleton complete listener", completeSite_, [&] { fn(0, name); });
}

void AnimationState::fireEnd(TrackEntryHandle h) {
    Entry& e = entry(h);
    if (e.endFired) return;
    e.endFired = true;
    if (!onEnd_) return;
    const std::string name = data_->animations[static_cast<std::size_t>(e.animation)].name;
    const Listener fn = onEnd_;
    // While this is above zero, setAnimation and addAnimation park their requests, which keeps the
    // current entry and the queue steady for the code that fired the end.
    ++inEnd_;
    guarded("skeleton end listener", endSite_, [&] { fn(0, name); });
    --inEnd_;
}

std::optional<int> AnimationState::checkRequest(int track, std::string_view name, const char* what) const {
    if (!data_) return std::nullopt;
    if (track != 0) {
        log("skeleton: ", what, "('", name, "') on track ", track, " ignored: only track 0 plays");
        return std::nullopt;
    }
    const int anim = data_->findAnimationIndex(name);
    if (anim < 0) {
        log("skeleton: ", what, " of unknown animation '", name, "' ignored");
        return std::nullopt;
    }
    return anim;
}

TrackEntryHandle AnimationState::setAnimation(int track, std::string_view name, bool loop) {
    const auto anim = checkRequest(track, name, "setAnimation");
    if (!anim) return {};
    const TrackEntryHandle h = allocate(*anim, loop, 0.0);
    if (inEnd_ > 0) {
        pending_.push_back({true, h});
        return h;
    }
    doSet(h);
    // doSet may have fired an end whose listener parked further requests, and they run now. If one
    // of them is a set, the handle returned here is already stale.
    flushPending();
    return h;
}

TrackEntryHandle AnimationState::addAnimation(int track, std::string_view name, bool loop,
                                              double delaySeconds) {
    const auto anim = checkRequest(track, name, "addAnimation");
    if (!anim) return {};
    const TrackEntryHandle h = allocate(*anim, loop, delaySeconds);
    if (inEnd_ > 0) {
        pending_.push_back({false, h});
        return h;
    }
    doAdd(h);
    flushPending();
    return h;
}

void AnimationState::doSet(TrackEntryHandle h) {
    if (!current_.empty()) {
        const TrackEntryHandle old = current_;
        // Replaced from outside: end while still current, never complete.
        fireEnd(old);
        entries_.erase(old);
        current_ = {};
    }
    // The queue holds only handles, so the entries must be erased from the table before it is
    // cleared, or they would stay live with nothing left to remove them.
    for (const TrackEntryHandle q : queue_) entries_.erase(q);
    queue_.clear();
    current_ = h;
    endedPose_.reset();
}

void AnimationState::doAdd(TrackEntryHandle h) {
    Entry& e = entry(h);
    if (current_.empty()) {
        current_ = h;
        // With no predecessor to overlap, a negative delay counts as no hold.
        e.hold = std::max(0.0, e.delay);
        endedPose_.reset();
        return;
    }
    const TrackEntryHandle prev = queue_.empty() ? current_ : queue_.back();
    const Entry& p = entry(prev);
    double takeover;
    if (e.delay > 0.0) {
        takeover = e.delay;
    } else {
        // A looping predecessor of 2 s at time 5 gives (floor(2.5) + 1) * 2 = 6, and a delay of
        // -0.5 makes the takeover 5.5. A predecessor still waiting in the queue counts as ending
        // after its first pass.
        const double dur = durationOf(prev);
        double end = dur;
        // A looping predecessor that is already playing ends with the loop it is in now.
        if (p.loop && prev == current_ && dur > 0.0) end = (std::floor(p.time / dur) + 1.0) * dur;
        takeover = end + e.delay;
    }
    // A delay reaching back past the predecessor's start gives 0, so the takeover is due as soon
    // as an update checks it.
    e.takeover = std::max(0.0, takeover);
    queue_.push_back(h);
}

void AnimationState::handOver() {
    const TrackEntryHandle prev = current_;
    const TrackEntryHandle next = queue_.front();
    fireEnd(prev);
    // End listeners cannot change the track (their calls wait), so the hand-over goes ahead.
    queue_.pop_front();
    // Needs both entries, so it is read before the old one is erased. A predecessor at 1.05 with a
    // takeover of 1.0 starts the next entry at 0.05.
    const double overshoot = std::max(0.0, entry(prev).time - entry(next).takeover);
    entries_.erase(prev);
    current_ = next;
    entry(next).time = overshoot;
}

void AnimationState::flushPending() {
    if (inEnd_ > 0 || flushing_) return;
    flushing_ = true;
    // Running a request can fire another end whose listener parks more. Those join the back of the
    // list and this same loop runs them, in call order.
    while (!pending_.empty()) {
        const Pending p = pending_.front();
        pending_.pop_front();
        if (!isLive(p.entry)) continue;
        if (p.isSet) {
            doSet(p.entry);
        } else {
            doAdd(p.entry);
        }
    }
    flushing_ = false;
}

void AnimationState::update(double dtSeconds) {
    if (!data_) return;
    double dt = dtSeconds > 0.0 ? dtSeconds : 0.0;  // NaN and negatives count as 0
    if (!std::isfinite(dt)) dt = 0.0;
    // The flag is spent even when the track is empty, so an animation set after that first update
    // gets its full time step.
    if (firstUpdate_) {
        dt = std::min(dt, kFirstUpdateMaxSeconds);
        firstUpdate_ = false;
    }
    if (current_.empty()) return;

    const TrackEntryHandle cur = current_;
    const std::uint64_t serial = entry(cur).serial;
    {
        Entry& e = entry(cur);
        if (e.hold > 0.0) {
            // Only what is left after the hold counts as playing time: a hold of 0.1 with a step
            // of 0.25 leaves 0.15. While any hold remains the update stops here, so not even a
            // zero-length animation completes.
            const double held = std::min(e.hold, dt);
            e.hold -= held;
            dt -= held;
            if (e.hold > 0.0) return;
        }
        e.time += dt;
    }

    const auto handOverDue = [&] {
        return !queue_.empty() && entry(cur).time >= entry(queue_.front()).takeover;
    };

    // Loop counts are compared, not crossings detected, so a completion that could not fire during
    // a hand-over still fires on the next update.
    {
        Entry& e = entry(cur);
        const double dur = durationOf(cur);
        // Time past the takeover belongs to the next entry. With duration 1, takeover 1 and time
        // 2.5, one loop counts, not two.
        const double t = handOverDue() ? std::min(e.time, entry(queue_.front()).takeover) : e.time;
        std::int64_t loops;
        if (dur <= 0.0) {
            loops = 1;  // a zero-length animation completes once
        } else if (e.loop) {
            // The cap keeps the value within the integer's range, since converting a larger double
            // is undefined.
            loops = static_cast<std::int64_t>(std::min(std::floor(t / dur), 9.0e15));
        } else {
            loops = t >= dur ? 1 : 0;
        }
        if (loops > e.completedLoops) {
            e.completedLoops = loops;
            fireComplete(cur);
            // The listener may have replaced the entry, and then `cur` is stale and must not be
            // looked up below.
            if (!isCurrent(cur)) {
                flushPending();
                return;
            }
        }
    }

    // Tested afresh because the complete listener may have queued something. If a play-once entry
    // of 1 s is at 1.02 and its listener adds one with delay 0, that entry takes over in this same
    // update, at 0.02.
    if (handOverDue()) {
        handOver();
        flushPending();
        return;
    }

    const Entry& e = entry(cur);
    // With an entry queued for later than the duration, the current one stays on the track and
    // apply holds its last frame until the takeover.
    if (!e.loop && e.time >= durationOf(cur) && queue_.empty()) {
        fireEnd(cur);
        // Keeps the entry's own serial, so posing the last frame does not go back to the setup
        // pose if the entry was applied before.
        endedPose_ = PoseRecord{entry(cur).animation, serial};
        entries_.erase(cur);
        current_ = {};
    }
    // Requests from the end listener now meet an empty track, so an add becomes current at once
    // and drops the recorded last frame.
    flushPending();
}

std::optional<TrackInfo> AnimationState::getCurrent(int track) const {
    if (!data_ || track != 0 || current_.empty()) return std::nullopt;
    const Entry& e = entry(current_);
    TrackInfo info;
    info.name = data_->animations[static_cast<std::size_t>(e.animation)].name;
    info.loop = e.loop;
    info.hasNext = !queue_.empty();
    info.entry = current_;
    // This time is not wrapped: a 2 s loop played for 5 s reports 5.
    info.time = e.time;
    return info;
}

void AnimationState::apply(Skeleton& skeleton) {
    // Bone and slot indices mean something only within the same data, so a skeleton built from
    // another object is left alone.
    if (!data_ || skeleton.data() != data_) return;
    int animation = -1;
    std::uint64_t serial = 0;
    double time = 0.0;
    if (!current_.empty()) {
        const Entry& e = entry(current_);
        animation = e.animation;
        serial = e.serial;
        const double dur = durationOf(current_);
        // A 2 s loop at time 5 poses 1, while a play-once entry stays at its duration. The
        // duration test keeps a zero-length loop away from fmod, which would give NaN.
        time = e.loop && dur > 0.0 ? std::fmod(e.time, dur) : std::min(e.time, dur);
    } else if (endedPose_) {
        // The ended entry's true last frame, once; afterwards the pose simply stays.
        animation = endedPose_->animation;
        serial = endedPose_->serial;
        time = data_->animations[static_cast<std::size_t>(animation)].duration;
        endedPose_.reset();
    } else {
        return;
    }
    // Compares serials, not animation indices, so setting the same animation again also starts
    // from the setup pose.
    if (serial != lastAppliedSerial_) {
        skeleton.setToSetupPose();
        lastAppliedSerial_ = serial;
    }
    poseAnimation(data_->animations[static_cast<std::size_t>(animation)], time, skeleton);
}

}  // namespace eng
