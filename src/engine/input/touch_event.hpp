#pragma once
// What a touch listener receives. Coordinates are content units.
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

enum class KeyPhase { Down, Up };

struct KeyEvent {
    KeyPhase phase = KeyPhase::Down;
    std::string keyName;  // "back" for Escape, Backspace and the system back key
};

}  // namespace eng
