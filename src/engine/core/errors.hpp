#pragma once
// The error boundary. Every call from the engine into game code goes through guarded(): an
// exception that escapes is handed to the error listeners with its message and a description of
// where the callback was registered, logged, and the frame goes on.
#include <functional>
#include <source_location>
#include <string>
#include <vector>

namespace eng {

struct ErrorEvent {
    std::string message;  // what(), or "unknown error"
    std::string stack;    // callback kind, current scene, registration site
};

class ErrorListeners {
public:
    using Listener = std::function<bool(const ErrorEvent&)>;
    // Returns a token for removal.
    int add(Listener fn);
    void remove(int token);
    // Drops every listener (a new engine starts with none).
    void clear() { listeners_.clear(); }
    // Runs every listener in order; an exception in one is logged and swallowed.
    void report(const ErrorEvent& e);
    std::size_t reported() const { return reported_; }
    // The harness and the app name the current scene in every stack description.
    void setContext(std::string scene) { context_ = std::move(scene); }
    const std::string& context() const { return context_; }

private:
    std::vector<std::pair<int, Listener>> listeners_;
    int next_ = 1;
    std::size_t reported_ = 0;
    std::string context_;
};

// The current engine's listeners (engine_context.hpp).
ErrorListeners& errorListeners();

std::string describeSite(std::source_location where);

// Calls fn; an escaping exception is reported and swallowed. Returns false when fn threw.
// The site is taken by value: callers pass it from lists that fn itself may grow.
template <class F>
bool guarded(const char* kind, std::source_location where, F&& fn) {
    try {
        std::forward<F>(fn)();
        return true;
    } catch (const std::exception& ex) {
        errorListeners().report({ex.what(), std::string(kind) + " in scene '" + errorListeners().context() +
                                                "' registered at " + describeSite(where)});
    } catch (...) {
        errorListeners().report({"unknown error", std::string(kind) + " in scene '" + errorListeners().context() +
                                                      "' registered at " + describeSite(where)});
    }
    return false;
}

}  // namespace eng
