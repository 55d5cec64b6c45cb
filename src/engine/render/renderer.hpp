#pragma once
// The renderer seam: the SDL renderer draws the display list as textured triangles; the null
// renderer draws nothing, for logic tests. Both load pictures the same way (CPU first).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"

namespace eng {

class SdlRenderer;

struct RgbaImage {
    int w = 0;
    int h = 0;
    std::vector<std::uint8_t> pixels;  // w * h * 4, RGBA8, straight alpha
};

class Renderer {
public:
    virtual ~Renderer() = default;
    // Draws one frame: clear, the stage, the top level, present.
    virtual void drawFrame(const Group& stage, const Group& topLevel, const Letterbox& box) = 0;
    virtual void setClearColor(double r, double g, double b) {
        clear_ = {r, g, b, 1.0};
    }
    const Color& clearColor() const { return clear_; }
    // The drawable size in pixels.
    virtual int pixelWidth() const = 0;
    virtual int pixelHeight() const = 0;
    // Reads back the last drawn frame; false where the renderer draws nothing.
    virtual bool readPixels(RgbaImage&) { return false; }
    // Renders a group alone into a new picture of its content bounds' size: 2 px per unit when
    // contentScale ≥ 1.5 (then isDouble, so the natural size is the bounds' size), else 1.
    // The null renderer returns a correctly sized, transparent picture. Null when either side
    // would pass maxTextureSize() (or the bounds are not finite): nothing is allocated then.
    virtual PictureRef capture(const Group& group, double contentScale);

    // The largest texture side in pixels (the null renderer stands in with a common phone limit).
    int maxTextureSize() const { return maxTexture_; }
    virtual bool isNull() const { return false; }

protected:
    // The SDL renderer doing the drawing, if any. Engine-internal: reached through sdlRendererOf
    // (render/renderer_internal.hpp), where the engine registers its kind drawers.
    virtual SdlRenderer* asSdl() { return nullptr; }
    friend SdlRenderer* sdlRendererOf(Renderer& renderer);

    Color clear_{0.0, 0.0, 0.0, 1.0};
    int maxTexture_ = 8192;
};

class NullRenderer : public Renderer {
public:
    NullRenderer(int w = 480, int h = 320) : w_(w), h_(h) {}
    void drawFrame(const Group&, const Group&, const Letterbox&) override {}
    int pixelWidth() const override { return w_; }
    int pixelHeight() const override { return h_; }
    void resize(int w, int h) {
        w_ = w;
        h_ = h;
    }
    bool isNull() const override { return true; }

private:
    int w_, h_;
};

}  // namespace eng
