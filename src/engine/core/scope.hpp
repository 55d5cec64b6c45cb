#pragma once
// Lifetime tokens. A Scope is owned by whoever decides how long callbacks may run (a scene's
// visit, a scene's life, a display object); a ScopeToken is held by the callback's registration
// and asked before every call. An empty token is never closed, so unbound callbacks always run.
#include <memory>

namespace eng {

class ScopeToken {
public:
    ScopeToken() = default;
    // True while the scope this token came from is open (always true for an empty token).
    bool isOpen() const { return !state_ || *state_; }
    bool isBound() const { return static_cast<bool>(state_); }

private:
    friend class Scope;
    explicit ScopeToken(std::shared_ptr<const bool> s) : state_(std::move(s)) {}
    std::shared_ptr<const bool> state_;
};

class Scope {
public:
    Scope() : state_(std::make_shared<bool>(true)) {}
    ~Scope() { close(); }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    ScopeToken token() const { return ScopeToken(state_); }
    // Drops everything bound to this scope; a second close is a no-op.
    void close() { *state_ = false; }
    bool isOpen() const { return *state_; }

private:
    std::shared_ptr<bool> state_;
};

}  // namespace eng
