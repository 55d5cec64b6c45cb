#include "engine/core/scheduler.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"

namespace eng {

Scheduler::Timer* Scheduler::find(TimerHandle h) {
    if (h.index == 0 || h.index >= timers_.size()) return nullptr;
    Timer& t = timers_[h.index];
    if (!t.live || t.generation != h.generation) return nullptr;
    // A closed scope dropped the timer: free it now rather than when it would have come due
    // (a paused one never would).
    if (!t.scope.isOpen()) {
        release(h.index);
        return nullptr;
    }
    return &t;
}

const Scheduler::Timer* Scheduler::find(TimerHandle h) const {
    if (h.index == 0 || h.index >= timers_.size()) return nullptr;
    const Timer& t = timers_[h.index];
    return (t.live && t.generation == h.generation && t.scope.isOpen()) ? &t : nullptr;
}

void Scheduler::enqueue(std::uint32_t index) {
    Timer& t = timers_[index];
    t.queued = nextQueued_++;
    queue_.push({t.dueMs, t.order, index, t.queued});
}

void Scheduler::release(std::uint32_t index) {
    Timer& t = timers_[index];
    t.live = false;
    t.fn = nullptr;
    t.scope = {};
    ++t.generation;
    --liveCount_;
    freeTimers_.push_back(index);
}

TimerHandle Scheduler::after(double delayMs, TimerFn fn, int iterations, ScopeToken scope, std::source_location where) {
    if (!(delayMs > 0.0)) delayMs = 0.0;  // negative and NaN count as 0
    std::uint32_t index = 0;
    if (!freeTimers_.empty()) {
        index = freeTimers_.back();
        freeTimers_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(timers_.size());
        timers_.emplace_back();
    }
    Timer& t = timers_[index];
    t.live = true;
    t.paused = false;
    t.dueMs = clock_.now() + delayMs;
    t.periodMs = delayMs;
    t.iterations = iterations < 0 ? 1 : iterations;
    t.fired = 0;
    t.order = nextOrder_++;
    t.fn = std::move(fn);
    t.scope = std::move(scope);
    t.where = where;
    ++liveCount_;
    enqueue(index);
    TimerHandle h;
    h.index = index;
    h.generation = t.generation;
    return h;
}

bool Scheduler::cancel(TimerHandle h) {
    Timer* t = find(h);
    if (!t) return false;
    release(h.index);
    return true;
}

bool Scheduler::pause(TimerHandle h) {
    Timer* t = find(h);
    if (!t || t->paused) return false;
    t->paused = true;
    t->remainingMs = std::max(0.0, t->dueMs - clock_.now());
    t->queued = 0;  // drop its queue entry
    return true;
}

bool Scheduler::resume(TimerHandle h) {
    Timer* t = find(h);
    if (!t || !t->paused) return false;
    t->paused = false;
    t->dueMs = clock_.now() + t->remainingMs;
    enqueue(h.index);
    return true;
}

bool Scheduler::isRunning(TimerHandle h) const {
    const Timer* t = find(h);
    return t && !t->paused;
}

bool Scheduler::isLive(TimerHandle h) const { return find(h) != nullptr; }

void Scheduler::runTimers() {
    const double now = clock_.now() + kTimeEpsilonMs;
    // Take every due entry first: timers made or rescheduled during the pass wait for the next one.
    std::vector<QueueEntry> due;
    while (!queue_.empty() && queue_.top().dueMs <= now) {
        due.push_back(queue_.top());
        queue_.pop();
    }
    for (const QueueEntry& e : due) {
        Timer& t = timers_[e.index];
        if (!t.live || t.paused || t.queued != e.queued) continue;
        if (!t.scope.isOpen()) {
            release(e.index);
            continue;
        }
        const std::uint32_t gen = t.generation;
        const int count = ++t.fired;
        const bool last = t.iterations != 0 && count >= t.iterations;
        TimerHandle h;
        h.index = e.index;
        h.generation = gen;
        // Reschedule before the call so the callback sees itself as running (and may cancel it).
        TimerFn fn = t.fn;  // the callback may cancel its own timer, which clears t.fn
        if (!last) {
            t.dueMs += t.periodMs;
            enqueue(e.index);
        }
        guarded("timer", t.where, [&] { fn(h, count); });
        Timer& after = timers_[e.index];
        if (last && after.live && after.generation == gen) release(e.index);
    }
}

FrameListenerHandle Scheduler::onFrame(FrameFn fn, ScopeToken scope, std::source_location where) {
    std::uint32_t index = 0;
    if (!freeListeners_.empty()) {
        index = freeListeners_.back();
        freeListeners_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(listenerSlots_.size());
        listenerSlots_.emplace_back();
    }
    Listener& l = listenerSlots_[index];
    l.live = true;
    l.fn = std::move(fn);
    l.scope = std::move(scope);
    l.where = where;
    listenerOrder_.push_back(index);
    FrameListenerHandle h;
    h.index = index;
    h.generation = l.generation;
    return h;
}

void Scheduler::removeFrameListener(FrameListenerHandle h) {
    if (h.index == 0 || h.index >= listenerSlots_.size()) return;
    Listener& l = listenerSlots_[h.index];
    if (!l.live || l.generation != h.generation) return;
    l.live = false;
    l.fn = nullptr;
    l.scope = {};
    ++l.generation;
    // The slot is freed when the next dispatch compacts the order list.
}

bool Scheduler::hasFrameListener(FrameListenerHandle h) const {
    if (h.index == 0 || h.index >= listenerSlots_.size()) return false;
    const Listener& l = listenerSlots_[h.index];
    return l.live && l.generation == h.generation && l.scope.isOpen();
}

void Scheduler::runFrameListeners() {
    // Compact dead entries, then dispatch a snapshot of the live ones.
    std::erase_if(listenerOrder_, [this](std::uint32_t i) {
        Listener& l = listenerSlots_[i];
        if (l.live && !l.scope.isOpen()) {
            l.live = false;
            l.fn = nullptr;
            ++l.generation;
        }
        if (!l.live) {
            freeListeners_.push_back(i);
            return true;
        }
        return false;
    });
    const FrameEvent ev{clock_.now(), clock_.dt()};
    const std::vector<std::uint32_t> snapshot = listenerOrder_;
    for (std::uint32_t i : snapshot) {
        Listener& l = listenerSlots_[i];
        if (!l.live || !l.scope.isOpen()) continue;
        FrameFn fn = l.fn;
        guarded("frame listener", l.where, [&] { fn(ev); });
    }
}

void Scheduler::defer(std::function<void()> fn) { deferred_.push_back(std::move(fn)); }

void Scheduler::flushDeferred() {
    // Deferred calls may defer more; those run in this flush too, after the earlier ones.
    for (std::size_t i = 0; i < deferred_.size(); ++i) {
        auto fn = std::move(deferred_[i]);
        guarded("deferred call", std::source_location::current(), [&] { fn(); });
    }
    deferred_.clear();
}

}  // namespace eng
