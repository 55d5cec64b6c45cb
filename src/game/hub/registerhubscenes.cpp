// The hub's scenes by name, and stand-ins for the scenes the hub leads to until they exist.
#include "engine/app/engine.hpp"
#include "game/hub/gamescreen.hpp"
#include "game/hub/startscreen.hpp"

namespace game {

namespace {

// The loader of a stand-in: the kit's sounds, so the curtain rises with its door sound and the
// back key finds what it expects to release.
struct StandInLoader : SceneLoader {};

// Catches a move to a scene that is not built yet: raises the curtain so the road can be walked,
// shows the scene's name and how to go back, and takes the back key back to the hub.
class StandInScene : public eng::Scene {
public:
    StandInScene(Game& game, const std::string& name)
        : game_(game), name_(name), loader_(game.loader<StandInLoader>("placeholder." + name)),
          kit_(game, *this, name, &loader_) {}
    void show(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) {
            kit_.setreturnto();
            loadstuff();
            return;
        }
        kit_.adderrorlistener();
        kit_.opengaragedoor([] {});
        kit_.purgescenes();
    }
    void hide(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) kit_.hidecleanup();
    }
    void destroy() override { kit_.destroycleanup(); }

private:
    void loadstuff() {
        eng::Engine& engine = game_.engine;
        eng::AudioSystem& audio = engine.audio();
        loader_.sounds["clicksound"] = audio.load("sounds/clicksound.wav");
        loader_.sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");
        auto backdrop = engine.newRect(view(), 0.5 * W, 0.5 * H, artworkWidth, artworkHeight);
        backdrop->setFillColor(0.36, 0.76, 0.96);
        loader_.gfx["backdrop"] = backdrop;
        const struct {
            const char* key;
            std::string text;
            double y, size;
        } lines[] = {{"name", name_, 0.42 * H, 36}, {"hint", "Escape goes back", 0.6 * H, 20}};
        for (const auto& line : lines) {
            auto text = engine.newText(view(), line.text, 0.5 * W, line.y, "Arciform", line.size, 0,
                                       eng::TextAlign::Center);
            text->setFillColor(0.1, 0.2, 0.45);
            loader_.gfx[line.key] = text;
        }
    }

    Game& game_;
    std::string name_;
    StandInLoader& loader_;
    SceneKit kit_;
};

}  // namespace

void registerHubScenes(Game& game) {
    eng::SceneManager& scenes = game.engine.scenes();
    Game* g = &game;
    scenes.registerScene(scenenames::startscreen, [g] { return std::make_unique<startscreen>(*g); });
    scenes.registerScene(scenenames::gamescreen, [g] { return std::make_unique<gamescreen>(*g); });
    for (const char* name : {scenenames::carselectionscreen, scenenames::infoscreen, scenenames::laboratory})
        if (!scenes.isRegistered(name))
            scenes.registerScene(name, [g, n = std::string(name)] { return std::make_unique<StandInScene>(*g, n); });
}

}  // namespace game
