#pragma once
// Key dispatch: key events are queued as they arrive and delivered in the engine's input phase.
//
// The backend maps Escape, Backspace and the system back key to "back" and drops auto-repeats
// before queueing. Each event goes first to the interceptor (an open alert takes "back" as its
// "no button" answer), then to the listeners in registration order until one returns true. A
// "back" release nobody handled goes to the system hook (phones leave the app; the desktop logs
// it; the harness records it); an unhandled "down" does nothing.
//
// Re-entry: adding or removing listeners during dispatch acts from the next event; a listener
// whose scope closes meanwhile is dropped unrun. A listener that throws is reported and counts as
// "not handled". All calls on the game thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <source_location>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/scope.hpp"
#include "engine/input/touch_event.hpp"

namespace eng {

class KeyDispatcher {
  public:
    // Returns true when it handled the key (later listeners and the system do not see it).
    using Listener = std::function<bool(const KeyEvent&)>;
    // Returns true when it consumed the key.
    using Interceptor = std::function<bool(const KeyEvent&)>;
    // Told of an unhandled "back" release.
    using SystemBackHook = std::function<void()>;

    // Listeners under caller-chosen keys: the same key twice registers once; a closed scope
    // drops the listener unrun and frees its key for a new registration. where names the
    // registration in error reports.
    void addListener(const std::string& key, Listener fn, ScopeToken scope = {},
                     std::source_location where = std::source_location::current());
    // Removing an absent key is a no-op.
    void removeListener(const std::string& key);
    bool hasListener(const std::string& key) const;

    // Runs before the listeners; null clears it.
    void setInterceptor(Interceptor fn) { interceptor_ = std::move(fn); }
    // Replaces what an unhandled "back" release does; null restores the default (a log line).
    // The count below goes up either way.
    void setSystemBackHook(SystemBackHook fn) { systemBack_ = std::move(fn); }
    // Unhandled "back" releases so far.
    std::size_t unhandledBackCount() const { return unhandledBack_; }

    // [Backend] Queues one key event.
    void queue(KeyEvent e) { queue_.push_back({serials_->next(), std::move(e)}); }
    std::size_t pendingCount() const { return queue_.size(); }
    // [Engine, input phase] Delivers everything queued, in arrival order. A call from inside a
    // listener is ignored and logged; keys queued meanwhile wait for the next frame.
    void dispatch();
    // [Engine, input phase] The input serial of the first queued key (kNoInputSerial if none),
    // and delivery of that one key when its serial is below end; false when nothing was
    // delivered. The engine interleaves these with the touches' to keep arrival order.
    std::uint64_t nextSerial() const { return queue_.empty() ? kNoInputSerial : queue_.front().first; }
    bool dispatchNext(std::uint64_t end);
    // Delivers one event now; true when the interceptor or a listener handled it.
    bool deliver(const KeyEvent& e);
    // The serial counter, shared with the touches by the engine.
    const std::shared_ptr<InputSerials>& serials() const { return serials_; }
    void shareSerials(std::shared_ptr<InputSerials> s) { serials_ = std::move(s); }

  private:
    struct Entry {
        std::string key;
        Listener fn;
        ScopeToken scope;
        std::source_location where;
    };

    std::vector<Entry> listeners_;
    std::vector<std::pair<std::uint64_t, KeyEvent>> queue_;  // input serial, event
    Interceptor interceptor_;
    SystemBackHook systemBack_;
    std::size_t unhandledBack_ = 0;
    bool dispatching_ = false;
    std::shared_ptr<InputSerials> serials_ = std::make_shared<InputSerials>();
};

}  // namespace eng
