#include "game/shell/startup.hpp"

#include "game/carselection/carselectionscreen.hpp"
#include "game/hub/gamescreen.hpp"
#include "game/lab/laboratory.hpp"
#include "game/info/infoscreen.hpp"

#include "engine/core/log.hpp"
#include "engine/platform/platform.hpp"
#include "game/shell/channelplan.hpp"
#include "game/shell/loadnextscene.hpp"
#include "game/shell/onkeyevent.hpp"
#include "game/shell/seasonalvariant.hpp"
#include "game/washbay/podium/siegertreppe.hpp"
#include "game/washbay/mainwash/mainwash.hpp"

namespace game {
namespace {

void preparesystemui(Game& game) {
    // No status bar, and the system navigation kept hidden (sticky) for the whole run; on the
    // desktop, which has neither, the platform only records the wish.
    eng::Platform& platform = game.engine.platform();
    platform.setStatusBarHidden(true);
    platform.setNavigationHidden(true);
    game.engine.renderer().setClearColor(0.2, 0.6, 1.0);
}

void showpreloadpicture(Game& game) {
    Globals& g = game.globals;
    g.preloadPicture = game.newImage(nullptr, "images/bg_preload.jpg", artworkWidth, artworkHeight);
    g.preloadPicture->name = "background";
    g.preloadPicture->setAlpha(1.0);
    g.preloadPicture->setPosition(W / 2.0, H / 2.0);
    // Beneath every scene's view.
    game.engine.stage()->insert(1, g.preloadPicture);
}

void buildcurtain(Game& game) {
    Globals& g = game.globals;
    const std::string picture = seasonalvariant::curtainpicture(game.engine.clock().localDate());
    g.loading_top = game.newImage(nullptr, picture, artworkWidth, artworkHeight);
    g.loading_top->name = "loading_top";
    // Anchored at the middle of its bottom edge and parked with that edge on the top of the
    // visible screen, out of sight; above every scene's view.
    g.loading_top->setAnchor(0.5, 1.0);
    g.loading_top->setPosition(W / 2.0, 0.0 + game.soY());
    g.loading_top->setAlpha(0.0);
    game.engine.stage()->insert(g.loading_top);
}

void buildletterboxbars(Game& game) {
    Globals& g = game.globals;
    // 1024 tall and centred at y = 240, so they still cover the screen when the title moves the
    // whole stage up by 360.
    g.blackborder_left =
        game.engine.newRect(game.engine.stage(), W / 2.0 - artworkHalfWidth, 240.0, 512.0, 1024.0);
    g.blackborder_left->name = "blackborder_left";
    g.blackborder_left->setAnchor(1.0, 0.5);
    g.blackborder_left->setFillColor(0.0, 0.0, 0.0);
    g.blackborder_right =
        game.engine.newRect(game.engine.stage(), W / 2.0 + artworkHalfWidth, 240.0, 512.0, 1024.0);
    g.blackborder_right->name = "blackborder_right";
    g.blackborder_right->setAnchor(0.0, 0.5);
    g.blackborder_right->setFillColor(0.0, 0.0, 0.0);
}

}  // namespace

void startphysicsworld(Game& game) {
    // One world for the whole run, at the engine's 60 content units to the metre; never paused.
    game.engine.physics().setGravity(0, 6);
}

void startup(Game& game, const eng::DeviceInfo& device) {
    eng::Engine& engine = game.engine;
    Globals& g = game.globals;
    State& s = game.state;

    // The system UI and the sky blue behind everything; the link of the game's store page. The
    // layout constants (W, H, soX, soY) and the shorthands (newImage, delay, newGroup) are Game's.
    preparesystemui(game);
    g.gameurl = game.links.gameurl;

    // The preload picture covers the screen until the title takes it over. A collection 1 ms
    // later frees what loading it left behind.
    showpreloadpicture(game);
    engine.timers().after(
        1.0, [&game](eng::TimerHandle, int) { game.collectgarbage(); }, 1, game.lifetoken());

    // The safe wrappers and analytics are Game's own; the physics world is the engine's.
    startphysicsworld(game);

    // The shared scene state and the globals, from their defaults on every launch.
    s = State{};
    g.werbecounter = 0;
    g.werbungon = 1;
    s.musicon = 1;
    s.buttonsactive = 1;
    s.selectedcar = 1;
    s.color_R = 22.0 / 255.0;
    s.color_G = 119.0 / 255.0;
    s.color_B = 228.0 / 255.0;
    s.colorindex1 = 2;
    s.colorindex2 = 16;
    s.addless = addless(device.model);
    s.completedcars = 0;
    g.charaface = g.characloth = g.charahair = 1;
    g.activeScreen = true;
    g.timewithoutpush = 0;
    g.sireneOn = false;

    // The curtain, its picture chosen once from the launch date.
    buildcurtain(game);

    // Channels 1 to 3 for the tracks, which stay loaded for the whole run.
    engine.audio().reserveChannels(channelplan::reservedchannels);
    g.backgroundMusic = engine.audio().load("sounds/MenuMusic.mp3");
    g.naturenoiseSound = engine.audio().load("sounds/Ingame.mp3");
    g.shower = false;
    g.machinedragged = false;

    // The registries start empty with the Game.
    g.sessioncounter = 1;
    // A short lower-case code only, so a locale never becomes part of a file path as it came.
    g.globallanguage = eng::normaliseLanguage(device.language);

    // The back key, for the whole run; the title and the hub leave it to the system.
    s.returnTo = scenenames::nil;
    engine.keys().addListener(
        "onKeyEvent", [&game](const eng::KeyEvent& e) { return onKeyEvent(game, e); }, game.lifetoken());

    buildletterboxbars(game);

    // One frame on, the default fade to the title.
    engine.tweens().to(
        g.preloadPicture, {{eng::Prop::Alpha, 1.0}},
        {.timeMs = 1.0,
         .easing = eng::easing::inExpo,
         .onComplete = [&game] { game.gotoScene(scenenames::startscreen, Game::defaultfade()); },
         .scope = game.lifetoken()});
}

void registerscenes(Game& game) {
    registerloadnextscene(game);
    registerpodium(game);
    registermainwash(game);
    registerCarSelectionScenes(game);
    registerLaboratoryScene(game);
    registerInfoScene(game);
    registerHubScenes(game);
}

std::unique_ptr<Game> startgame(eng::Engine& engine, const eng::DeviceInfo& device, Links links) {
    auto game = std::make_unique<Game>(engine, std::move(links));
    registerscenes(*game);
    startup(*game, device);
    return game;
}

}  // namespace game
