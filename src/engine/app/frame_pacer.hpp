#pragma once
// Paces the desktop loop at a fixed rate against absolute deadlines: frame k is due at
// start + k × period, whatever each frame's work took, so a second of play is 60 frames and not
// "sleep 16 ms less the work" (which comes out near 63). A frame that runs more than one period
// late starts the schedule again from now instead of rushing frames to catch up. Where the
// display paces presents itself (vsync), the deadlines have already passed when a frame ends and
// nothing is waited for.
//
// Pure arithmetic on times in ms; the loop does the waiting, so the schedule is testable.
namespace eng {

class FramePacer {
public:
    explicit FramePacer(double periodMs = 1000.0 / 60.0) : period_(periodMs) {}

    // The first frame begins at nowMs.
    void start(double nowMs) {
        deadline_ = nowMs + period_;
        started_ = true;
    }
    // After a frame's work, at nowMs: the time to wait until the next frame may begin (an
    // absolute time in the same clock, never before nowMs).
    double nextFrameAt(double nowMs) {
        if (!started_) start(nowMs);
        const double due = deadline_;
        if (nowMs > due + period_) {
            // Far behind (a stall, a debugger): no burst of catch-up frames.
            deadline_ = nowMs + period_;
            return nowMs;
        }
        deadline_ = due + period_;
        return due > nowMs ? due : nowMs;
    }
    double periodMs() const { return period_; }

private:
    double period_;
    double deadline_ = 0.0;
    bool started_ = false;
};

}  // namespace eng
