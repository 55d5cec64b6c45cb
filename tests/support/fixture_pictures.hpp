#pragma once
// Small pictures, masks and an offscreen stage for the engine's picture and hit tests, built
// from pixel rules in the test itself so no fixture file is needed.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"
#include "engine/render/offscreen.hpp"
#include "support/picture_compare.hpp"

namespace support {

using Pixel = std::array<std::uint8_t, 4>;

// A w × h picture whose pixel (x, y) is at(x, y), RGBA8.
inline eng::PictureRef pictureFrom(int w, int h, const std::function<Pixel(int, int)>& at, bool premultiplied = false,
                                   const std::string& path = "test-picture") {
    auto pic = std::make_shared<eng::Picture>();
    pic->path = path;
    pic->loaded = true;
    pic->pixelW = w;
    pic->pixelH = h;
    pic->premultiplied = premultiplied;
    pic->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const Pixel p = at(x, y);
            std::copy(p.begin(), p.end(), &pic->rgba[(static_cast<std::size_t>(y) * w + x) * 4]);
        }
    return pic;
}

// An opaque greyscale mask whose pixel (x, y) has the grey level grey(x, y).
inline eng::MaskRef greyMask(int w, int h, const std::function<std::uint8_t(int, int)>& grey) {
    auto m = std::make_shared<eng::Mask>();
    m->picture = pictureFrom(
        w, h,
        [&](int x, int y) {
            const std::uint8_t v = grey(x, y);
            return Pixel{v, v, v, 255};
        },
        false, "fixture-mask");
    return m;
}

// A colour probe within a tolerance, with both colours in the failure message.
inline ::testing::AssertionResult nearColour(Rgba8 got, int r, int g, int b, int tolerance) {
    if (std::abs(got.r - r) <= tolerance && std::abs(got.g - g) <= tolerance && std::abs(got.b - b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "got (" << got.r << ", " << got.g << ", " << got.b << "), want (" << r
                                         << ", " << g << ", " << b << ") ±" << tolerance;
}

// A stage and top level drawn through an offscreen OpenGL window of a chosen size.
class OffscreenStage : public ::testing::Test {
protected:
    void SetUp() override {
        stage = eng::make<eng::Stage>();
        top = eng::make<eng::Group>();
    }

    // False when no offscreen renderer can be made here.
    bool open(int w, int h) {
        view.reset();
        pixelW = w;
        pixelH = h;
        view = eng::OffscreenRenderer::create(w, h);
        return view != nullptr;
    }
    eng::SdlRenderer& renderer() { return view->renderer(); }

    eng::RgbaImage draw() {
        renderer().drawFrame(*stage, *top, eng::Letterbox::fit(pixelW, pixelH));
        eng::RgbaImage frame;
        EXPECT_TRUE(renderer().readPixels(frame));
        return frame;
    }
    // The frame's pixel under a content point, and under a point in an object's local frame.
    Rgba8 at(const eng::RgbaImage& frame, double cx, double cy) const {
        const eng::Letterbox box = eng::Letterbox::fit(pixelW, pixelH);
        return pixelAt(frame, static_cast<int>(std::floor(box.toPixelX(cx))),
                       static_cast<int>(std::floor(box.toPixelY(cy))));
    }
    Rgba8 atLocal(const eng::RgbaImage& frame, const eng::DisplayObject& obj, double lx, double ly) const {
        const eng::Point p = obj.localToContent(lx, ly);
        return at(frame, p.x, p.y);
    }

    template <class T>
    std::shared_ptr<T> add(std::shared_ptr<T> obj, eng::Group* parent = nullptr) {
        (parent ? parent : stage.get())->insert(obj);
        return obj;
    }

    eng::StageRef stage;
    eng::GroupRef top;
    std::unique_ptr<eng::OffscreenRenderer> view;
    int pixelW = 0, pixelH = 0;
};

}  // namespace support
