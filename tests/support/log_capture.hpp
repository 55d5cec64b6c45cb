#pragma once
// Records every log line written while it lives, for tests of code that runs without a harness.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/log.hpp"

namespace support {

struct LogCapture {
    std::vector<std::string> lines;
    LogCapture() {
        eng::setLogSink([this](std::uint64_t, std::string_view l) { lines.emplace_back(l); });
    }
    ~LogCapture() { eng::setLogSink({}); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    // How many lines contain part.
    int count(const std::string& part) const {
        int n = 0;
        for (const auto& l : lines) n += l.find(part) != std::string::npos;
        return n;
    }
    bool any(const std::string& part) const { return count(part) > 0; }
    // Every line, indented, for a failure message.
    std::string joined() const {
        std::string s;
        for (const auto& l : lines) s += "\n    " + l;
        return s;
    }
};

}  // namespace support
