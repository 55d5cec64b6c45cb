#pragma once
// The desktop backend: a landscape SDL window with the OpenGL renderer, real time fed to the
// engine clock (capped per frame), mouse and the first finger as touches in content units,
// Escape, Backspace and the system back key as "back", focus loss as "cancelled".
//
// Features: window size option (default 960 x 540), fullscreen, resource and documents folders,
// model identifier and language overrides; fixed-step frames, a chosen seed and input replays.
// Missing: multi-touch beyond the first finger (by design).
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace eng {

class Engine;

struct AppOptions {
    int windowW = 960;
    int windowH = 540;
    bool fullscreen = false;
    std::string title = "Glimmerbay";
    std::string resourceRoot = ".";
    std::string documentsDir;  // empty: SDL's per-user preference folder
    std::string model;         // device model identifier (also GLIMMERBAY_MODEL)
    std::string language;      // empty: from the preferred locales
    std::string interfaceLanguage;  // empty: the language
    // Stop after this many frames (0 = run until the window closes); for smoke checks.
    long maxFrames = 0;
    // Prints one line when the first frame has been presented: the system's monotonic clock in
    // ms, so a program that started us can time exec to first frame.
    bool reportFirstFrame = false;
    // Every frame advances the clock by exactly 1000/60 ms, the loop does not wait for real time
    // and frames after the first are not drawn (replays, checks).
    bool fixedStep = false;
    // Seeds the random generator (unset: from the wall clock).
    std::optional<std::uint64_t> seed;
    // A file of recorded inputs (replay.hpp) fed in at their engine times; a file that cannot be
    // read gives one line and the game runs without it.
    std::string replayFile;
};

// Opens the window, builds the engine, calls boot once, then runs frames until the window closes.
// Returns the process exit code; with no display it says so in one line and returns 2.
int runSdlApp(const AppOptions& options, const std::function<void(Engine&)>& boot);

}  // namespace eng
