// Glimmerbay: the desktop executable. Parses the options, opens the window and hands the engine
// to the game's start-up.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "engine/app/sdl_app.hpp"
#include "engine/platform/device.hpp"
#include "game/boot.hpp"

namespace {

// Printed both for --help, where the run then ends with 0, and after an unknown option, where it
// follows the error line and the run ends with 1. Either way it goes to standard output, while the
// error lines go to stderr.
void usage() {
    std::puts(
        "usage: glimmerbay [--window WxH] [--fullscreen] [--resources DIR] [--documents DIR]\n"
        "                  [--model ID] [--language CODE] [--frames N]\n"
        "                  [--report-first-frame] [--fixed-step] [--seed N] [--replay FILE]\n"
        "  --fixed-step  every frame moves the game on by exactly 1/60 s, as fast as it can go,\n"
        "                without drawing (for replays and checks)\n"
        "  --seed N      starts the random generator from N (whole number) instead of the clock\n"
        "  --replay FILE plays the inputs recorded in FILE (JSON) at their times; best with\n"
        "                --fixed-step and the seed of the recording");
}

// Both numbers must be read and lie in 1 to 16384: "960x540" gives 960 and 540, while "960" fills
// just one of them and is refused. w and h may already have been overwritten when this returns
// false, so a caller must not go on with them.
bool parseSize(const char* s, int& w, int& h) {
    return std::sscanf(s, "%dx%d", &w, &h) == 2 && w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

}  // namespace

int main(int argc, char** argv) {
#if defined(__GLIBC__)
    // Memory goes back to the system once freed: one heap for every thread (the renderer's and
    // the picture readers' each kept an arena of their own), and pixel buffers always mapped on
    // their own rather than from the heap, whose freed middle is never returned.
    mallopt(M_ARENA_MAX, 1);
    // Setting the threshold by hand also stops glibc from raising it by itself as large blocks are
    // freed, which would send later buffers back to the heap.
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);
#endif
    eng::AppOptions options;
    // Read before the options are parsed, so that --model overrides the environment.
    if (const char* model = std::getenv("GLIMMERBAY_MODEL")) options.model = model;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // An option that needs a value but stands last matches no branch below and ends up
        // reported as unknown.
        const bool hasValue = i + 1 < argc;
        if (a == "--window" && hasValue) {
            if (!parseSize(argv[++i], options.windowW, options.windowH)) {
                std::fprintf(stderr, "glimmerbay: --window wants WxH, e.g. 960x540\n");
                return 1;
            }
        } else if (a == "--fullscreen") {
            options.fullscreen = true;
        } else if (a == "--resources" && hasValue) {
            options.resourceRoot = argv[++i];
        } else if (a == "--documents" && hasValue) {
            options.documentsDir = argv[++i];
        } else if (a == "--model" && hasValue) {
            options.model = argv[++i];
        } else if (a == "--language" && hasValue) {
            options.language = argv[++i];
        } else if (a == "--frames" && hasValue) {
            options.maxFrames = std::strtol(argv[++i], nullptr, 10);
        } else if (a == "--report-first-frame") {
            options.reportFirstFrame = true;
        } else if (a == "--fixed-step") {
            options.fixedStep = true;
        } else if (a == "--seed" && hasValue) {
            const char* text = argv[++i];
            char* end = nullptr;
            // strtoull sets errno on overflow but does not clear it on success, so an older error
            // would otherwise look like a bad seed.
            errno = 0;
            const unsigned long long seed = std::strtoull(text, &end, 10);
            // Refuses text without digits, trailing characters such as "42x", and overflow. The
            // minus sign needs its own test because strtoull accepts it and wraps: "-1" would
            // become 18446744073709551615.
            if (end == text || *end != '\0' || errno != 0 || text[0] == '-') {
                std::fprintf(stderr, "glimmerbay: --seed wants a whole number, e.g. 42\n");
                return 1;
            }
            options.seed = seed;
        } else if (a == "--replay" && hasValue) {
            options.replayFile = argv[++i];
        } else if (a == "--help" || a == "-h") {
            usage();
            return 0;
        } else {
            std::fprintf(stderr, "glimmerbay: unknown option '%s'\n", a.c_str());
            usage();
            return 1;
        }
    }
    // The callback holds options by reference, which works because options lives in main until
    // runSdlApp returns.
    return eng::runSdlApp(options, [&](eng::Engine& engine) {
        eng::DeviceInfo device;
        device.language = options.language.empty() ? eng::detectLanguage() : eng::normaliseLanguage(options.language);
        device.interfaceLanguage = device.language;
        device.model = options.model;
        game::boot(engine, device);
    });
}
