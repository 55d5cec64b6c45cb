#pragma once
// A hidden window with an SdlRenderer for picture tests and benchmarks: SDL's offscreen video
// driver with the opengl render driver, i.e. Mesa's software OpenGL through EGL, no display
// server needed. Frames are kept for readback.
#include <memory>

#include "engine/render/sdl_renderer.hpp"

namespace eng {

class OffscreenRenderer {
public:
    // A pixelW × pixelH drawable. Sets SDL_VIDEODRIVER=offscreen and SDL_RENDER_DRIVER=opengl
    // for this process and starts SDL video if needed. Returns null with SDL's error logged when
    // video, the window or the renderer cannot be made (a video driver other than offscreen
    // already running counts as that).
    static std::unique_ptr<OffscreenRenderer> create(int pixelW, int pixelH);
    ~OffscreenRenderer();
    OffscreenRenderer(const OffscreenRenderer&) = delete;
    OffscreenRenderer& operator=(const OffscreenRenderer&) = delete;

    SdlRenderer& renderer() { return *renderer_; }
    SDL_Window* window() const { return window_; }

private:
    OffscreenRenderer() = default;
    SDL_Window* window_ = nullptr;
    std::unique_ptr<SdlRenderer> renderer_;
    bool videoStarted_ = false;
};

}  // namespace eng
