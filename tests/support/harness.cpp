#include "support/harness.hpp"

#include <cstdio>
#include <random>

#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"

namespace support {
namespace {
std::filesystem::path makeTempDir() {
    // The documents folder is unique per harness so tests never see each other's files.
    static int counter = 0;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("glimmerbay-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::error_code ec;
        if (std::filesystem::create_directory(p, ec)) return p;
    }
}
}  // namespace

Harness::Harness(HarnessOptions options) : options_(std::move(options)), documents_(makeTempDir()) {
    eng::setLogSink([this](std::uint64_t frame, std::string_view line) {
        log_.emplace_back(line);
        if (options_.echoLog)
            std::fprintf(stderr, "[%llu] %.*s\n", static_cast<unsigned long long>(frame), static_cast<int>(line.size()),
                         line.data());
    });
    eng::EngineOptions eo;
    eo.resourceRoot = options_.resourceRoot;
    eo.documentsDir = documents_.string();
    eo.fixedStep = true;
    engine_ = std::make_unique<eng::Engine>(eo, std::make_unique<eng::NullRenderer>(options_.pixelW, options_.pixelH));
    engine_->clock().setLocalNow(options_.date);
    engine_->random().seedInt(options_.seed);
    errorsAtStart_ = eng::errorListeners().reported();
}

Harness::~Harness() {
    engine_->shutdown();
    engine_.reset();
    eng::setLogSink(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(documents_, ec);
}

void Harness::advance(double ms) {
    const double target = now() + ms - eng::kTimeEpsilonMs;
    while (now() < target) engine_->step(eng::kFrameMs);
}

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->step(eng::kFrameMs);
}

bool Harness::logged(const std::string& needle) const {
    for (const auto& l : log_)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

std::size_t Harness::errorCount() const { return eng::errorListeners().reported() - errorsAtStart_; }

}  // namespace support
