#pragma once
// Generation-checked ids: a handle names one slot and the generation it was made in, so a handle
// to a finished or cancelled thing never reaches whatever later reuses the slot.
#include <cstdint>

namespace eng {

struct Handle {
    std::uint32_t index = 0;       // 0 = empty handle
    std::uint32_t generation = 0;
    bool empty() const { return index == 0; }
    explicit operator bool() const { return index != 0; }
    friend bool operator==(const Handle&, const Handle&) = default;
};

}  // namespace eng
