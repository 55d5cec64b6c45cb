#pragma once
// Timers, per-frame listeners and deferred calls, all on the engine clock.
//
// Timers keep a steady schedule: the first due time is the creation frame's time plus the delay,
// each later one the previous due time plus the period. A timer fires at most once per frame, in
// the first frame whose time reaches its due time, so a late timer never bursts. Timers made
// during the timer pass wait for a later pass, so chains of 1 ms timers advance one per frame.
// Timers and listeners remember the owner whose code made them (owner.hpp) and run as it; one
// that runs after its owner was destroyed is counted as a stray.
#include <cstdint>
#include <functional>
#include <queue>
#include <source_location>
#include <vector>

#include "engine/core/handle.hpp"
#include "engine/core/owner.hpp"
#include "engine/core/scope.hpp"
#include "engine/core/slot_table.hpp"

namespace eng {

class Clock;

struct TimerHandle : Handle {};
struct FrameListenerHandle : Handle {};

struct FrameEvent {
    double time = 0.0;  // ms since start
    double dt = 0.0;    // ms this frame advanced
};

class Scheduler {
public:
    // The callback gets its own handle and its 1-based firing count.
    using TimerFn = std::function<void(TimerHandle, int count)>;
    using FrameFn = std::function<void(const FrameEvent&)>;

    explicit Scheduler(const Clock& clock) : clock_(clock) {}

    // Fires fn after delayMs (negative counts as 0), `iterations` times; 0 means forever.
    TimerHandle after(double delayMs, TimerFn fn, int iterations = 1, ScopeToken scope = {},
                      std::source_location where = std::source_location::current());
    // Safe on empty, finished and cancelled handles, and from inside any timer callback.
    // Returns true if a live timer was cancelled.
    bool cancel(TimerHandle h);
    // Pause keeps the remaining time; resume sets due = now + remaining.
    bool pause(TimerHandle h);
    bool resume(TimerHandle h);
    // A timer whose scope has closed counts as cancelled in both.
    bool isRunning(TimerHandle h) const;  // live and not paused
    bool isLive(TimerHandle h) const;     // not finished nor cancelled
    std::size_t liveTimers() const { return timers_.size(); }

    // Per-frame listeners, in registration order. Added during dispatch: first call next frame.
    FrameListenerHandle onFrame(FrameFn fn, ScopeToken scope = {},
                                std::source_location where = std::source_location::current());
    void removeFrameListener(FrameListenerHandle h);
    bool hasFrameListener(FrameListenerHandle h) const;

    // Runs fn after the current phase, in call order.
    void defer(std::function<void()> fn);

    // Frame phases, called by the engine.
    void runTimers();
    void runFrameListeners();
    void flushDeferred();

private:
    struct Timer {
        bool paused = false;
        double dueMs = 0.0;
        double periodMs = 0.0;
        double remainingMs = 0.0;
        int iterations = 1;
        int fired = 0;
        std::uint64_t order = 0;  // creation order breaks ties in due time
        std::uint64_t queued = 0; // which queue entry is current (stale entries are skipped)
        TimerFn fn;
        ScopeToken scope;
        ScopeToken owner;  // whose code made it (owner.hpp)
        std::source_location where;
    };
    struct QueueEntry {
        double dueMs;
        std::uint64_t order;
        TimerHandle timer;
        std::uint64_t queued;
        bool operator>(const QueueEntry& o) const {
            return dueMs != o.dueMs ? dueMs > o.dueMs : order > o.order;
        }
    };
    struct Listener {
        FrameFn fn;
        ScopeToken scope;
        std::source_location where;
        ScopeToken owner = OwnerScope::current();
    };

    // A live timer whose scope is open; a closed scope frees the timer here.
    Timer* find(TimerHandle h);
    const Timer* find(TimerHandle h) const;
    void enqueue(TimerHandle h, Timer& t);

    const Clock& clock_;
    SlotTable<Timer, TimerHandle> timers_;
    std::priority_queue<QueueEntry, std::vector<QueueEntry>, std::greater<>> queue_;
    std::uint64_t nextOrder_ = 1;
    std::uint64_t nextQueued_ = 1;

    SlotTable<Listener, FrameListenerHandle> listeners_;
    std::vector<FrameListenerHandle> listenerOrder_;  // registration order; dead entries dropped at dispatch

    std::vector<std::function<void()>> deferred_;
};

}  // namespace eng
