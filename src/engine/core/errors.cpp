/*
 * Keeps the error listeners and runs them for each report, always on the current context's list.
 * Reports are counted and logged before the listeners run.
 */
#include "engine/core/errors.hpp"

#include "engine/core/engine_context.hpp"
#include "engine/core/log.hpp"

namespace eng {

ErrorListeners& errorListeners() { return currentContext().errors; }

std::string describeSite(std::source_location where) {
    std::string file = where.file_name();
    const auto slash = file.find_last_of('/');
    if (slash != std::string::npos) file = file.substr(slash + 1);
    return file + ":" + std::to_string(where.line()) + " (" + where.function_name() + ")";
}

// Tokens only count up, so removing an old one twice cannot hit a later listener.
int ErrorListeners::add(Listener fn) {
    listeners_.emplace_back(next_, std::move(fn));
    return next_++;
}

void ErrorListeners::remove(int token) {
    std::erase_if(listeners_, [token](const auto& p) { return p.first == token; });
}

void ErrorListeners::report(const ErrorEvent& e) {
    ++reported_;
    log("error: ", e.message, " [", e.stack, "]");
    // A listener may add or remove listeners while running, so the loop walks a copy; changes
    // count from the next report.
    const auto snapshot = listeners_;
    for (const auto& [token, fn] : snapshot) {
        try {
            // The result is only logged: later listeners still run.
            const bool handled = fn(e);
            if (handled) log("error listener ", token, " marked the error handled");
        } catch (const std::exception& ex) {
            log("error listener ", token, " threw: ", ex.what());
        } catch (...) {
            log("error listener ", token, " threw an unknown error");
        }
    }
}

}  // namespace eng
