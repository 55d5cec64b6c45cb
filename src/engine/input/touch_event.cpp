/*
 * Gives each touch phase its lower-case name; a value outside the enum falls past the switch and
 * reads "unknown".
 */
#include "engine/input/touch_event.hpp"

namespace eng {
const char* phaseName(TouchPhase p) {
    switch (p) {
        case TouchPhase::Began:
            return "began";
        case TouchPhase::Moved:
            return "moved";
        case TouchPhase::Ended:
            return "ended";
        case TouchPhase::Cancelled:
            return "cancelled";
    }
    return "unknown";
}

}  // namespace eng
