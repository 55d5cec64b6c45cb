// The main wash in a real window, for a person to play (not run by the suite):
//   build/dev/game_washbay_mainwash_window_test --gtest_also_run_disabled_tests --gtest_filter=*InAWindow
// with GLIMMERBAY_RESOURCES pointing at the built resource tree (default: the build's own). The
// game starts as usual, skips the title and arrives in the main wash through the iris, as from
// the pre-wash; the back button and the back key lead to the car selection.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "engine/app/engine.hpp"
#include "engine/app/sdl_app.hpp"
#include "game/shell/startup.hpp"
#include "game/washbay/iriscover.hpp"

namespace {

TEST(MainWashWindow, DISABLED_InAWindow) {
    eng::AppOptions app;
    app.windowW = 960;
    app.windowH = 640;
    app.title = "Glimmerbay main wash";
    const char* res = std::getenv("GLIMMERBAY_RESOURCES");
    app.resourceRoot = res ? res : GLIMMERBAY_RESOURCE_DIR;
    if (const char* frames = std::getenv("GLIMMERBAY_FRAMES")) app.maxFrames = std::atol(frames);
    static std::unique_ptr<game::Game> running;
    const int rc = eng::runSdlApp(app, [](eng::Engine& engine) {
        eng::DeviceInfo device;
        device.language = "en";
        running = game::startgame(engine, device);
        game::Game* g = running.get();
        engine.scenes().registerScene("startscreen", [] { return std::make_unique<eng::Scene>(); });
        g->delay(100, [g] {
            if (g->globals.loading_top) g->globals.loading_top->setAlpha(0.0);
            game::makeblackrect(*g);
            g->state.nextscene = "mainwash";
            g->gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 10});
        });
    });
    EXPECT_EQ(rc, 0);
}

}  // namespace
