/*
 * Advances engine time frame by frame and converts between milliseconds and calendar fields. Wall
 * time is not stored: it is the epoch plus elapsed time, so each advance moves both. The two date
 * helpers are inverses working in whole days; their callers add or split off the time of day.
 */
#include "engine/core/clock.hpp"

#include <algorithm>
#include <cmath>

namespace eng {
namespace {
// Days from 1970-01-01 for a proleptic Gregorian date (H. Hinnant's civil algorithm).
std::int64_t daysFromCivil(int y, int m, int d) {
    // Years are counted from March, so a leap day comes last and the month formula needs no leap
    // case; January and February join the year before.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(yoe + era * 400 + (m <= 2));
}
}  // namespace

void Clock::advance(double dtMs) {
    ++frame_;
    if (fixed_) {
        const double next = static_cast<double>(frame_) * kFrameMs;
        dtMs_ = next - nowMs_;
        nowMs_ = next;
        return;
    }
    // std::clamp would let NaN through and nowMs_ would never recover, so non-finite input,
    // infinity included, adds no time.
    if (!std::isfinite(dtMs)) dtMs = 0.0;
    dtMs_ = std::clamp(dtMs, 0.0, kMaxFrameMs);
    nowMs_ += dtMs_;
}

void Clock::setLocalNow(const LocalDate& d) { epochMs_ = localMs(d) - nowMs_; }

std::int64_t Clock::wholeSeconds() const {
    return static_cast<std::int64_t>(std::floor((epochMs_ + nowMs_) / 1000.0));
}

LocalDate Clock::localDate() const { return dateOf(epochMs_ + nowMs_); }

double Clock::localMs(const LocalDate& d) {
    const std::int64_t days = daysFromCivil(d.year, d.month, d.day);
    return (static_cast<double>(days) * 86400.0 + d.hour * 3600.0 + d.minute * 60.0 + d.second) * 1000.0;
}

LocalDate Clock::dateOf(double localMs) {
    const auto secs = static_cast<std::int64_t>(std::floor(localMs / 1000.0));
    std::int64_t days = secs / 86400;
    std::int64_t rem = secs % 86400;
    // Division truncates toward zero, so times before 1970 need a borrow: -1 s gives day 0,
    // remainder -1, which becomes day -1, 86399, or 23:59:59.
    if (rem < 0) {
        rem += 86400;
        --days;
    }
    LocalDate out;
    civilFromDays(days, out.year, out.month, out.day);
    out.hour = static_cast<int>(rem / 3600);
    out.minute = static_cast<int>((rem % 3600) / 60);
    out.second = static_cast<int>(rem % 60);
    return out;
}

}  // namespace eng
