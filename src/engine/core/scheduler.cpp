#include "engine/core/scheduler.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"

namespace eng {

Scheduler::Timer* Scheduler::find(TimerHandle h) {
    Timer* t = timers_.get(h);
    // A closed scope dropped the timer: free it now rather than when it would have come due
    // (a paused one never would).
    if (t && !t->scope.isOpen()) {
        timers_.erase(h);
        return nullptr;
    }
    return t;
}

const Scheduler::Timer* Scheduler::find(TimerHandle h) const {
    const Timer* t = timers_.get(h);
    return t && t->scope.isOpen() ? t : nullptr;
}

void Scheduler::enqueue(TimerHandle h, Timer& t) {
    t.queued = nextQueued_++;
    queue_.push({t.dueMs, t.order, h, t.queued});
}

TimerHandle Scheduler::after(double delayMs, TimerFn fn, int iterations, ScopeToken scope, std::source_location where) {
    if (!(delayMs > 0.0)) delayMs = 0.0;  // negative and NaN count as 0
    Timer t;
    t.dueMs = clock_.now() + delayMs;
    t.periodMs = delayMs;
    t.iterations = iterations < 0 ? 1 : iterations;
    t.order = nextOrder_++;
    t.fn = std::move(fn);
    t.scope = std::move(scope);
    t.owner = OwnerScope::current();
    t.where = where;
    const TimerHandle h = timers_.emplace(std::move(t));
    enqueue(h, *timers_.get(h));
    return h;
}

bool Scheduler::cancel(TimerHandle h) {
    if (!find(h)) return false;
    timers_.erase(h);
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
    enqueue(h, *t);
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
        Timer* t = timers_.get(e.timer);
        if (!t || t->paused || t->queued != e.queued) continue;
        if (!t->scope.isOpen()) {
            timers_.erase(e.timer);
            continue;
        }
        const int count = ++t->fired;
        const bool last = t->iterations != 0 && count >= t->iterations;
        // Reschedule before the call so the callback sees itself as running (and may cancel it).
        if (!last) {
            t->dueMs += t->periodMs;
            enqueue(e.timer, *t);
        }
        // A copy: the callback may cancel its own timer, which destroys the stored one.
        const TimerFn fn = t->fn;
        const std::source_location where = t->where;
        const ScopeToken owner = t->owner;
        isStray(owner, "timer", where);
        const OwnerScope as(owner);
        guarded("timer", where, [&] { fn(e.timer, count); });
        if (last) timers_.erase(e.timer);  // a no-op if the callback cancelled it
    }
}

FrameListenerHandle Scheduler::onFrame(FrameFn fn, ScopeToken scope, std::source_location where) {
    const FrameListenerHandle h = listeners_.emplace(Listener{std::move(fn), std::move(scope), where});
    listenerOrder_.push_back(h);
    return h;
}

void Scheduler::removeFrameListener(FrameListenerHandle h) { listeners_.erase(h); }

bool Scheduler::hasFrameListener(FrameListenerHandle h) const {
    const Listener* l = listeners_.get(h);
    return l && l->scope.isOpen();
}

void Scheduler::runFrameListeners() {
    // Drop removed and scope-closed entries, then dispatch a snapshot of the live ones.
    std::erase_if(listenerOrder_, [this](FrameListenerHandle h) {
        const Listener* l = listeners_.get(h);
        if (l && !l->scope.isOpen()) listeners_.erase(h);
        return !listeners_.contains(h);
    });
    const FrameEvent ev{clock_.now(), clock_.dt()};
    const std::vector<FrameListenerHandle> snapshot = listenerOrder_;
    for (FrameListenerHandle h : snapshot) {
        const Listener* l = listeners_.get(h);
        if (!l || !l->scope.isOpen()) continue;
        const FrameFn fn = l->fn;
        const std::source_location where = l->where;
        const ScopeToken owner = l->owner;
        isStray(owner, "frame listener", where);
        const OwnerScope as(owner);
        guarded("frame listener", where, [&] { fn(ev); });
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
