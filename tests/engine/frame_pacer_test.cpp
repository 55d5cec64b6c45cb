// The desktop loop's frame pacing, on made-up times: frames begin on an absolute 60 Hz grid
// whatever their work takes, and a stall restarts the grid instead of rushing frames.
#include <gtest/gtest.h>

#include <vector>

#include "engine/app/frame_pacer.hpp"

namespace {

constexpr double kPeriod = 1000.0 / 60.0;

// Runs frames whose work takes work[k % size] ms; the begin time of each frame.
std::vector<double> run(eng::FramePacer& pacer, const std::vector<double>& work, int frames) {
    std::vector<double> begins;
    double now = 0.0;
    pacer.start(now);
    for (int k = 0; k < frames; ++k) {
        begins.push_back(now);
        now += work[k % work.size()];
        now = pacer.nextFrameAt(now);
    }
    return begins;
}

TEST(FramePacer, FramesBeginOnTheGridWhateverTheirWork) {
    // Short, uneven and nearly a whole period of work alike.
    for (const std::vector<double>& work :
         {std::vector<double>{1.0}, std::vector<double>{3.0, 12.0, 0.5, 16.0}, std::vector<double>{16.6}}) {
        eng::FramePacer pacer;
        const std::vector<double> begins = run(pacer, work, 61);
        for (int k = 0; k < 61; ++k) EXPECT_NEAR(begins[k], k * kPeriod, 1e-9) << k;
        // A second of play is 60 frames.
        EXPECT_NEAR(begins[60], 1000.0, 1e-9);
    }
}

TEST(FramePacer, ASlightlyLateFrameIsMadeUpByTheNext) {
    eng::FramePacer pacer;
    // The third frame overruns by 4 ms; the fourth begins late, the fifth is back on the grid.
    const std::vector<double> begins = run(pacer, {5.0, 5.0, kPeriod + 4.0, 5.0, 5.0, 5.0}, 6);
    EXPECT_NEAR(begins[3], 3 * kPeriod + 4.0, 1e-9);
    EXPECT_NEAR(begins[4], 4 * kPeriod, 1e-9);
    EXPECT_NEAR(begins[5], 5 * kPeriod, 1e-9);
}

TEST(FramePacer, AStallRestartsTheGridWithoutABurst) {
    eng::FramePacer pacer;
    const std::vector<double> begins = run(pacer, {5.0, 100.0, 5.0, 5.0, 5.0}, 5);
    // The stalled frame ends at kPeriod + 100: the next begins then, the ones after a period apart.
    EXPECT_NEAR(begins[2], kPeriod + 100.0, 1e-9);
    EXPECT_NEAR(begins[3], kPeriod + 100.0 + kPeriod, 1e-9);
    EXPECT_NEAR(begins[4], kPeriod + 100.0 + 2 * kPeriod, 1e-9);
}

TEST(FramePacer, PresentsHeldByTheDisplayAreNeverWaitedOnAgain) {
    // Work plus a vsync present that takes the whole period: no extra wait, 60 a second.
    eng::FramePacer pacer;
    const std::vector<double> begins = run(pacer, {kPeriod}, 61);
    EXPECT_NEAR(begins[60], 1000.0, 1e-9);
}

}  // namespace
