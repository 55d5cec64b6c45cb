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

    // Touch input in content units, as a finger would give it.
    // tap: began in one frame, ended in the next.
    void tap(double x, double y);
    struct DragPoint {
        double x, y;
        double atMs;  // time from the drag's start
    };
    // Each point lands in the first frame at or after its time; the first is "began", the last
    // "ended", the rest "moved" (coalesced to one per frame, as on desktop).
    void drag(const std::vector<DragPoint>& path);
    // Back key: down and up in consecutive frames.
    void back();
    // The window lost focus mid-touch.
    void loseFocus();
    // Objects under a content point, topmost first.
    std::vector<eng::ObjectRef> hitList(double x, double y) { return engine_->touches().hitList(x, y); }
    // Finds an object in the stage tree by name (depth first, draw order), or null.
    eng::ObjectRef findByName(const std::string& name) const;
    eng::ObjectRef findById(std::uint32_t id) const;
    // How often an unhandled "back" release went to the system.
    std::size_t systemBacks() const { return systemBacks_; }

    const std::vector<std::string>& logLines() const { return log_; }
    bool logged(const std::string& needle) const;
    std::size_t errorCount() const;

private:
    HarnessOptions options_;
    std::filesystem::path documents_;
    std::unique_ptr<eng::Engine> engine_;
    std::vector<std::string> log_;
    std::size_t errorsAtStart_ = 0;
    std::size_t systemBacks_ = 0;
};

}  // namespace support
