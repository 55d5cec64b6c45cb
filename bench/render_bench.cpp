// One frame of 2,000 display objects (images and rects in nested groups) drawn by the SDL
// renderer on the offscreen OpenGL driver: the cost of walking the tree, building the triangles
// and submitting them, plus Mesa's software rasterising at present.
#include <benchmark/benchmark.h>

#include <memory>

#include "engine/display/display_object.hpp"
#include "engine/render/offscreen.hpp"

namespace {

// Red rises with x, green with y and alpha with both, from half opaque at the first pixel. For
// size 64 the last pixel has red and green 63 * 255 / 64 = 251 and alpha 128 + 126 * 127 / 128 =
// 253, so every value fits a byte.
eng::PictureRef gradientPicture(int size) {
    auto pic = std::make_shared<eng::Picture>();
    pic->path = "bench-gradient";
    pic->loaded = true;
    pic->pixelW = pic->pixelH = size;
    pic->rgba.resize(static_cast<std::size_t>(size) * size * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            std::uint8_t* p = &pic->rgba[(static_cast<std::size_t>(y) * size + x) * 4];
            p[0] = static_cast<std::uint8_t>(x * 255 / size);
            p[1] = static_cast<std::uint8_t>(y * 255 / size);
            p[2] = 128;
            p[3] = static_cast<std::uint8_t>(128 + (x + y) * 127 / (2 * size));
        }
    return pic;
}

// 10 outer groups × 10 inner groups × 20 objects, half images and half rects.
eng::StageRef buildScene() {
    auto stage = eng::make<eng::Stage>();
    const eng::PictureRef pics[2] = {gradientPicture(64), gradientPicture(32)};
    // Runs on across all groups, from 0 to 1,999, where k restarts in each inner group.
    int n = 0;
    for (int i = 0; i < 10; ++i) {
        auto outer = eng::make<eng::Group>();
        outer->setPosition(24 + 48 * i, 160);
        outer->setRotation(i * 7.0);
        stage->insert(outer);
        for (int j = 0; j < 10; ++j) {
            auto inner = eng::make<eng::Group>();
            inner->setPosition(0, -150 + 30 * j);
            inner->setScale(0.9, 1.1);
            inner->setAlpha(0.9);
            outer->insert(inner);
            for (int k = 0; k < 20; ++k, ++n) {
                eng::ObjectRef obj;
                if (k % 2 == 0) {
                    // Images at k = 0, 4, 8 and so on take the 64-pixel picture and those at 2, 6,
                    // 10 the 32-pixel one, so consecutive images in a group alternate between two
                    // textures.
                    obj = eng::make<eng::Image>(pics[k % 4 == 0 ? 0 : 1], 18, 18);
                } else {
                    auto r = eng::make<eng::Rect>(14, 10);
                    r->setFillColor(0.2 + 0.03 * k, 0.5, 0.9 - 0.04 * j, 0.8);
                    obj = r;
                }
                obj->setPosition(-20 + 2.0 * k, (k % 5) * 3.0);
                obj->setRotation(k * 13.0);
                // Picks 40 of the 2,000 objects. Their k is 0 or 10, so they are all images, and
                // the blend mode changes in the middle of a group's drawing.
                if (n % 50 == 0) obj->setBlendMode(eng::BlendMode::Add);
                inner->insert(obj);
            }
        }
    }
    return stage;
}

void BM_DrawFrame2000Objects(benchmark::State& state) {
    auto view = eng::OffscreenRenderer::create(480, 320);
    if (!view) {
        state.SkipWithError("no offscreen OpenGL renderer");
        return;
    }
    view->renderer().setKeepFrames(false);
    const eng::StageRef stage = buildScene();
    const auto top = eng::make<eng::Group>();
    const eng::Letterbox box = eng::Letterbox::fit(480, 320);
    view->renderer().drawFrame(*stage, *top, box);  // uploads the textures once
    // The counter is a running total, so its value after the warm-up frame is subtracted below and
    // only the timed frames count.
    const std::uint64_t calls = view->renderer().geometryCalls();
    for (auto _ : state) view->renderer().drawFrame(*stage, *top, box);
    // Counts the 2,000 images and rects; the 110 groups around them are left out.
    state.SetItemsProcessed(state.iterations() * 2000);
    if (state.iterations() > 0)
        state.counters["calls/frame"] =
            double(view->renderer().geometryCalls() - calls) / double(state.iterations());
}
BENCHMARK(BM_DrawFrame2000Objects)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
