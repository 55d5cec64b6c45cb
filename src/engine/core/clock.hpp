#pragma once
// The engine clock: the only source of time. The desktop feeds it real elapsed time, capped per
// frame; the harness feeds it fixed frames whose times are computed by multiplication, so frame k
// is exactly at k * 1000/60 ms. Wall time is a settable epoch plus elapsed time.
#include <cstdint>

namespace eng {

struct LocalDate {
    int year = 1970;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// Times within this of each other count as equal when comparing against due times.
inline constexpr double kTimeEpsilonMs = 1e-6;
inline constexpr double kFrameMs = 1000.0 / 60.0;
// Desktop frames longer than this are cut, with no catch-up.
inline constexpr double kMaxFrameMs = 100.0;

class Clock {
public:
    // ms since start; start-up runs at 0.
    double now() const { return nowMs_; }
    // ms the current frame advanced the clock.
    double dt() const { return dtMs_; }
    std::uint64_t frame() const { return frame_; }

    // Fixed-step mode: every advance is one frame of exactly 1000/60 ms, whatever dt says.
    void setFixedStep(bool fixed) { fixed_ = fixed; }
    bool fixedStep() const { return fixed_; }
    // Moves to the next frame. Real-time dt is clamped to [0, kMaxFrameMs].
    void advance(double dtMs);

    // Local wall time at start, as ms since 1970-01-01 00:00:00 local.
    void setEpochMs(double epochMs) { epochMs_ = epochMs; }
    // Sets the epoch so that *now* reads as the given local date-time.
    void setLocalNow(const LocalDate& d);
    double epochMs() const { return epochMs_; }
    // floor((epoch + now) / 1000).
    std::int64_t wholeSeconds() const;
    LocalDate localDate() const;

    // Local ms since 1970 for a civil date-time (no time zones: the epoch is already local).
    static double localMs(const LocalDate& d);
    static LocalDate dateOf(double localMs);

private:
    double nowMs_ = 0.0;
    double dtMs_ = 0.0;
    double epochMs_ = 0.0;
    std::uint64_t frame_ = 0;
    bool fixed_ = false;
};

}  // namespace eng
