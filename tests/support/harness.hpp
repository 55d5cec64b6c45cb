#pragma once
// The headless harness: the real engine on the null renderer with a fixed clock of 1000/60 ms per
// frame, a temporary documents folder, a chosen date, language and model identifier, and a log
// that the test can read.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"

namespace support {

struct HarnessOptions {
    eng::LocalDate date{2026, 6, 15, 10, 0, 0};
    std::string language = "en";
    std::string model = "desktop";
    std::string resourceRoot = GLIMMERBAY_RESOURCE_DIR;
    std::uint64_t seed = eng::Random::kDefaultSeed;
    // Pixel size of the (virtual) screen; decides the letterbox.
    int pixelW = 480;
    int pixelH = 320;
    // Log lines are echoed to stderr as well as recorded.
    bool echoLog = false;
};

class Harness {
public:
    explicit Harness(HarnessOptions options = {});
    ~Harness();

    eng::Engine& engine() { return *engine_; }
    const std::filesystem::path& documents() const { return documents_; }

    // Steps whole frames until at least ms have passed.
    void advance(double ms);
    // Steps n frames.
    void frames(int n);
    double now() const { return engine_->clock().now(); }

    const std::vector<std::string>& logLines() const { return log_; }
    bool logged(const std::string& needle) const;
    std::size_t errorCount() const;

private:
    HarnessOptions options_;
    std::filesystem::path documents_;
    std::unique_ptr<eng::Engine> engine_;
    std::vector<std::string> log_;
    std::size_t errorsAtStart_ = 0;
};

}  // namespace support
