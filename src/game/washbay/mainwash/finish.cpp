// The star polisher (step 8) and the finish: after the thirtieth glow star the next move over
// the body or the window counts and saves the car, lights the lamp, drives the car out through
// the opening door and closes the iris towards the podium. The finish runs once per visit.
#include "engine/app/engine.hpp"
#include "engine/core/log.hpp"
#include "game/shell/channelplan.hpp"
#include "game/washbay/countfile.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "game/washbay/mainwash/steps_parts.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace ws = washsteps;

namespace {

constexpr double kStarAbove = 20.0;
constexpr double kButtonMs = 350.0;
constexpr double kLampMs = 2000.0;
constexpr double kBackOutMs = 300.0;
constexpr double kDriveDelayMs = 2000.0, kDriveMs = 5000.0, kTyreTurn = 900.0;
constexpr double kDoorDelayMs = 130.0, kDoorMs = 2800.0;
constexpr double kDoorSoundMs = 190.0, kDoorSoundCutMs = 2800.0;
constexpr double kEngineMs = 2005.0, kEngineCutMs = 4970.0;
// The open door: the corner offsets the loader gave it.
constexpr eng::CornerOffsets kDoorOpen{.y1 = -150, .y2 = -280, .y3 = -310, .y4 = -240};

eng::Sequence glowsequence() {
    std::vector<int> frames{1, 2, 3, 4, 5, 6, 7, 8};
    frames.insert(frames.end(), 40, 9);
    return eng::Sequence{.name = "glow", .frames = frames, .timeMs = 2345.0, .loopCount = 0};
}

void finish(mainwash& m) {
    Game& game = m.game();
    loadmainwashmaterials& L = m.loader();
    MainWashState& S = m.scenefuncs();
    const CarAssembly& car = L.car;

    // 1. The car counts, and is on disk before anything moves.
    game.state.completedcars += 1;
    if (CountFile* file = m.countfile(); !file || !file->savecarcount())
        eng::log("the washed car could not be saved; it counts for this run only");

    // 2. Ring 7 turns violet, its button shrinks back.
    StepButton& b7 = L.buttons[6];
    if (steps::alive(b7.top)) b7.top->setFillColor(mainwashlook::violet);
    if (steps::alive(b7.below)) b7.below->setFillColor(mainwashlook::violet);
    m.tween(b7.group, {{Prop::XScale, mainwashlook::buttonscale}, {Prop::YScale, mainwashlook::buttonscale}}, kButtonMs,
            0.0, ez::inQuad);

    // 3. The lamp goes from stop to go, and the engine smokes.
    m.tween(L.light_off, {{Prop::Alpha, 0.0}}, kLampMs, 0.0, ez::inQuad, [&m] {
        loadmainwashmaterials& l = m.loader();
        m.tween(l.light_on, {{Prop::Alpha, 1.0}}, kLampMs, 0.0, ez::inQuad, [&m] {
            if (steps::alive(m.loader().car.carsmoke_emitter)) m.loader().car.carsmoke_emitter->start();
        });
    });

    // 4. The polisher stops and goes.
    if (steps::alive(L.sternwerferemitter)) L.sternwerferemitter->stop();
    L.sternwerferActive = false;
    if (const eng::SpriteRef& tool = L.toolsprite; steps::alive(tool)) {
        m.setToolSequence("off");
        tool->setVisible(false);
        tool->removeTouchListener("tooltouch");
    }

    // 5. The stars ride out with the car, where they shine now.
    if (steps::alive(car.maskGroup)) {
        for (const eng::SpriteRef& star : S.steps.glowstars) {
            if (!steps::alive(star)) continue;
            const eng::Point p = steps::at(star);
            car.maskGroup->insert(star);
            const eng::Point local = car.maskGroup->contentToLocal(p.x, p.y);
            star->setPosition(local.x, local.y);
        }
    }

    // 6. The back button fades away.
    eng::ImageRef back = L.btn_back;
    m.tween(back, {{Prop::Alpha, 0.0}}, kBackOutMs, 0.0, ez::linear, [back] {
        if (steps::alive(back)) back->setVisible(false);
    });

    // 7. The drive-out; when the right tyre stops turning the iris closes towards the podium.
    m.tween(car.maskGroup, {{Prop::X, 1.5 * W}}, kDriveMs, kDriveDelayMs, ez::inOutQuad);
    m.tween(car.carshadow, {{Prop::X, 1.5 * W}}, kDriveMs, kDriveDelayMs, ez::inOutQuad);
    m.tween(car.carsmoke_emitter, {{Prop::X, 1.5 * W + car.offsetX}}, kDriveMs, kDriveDelayMs, ez::inOutQuad);
    auto iris = [&m] { m.loader().cover.irisoutto(scenenames::siegertreppe, m.visitScope()); };
    if (steps::alive(car.tireGroup1))
        m.tween(car.tireGroup1, {{Prop::Rotation, car.tireGroup1->rotation() + kTyreTurn}}, kDriveMs, kDriveDelayMs,
                ez::inOutQuad);
    if (steps::alive(car.tireGroup2))
        m.tween(car.tireGroup2, {{Prop::Rotation, car.tireGroup2->rotation() + kTyreTurn}}, kDriveMs, kDriveDelayMs,
                ez::inOutQuad, iris);
    else
        m.later(kDriveDelayMs + kDriveMs, iris);

    // 8. The exit door opens.
    m.tween(L.garagedoor, {{Prop::Y1, kDoorOpen.y1}, {Prop::Y2, kDoorOpen.y2}, {Prop::Y3, kDoorOpen.y3}, {Prop::Y4, kDoorOpen.y4}},
            kDoorMs, kDoorDelayMs, ez::inOutQuad);

    // 9. Door and engine.
    m.later(kDoorSoundMs, [&m] { m.play("garagedoor", channelplan::garagedoor, 0, kDoorSoundCutMs); });
    m.later(kEngineMs, [&m] { m.play("car1", channelplan::car1, 0, kEngineCutMs); });
}

}  // namespace

namespace steps {

void polish(mainwash& m) {
    loadmainwashmaterials& L = m.loader();
    MainWashState& S = m.scenefuncs();
    const eng::SpriteRef& tool = L.toolsprite;
    if (alive(tool)) tool->name = "Tool 7";
    const ws::PolishMove move = ws::polishmove(S.starcounter, S.carfinished, draw(m.game()));
    if (move == ws::PolishMove::none) return;
    if (move == ws::PolishMove::finish) {
        finish(m);
        return;
    }
    if (!alive(tool)) return;
    const eng::Point t = at(tool);
    if (move == ws::PolishMove::star) {
        eng::SpriteRef star = m.game().engine.newSprite(m.view(), L.sheets.get("glowstar"), {glowsequence()}, 32, 32);
        star->name = "glowstar";
        place(star, t.x, t.y);
        star->play();
        S.steps.glowstars.push_back(star);
    }
    place(L.sternwerferemitter, t.x, t.y - kStarAbove);
    toolon(m);
}

}  // namespace steps
}  // namespace game
