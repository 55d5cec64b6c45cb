#pragma once
// Input replays: a session's inputs, each stamped with the engine time at which it was queued
// (the clock's time before the frame that delivers it), so that a fixed-step run with the same
// seed and start date plays the session again frame by frame.
//
// The file is JSON: {"date": "2026-06-15 10:00:00", "events": [{"t": 16.67, "type": "down",
// "x": 120, "y": 80}, ...]}. Types: "down", "move", "up" (a touch at design coordinates, or at
// window pixels with "in": "window"), "back_down", "back_up" (the back key), "focus_lost",
// "focus_gained". "date" (the wall time the session started) may be left out.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/clock.hpp"

namespace eng {

struct ReplayEvent {
    enum class Kind { TouchDown, TouchMove, TouchUp, BackDown, BackUp, FocusLost, FocusGained };
    Kind kind = Kind::TouchDown;
    double atMs = 0.0;
    double x = 0.0;
    double y = 0.0;
    bool windowPixels = false;  // x, y in window pixels rather than design units
};

struct Replay {
    std::optional<LocalDate> date;
    std::vector<ReplayEvent> events;  // in time order
};

// The replay in text, or nullopt with the reason in error. Events out of time order, unknown
// types and touches without finite coordinates are refused.
std::optional<Replay> parseReplay(std::string_view text, std::string& error);
std::string writeReplay(const Replay& replay);

// Hands out a replay's events frame by frame.
class ReplayCursor {
public:
    explicit ReplayCursor(std::vector<ReplayEvent> events) : events_(std::move(events)) {}
    // The events stamped at or before nowMs that were not handed out yet, in order.
    std::vector<ReplayEvent> due(double nowMs);
    bool done() const { return next_ >= events_.size(); }

private:
    std::vector<ReplayEvent> events_;
    std::size_t next_ = 0;
};

}  // namespace eng
