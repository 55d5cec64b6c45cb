/*
 * Stamps each line with the last frame number set and passes it to the installed sink, or to
 * stderr when there is none.
 */
#include "engine/core/log.hpp"

#include <cstdio>

namespace eng {
namespace {
LogSink gSink;
std::uint64_t gFrame = 0;
}  // namespace

void logLine(std::string_view line) {
    if (gSink) {
        gSink(gFrame, line);
        return;
    }
    std::fprintf(stderr, "[%llu] %.*s\n", static_cast<unsigned long long>(gFrame), static_cast<int>(line.size()),
                 line.data());
}

void setLogSink(LogSink sink) { gSink = std::move(sink); }
void setLogFrame(std::uint64_t frame) { gFrame = frame; }

}  // namespace eng
