#pragma once
// Plays a skeleton's animations on track 0, without mixing: set, queue with loop and delay,
// complete and end callbacks, and one pose per apply(). Times are seconds.
//
// The track's rules:
// - setAnimation replaces the current entry (which gets `end` while still current, no `complete`)
//   and drops the queue silently. The new entry starts at 0 from the setup pose.
// - addAnimation on an empty track is current at once and holds its first pose for `delay` s.
//   Behind an entry P: delay > 0 takes over once P has played `delay` s; delay <= 0 takes over at
//   P's end plus delay (a looping P ends at the end of the loop it is in when the add happens).
// - A looping entry fires `complete` each time its time passes a multiple of its duration, a
//   play-once entry once at its duration; one update fires at most one `complete` and performs at
//   most one hand-over (complete if due, then end with the old entry still current, then the next
//   entry starts with the overshoot as its time).
// - A play-once entry with nothing queued fires complete, then end (still current), then the
//   track empties; the next apply() poses it once at its duration so the last frame stays.
//
// Re-entry: in a `complete` listener, set and add act at once; if they replace the entry, the
// update stops working on it. In an `end` listener they are deferred until the operation that fired
// `end` has finished, then run in call order. `end` fires at most once per entry. Listeners run
// behind the engine's error boundary. Single-threaded: call from the game thread only.
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/slot_table.hpp"
#include "engine/skeleton/skeleton.hpp"
#include "engine/skeleton/skeleton_data.hpp"

namespace eng {

// Sets the skeleton's keyed bones and slots to the animation's values at `time` (seconds, clamped
// into the animation); what the animation leaves unkeyed is not touched. Before a timeline's first
// key its setup value holds, after its last key the last value.
void poseAnimation(const AnimationData& animation, double time, Skeleton& skeleton);

// Names one track entry; generation-checked, so it goes stale once the entry is replaced or ends.
struct TrackEntryHandle : Handle {};

// What getCurrent reports.
struct TrackInfo {
    std::string name;
    bool loop = false;
    bool hasNext = false;  // an entry waits behind this one
    TrackEntryHandle entry;
    double time = 0.0;  // seconds played (not counting an initial hold)
};

class AnimationState {
  public:
    using Listener = std::function<void(int track, const std::string& animationName)>;

    // An empty state (for an empty skeleton): set and add return empty handles.
    AnimationState() = default;
    explicit AnimationState(std::shared_ptr<const SkeletonData> data);

    // Advances the track. NaN or negative dt counts as 0; the first update after creation is
    // clamped to 1/60 s, so a state built during a scene's build does not jump.
    void update(double dtSeconds);
    // Poses the skeleton (made from the same data) for the current entry. A new entry first restores
    // the setup pose, so what its animation leaves unkeyed shows the setup value.
    void apply(Skeleton& skeleton);

    // Track 0 only: other tracks and unknown names change nothing, log one line and give an empty
    // handle.
    TrackEntryHandle setAnimation(int track, std::string_view name, bool loop);
    TrackEntryHandle addAnimation(int track, std::string_view name, bool loop, double delaySeconds);
    std::optional<TrackInfo> getCurrent(int track) const;

    // Replaces the listener; an empty function removes it.
    void onComplete(Listener fn, std::source_location where = std::source_location::current());
    void onEnd(Listener fn, std::source_location where = std::source_location::current());

    // True while the entry is current, queued, or waiting to be applied by a deferred call.
    bool isLive(TrackEntryHandle h) const;

  private:
    struct Entry {
        std::uint64_t serial = 0;  // unique per entry ever made, for "a different entry than last time"
        int animation = -1;
        bool loop = false;
        double delay = 0.0;
        double time = 0.0;
        double hold = 0.0;
        double takeover = 0.0;  // for a queued entry: its predecessor's time at which it takes over
        std::int64_t completedLoops = 0;
        bool endFired = false;
    };
    struct Pending {
        bool isSet = true;
        TrackEntryHandle entry;
    };
    struct PoseRecord {
        int animation = -1;
        std::uint64_t serial = 0;
    };

    TrackEntryHandle allocate(int animation, bool loop, double delay);
    // The entry of a live handle (the track's current and queued handles always are).
    Entry& entry(TrackEntryHandle h) { return *entries_.get(h); }
    const Entry& entry(TrackEntryHandle h) const { return *entries_.get(h); }
    double durationOf(TrackEntryHandle h) const;
    bool isCurrent(TrackEntryHandle h) const;
    std::optional<int> checkRequest(int track, std::string_view name, const char* what) const;

    void doSet(TrackEntryHandle h);
    void doAdd(TrackEntryHandle h);
    void handOver();
    void fireComplete(TrackEntryHandle h);
    void fireEnd(TrackEntryHandle h);
    void flushPending();

    std::shared_ptr<const SkeletonData> data_;
    SlotTable<Entry, TrackEntryHandle> entries_;
    std::uint64_t nextSerial_ = 1;
    TrackEntryHandle current_;  // empty: nothing plays
    std::deque<TrackEntryHandle> queue_;
    std::deque<Pending> pending_;
    int inEnd_ = 0;
    bool flushing_ = false;
    bool firstUpdate_ = true;

    std::optional<PoseRecord> endedPose_;  // a play-once entry that ended, posed once more
    std::uint64_t lastAppliedSerial_ = 0;

    Listener onComplete_, onEnd_;
    std::source_location completeSite_, endSite_;
};

}  // namespace eng
