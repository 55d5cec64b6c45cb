#include "engine/input/touch_event.hpp"

namespace eng {
namespace {
std::uint64_t gInputSerial = 1;
}  // namespace

std::uint64_t nextInputSerial() { return gInputSerial++; }
std::uint64_t inputSerialNow() { return gInputSerial; }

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
