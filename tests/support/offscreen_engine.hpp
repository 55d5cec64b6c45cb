#pragma once
// An engine renderer that draws through a hidden offscreen window (Mesa's software OpenGL), for
// picture tests and benchmarks. The offscreen window lives as long as this renderer.
#include <memory>

#include "engine/render/offscreen.hpp"
#include "engine/render/renderer.hpp"

namespace support {

class OffscreenEngineRenderer : public eng::Renderer {
public:
    // Null when no offscreen OpenGL renderer can be made here.
    static std::unique_ptr<OffscreenEngineRenderer> create(int pixelW, int pixelH);

    void drawFrame(const eng::Group& stage, const eng::Group& top, const eng::Letterbox& box) override {
        sdl().setClearColor(clear_.r, clear_.g, clear_.b);
        sdl().drawFrame(stage, top, box);
    }
    void setClearColor(double r, double g, double b) override {
        eng::Renderer::setClearColor(r, g, b);
        sdl().setClearColor(r, g, b);
    }
    int pixelWidth() const override { return off_->renderer().pixelWidth(); }
    int pixelHeight() const override { return off_->renderer().pixelHeight(); }
    bool readPixels(eng::RgbaImage& out) override { return sdl().readPixels(out); }
    eng::PictureRef capture(const eng::Group& g, double s) override { return sdl().capture(g, s); }
    eng::SdlRenderer& sdl() { return off_->renderer(); }
    eng::SdlRenderer* asSdl() override { return &off_->renderer(); }

private:
    explicit OffscreenEngineRenderer(std::unique_ptr<eng::OffscreenRenderer> off) : off_(std::move(off)) {}
    std::unique_ptr<eng::OffscreenRenderer> off_;
};

inline std::unique_ptr<OffscreenEngineRenderer> OffscreenEngineRenderer::create(int pixelW, int pixelH) {
    auto off = eng::OffscreenRenderer::create(pixelW, pixelH);
    if (!off) return nullptr;
    off->renderer().setKeepFrames(true);
    return std::unique_ptr<OffscreenEngineRenderer>(new OffscreenEngineRenderer(std::move(off)));
}

}  // namespace support
