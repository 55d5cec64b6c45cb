// hubstill: draws the hub's first frame, as a player meets it after the title, into a PNG of the
// full-screen art's area (570 x 360 content units) at 2 pixels a unit. The resource build makes
// the title's flat picture of the hub from it, so that picture follows every change of the hub's
// art, placements, layer order and tints by itself.
//
// usage: hubstill --resources DIR --out FILE.png
// Draws through SDL's offscreen video driver with Mesa's software OpenGL; exits 1 with one line
// on stderr when that cannot be made or the hub never shows.
#include <SDL.h>
#include <SDL_image.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/app/engine.hpp"
#include "engine/render/offscreen.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenenames.hpp"
#include "game/shell/startup.hpp"

namespace {

// The drawable: 1140 x 720 pixels, twice the art's 570 x 360.
constexpr int kPixelW = 1140;
constexpr int kPixelH = 720;

class OffscreenDraw : public eng::Renderer {
public:
    explicit OffscreenDraw(std::unique_ptr<eng::OffscreenRenderer> off) : off_(std::move(off)) {
        off_->renderer().setKeepFrames(true);
    }
    void drawFrame(const eng::Group& stage, const eng::Group& top, const eng::Letterbox& box) override {
        off_->renderer().drawFrame(stage, top, box);
    }
    void setClearColor(double r, double g, double b) override {
        eng::Renderer::setClearColor(r, g, b);
        off_->renderer().setClearColor(r, g, b);
    }
    int pixelWidth() const override { return off_->renderer().pixelWidth(); }
    int pixelHeight() const override { return off_->renderer().pixelHeight(); }
    bool readPixels(eng::RgbaImage& out) override { return off_->renderer().readPixels(out); }
    eng::PictureRef capture(const eng::Group& g, double s) override { return off_->renderer().capture(g, s); }
    eng::SdlRenderer* asSdl() override { return &off_->renderer(); }

private:
    std::unique_ptr<eng::OffscreenRenderer> off_;
};

// The title's place: shows nothing, so the hub arrives as after the real title.
class NoTitle : public eng::Scene {};

bool fail(const std::string& why) {
    std::fprintf(stderr, "hubstill: %s\n", why.c_str());
    return false;
}

bool drawhub(eng::Engine& engine, game::Game& game, const std::string& out);

bool draw(const std::string& resources, const std::string& out) {
    auto off = eng::OffscreenRenderer::create(kPixelW, kPixelH);
    if (!off) return fail("no offscreen OpenGL renderer here");
    const std::filesystem::path documents = std::filesystem::temp_directory_path() / "hubstill-documents";
    std::filesystem::create_directories(documents);
    eng::EngineOptions eo;
    eo.resourceRoot = resources;
    eo.documentsDir = documents.string();
    eo.fixedStep = true;
    eo.platform.headless = true;
    eo.platform.documentsDir = documents.string();
    auto engine = std::make_unique<eng::Engine>(eo, std::make_unique<OffscreenDraw>(std::move(off)));
    eng::DeviceInfo device;
    device.language = "en";
    device.interfaceLanguage = "en";
    auto game = game::startgame(*engine, device);
    const bool drawn = drawhub(*engine, *game, out);
    // The game outlives the scenes the shutdown destroys.
    engine->shutdown();
    return drawn;
}

bool drawhub(eng::Engine& e, game::Game& g, const std::string& out) {
    eng::Engine* engine = &e;
    game::Game* game = &g;
    engine->scenes().registerScene(game::scenenames::startscreen, [] { return std::make_unique<NoTitle>(); });

    auto settled = [&](const char* name) {
        const eng::SceneManager& s = engine->scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    };
    for (int i = 0; i < 600 && !settled(game::scenenames::startscreen); ++i) engine->step(eng::kFrameMs);
    if (!settled(game::scenenames::startscreen)) return fail("start-up never reached the title");

    // The drawable shows 506.7 x 320 units of the content area at 2.25 pixels a unit; scaling the
    // stage by 8/9 about the art's top left corner (-45, -20) fits the whole art into it.
    constexpr double k = 8.0 / 9.0;
    const eng::Letterbox& box = engine->letterbox();
    engine->stage()->setScale(k, k);
    engine->stage()->setPosition(box.soX + 45.0 * k, box.soY + 20.0 * k);
    for (const auto& bar : {game->globals.blackborder_left, game->globals.blackborder_right})
        if (bar) bar->setVisible(false);

    game->gotoScene(game::scenenames::gamescreen, {eng::SceneEffect::None, 10.0, 0.0});
    for (int i = 0; i < 60 && !settled(game::scenenames::gamescreen); ++i) engine->step(eng::kFrameMs);
    if (!settled(game::scenenames::gamescreen)) return fail("the hub never showed");

    // The title's backdrop meets the picture's top row in the pan: a cloud cut off there would
    // show as an edge, so clouds that reach above the art are left out of the still.
    auto& hub = game->loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    for (int i = 1; i <= 8; ++i)
        if (auto cloud = hub.gfx.get("cloud" + std::to_string(i)); cloud && cloud->contentBounds().yMin < -16)
            cloud->setVisible(false);
    engine->step(eng::kFrameMs);

    eng::RgbaImage frame;
    if (!engine->renderer().readPixels(frame) || frame.w != kPixelW || frame.h != kPixelH)
        return fail("the frame could not be read back");
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(frame.pixels.data(), frame.w, frame.h, 32, frame.w * 4,
                                                              SDL_PIXELFORMAT_ABGR8888);
    if (!surface) return fail(SDL_GetError());
    const bool saved = IMG_SavePNG(surface, out.c_str()) == 0;
    SDL_FreeSurface(surface);
    if (!saved) return fail("cannot write " + out);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string resources, out;
    for (int i = 1; i + 1 < argc; i += 2) {
        const std::string a = argv[i];
        if (a == "--resources") resources = argv[i + 1];
        else if (a == "--out") out = argv[i + 1];
    }
    if (resources.empty() || out.empty()) {
        std::fputs("usage: hubstill --resources DIR --out FILE.png\n", stderr);
        return 2;
    }
    return draw(resources, out) ? 0 : 1;
}
