// One offscreen frame with 40 masked groups (each drawn into a pooled target, multiplied by its
// mask's coverage and composited) and one content-sized snapshot wiped by an erase brush every
// frame: the cost of the target switches, the extra passes and Mesa's rasterising at present.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>

#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"
#include "engine/display/snapshot.hpp"
#include "engine/render/offscreen.hpp"

namespace {

eng::PictureRef picture(int w, int h, bool mask) {
    auto pic = std::make_shared<eng::Picture>();
    pic->path = mask ? "bench-mask" : "bench-picture";
    pic->loaded = true;
    pic->pixelW = w;
    pic->pixelH = h;
    pic->rgba.resize(static_cast<std::size_t>(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            std::uint8_t* p = &pic->rgba[(static_cast<std::size_t>(y) * w + x) * 4];
            if (mask) {
                // A soft disc with a black border, like the car-part masks.
                const double d = std::hypot(x + 0.5 - w / 2.0, y + 0.5 - h / 2.0) / (w / 2.0);
                p[0] = p[1] = p[2] = static_cast<std::uint8_t>(d < 0.8 ? 255 : d < 1.0 ? (1.0 - d) * 5 * 255 : 0);
                p[3] = 255;
            } else {
                p[0] = static_cast<std::uint8_t>(x * 255 / w);
                p[1] = static_cast<std::uint8_t>(y * 255 / h);
                p[2] = 160;
                p[3] = 255;
            }
        }
    return pic;
}

struct Scene {
    eng::StageRef stage = eng::make<eng::Stage>();
    eng::GroupRef top = eng::make<eng::Group>();
    eng::SnapshotRef mist;
    std::vector<eng::GroupRef> parts;
};

Scene buildScene() {
    Scene s;
    const eng::PictureRef art = picture(64, 64, false);
    auto mask = std::make_shared<eng::Mask>();
    mask->picture = picture(128, 128, true);
    // 40 masked groups of three pictures each, 8 × 5 across the content area.
    for (int i = 0; i < 40; ++i) {
        auto g = eng::make<eng::Group>();
        g->setPosition(30 + 60 * (i % 8), 32 + 64 * (i / 8));
        g->setMask(mask);
        g->setMaskScaleX(0.5);
        g->setMaskScaleY(0.5);
        for (int k = 0; k < 3; ++k) {
            auto img = eng::make<eng::Image>(art, 56, 40);
            img->setPosition(-8 + 8 * k, -8 + 8 * k);
            img->setRotation(20.0 * k);
            g->insert(img);
        }
        s.stage->insert(g);
        s.parts.push_back(g);
    }
    // The fogged window over everything: 480 × 320, painted once, wiped by one dab per frame.
    s.mist = eng::make<eng::Snapshot>(480, 320);
    s.mist->setPosition(240, 160);
    auto fog = eng::make<eng::Rect>(480, 320);
    fog->setFillColor(0.9, 0.9, 0.95, 0.8);
    s.mist->group()->insert(fog);
    s.stage->insert(s.mist);
    return s;
}

void BM_MaskedFrame(benchmark::State& state) {
    auto view = eng::OffscreenRenderer::create(480, 320);
    if (!view) {
        state.SkipWithError("no offscreen OpenGL renderer");
        return;
    }
    Scene scene = buildScene();
    const eng::PictureRef brush = picture(32, 32, true);
    const eng::Letterbox box = eng::Letterbox::fit(480, 320);
    long frame = 0;
    for (auto _ : state) {
        // The wipe: one dab per frame; the fog comes back every 200 frames so the replay history
        // stays the size it has in play.
        if (frame % 200 == 0) scene.mist->invalidate();
        auto dab = eng::make<eng::Image>(brush, 40, 40);
        dab->setPosition(-200 + (frame * 7) % 400, -120 + (frame * 3) % 240);
        dab->setBlendMode(eng::BlendMode::Erase);
        scene.mist->canvas()->insert(dab);
        scene.mist->invalidateCanvas();
        for (std::size_t i = 0; i < scene.parts.size(); ++i) scene.parts[i]->setRotation(frame + 9.0 * i);
        view->renderer().drawFrame(*scene.stage, *scene.top, box);
        ++frame;
    }
    state.counters["pooled_targets"] = static_cast<double>(view->renderer().pooledTargets());
}
BENCHMARK(BM_MaskedFrame)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
