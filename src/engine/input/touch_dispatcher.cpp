/*
 * Raw touch input becomes events for display objects, with a single active touch followed at any
 * moment. queue and cancelAll store entries stamped with serials; dispatch drains those below a
 * mark taken at its start, popping each through dispatchNext. deliver updates the active touch and
 * builds the event, and route picks the receivers: the focused object alone, or else the hit
 * objects with their ancestors, then the whole-screen listeners if no object handled it. Focus is
 * cleared when a touch starts and when it ends.
 */
#include "engine/input/touch_dispatcher.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/input/hit_test.hpp"

namespace eng {

void TouchDispatcher::setRoots(ObjectRef root, ObjectRef top) {
    root_ = std::move(root);
    top_ = std::move(top);
}

// [SECTION] Queueing

void TouchDispatcher::queue(TouchPhase phase, double x, double y, int id) {
    if (!std::isfinite(x) || !std::isfinite(y)) {
        log("touch: dropped a ", phaseName(phase), " at a non-finite point");
        return;
    }
    if (phase == TouchPhase::Moved) {
        // Keep only the latest point of a run of moves; anything else of this touch (or a
        // cancel-all) in between ends the run, so began and ended keep their places.
        for (auto it = queue_.rbegin(); it != queue_.rend(); ++it) {
            if (it->cancelAll) break;
            if (it->id != id) continue;
            // The older entry takes the new point but keeps its place and serial. With moves of
            // touch 1 to (10, 10) and touch 2 to (5, 5) queued, a move of touch 1 to (20, 20)
            // rewrites the first entry and adds none.
            if (it->phase == TouchPhase::Moved) {
                it->x = x;
                it->y = y;
                return;
            }
            break;
        }
    }
    queue_.push_back({phase, x, y, id, false, serials_->next()});
}

void TouchDispatcher::cancelAll() {
    // No id or point is stored: deliver fills them in from whichever touch is active when this
    // entry's turn comes.
    Raw r;
    r.phase = TouchPhase::Cancelled;
    r.cancelAll = true;
    r.serial = serials_->next();
    queue_.push_back(r);
}

// [SECTION] Dispatch

void TouchDispatcher::dispatch(double nowMs) {
    // Touches queued by listeners get later serials and wait for the next frame.
    const std::uint64_t end = serials_->now();
    while (dispatchNext(nowMs, end)) {
    }
}

bool TouchDispatcher::dispatchNext(double nowMs, std::uint64_t end) {
    if (dispatching_) {
        log("touch: dispatch called from inside a listener; ignored");
        return false;
    }
    if (queue_.empty() || queue_.front().serial >= end) return false;
    // Copied and erased before delivery, because listeners may queue more touches and move the
    // vector's storage.
    const Raw r = queue_.front();
    queue_.erase(queue_.begin());
    dispatching_ = true;
    deliver(r, nowMs);
    dispatching_ = false;
    return true;
}

void TouchDispatcher::deliver(const Raw& raw, double nowMs) {
    Raw r = raw;
    if (r.cancelAll) {
        if (!touch_.active) return;
        r.id = touch_.id;
        r.x = touch_.x;
        r.y = touch_.y;
    }

    if (r.phase == TouchPhase::Began) {
        // Later moves and the end of that finger fail the id check below. Even after the first
        // finger lifts they are dropped, until the second one begins anew.
        if (touch_.active && touch_.id != r.id) return;  // a second finger
        if (touch_.active) {
            // The same finger began again: its end was lost (released outside the window), so
            // close the stale touch before starting the new one.
            log("touch: touch ", r.id, " began again before it ended; cancelling the old one");
            // This recursion goes one level deep: the Cancelled event reaches the listeners at the
            // old touch's last point and clears touch_.active, all before touch_ is overwritten.
            deliver({TouchPhase::Cancelled, touch_.x, touch_.y, touch_.id, false}, nowMs);
        }
        // Start and current point are equal here; later events move only x and y, so xStart and
        // yStart keep the place where the touch began.
        touch_ = {true, r.id, r.x, r.y, r.x, r.y};
        // A new touch starts without focus.
        focus_.reset();
    } else {
        if (!touch_.active || touch_.id != r.id) return;
        touch_.x = r.x;
        touch_.y = r.y;
    }

    TouchEvent ev;
    ev.phase = r.phase;
    ev.x = r.x;
    ev.y = r.y;
    ev.xStart = touch_.xStart;
    ev.yStart = touch_.yStart;
    ev.id = r.id;
    ev.time = nowMs;
    // Routed before the state is cleared, so a focused object still receives the Ended or
    // Cancelled event of its touch.
    route(ev);

    if (r.phase == TouchPhase::Ended || r.phase == TouchPhase::Cancelled) {
        touch_.active = false;
        // The focus belongs to this touch and ends with it.
        focus_.reset();
    }
}

void TouchDispatcher::route(const TouchEvent& ev) {
    // A focused object gets the event without a hit test or an eligibility check, so a drag goes
    // on after the finger leaves its area. Its result is ignored: neither ancestors nor
    // whole-screen listeners see the event. Focus set by a listener during routing counts from the
    // next event.
    if (ObjectRef f = focusFor(ev.id)) {
        const Listeners listeners = f->touchListeners();
        runObject(f, listeners, ev);
        return;
    }

    // Capture everything at the event's start: the hit list, each hit's ancestors, and the
    // listeners of every object the event may reach.
    struct Stop {
        // The strong reference keeps the object alive until the event is over, even if a listener
        // drops it from the tree.
        ObjectRef obj;
        Listeners listeners;
    };
    std::vector<Stop> stops;
    std::unordered_map<const DisplayObject*, std::size_t> index;
    auto stopOf = [&](const ObjectRef& o) {
        auto [it, fresh] = index.try_emplace(o.get(), stops.size());
        if (fresh) stops.push_back({o, o->touchListeners()});
        return it->second;
    };
    const std::vector<ObjectRef> hits = buildHitList(root_, top_, {ev.x, ev.y});
    // For each hit: its own stop first, then its ancestors' from the nearest up.
    std::vector<std::vector<std::size_t>> chains;
    chains.reserve(hits.size());
    for (const ObjectRef& h : hits) {
        // Objects shared by several chains get one stop. If A lies above B and both sit in the top
        // group G, the stops are A=0, G=1, B=2 and the chains are {0, 1} and {2, 1}. A runs, then
        // G, then B; G is not run again.
        std::vector<std::size_t> chain{stopOf(h)};
        for (Group* p = h->parent(); p; p = p->parent()) chain.push_back(stopOf(p->shared_from_this()));
        chains.push_back(std::move(chain));
    }
    const std::vector<Screen> screen = screen_;

    std::vector<char> done(stops.size(), 0);
    bool handled = false;
    for (const auto& chain : chains) {
        const ObjectRef& hit = stops[chain.front()].obj;
        // Checked again against the live tree, since a listener run for an earlier hit may have
        // hidden, disabled or detached this one. Skipping leaves its ancestors unmarked, so
        // another hit's chain can still reach them.
        if (!isTouchEligible(*hit) || !reachesRoot(*hit)) continue;
        for (std::size_t i : chain) {
            if (done[i]) continue;
            done[i] = 1;
            const Stop& s = stops[i];
            if (s.obj->isRemoved() || s.listeners.empty()) continue;
            if (runObject(s.obj, s.listeners, ev)) {
                handled = true;
                break;
            }
        }
        if (handled) break;
    }
    if (!handled) runScreen(screen, ev);
}

// Runs the object's remaining listeners even after one returns true; handling only stops the event
// from going on to other objects.
bool TouchDispatcher::runObject(const ObjectRef& obj, const Listeners& listeners, const TouchEvent& ev) {
    bool handled = false;
    for (const auto& l : listeners) {
        // A listener that removed its own object ends that object's turn.
        if (obj->isRemoved()) break;
        if (!l.scope.isOpen() || !l.fn) continue;
        TouchEvent copy = ev;
        copy.target = obj;
        bool result = false;
        const std::string kind = "touch listener '" + l.key + "' on object " + std::to_string(obj->id()) +
                                 (obj->name.empty() ? "" : " '" + obj->name + "'");
        guarded(kind.c_str(), l.where, [&] { result = l.fn(copy); });
        handled = handled || result;
    }
    return handled;
}

// Unlike runObject, this stops at the first listener that returns true.
bool TouchDispatcher::runScreen(const std::vector<Screen>& listeners, const TouchEvent& ev) {
    for (const auto& l : listeners) {
        if (!l.scope.isOpen() || !l.fn) continue;
        TouchEvent copy = ev;
        copy.target = nullptr;
        bool result = false;
        const std::string kind = "whole-screen touch listener '" + l.key + "'";
        guarded(kind.c_str(), l.where, [&] { result = l.fn(copy); });
        if (result) return true;
    }
    return false;
}

bool TouchDispatcher::reachesRoot(const DisplayObject& obj) const {
    const DisplayObject* topmost = &obj;
    while (topmost->parent()) topmost = topmost->parent();
    // An object detached during the event ends its walk at a different top and fails here. topmost
    // is never null, so an unset root matches nothing.
    return topmost == root_.get() || topmost == top_.get();
}

std::vector<ObjectRef> TouchDispatcher::hitList(double x, double y) const {
    return buildHitList(root_, top_, {x, y});
}

// [SECTION] Focus

void TouchDispatcher::setFocus(const ObjectRef& obj, int touchId) {
    if (!obj || obj->isRemoved()) {
        focus_.reset();
        return;
    }
    focus_ = obj;
    focusId_ = touchId;
}

ObjectRef TouchDispatcher::focus() const {
    // The focus is a weak reference, so it does not keep its object alive; a destroyed or removed
    // object reads as no focus.
    ObjectRef f = focus_.lock();
    return (f && !f->isRemoved()) ? f : nullptr;
}

ObjectRef TouchDispatcher::focusFor(int touchId) const {
    ObjectRef f = focus();
    return (f && focusId_ == touchId) ? f : nullptr;
}

void TouchDispatcher::dropFocusIf(const std::function<bool(const DisplayObject&)>& pred) {
    ObjectRef f = focus();
    if (!f) {
        focus_.reset();
        return;
    }
    // A null pred leaves a live focus in place.
    if (pred && pred(*f)) focus_.reset();
}

void TouchDispatcher::dropFocusWithin(const DisplayObject& subtree) {
    dropFocusIf([&subtree](const DisplayObject& o) {
        // Walks up from the focused object, starting with itself, so focus on the subtree's own
        // top is dropped too. The parent links inside the subtree must still be intact when this
        // is called.
        for (const DisplayObject* p = &o; p; p = p->parent())
            if (p == &subtree) return true;
        return false;
    });
}

void TouchDispatcher::objectRemoved(const DisplayObject& obj) {
    // Compares identity only, so focus on a descendant of obj is left alone here.
    dropFocusIf([&obj](const DisplayObject& o) { return &o == &obj; });
}

// [SECTION] Whole-screen listeners

void TouchDispatcher::addScreenListener(const std::string& key, ScreenListener fn, ScopeToken scope,
                                        std::source_location where) {
    // A registration whose scope has closed was dropped: its key is free again.
    std::erase_if(screen_, [&](const Screen& s) { return s.key == key && !s.scope.isOpen(); });
    if (hasScreenListener(key)) return;
    screen_.push_back({key, std::move(fn), std::move(scope), where});
}

void TouchDispatcher::removeScreenListener(const std::string& key) {
    std::erase_if(screen_, [&](const Screen& s) { return s.key == key; });
}

bool TouchDispatcher::hasScreenListener(const std::string& key) const {
    // An entry with a closed scope counts as absent, although it may still be stored.
    return std::any_of(screen_.begin(), screen_.end(),
                       [&](const Screen& s) { return s.key == key && s.scope.isOpen(); });
}

}  // namespace eng
