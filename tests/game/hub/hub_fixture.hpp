#pragma once
// Boots the real start-up with the hub's scenes on a small resource tree: silent sounds of known
// lengths and a hub car skeleton whose three animations have known lengths. A quiet stand-in
// title lets a test go straight to the hub.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/audio/virtual_backend.hpp"
#include "game/hub/gamescreen.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/gamestate.hpp"
#include "support/fixture_sounds.hpp"
#include "support/harness.hpp"
#include "support/scene_fixture.hpp"

namespace hubtest {

inline constexpr double kClickMs = 100.0;
inline constexpr double kDoorMs = 2900.0;
inline constexpr double kSirenMs = 2600.0;
inline constexpr double kJingleMs = 3500.0;
// The car's animations: standing 1.5 s, jumping 1 s, lights 2.5 s.
inline constexpr double kStandingS = 1.5, kJumpingS = 1.0, kLightsS = 2.5;

inline const char* kCarSkeleton = R"({"skeleton": {"spine": "3.8.99"},
  "bones": [{"name": "root"}],
  "slots": [{"name": "body", "bone": "root", "attachment": "car_body"}],
  "skins": [{"name": "default", "attachments": {"body": {"car_body": {"width": 380, "height": 240}}}}],
  "animations": {
    "standing": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 1.5, "angle": 0}]}}},
    "jumping": {"bones": {"root": {"translate": [{"time": 0, "y": 0}, {"time": 0.5, "y": 40}, {"time": 1, "y": 0}]}}},
    "lights": {"bones": {"root": {"rotate": [{"time": 0, "angle": 0}, {"time": 2.5, "angle": 0}]}}}
  }})";

struct ResourceOptions {
    bool clicksound = true;
    bool siren = true;
    bool jingle = true;
    // The game's own built resources (real pictures) instead of the small tree.
    bool builtResources = false;
    // Pixel size of the screen; decides the letterbox margins.
    int pixelW = 480;
    int pixelH = 320;
};

inline std::vector<std::pair<std::string, double>> fixtureSounds(const ResourceOptions& o) {
    std::vector<std::pair<std::string, double>> s = {{"sounds/garagedoor1.wav", kDoorMs},
                                                     {"sounds/MenuMusic.mp3", 5000},
                                                     {"sounds/Ingame.mp3", 6000},
                                                     {"sounds/carstandingsound.wav", 1500},
                                                     {"sounds/helicopter1.wav", 1500},
                                                     {"sounds/chainclick.wav", 300},
                                                     {"sounds/birdpiep.wav", 700}};
    if (o.clicksound) s.push_back({"sounds/clicksound.wav", kClickMs});
    if (o.siren) s.push_back({"sounds/policesiren.wav", kSirenMs});
    if (o.jingle) s.push_back({"sounds/Audiologo.mp3", kJingleMs});
    return s;
}

// The title's stand-in: shows nothing and waits.
class QuietTitle : public eng::Scene {};

class HubFixture : public support::SceneFixture {
protected:
    void boot(ResourceOptions ro = {}, bool realTitle = false) {
        h_.reset();
        res_ = std::make_unique<support::FixtureResources>(fixtureSounds(ro));
        const std::filesystem::path dir = std::filesystem::path(res_->root()) / "images/mainmenu/anim_data";
        std::filesystem::create_directories(dir);
        if (!ro.builtResources) std::ofstream(dir / "skeleton.json") << kCarSkeleton;
        support::HarnessOptions o;
        o.resourceRoot = ro.builtResources ? std::string(GLIMMERBAY_RESOURCE_DIR) : res_->root();
        o.pixelW = ro.pixelW;
        o.pixelH = ro.pixelH;
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        game::registerHubScenes(game());
        if (!realTitle) scenes().registerScene("startscreen", [] { return std::make_unique<QuietTitle>(); });
    }

    // Straight to the hub with a bare 10 ms move; waits for its start of play.
    void arriveAtHub() {
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
        game().gotoScene("gamescreen", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen") && game().state.buttonsactive == 1 &&
                                                 L().soundplay.contains("carsound"); },
                                     4000));
    }

    game::loadgamescreenstuff& L() {
        return game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    }
    game::gamescreen* hub() { return dynamic_cast<game::gamescreen*>(scenes().find("gamescreen")); }
    eng::ObjectRef gfx(const std::string& key) { return L().gfx.at(key); }
};

}  // namespace hubtest
