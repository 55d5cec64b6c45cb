#pragma once
// The headless harness: the real engine on the null renderer with a fixed clock of 1000/60 ms per
// frame, a temporary documents folder, a chosen date, language and model identifier, and a log
// that the test can read.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "engine/app/replay.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/text_renderer.hpp"

namespace eng {
class VirtualBackend;
struct PlayRecord;
}  // namespace eng
namespace game {
class Game;
}  // namespace game

namespace support {

struct HarnessOptions {
    eng::LocalDate date{2026, 6, 15, 10, 0, 0};
    std::string language = "en";
    // Empty: the same as language.
    std::string interfaceLanguage;
    std::string model = "desktop";
    std::string resourceRoot = GLIMMERBAY_RESOURCE_DIR;
    std::uint64_t seed = eng::Random::kDefaultSeed;
    // Pixel size of the (virtual) screen; decides the letterbox.
    int pixelW = 480;
    int pixelH = 320;
    // Log lines are echoed to stderr as well as recorded.
    bool echoLog = false;
    // Draw real frames through the offscreen OpenGL renderer (picture tests); when that cannot
    // be made here the harness falls back to the null renderer and pictures() says false.
    bool pictures = false;
    // Keep every input given through the harness's own calls (touch, tap, drag, back,
    // loseFocus) for recording(): a replay of the session for the executable.
    bool recordInputs = false;
};

// The options of a picture test of a whole scene: the offscreen renderer in a 570 x 320 window,
// the full-screen art's width, so the letterbox margins show too.
inline HarnessOptions scenePictureOptions() {
    HarnessOptions o;
    o.pictures = true;
    o.pixelW = 570;
    o.pixelH = 320;
    return o;
}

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
    // touch: one phase queued for the next frame (touch id 1).
    void touch(eng::TouchPhase phase, double x, double y);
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
    // The inputs given so far (with recordInputs), stamped with the engine time at which they
    // were queued, and the start date: the executable plays them with --replay.
    eng::Replay recording() const { return {options_.date, recorded_}; }
    // Objects under a content point, topmost first.
    std::vector<eng::ObjectRef> hitList(double x, double y) { return engine_->touches().hitList(x, y); }
    // Finds an object in the stage tree by name (depth first, draw order), or null.
    eng::ObjectRef findByName(const std::string& name) const;
    eng::ObjectRef findById(std::uint32_t id) const;
    // Callbacks that ran for a scene already destroyed since the harness began (owner.hpp).
    std::uint64_t strayCallbacks() const;
    // How often an unhandled "back" release went to the system.
    std::size_t systemBacks() const { return systemBacks_; }

    // [Game tests only: link game_harness] The real game: its start-up on this engine, with the options' language and model
    // identifier, exactly as the app starts it. The game lives until the harness ends, after the
    // engine's shutdown. A test may register its own scenes under the game's names afterwards.
    game::Game& bootGame();
    // bootGame, then steps until the title is current and settled; whether it got there.
    bool bootToTitle();
    // The booted game (bootGame first).
    game::Game& game();
    // The virtual mixer's records of every play and stop.
    eng::VirtualBackend& mixer();
    // The plays that ran on one channel, in start order.
    std::vector<const eng::PlayRecord*> playsOn(int channel);
    // Steps frames until pred holds (checked after each frame) or maxMs passed; whether it held.
    bool advanceUntil(const std::function<bool()>& pred, double maxMs);

    // Platform services as the game sees them headless: recorded links, scripted alerts.
    eng::Platform& platform() { return engine_->platform(); }
    eng::TextService& text() { return engine_->text(); }
    // Links opened so far, with their times.
    const std::vector<eng::RecordingLinkOpener::Opened>& linksOpened() {
        return platform().recordedLinks()->opened();
    }
    // Every alert shown so far (answered or still open), in order.
    const std::vector<eng::AlertRecord>& alertsShown() { return platform().alerts().history(); }
    // The next alert without a script is answered with button (1..3) delayMs after it opens.
    void answerAlert(int button, double delayMs = 0.0) {
        platform().scriptedAlerts()->script(button, delayMs);
    }
    // The next alert without a script is dismissed (answer 0) delayMs after it opens.
    void dismissAlert(double delayMs = 0.0) { platform().scriptedAlerts()->script(0, delayMs); }
    void setLanguage(const std::string& code) { platform().setLanguage(code); }
    void setInterfaceLanguage(const std::string& code) { platform().setInterfaceLanguage(code); }
    void setModel(const std::string& model) { platform().setModel(model); }

    // The last frame drawn, when pictures are on; false otherwise.
    bool pictures() const { return pictures_; }
    bool frame(eng::RgbaImage& out) { return pictures_ && engine_->renderer().readPixels(out); }

    const std::vector<std::string>& logLines() const { return log_; }
    bool logged(const std::string& needle) const;
    std::size_t errorCount() const;

private:
    HarnessOptions options_;
    std::filesystem::path documents_;
    std::unique_ptr<eng::Engine> engine_;
    // The booted game, typed away so the engine's tests build without the game (bootGame and
    // game() live in game_harness.cpp, in the game's part of the harness).
    std::shared_ptr<void> game_;
    std::vector<std::string> log_;
    std::size_t errorsAtStart_ = 0;
    std::uint64_t straysAtStart_ = 0;
    std::size_t systemBacks_ = 0;
    bool pictures_ = false;
    std::vector<eng::ReplayEvent> recorded_;
    void record(eng::ReplayEvent::Kind kind, double x = 0.0, double y = 0.0);
};

}  // namespace support
