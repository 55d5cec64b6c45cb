#include "engine/render/offscreen.hpp"

#include <cstdlib>
#include <cstring>

#include "engine/core/log.hpp"

namespace eng {

std::unique_ptr<OffscreenRenderer> OffscreenRenderer::create(int pixelW, int pixelH) {
    if (pixelW <= 0 || pixelH <= 0) {
        log("offscreen: bad size ", pixelW, " x ", pixelH);
        return nullptr;
    }
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "opengl", 1);
    std::unique_ptr<OffscreenRenderer> out(new OffscreenRenderer);
    // SDL counts subsystem starts, so each helper starts and stops video once for itself.
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        log("offscreen: cannot start SDL video: ", SDL_GetError());
        return nullptr;
    }
    out->videoStarted_ = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "offscreen") != 0) {
        log("offscreen: SDL video already runs on '", driver ? driver : "?", "', not offscreen");
        return nullptr;
    }
    // Pictures must not depend on a multisample count the machine happens to pick.
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLEBUFFERS, 0);
    SDL_GL_SetAttribute(SDL_GL_MULTISAMPLESAMPLES, 0);
    out->window_ = SDL_CreateWindow("offscreen", 0, 0, pixelW, pixelH, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!out->window_) {
        log("offscreen: cannot create a ", pixelW, " x ", pixelH, " window: ", SDL_GetError());
        return nullptr;
    }
    SdlRendererOptions options;
    options.driver = "opengl";
    options.vsync = false;
    // A pbuffer has nothing to swap: without waiting, unread frames pile up in Mesa.
    options.finishFrames = true;
    out->renderer_ = SdlRenderer::create(out->window_, options);
    if (!out->renderer_) return nullptr;
    out->renderer_->setKeepFrames(true);
    return out;
}

OffscreenRenderer::~OffscreenRenderer() {
    renderer_.reset();
    if (window_) SDL_DestroyWindow(window_);
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace eng
