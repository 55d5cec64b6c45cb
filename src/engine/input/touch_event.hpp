#pragma once
// What a touch listener receives. Coordinates are content units.
#include <cstdint>
#include <memory>
#include <string>

namespace eng {

class DisplayObject;

enum class TouchPhase { Began, Moved, Ended, Cancelled };

const char* phaseName(TouchPhase p);

struct TouchEvent {
    TouchPhase phase = TouchPhase::Began;
    double x = 0.0, y = 0.0;
    double xStart = 0.0, yStart = 0.0;
    int id = 0;
    double time = 0.0;  // the frame's time, ms
    // The object whose listener runs (null for whole-screen listeners).
    std::shared_ptr<DisplayObject> target;
};

// One serial shared by an engine's input queues, handed out as events arrive, so the input phase
// can deliver a frame's touches and keys in the order they came. now() is the serial the next
// event will get: everything queued before has a lower one.
class InputSerials {
public:
    std::uint64_t next() { return next_++; }
    std::uint64_t now() const { return next_; }

private:
    std::uint64_t next_ = 1;
};
inline constexpr std::uint64_t kNoInputSerial = ~std::uint64_t{0};

enum class KeyPhase { Down, Up };

struct KeyEvent {
    KeyPhase phase = KeyPhase::Down;
    std::string keyName;  // "back" for Escape, Backspace and the system back key
};

}  // namespace eng
