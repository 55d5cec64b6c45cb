#pragma once
// Doubles to integers without undefined behaviour: NaN gives 0, values past the type's range
// give its nearest end. For sizes, counts and indices computed from outside numbers.
#include <cmath>
#include <limits>

namespace eng {

template <class Int>
Int clampToInt(double v) {
    if (std::isnan(v)) return 0;
    // Both ends as doubles: the top one rounds up to a power of two, hence >= rather than >.
    constexpr double lo = static_cast<double>(std::numeric_limits<Int>::min());
    constexpr double hi = static_cast<double>(std::numeric_limits<Int>::max());
    if (v <= lo) return std::numeric_limits<Int>::min();
    if (v >= hi) return std::numeric_limits<Int>::max();
    return static_cast<Int>(v);
}

}  // namespace eng
