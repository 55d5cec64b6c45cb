/*
 * Steps a real engine one fixed frame at a time and feeds it input, so a test decides what happens
 * in which frame. Touches and keys are queued for the next step; tap, drag, back and loseFocus
 * also run the frames they need, while touch leaves stepping to the caller. With recording on,
 * inputs are also kept with the engine time at which they were given. Error and stray-callback
 * counts are differences from values taken in the constructor, and the other queries read the
 * stage, the mixer or the captured log.
 */
#include "support/harness.hpp"

#include <cstdio>
#include <random>

#include "engine/audio/virtual_backend.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/core/owner.hpp"
#include "support/offscreen_engine.hpp"

namespace support {
namespace {
std::filesystem::path makeTempDir() {
    // The documents folder is unique per harness so tests never see each other's files.
    static int counter = 0;
    const auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto p = base / ("glimmerbay-test-" + std::to_string(::getpid()) + "-" + std::to_string(++counter));
        std::error_code ec;
        // Creating the folder is itself the uniqueness check: an existing one gives false, so two
        // processes cannot both claim the same name.
        if (std::filesystem::create_directory(p, ec)) return p;
    }
}
}  // namespace

Harness::Harness(HarnessOptions options) : options_(std::move(options)), documents_(makeTempDir()) {
    // Installed before the engine is built, so lines logged during its construction are captured
    // too. The sink holds this harness's address, which is why the destructor has to remove it.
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
    eo.platform.headless = true;
    eo.platform.language = options_.language;
    eo.platform.interfaceLanguage = options_.interfaceLanguage;
    eo.platform.model = options_.model;
    eo.platform.documentsDir = documents_.string();
    std::unique_ptr<eng::Renderer> renderer;
    if (options_.pictures) {
        renderer = OffscreenEngineRenderer::create(options_.pixelW, options_.pixelH);
        pictures_ = renderer != nullptr;
    }
    // Reached both when no pictures were asked for and when the offscreen renderer could not be
    // made; pictures_ is false in either case.
    if (!renderer) renderer = std::make_unique<eng::NullRenderer>(options_.pixelW, options_.pixelH);
    engine_ = std::make_unique<eng::Engine>(eo, std::move(renderer));
    // Set before the first step, so every frame runs with the chosen date and random sequence.
    engine_->clock().setLocalNow(options_.date);
    engine_->random().seedInt(options_.seed);
    // Baselines for errorCount and strayCallbacks. The stray count is shared by all harnesses in
    // the process, so only its growth says something about this one.
    errorsAtStart_ = engine_->errors().reported();
    straysAtStart_ = eng::strayCallbacks();
    engine_->keys().setSystemBackHook([this] { ++systemBacks_; });
}

Harness::~Harness() {
    // The order matters. The engine shuts down while the booted game is still alive, and it is
    // destroyed before the log sink goes, so lines written on the way out still reach log_. The
    // documents folder is removed only once no engine can be using it. game_ is released after
    // this body, with the other members.
    engine_->shutdown();
    engine_.reset();
    eng::setLogSink(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(documents_, ec);
}

void Harness::advance(double ms) {
    // The small allowance keeps rounding in the summed frame times from costing an extra frame.
    // With frames of 1000/60 ms, advance(100) runs six frames and advance(20) runs two.
    const double target = now() + ms - eng::kTimeEpsilonMs;
    while (now() < target) engine_->step(eng::kFrameMs);
}

void Harness::frames(int n) {
    for (int i = 0; i < n; ++i) engine_->step(eng::kFrameMs);
}

void Harness::record(eng::ReplayEvent::Kind kind, double x, double y) {
    // Callers record before they step, so now() is the time of queuing and not the end of the
    // frame that handles the input.
    if (options_.recordInputs) recorded_.push_back({kind, now(), x, y, false});
}

void Harness::touch(eng::TouchPhase phase, double x, double y) {
    using Kind = eng::ReplayEvent::Kind;
    // A cancelled phase is still queued below but leaves no entry in the recording.
    if (phase != eng::TouchPhase::Cancelled)
        record(phase == eng::TouchPhase::Began ? Kind::TouchDown
               : phase == eng::TouchPhase::Ended ? Kind::TouchUp
                                                 : Kind::TouchMove,
               x, y);
    engine_->touches().queue(phase, x, y, 1);
}

void Harness::tap(double x, double y) {
    touch(eng::TouchPhase::Began, x, y);
    frames(1);
    touch(eng::TouchPhase::Ended, x, y);
    frames(1);
}

// Points at 0, 5 and 40 ms show the timing. The first two are queued together before the first
// frame, which ends at 16.7 ms; one more frame runs to 33.3 ms, and the last point is queued for
// the frame ending at 50 ms. A path with a single point only begins the touch and does not end it.
void Harness::drag(const std::vector<DragPoint>& path) {
    if (path.empty()) return;
    const double start = now();
    for (std::size_t i = 0; i < path.size(); ++i) {
        const DragPoint& p = path[i];
        // Step until the frame at or after the point's time, then queue it for that frame.
        while (now() + eng::kFrameMs < start + p.atMs - eng::kTimeEpsilonMs) frames(1);
        const eng::TouchPhase phase = i == 0 ? eng::TouchPhase::Began
                                     : i + 1 == path.size() ? eng::TouchPhase::Ended
                                                            : eng::TouchPhase::Moved;
        touch(phase, p.x, p.y);
        // True when the next point also falls within the coming frame; stepping is then put off so
        // that both reach the engine in the same frame.
        const bool nextSameFrame =
            i + 1 < path.size() && start + path[i + 1].atMs <= now() + eng::kFrameMs + eng::kTimeEpsilonMs;
        if (!nextSameFrame) frames(1);
    }
}

void Harness::back() {
    record(eng::ReplayEvent::Kind::BackDown);
    engine_->queueKey({eng::KeyPhase::Down, "back"});
    frames(1);
    record(eng::ReplayEvent::Kind::BackUp);
    engine_->queueKey({eng::KeyPhase::Up, "back"});
    frames(1);
}

void Harness::loseFocus() {
    record(eng::ReplayEvent::Kind::FocusLost);
    // Cancels directly instead of going through touch(), so the recording holds just the one
    // FocusLost event.
    engine_->touches().cancelAll();
    frames(1);
}

namespace {
// Tests a node before its children and stops at the first match, so of several objects with the
// same name the earliest in tree order is returned. Only groups are descended into.
eng::ObjectRef findIn(const eng::ObjectRef& node, const std::function<bool(const eng::DisplayObject&)>& pred) {
    if (!node) return nullptr;
    if (pred(*node)) return node;
    if (auto g = std::dynamic_pointer_cast<eng::Group>(node))
        for (const auto& c : g->children())
            if (auto hit = findIn(c, pred)) return hit;
    return nullptr;
}
}  // namespace

eng::ObjectRef Harness::findByName(const std::string& name) const {
    return findIn(engine_->stage(), [&](const eng::DisplayObject& o) { return o.name == name; });
}

eng::ObjectRef Harness::findById(std::uint32_t id) const {
    return findIn(engine_->stage(), [&](const eng::DisplayObject& o) { return o.id() == id; });
}

bool Harness::logged(const std::string& needle) const {
    for (const auto& l : log_)
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

// The cast to a reference throws std::bad_cast if the engine runs on another audio backend.
eng::VirtualBackend& Harness::mixer() { return dynamic_cast<eng::VirtualBackend&>(engine_->audioBackend()); }

std::vector<const eng::PlayRecord*> Harness::playsOn(int channel) { return mixer().playsOn(channel); }

bool Harness::advanceUntil(const std::function<bool()>& pred, double maxMs) {
    const double end = now() + maxMs;
    // The condition is first tested after a step, so even one that already holds costs a frame.
    // With maxMs of zero or less the result is false without a test.
    while (now() < end) {
        engine_->step(eng::kFrameMs);
        if (pred()) return true;
    }
    return false;
}

std::uint64_t Harness::strayCallbacks() const { return eng::strayCallbacks() - straysAtStart_; }

std::size_t Harness::errorCount() const { return engine_->errors().reported() - errorsAtStart_; }

}  // namespace support
