#include "engine/app/sdl_app.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <time.h>

#include "engine/app/engine.hpp"
#include "engine/app/frame_pacer.hpp"
#include "engine/app/replay.hpp"
#include "engine/audio/app_audio_backend.hpp"
#include "engine/core/log.hpp"
#include "engine/render/sdl_renderer.hpp"

namespace eng {
namespace {

std::string defaultDocuments() {
    char* pref = SDL_GetPrefPath("Glimmerbay", "Glimmerbay");
    std::string out = pref ? pref : ".";
    SDL_free(pref);
    while (out.size() > 1 && out.back() == '/') out.pop_back();
    return out;
}

// Window pixels to content units through the letterbox.
Point toContent(const Engine& engine, SDL_Window* window, double wx, double wy) {
    int ww = 1, wh = 1, pw = 1, ph = 1;
    SDL_GetWindowSize(window, &ww, &wh);
    SDL_GL_GetDrawableSize(window, &pw, &ph);
    const Letterbox& box = engine.letterbox();
    const double px = wx * (ww > 0 ? static_cast<double>(pw) / ww : 1.0);
    const double py = wy * (wh > 0 ? static_cast<double>(ph) / wh : 1.0);
    return {box.toContentX(px), box.toContentY(py)};
}

// ALSA prints its own complaints to stderr when there is no sound card; the game says so itself,
// in one line. SDL loads the same library later and keeps the handler set here.
void ignoreAlsa(const char*, int, const char*, int, const char*, ...) {}

void quietAlsa() {
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    void* lib = dlopen("libasound.so.2", RTLD_LAZY | RTLD_LOCAL);
    if (!lib) return;
    if (auto set = reinterpret_cast<int (*)(Handler)>(dlsym(lib, "snd_lib_error_set_handler")))
        set(&ignoreAlsa);
    // Kept loaded, so the handler stays in place.
}


// The desktop's inputs as the engine gets them: the mouse and the first finger as touches in
// content units, the back keys, focus loss. SDL's events and a replay's come in the same way.
struct DesktopInput {
    Engine& engine;
    SDL_Window* window;
    bool mouseDown = false;
    bool fingerDown = false;
    SDL_FingerID finger = 0;

    // The mouse's path (touch id 1), also a replay's touches.
    void pointer(TouchPhase phase, Point p) {
        if (fingerDown) return;
        if (phase == TouchPhase::Began) {
            mouseDown = true;
            engine.touches().queue(TouchPhase::Began, p.x, p.y, 1);
        } else if (phase == TouchPhase::Ended && mouseDown) {
            mouseDown = false;
            engine.touches().queue(TouchPhase::Ended, p.x, p.y, 1);
        } else if (phase == TouchPhase::Moved && mouseDown) {
            engine.touches().queue(TouchPhase::Moved, p.x, p.y, 1);
        }
    }
    void back(bool down) { engine.queueKey({down ? KeyPhase::Down : KeyPhase::Up, "back"}); }
    void focusLost() {
        engine.touches().cancelAll();
        mouseDown = fingerDown = false;
    }

    void handle(const SDL_Event& ev) {
        switch (ev.type) {
            case SDL_WINDOWEVENT:
                if (ev.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
                    engine.resize(engine.renderer().pixelWidth(), engine.renderer().pixelHeight());
                } else if (ev.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
                    focusLost();
                }
                break;
            case SDL_APP_WILLENTERBACKGROUND: engine.touches().cancelAll(); break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP:
            case SDL_MOUSEMOTION: {
                if (ev.type != SDL_MOUSEMOTION && ev.button.button != SDL_BUTTON_LEFT) break;
                if ((ev.type == SDL_MOUSEMOTION ? ev.motion.which : ev.button.which) == SDL_TOUCH_MOUSEID) break;
                const double mx = ev.type == SDL_MOUSEMOTION ? ev.motion.x : ev.button.x;
                const double my = ev.type == SDL_MOUSEMOTION ? ev.motion.y : ev.button.y;
                pointer(ev.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began
                        : ev.type == SDL_MOUSEBUTTONUP ? TouchPhase::Ended
                                                       : TouchPhase::Moved,
                        toContent(engine, window, mx, my));
                break;
            }
            case SDL_FINGERDOWN:
            case SDL_FINGERUP:
            case SDL_FINGERMOTION: {
                if (mouseDown) break;
                int ww = 1, wh = 1;
                SDL_GetWindowSize(window, &ww, &wh);
                const Point p = toContent(engine, window, ev.tfinger.x * ww, ev.tfinger.y * wh);
                if (ev.type == SDL_FINGERDOWN && !fingerDown) {
                    fingerDown = true;
                    finger = ev.tfinger.fingerId;
                    engine.touches().queue(TouchPhase::Began, p.x, p.y, 2);
                } else if (fingerDown && ev.tfinger.fingerId == finger) {
                    if (ev.type == SDL_FINGERUP) {
                        fingerDown = false;
                        engine.touches().queue(TouchPhase::Ended, p.x, p.y, 2);
                    } else {
                        engine.touches().queue(TouchPhase::Moved, p.x, p.y, 2);
                    }
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                if (ev.key.repeat) break;
                const SDL_Keycode k = ev.key.keysym.sym;
                if (k == SDLK_ESCAPE || k == SDLK_BACKSPACE || k == SDLK_AC_BACK) back(ev.type == SDL_KEYDOWN);
                break;
            }
            default: break;
        }
    }

    void replay(const ReplayEvent& e) {
        using Kind = ReplayEvent::Kind;
        switch (e.kind) {
            case Kind::TouchDown:
            case Kind::TouchMove:
            case Kind::TouchUp: {
                const Point p = e.windowPixels ? toContent(engine, window, e.x, e.y) : Point{e.x, e.y};
                pointer(e.kind == Kind::TouchDown ? TouchPhase::Began
                        : e.kind == Kind::TouchUp ? TouchPhase::Ended
                                                  : TouchPhase::Moved,
                        p);
                break;
            }
            case Kind::BackDown: back(true); break;
            case Kind::BackUp: back(false); break;
            case Kind::FocusLost: focusLost(); break;
            case Kind::FocusGained: break;  // as SDL's: nothing to do
        }
    }
};

// The replay file's events, its start date put on the clock; none (and one line) when the file
// cannot be read or is not a replay.
std::vector<ReplayEvent> loadReplay(const std::string& path, Clock& clock) {
    if (path.empty()) return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    if (in) text << in.rdbuf();
    std::string error = "cannot read it";
    std::optional<Replay> replay;
    if (in) replay = parseReplay(text.str(), error);
    if (!replay) {
        std::fprintf(stderr, "glimmerbay: replay %s: %s; playing without it\n", path.c_str(), error.c_str());
        return {};
    }
    if (replay->date) clock.setLocalNow(*replay->date);
    return std::move(replay->events);
}

}  // namespace

int runSdlApp(const AppOptions& options, const std::function<void(Engine&)>& boot) {
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "opengl");
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        std::fprintf(stderr, "glimmerbay: no display available (%s)\n", SDL_GetError());
        return 2;
    }
    IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
    quietAlsa();
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_Window* window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          options.windowW, options.windowH, flags);
    if (!window) {
        std::fprintf(stderr, "glimmerbay: cannot open a window (%s)\n", SDL_GetError());
        SDL_Quit();
        return 2;
    }
    auto renderer = SdlRenderer::create(window);
    if (!renderer) {
        std::fprintf(stderr, "glimmerbay: cannot create a renderer (%s)\n", SDL_GetError());
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 2;
    }
    EngineOptions eo;
    eo.resourceRoot = options.resourceRoot;
    eo.documentsDir = options.documentsDir.empty() ? defaultDocuments() : options.documentsDir;
    eo.fixedStep = options.fixedStep;
    eo.platform.headless = false;
    eo.platform.language = options.language;
    eo.platform.interfaceLanguage = options.interfaceLanguage;
    eo.platform.model = options.model;
    eo.platform.window = window;
    // Sound through SDL_mixer; with no audio device the game runs silent on the virtual mixer.
    auto audio = std::make_unique<AppAudioBackend>();
    AppAudioBackend& sound = *audio;
    {
        Engine engine(eo, std::move(renderer), std::move(audio));
        if (options.fullscreen) engine.platform().setFullscreen(true);
        // Wall time: the local date-time now, as the epoch of the engine clock.
        const std::time_t t = std::time(nullptr);
        std::tm local{};
        localtime_r(&t, &local);
        engine.clock().setLocalNow(
            {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec});
        engine.random().seedInt(options.seed ? *options.seed : static_cast<std::uint64_t>(t));
        std::vector<ReplayEvent> replayEvents = loadReplay(options.replayFile, engine.clock());
        boot(engine);
        // What start-up put on the stage (the preload picture) goes on screen at once; the first
        // step, which builds the title behind it, comes after.
        engine.renderer().drawFrame(*engine.stage(), *engine.topLevel(), engine.letterbox());
        if (options.reportFirstFrame) {
            timespec ts{};
            clock_gettime(CLOCK_MONOTONIC, &ts);
            std::printf("glimmerbay: first frame presented at %.3f ms\n", ts.tv_sec * 1000.0 + ts.tv_nsec / 1e6);
            std::fflush(stdout);
        }
        // Only now the sound device: probing for it takes about 100 ms on a machine without a
        // sound card. Plays started meanwhile wait for it.
        sound.startOpening();

        Uint64 last = SDL_GetPerformanceCounter();
        const double freq = static_cast<double>(SDL_GetPerformanceFrequency());
        const auto startTime = std::chrono::steady_clock::now();
        FramePacer pacer;
        pacer.start(0.0);
        bool running = true;
        DesktopInput input{engine, window};
        ReplayCursor replay(std::move(replayEvents));
        long frames = 0;
        while (running) {
            SDL_Event ev;
            while (SDL_PollEvent(&ev)) {
                if (ev.type == SDL_QUIT) running = false;
                else input.handle(ev);
            }
            // Recorded inputs due by now, queued as the events above are: for the coming frame.
            for (const ReplayEvent& e : replay.due(engine.clock().now())) input.replay(e);
            const Uint64 nowTicks = SDL_GetPerformanceCounter();
            const double dt = static_cast<double>(nowTicks - last) * 1000.0 / freq;
            last = nowTicks;
            // Fixed-step frames run as fast as they go, undrawn: the game plays the same either way
            // (a replay drawn every frame matches the harness frame for frame), but drawing costs
            // ten times the frame's own work, and replays are run for their results, not watched.
            const bool draw = !options.fixedStep;
            engine.step(dt, draw);
            if (options.maxFrames > 0 && ++frames >= options.maxFrames) running = false;
            if (options.fixedStep) continue;
            // 60 frames a second on absolute deadlines (vsync, where the display has it, has
            // already held the present back to its own beat).
            using Ms = std::chrono::duration<double, std::milli>;
            const double endMs = Ms(std::chrono::steady_clock::now() - startTime).count();
            const double nextMs = pacer.nextFrameAt(endMs);
            if (nextMs > endMs) {
                const auto wake =
                    startTime + std::chrono::duration_cast<std::chrono::steady_clock::duration>(Ms(nextMs));
                std::this_thread::sleep_until(wake);
            }
        }
        engine.shutdown();
    }
    SDL_DestroyWindow(window);
    IMG_Quit();
    SDL_Quit();
    return 0;
}

}  // namespace eng
