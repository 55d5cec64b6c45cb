#pragma once
// A test-only scene that builds the wash bay's shared pieces the way the wash loaders will: a
// plain yard, the car (shadow and exhaust early, the car near the end), the worker and the iris
// cover, with one touch router on the background and on the seven car groups that records the id
// it sees. Tests drive it headless; the window view (showcase_test.cpp) lets a person look at it.
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/washbay/carassembly.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/worker.hpp"

namespace washbaytest {

inline constexpr const char* kPiecesScene = "washbaypieces";

struct PiecesLoader : game::SceneLoader {
    game::CarAssembly car;
    game::Worker worker;
    game::WashMachine machine;
    game::IrisCover iris;
};

struct PiecesOptions {
    int car = 1;
    game::WashScene scene = game::WashScene::prewash;
    // Where the car stands once built (the loaders leave it waiting at (-W, 0.5 H)).
    bool onscreen = true;
    bool machine = false;
    int completedcars = 0;
    // The window view: a tap on the background shows the next car, a label names the touched id.
    bool interactive = false;
};

struct PiecesRecord {
    std::vector<std::string> ids;  // the router's "began" ids, in order
};

class PiecesScene : public eng::Scene {
  public:
    PiecesScene(game::Game& game, PiecesOptions& options, PiecesRecord& rec)
        : game_(game), options_(options), rec_(rec), loader_(game.loader<PiecesLoader>("test.pieces")),
          kit_(game, *this, "prewash", &loader_) {}

    PiecesLoader& loader() { return loader_; }

    void show(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) {
            build();
            return;
        }
        game_.addRuntimeListener(loader_.worker.view->group(),
                                 [this](const eng::FrameEvent& e) { loader_.worker.animcharacterfunc(e); }, visitScope());
        if (loader_.machine.view)
            game_.addRuntimeListener(loader_.machine.view->group(),
                                     [this](const eng::FrameEvent& e) { loader_.machine.animmachine(e); }, visitScope());
        loader_.iris.irisin(visitScope());
        kit_.opengaragedoor([] {});
    }

    void hide(eng::ScenePhase phase) override {
        if (phase != eng::ScenePhase::Will) return;
        loader_.iris.dropunfinishedclose();
        kit_.hidecleanup();
    }

    void destroy() override { kit_.destroycleanup(); }

    // Puts the car (with its shadow and exhaust) at a place in the view.
    void placecar(double x, double y) {
        game::CarAssembly& car = loader_.car;
        car.maskGroup->setPosition(x, y);
        car.carshadow->setPosition(x, y + 0.05 * game::H);
        car.carsmoke_emitter->setPosition(x + car.offsetX, y + 0.05 * game::H + car.offsetY);
    }

  private:
    void build() {
        const eng::GroupRef& v = view();
        auto sky = game_.engine.newRect(v, 240, 90, 570, 180);
        sky->setFillColor(0.55, 0.82, 0.98);
        auto ground = game_.engine.newRect(v, 240, 270, 570, 180);
        ground->setFillColor(0.72, 0.74, 0.78);
        ground->name = game::carpart::background;
        sky->name = game::carpart::background;
        loader_.gfx["sky"] = sky;
        loader_.gfx["background"] = ground;

        const game::cardata::CarSpec record = game::carrecord(options_.car);
        loader_.worker.build(game_, v, options_.completedcars, options_.scene, record.workerpos);
        loader_.car.buildshadow(game_, loader_, v, record, options_.scene);
        loader_.car.buildcar(v, game::dirtrecord(options_.car));
        if (options_.machine) loader_.machine.build(game_, loader_, v);
        if (options_.onscreen) placecar(0.45 * game::W, 0.5 * game::H);

        auto router = [this](eng::TouchEvent& e) {
            if (e.phase == eng::TouchPhase::Began && e.target) {
                rec_.ids.push_back(e.target->name);
                if (label_) label_->setText(e.target->name);
                if (options_.interactive && e.target->name == game::carpart::background) nextcar();
                if (options_.interactive && game::iscarpart(e.target->name)) loader_.worker.dojump = true;
            }
            return true;
        };
        const game::CarAssembly& car = loader_.car;
        for (const eng::ObjectRef& o :
             std::vector<eng::ObjectRef>{sky, ground, car.characterGroup, car.fingerGroup, car.tirefingerGroup1,
                                         car.tirefingerGroup2, car.carGroup, car.tireGroup1, car.tireGroup2})
            o->addTouchListener("parttouch", router, visitScope());
        if (options_.interactive) {
            label_ = game_.engine.newText(v, "car " + std::to_string(options_.car), 240, 20, "Arciform.ttf", 16);
            auto irisbutton = game_.engine.newRect(v, 455, 20, 40, 28);
            irisbutton->setFillColor(0.1, 0.1, 0.1);
            irisbutton->name = "iris";
            irisbutton->addTouchListener(
                "iris",
                [this](eng::TouchEvent& e) {
                    if (e.phase == eng::TouchPhase::Ended) {
                        options_.car = options_.car % 21 + 1;
                        loader_.iris.irisoutto(kPiecesScene, visitScope());
                    }
                    return true;
                },
                visitScope());
        }
        const eng::Point goal = game::irisgoal(record);
        loader_.iris.build(game_, loader_, game_.engine.stage(), game::IrisPlace::prewash, goal);
    }

    // The window view's next car: the pre-wash's destroy and build in one go.
    void nextcar() {
        options_.car = options_.car % 21 + 1;
        game_.state.nextscene = kPiecesScene;
        game_.delay(1, [this] { game_.gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 0}); }, 1, visitScope());
    }

    game::Game& game_;
    PiecesOptions& options_;
    PiecesRecord& rec_;
    PiecesLoader& loader_;
    game::SceneKit kit_;
    eng::TextRef label_;
};

}  // namespace washbaytest
