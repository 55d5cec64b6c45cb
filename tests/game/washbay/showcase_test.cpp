// The wash bay's shared pieces in a real window, for a person to look at (not run by the suite):
//   build/dev/game_washbay_showcase_test --gtest_also_run_disabled_tests --gtest_filter=*InAWindow
// with GLIMMERBAY_RESOURCES pointing at the built resource tree (default: the build's own).
// A tap on the yard shows the next car, a tap on the car makes the worker jump, the black box at
// the top right closes the iris and opens it again on the next car; the label names the touch id.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/app/engine.hpp"
#include "engine/app/sdl_app.hpp"
#include "game/shell/startup.hpp"
#include "pieces_scene.hpp"

namespace {

TEST(WashbayShowcase, DISABLED_InAWindow) {
    eng::AppOptions app;
    app.windowW = 960;
    app.windowH = 640;
    app.title = "Glimmerbay wash-bay pieces";
    const char* res = std::getenv("GLIMMERBAY_RESOURCES");
    app.resourceRoot = res ? res : GLIMMERBAY_RESOURCE_DIR;
    if (const char* frames = std::getenv("GLIMMERBAY_FRAMES")) app.maxFrames = std::atol(frames);
    static washbaytest::PiecesOptions options;
    static washbaytest::PiecesRecord record;
    options.interactive = true;
    if (const char* car = std::getenv("GLIMMERBAY_CAR")) options.car = std::atoi(car);
    static std::unique_ptr<game::Game> running;
    const int rc = eng::runSdlApp(app, [](eng::Engine& engine) {
        eng::DeviceInfo device;
        device.language = "en";
        running = game::startgame(engine, device);
        game::Game* g = running.get();
        engine.scenes().registerScene(washbaytest::kPiecesScene, [g] {
            return std::make_unique<washbaytest::PiecesScene>(*g, options, record);
        });
        engine.scenes().registerScene("startscreen", [] { return std::make_unique<eng::Scene>(); });
        g->delay(100, [g] { g->gotoScene(washbaytest::kPiecesScene, {}); });
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
