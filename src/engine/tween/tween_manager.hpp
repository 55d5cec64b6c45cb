#pragma once
// Tweens: numeric properties moved from a start value to an end value over time, on the engine
// clock. The manager owns every running tween; the game holds generation-checked handles.
//
// Timing, for a tween made at time c with delay d and duration t (all ms, fractions allowed):
//   - Start values are read at creation when d is 0, otherwise in the tween phase of the first
//     frame whose time reaches c + d. onStart fires in the tween's first running tween phase.
//   - Each tween phase writes start + (end − start) · easing(p), p = clamp((now − (c + d)) / t, 0, 1).
//   - In the first phase whose time reaches c + d + t (or c + d when t ≤ 0) the end values are
//     written exactly, the tween ends, and then onComplete fires once.
//   - Comparisons against start and end times allow kTimeEpsilonMs, so a time that falls on a
//     frame counts in that frame.
// Running tweens write in creation order, so of two tweens on one property the later-created wins
// while both run, and the earlier one shows again once the later one ends.
//
// Re-entry: callbacks run inside update() through the error boundary and may create, cancel,
// pause or resume any tween, their own included. Changes act at once; a tween created during
// update() first writes in the next update(). A callback whose scope has closed is dropped unrun,
// but its tween keeps moving the values. A tween whose target is removed ends silently. A
// callback that runs after the owner whose code made the tween was destroyed counts as a stray
// (owner.hpp).
//
// One thread: everything here is called on the game thread, update() once per frame in the tween
// phase.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/owner.hpp"
#include "engine/core/scope.hpp"
#include "engine/core/slot_table.hpp"
#include "engine/display/display_object.hpp"
#include "engine/tween/easing.hpp"

namespace eng {

class Clock;

struct TweenHandle : Handle {};

// A property and its target value (or its offset, with delta).
using PropValue = std::pair<Prop, double>;

// Every member has a default so designated initialisers ({.timeMs = 300, .easing = ...}) build
// without warnings.
struct TweenOptions {
    double timeMs = 500.0;   // duration; ≤ 0 ends in the first phase after the delay
    double delayMs = 0.0;    // negative or NaN counts as 0
    Easing easing = easing::linear;  // nullptr counts as linear
    bool delta = false;      // values are offsets from the start values, not absolute targets
    std::string tag{};       // for cancelTag / pauseTag / resumeTag; "" is no tag
    std::function<void()> onComplete{};
    std::function<void()> onStart{};
    ScopeToken scope{};      // the callbacks are dropped once this scope closes
    // Engine-internal animations (scene fades, audio ramps) set this so the game's bulk calls
    // (cancelAll, cancelTag, cancelObject, pause/resume by tag or all) pass them by.
    bool internal = false;
    std::source_location where = std::source_location::current();
};

// A value that is not a display-object property (a fade multiplier, a volume, a stage effect).
struct TweenChannel {
    using Getter = std::function<double()>;
    using Setter = std::function<void(double)>;
    Getter get{};                      // read when the start value is taken
    Setter set{};                      // called with each new value
    ScopeToken alive{};                // the tween ends silently once this scope closes
};

class TweenManager {
public:
    explicit TweenManager(const Clock& clock) : clock_(clock) {}
    TweenManager(const TweenManager&) = delete;
    TweenManager& operator=(const TweenManager&) = delete;

    // Moves target's props to the given values. Props the target lacks, and non-finite values,
    // are left out (the latter with a log line). A null or removed target gives the empty handle.
    TweenHandle to(ObjectRef target, std::initializer_list<PropValue> props, TweenOptions opts = {});
    TweenHandle to(ObjectRef target, const std::vector<PropValue>& props, TweenOptions opts = {});
    // Starts at the given values (offsets from the current ones, with delta) and moves to the
    // values the props have when the start values are taken. With no delay the object jumps to
    // the given values at once, so it never shows its end state for a frame.
    TweenHandle from(ObjectRef target, std::initializer_list<PropValue> props, TweenOptions opts = {});
    TweenHandle from(ObjectRef target, const std::vector<PropValue>& props, TweenOptions opts = {});
    // The same for a channel; an empty get or set gives the empty handle and a log line.
    TweenHandle to(TweenChannel channel, double value, TweenOptions opts = {});
    TweenHandle from(TweenChannel channel, double value, TweenOptions opts = {});

    // Cancelling leaves the values where they are and fires no callback. Unknown, finished and
    // cancelled handles are no-ops. Return whether / how many live tweens were cancelled.
    bool cancel(TweenHandle h);
    std::size_t cancelTag(std::string_view tag);
    // Removal needs no call here (a removed target's tweens end by themselves), but the engine's
    // removal hook may call cancelObject to free them at once.
    std::size_t cancelObject(const DisplayObject& target);
    std::size_t cancelAll();

    // Pausing freezes a tween's elapsed time, delay included; resuming carries on from there.
    bool pause(TweenHandle h);
    std::size_t pauseTag(std::string_view tag);
    std::size_t pauseAll();
    bool resume(TweenHandle h);
    std::size_t resumeTag(std::string_view tag);
    std::size_t resumeAll();

    // Not finished, not cancelled, and its target not removed (paused tweens are live).
    bool isLive(TweenHandle h) const;
    bool isPaused(TweenHandle h) const;
    std::size_t liveCount() const;

    // The tween phase: advances every tween made before this call, in creation order. A nested
    // call from inside a callback does nothing.
    void update();

private:
    struct Track {
        Prop prop = Prop::X;
        double value = 0.0;  // as given: a target, a start, or an offset
        double start = 0.0;
        double end = 0.0;
    };
    struct Tween {
        bool reverse = false;   // made by from()
        bool captured = false;  // start and end values taken
        bool begun = false;     // first running phase done, onStart fired
        bool paused = false;
        bool delta = false;
        bool internal = false;
        double originMs = 0.0;  // creation time, shifted forward by pauses
        double pausedAtMs = 0.0;
        double delayMs = 0.0;
        double timeMs = 0.0;
        Easing easing = nullptr;
        std::string tag;
        ObjectRef object;       // the target, or null for a channel
        TweenChannel channel;
        std::vector<Track> tracks;
        std::function<void()> onComplete;
        std::function<void()> onStart;
        ScopeToken scope;
        ScopeToken owner;  // whose code made it (owner.hpp): its callbacks run as that owner
        std::source_location where;
    };
    TweenHandle allocate(TweenOptions& opts);
    TweenHandle finish(TweenHandle h);
    TweenHandle makeObjectTween(ObjectRef target, const PropValue* props, std::size_t n, TweenOptions& opts,
                                bool reverse);
    TweenHandle makeChannelTween(TweenChannel channel, double value, TweenOptions& opts, bool reverse);
    Tween* find(TweenHandle h);
    const Tween* find(TweenHandle h) const;
    static bool targetGone(const Tween& t);
    // Takes the start and end values; a channel's getter may end the tween meanwhile.
    void capture(TweenHandle h);
    void write(Tween& t, double eased);
    void writeEnd(Tween& t);
    template <class Pred>
    std::size_t cancelWhere(Pred pred);
    void setPaused(Tween& t, bool paused);
    template <class Pred>
    std::size_t setPausedWhere(bool paused, Pred pred);

    const Clock& clock_;
    SlotTable<Tween, TweenHandle> tweens_;
    std::vector<TweenHandle> order_;  // creation order; dead entries are dropped at each update
    std::vector<TweenHandle> snapshot_;
    bool updating_ = false;
};

}  // namespace eng
