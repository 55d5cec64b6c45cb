#pragma once
// What our wrapper keeps in Box2D's user data, shared by the world and the liquid. Never an
// owning pointer: bodies and joints carry their generation-checked handle, fixtures a creation
// serial (so anything iterating fixtures can put them in a fixed order, whatever the broad-phase
// tree reports first).
#include <cstdint>

#include "engine/core/handle.hpp"

namespace eng {

static_assert(sizeof(std::uintptr_t) >= sizeof(std::uint64_t), "handles are packed into 64 bits");

inline std::uintptr_t packHandle(Handle h) {
    return static_cast<std::uintptr_t>((static_cast<std::uint64_t>(h.generation) << 32) | h.index);
}

inline Handle unpackHandle(std::uintptr_t v) {
    const auto u = static_cast<std::uint64_t>(v);
    return Handle{static_cast<std::uint32_t>(u & 0xFFFFFFFFu), static_cast<std::uint32_t>(u >> 32)};
}

}  // namespace eng
