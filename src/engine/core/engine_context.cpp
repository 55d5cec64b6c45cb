/*
 * Holds the process's current context in one shared slot, created on first use, which nested
 * scopes replace and put back.
 */
#include "engine/core/engine_context.hpp"

namespace eng {
namespace {

// One thread: the game thread.
std::shared_ptr<EngineContext>& current() {
    static std::shared_ptr<EngineContext> context = std::make_shared<EngineContext>();
    return context;
}

}  // namespace

EngineContext& currentContext() { return *current(); }
std::shared_ptr<EngineContext> currentContextRef() { return current(); }

ContextScope::ContextScope(std::shared_ptr<EngineContext> context)
    : context_(std::move(context)), previous_(current()) {
    current() = context_;
}

ContextScope::~ContextScope() {
    // A scope ending out of order leaves a newer context in place.
    if (current() == context_) current() = std::move(previous_);
}

}  // namespace eng
