#include "engine/core/owner.hpp"

#include <atomic>
#include <utility>

#include "engine/core/log.hpp"

namespace eng {
namespace {
// Game code runs on one thread; the counter is atomic only so that tests may read it anywhere.
ScopeToken& currentOwner() {
    static ScopeToken owner;
    return owner;
}
std::atomic<std::uint64_t> strays{0};
}  // namespace

OwnerScope::OwnerScope(ScopeToken owner) : saved_(std::exchange(currentOwner(), std::move(owner))) {}

OwnerScope::~OwnerScope() { currentOwner() = std::move(saved_); }

const ScopeToken& OwnerScope::current() { return currentOwner(); }

bool isStray(const ScopeToken& owner, const char* what, const std::source_location& where) {
    if (owner.isOpen()) return false;
    ++strays;
    log("stray ", what, " of a destroyed scene (", where.file_name(), ":", where.line(), ")");
    return true;
}

std::uint64_t strayCallbacks() { return strays.load(); }

}  // namespace eng
