#pragma once
// Boots the real start-up with the real car selection on a small resource tree: silent sounds of
// known lengths, the car selection's own pictures copied from the built tree (the start-wash
// mask among them) and, when asked, plain coloured car bodies and tyres. A quiet stand-in title
// and a quiet scene to leave to let a test go straight in and out of the car selection.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/virtual_backend.hpp"
#include "game/carselection/carselectionscreen.hpp"
#include "game/carselection/loadcarselectionstuff.hpp"
#include "game/shell/gamestate.hpp"
#include "support/fixture_sounds.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"
#include "support/scene_fixture.hpp"

namespace carseltest {

inline constexpr double kClickMs = 100.0;
inline constexpr double kDoorMs = 2900.0;
inline constexpr double kSwipeMs = 420.0;
// The front car's centre at rest.
inline constexpr double kCarX = 240.0, kCarY = 128.0;

struct ResourceOptions {
    bool clicksound = true;
    // Coloured car bodies and tyres (picture tests); otherwise they are missing and draw as boxes.
    bool cars = false;
};

// Records what the scene asks of its prompts; the banner is a plain rectangle and an icon sprite.
class RecordingPrompts : public game::CarSelectionPrompts {
  public:
    explicit RecordingPrompts(eng::Engine& engine) : engine_(engine) {}
    void showratingpopup(const eng::GroupRef&) override { ++popups; }
    void showwerbung(const eng::GroupRef& view) override {
        ++builds;
        banner = engine_.newRect(view, -300, 320, 200, 60);
        banner->setAnchor(0.0, 1.0);
        sheet = engine_.newImageSheet("werbung/icons.png", 32, 32, 2, 64, 32);
        icon = engine_.newSprite(view, sheet, {eng::Sequence{.name = "spin", .start = 1, .count = 2, .frames = {}, .timeMs = 200, .loopCount = 0, .sheet = {}}},
                                 32, 32);
        icon->setAlpha(0.0);
    }
    void deletewerbung() override {
        ++deletes;
        if (banner) banner->removeSelf();
        if (icon) icon->removeSelf();
    }
    eng::ObjectRef werbeimgbg() const override { return banner; }
    eng::SpriteRef icons() const override { return icon; }

    int popups = 0, builds = 0, deletes = 0;
    eng::RectRef banner;
    eng::SheetRef sheet;
    eng::SpriteRef icon;

  private:
    eng::Engine& engine_;
};

class QuietScene : public eng::Scene {};

class CarSelFixture : public support::SceneFixture {
  protected:
    void boot(ResourceOptions ro = {}, support::HarnessOptions o = {}) {
        h_.reset();
        std::vector<std::pair<std::string, double>> sounds = {{"sounds/garagedoor1.wav", kDoorMs},
                                                              {"sounds/MenuMusic.mp3", 5000},
                                                              {"sounds/Ingame.mp3", 6000},
                                                              {"sounds/slide-1.wav", kSwipeMs}};
        if (ro.clicksound) sounds.push_back({"sounds/clicksound.wav", kClickMs});
        res_ = std::make_unique<support::FixtureResources>(sounds);
        copyBuilt("images/carselection");
        for (const char* f : {"images/mainmenu/btn_info.png", "images/mainmenu/btn_info@2x.png", "images/hand.png",
                              "images/hand@2x.png", "images/particles/p_star.png", "images/particles/p_star@2x.png"})
            copyBuiltFile(f);
        if (ro.cars) writeCars();
        o.resourceRoot = res_->root();
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        prompts_ = std::make_shared<RecordingPrompts>(engine());
        game::registerCarSelectionScenes(game(), prompts_);
        scenes().registerScene("startscreen", [] { return std::make_unique<QuietScene>(); });
        scenes().registerScene("quiet", [] { return std::make_unique<QuietScene>(); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }

    // Straight in with a bare 10 ms move; with the curtain at alpha 0 play starts at once.
    void arrive() {
        game().gotoScene("carselectionscreen", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen") && scene()->active(); }, 4000));
    }
    // Out to a quiet scene, which then removes the car selection.
    void leave() {
        game().gotoScene("quiet", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("quiet"); }, 2000));
        // As the next scene's purgescenes would.
        scenes().removeScene("carselectionscreen");
    }

    game::loadcarselectionstuff& L() {
        return game().loader<game::loadcarselectionstuff>(game::loadcarselectionstuff::kName);
    }
    game::carselectionscreen* scene() {
        return dynamic_cast<game::carselectionscreen*>(scenes().find("carselectionscreen"));
    }
    game::Carousel& carousel() { return scene()->carousel(); }
    eng::ObjectRef gfx(const std::string& key) { return L().gfx.at(key); }
    double rotation(int car) { return carousel().group(car)->rotation(); }
    double badge(int car) { return L().carnumber()[static_cast<std::size_t>(car - 1)]->alpha(); }
    // One touch on the front car: began, then its release travel later, one frame each.
    void swipe(double travel, eng::TouchPhase end = eng::TouchPhase::Ended) {
        engine().touches().queue(eng::TouchPhase::Began, kCarX, kCarY, 1);
        h_->frames(1);
        engine().touches().queue(end, kCarX + travel, kCarY, 1);
        h_->frames(1);
    }

    void copyBuilt(const std::string& folder) {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(GLIMMERBAY_RESOURCE_DIR) / folder;
        const fs::path to = fs::path(res_->root()) / folder;
        fs::create_directories(to);
        if (fs::exists(from)) fs::copy(from, to, fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    }
    void copyBuiltFile(const std::string& file) {
        namespace fs = std::filesystem;
        const fs::path from = fs::path(GLIMMERBAY_RESOURCE_DIR) / file;
        const fs::path to = fs::path(res_->root()) / file;
        fs::create_directories(to.parent_path());
        if (fs::exists(from)) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
    }
    // Car n's body in a colour of its own, its tyres dark grey; no masks (a missing mask covers
    // everything).
    void writeCars() {
        namespace fs = std::filesystem;
        const fs::path root = res_->root();
        fs::create_directories(root / "images/cars/tires");
        auto solid = [](int w, int h, int r, int g, int b) {
            eng::RgbaImage img;
            img.w = w;
            img.h = h;
            img.pixels.assign(static_cast<std::size_t>(w) * h * 4, 255);
            for (std::size_t i = 0; i < img.pixels.size(); i += 4) {
                img.pixels[i] = static_cast<std::uint8_t>(r);
                img.pixels[i + 1] = static_cast<std::uint8_t>(g);
                img.pixels[i + 2] = static_cast<std::uint8_t>(b);
            }
            return img;
        };
        for (int n = 1; n <= 21; ++n)
            support::savePng((root / ("images/cars/car_" + std::to_string(n) + ".jpg")).string(),
                             solid(64, 32, 200, 10 * n, 40));
        for (int t = 1; t <= 18; ++t)
            support::savePng((root / ("images/cars/tires/tire_" + std::to_string(t) + ".jpg")).string(),
                             solid(16, 16, 50, 50, 50));
    }

    std::shared_ptr<RecordingPrompts> prompts_;
};

}  // namespace carseltest
