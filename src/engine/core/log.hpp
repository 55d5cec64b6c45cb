#pragma once
// Console logging. Every line carries the frame number, so a test can tell when it was written.
// The sink is replaceable (the harness records lines); the default writes to stderr.
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>

namespace eng {

using LogSink = std::function<void(std::uint64_t frame, std::string_view line)>;

// Writes one line. Called on the game thread only.
void logLine(std::string_view line);
// Replaces the sink; an empty function restores stderr.
void setLogSink(LogSink sink);
// The frame number stamped on lines (the engine's clock sets it).
void setLogFrame(std::uint64_t frame);

// Concatenates its arguments with operator<< and logs them as one line.
template <class... Args>
void log(Args&&... args) {
    std::ostringstream out;
    (out << ... << std::forward<Args>(args));
    logLine(out.str());
}

}  // namespace eng
