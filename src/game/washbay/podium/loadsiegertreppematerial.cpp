#include "game/washbay/podium/loadsiegertreppematerial.hpp"

#include "game/washbay/countfile.hpp"

namespace game {

namespace {

constexpr double kGlassW = 139.0, kGlassH = 282.0;
constexpr double kSunW = 307.0, kSunH = 264.0;
constexpr double kButtonSize = 96.0;

}  // namespace

void loadsiegertreppematerial::loadstuff(Game& game, const eng::GroupRef& view, int /*selectedcar*/,
                                         double /*red*/, double /*green*/, double /*blue*/, int completedcars) {
    eng::Engine& engine = game.engine;

    // 1. The groups, made apart and put into the view at the end.
    auto gui = game.newGroup();
    auto glas = game.newGroup();
    auto glasfill = game.newGroup();
    groups["gui"] = gui;
    groups["glas"] = glas;
    groups["glasfill"] = glasfill;

    // 2. The sounds.
    eng::AudioSystem& audio = engine.audio();
    sounds["clicksound"] = audio.load("sounds/clicksound.wav");
    sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");
    sounds["win"] = audio.load("sounds/Win.mp3");
    sounds["stars"] = audio.load("sounds/Stars2.mp3");

    // 3. The rise.
    var.carfilloffset = carfilloffset(completedcars);
    lists["stars"].clear();

    // 4. Backdrop, sunbeams and podium, straight into the view.
    auto background = game.newImage(view, "images/siegertreppe/bg_image.png", artworkWidth, artworkHeight);
    background->setPosition(0.5 * W, 0.5 * H);
    background->name = "background";
    gfx["background"] = background;
    for (const char* key : {"sun1", "sun2"}) {
        auto sun = game.newImage(view, "images/siegertreppe/sun.png", kSunW, kSunH);
        sun->setPosition(0.5 * W, 1.1 * H);
        sun->setScale(3.0, key == std::string("sun1") ? 3.0 : -3.0);
        sun->setAlpha(0.35);
        sun->setBlendMode(eng::BlendMode::Add);
        gfx[key] = sun;
    }
    auto foreground = game.newImage(view, "images/siegertreppe/foreground.png", artworkWidth, artworkHeight);
    foreground->setPosition(0.5 * W, 0.5 * H);
    foreground->name = "foreground";
    gfx["foreground"] = foreground;

    // 5. The next button.
    auto next = game.newImage(gui, "images/siegertreppe/nextbutton.png", kButtonSize, kButtonSize);
    next->setPosition(0.73 * W, 0.5 * H);
    next->setAlpha(0.0);
    next->name = "play";
    gfx["nextbutton"] = next;

    // 6. The glass: back, the masked fill, front. The mask stays with the group, so the liquid
    // rises behind a window that does not move.
    gfx["glas_back"] = game.newImage(glas, "images/siegertreppe/glas_back.png", kGlassW, kGlassH);
    auto fill = game.newImage(glasfill, "images/siegertreppe/glas_fill.png", kGlassW, kGlassH);
    fill->setPosition(0.0, kFillDrop);
    gfx["glas_fill"] = fill;
    eng::MaskRef fillmask = engine.newMask("images/siegertreppe/glas_fillmask@2x.png");
    glasfill->setMask(fillmask);
    glasfill->setMaskScaleX(0.5);
    glasfill->setMaskScaleY(0.5);
    masks["glas_mask"] = fillmask;
    glas->insert(glasfill);
    gfx["glas_front"] = game.newImage(glas, "images/siegertreppe/glas_front.png", kGlassW, kGlassH);
    glas->setPosition(0.5 * W, 0.5 * H);

    // 7. The star burst and the confetti, both stopped.
    auto sparkle = engine.newEmitter(nullptr, "buttonstarparticle.json");
    sparkle->emitter().stop();
    gfx["sternchenemitter"] = sparkle;
    auto confetti = engine.newEmitter(nullptr, "confetti.json");
    confetti->setPosition(0.5 * W, game.soY() - 64.0);
    confetti->setScale(0.25, 0.25);
    confetti->emitter().stop();
    gfx["confetti"] = confetti;

    // 9. Into the view, back to front (the cover last, step 8).
    view->insert(glas);
    view->insert(confetti);
    view->insert(sparkle);
    view->insert(gui);
    cover.build(game, *this, view, IrisPlace::podium, podiumirisgoal());
}

}  // namespace game
