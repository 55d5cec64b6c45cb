/*
 * Key events are drained here in arrival order, each passing through up to three stages. dispatch
 * reads the serial counter once and calls dispatchNext until nothing below that mark is left;
 * dispatchNext pops one event and hands it to deliver. deliver asks the interceptor, then the
 * listeners whose scopes are open, and turns to the system back hook only for an unhandled "back"
 * release. Callbacks run from copies, since they may change the stored ones while running.
 */
#include "engine/input/key_dispatcher.hpp"

#include <algorithm>

#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"

namespace eng {

void KeyDispatcher::addListener(const std::string& key, Listener fn, ScopeToken scope,
                                std::source_location where) {
    // A registration whose scope has closed was dropped: its key is free again.
    std::erase_if(listeners_, [&](const Entry& e) { return e.key == key && !e.scope.isOpen(); });
    // Only a live entry can match now, so the first registration stays and the new fn is
    // discarded.
    if (hasListener(key)) return;
    listeners_.push_back({key, std::move(fn), std::move(scope), where});
}

void KeyDispatcher::removeListener(const std::string& key) {
    std::erase_if(listeners_, [&](const Entry& e) { return e.key == key; });
}

bool KeyDispatcher::hasListener(const std::string& key) const {
    return std::any_of(listeners_.begin(), listeners_.end(),
                       [&](const Entry& e) { return e.key == key && e.scope.isOpen(); });
}

void KeyDispatcher::dispatch() {
    // Keys queued by listeners get later serials and wait for the next frame.
    const std::uint64_t end = serials_->now();
    while (dispatchNext(end)) {
    }
}

bool KeyDispatcher::dispatchNext(std::uint64_t end) {
    if (dispatching_) {
        log("keys: dispatch called from inside a listener; ignored");
        return false;
    }
    // The front is the oldest key, so it alone decides: with end 7, serials 5 and 6 are delivered
    // and 7 waits.
    if (queue_.empty() || queue_.front().first >= end) return false;
    // The event leaves the queue before delivery, because a listener may queue more keys and so
    // move the vector's storage.
    const KeyEvent e = std::move(queue_.front().second);
    queue_.erase(queue_.begin());
    dispatching_ = true;
    deliver(e);
    dispatching_ = false;
    return true;
}

bool KeyDispatcher::deliver(const KeyEvent& e) {
    bool handled = false;
    if (interceptor_) {
        // Copied so the interceptor may replace itself (an alert closing) while it runs.
        const Interceptor intercept = interceptor_;
        guarded("key interceptor", std::source_location::current(), [&] { handled = intercept(e); });
    }
    if (!handled) {
        const std::vector<Entry> snapshot = listeners_;
        for (const Entry& l : snapshot) {
            if (!l.scope.isOpen() || !l.fn) continue;
            bool result = false;
            const std::string kind = "key listener '" + l.key + "'";
            guarded(kind.c_str(), l.where, [&] { result = l.fn(e); });
            if (result) {
                handled = true;
                break;
            }
        }
    }
    if (!handled && e.keyName == "back" && e.phase == KeyPhase::Up) {
        ++unhandledBack_;
        if (systemBack_) {
            const SystemBackHook hook = systemBack_;
            guarded("system back hook", std::source_location::current(), hook);
        } else {
            log("keys: unhandled back release (the system would leave the app)");
        }
    }
    return handled;
}

}  // namespace eng
