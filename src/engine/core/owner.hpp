#pragma once
// Owners of callbacks. While a scene's code runs (its create, show, hide and destroy, the input
// that reaches it, and every callback it registered) the scene's life is the current owner;
// timers, frame listeners, tweens and sound completions registered meanwhile remember it. A
// callback that is about to run once its owner's life has closed is a stray: code of a destroyed
// scene running on. Strays are counted (and logged) where they run; none should ever happen.
// Code that registers on behalf of the whole game (outliving the scene that asks) says so with
// an OwnerScope of the empty token.
#include <cstdint>
#include <source_location>

#include "engine/core/scope.hpp"

namespace eng {

class OwnerScope {
public:
    explicit OwnerScope(ScopeToken owner);
    ~OwnerScope();
    OwnerScope(const OwnerScope&) = delete;
    OwnerScope& operator=(const OwnerScope&) = delete;

    // The owner now (empty: nobody's, never a stray).
    static const ScopeToken& current();

private:
    ScopeToken saved_;
};

// True (counted and logged) when a callback of owner must not run any more.
bool isStray(const ScopeToken& owner, const char* what, const std::source_location& where);
// Strays counted in this process so far.
std::uint64_t strayCallbacks();

}  // namespace eng
