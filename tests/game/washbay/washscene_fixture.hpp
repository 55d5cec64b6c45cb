#pragma once
// A test-only wash scene on the real game: the harness boots the real start-up on the built
// resources, and a small scene registered under "prewash" or "mainwash" calls the wash-bay pieces
// the way the wash scenes do (the count file in show "will", play after the curtain, the kit's
// clean-up on hide and destroy). Each test hands the scene its own steps.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/washbay/countfile.hpp"
#include "support/harness.hpp"

namespace washtest {

struct TestLoader : game::SceneLoader {};

// What the test scene does in each phase; every step is optional.
struct SceneSteps {
    std::function<void(game::Game&, eng::Scene&, TestLoader&)> will;  // after the count file
    std::function<void(game::Game&, eng::Scene&, TestLoader&)> did;   // at the start of show "did"
    std::function<void(game::Game&, eng::Scene&, TestLoader&)> play;  // after the curtain
    std::function<void(game::Game&, TestLoader&)> hide;               // before the kit's clean-up
    std::function<void(game::Game&, TestLoader&)> destroy;            // the kit's extras
};

class WashTestScene : public eng::Scene {
  public:
    WashTestScene(game::Game& game, std::string name, const SceneSteps& steps)
        : game_(game), name_(std::move(name)), steps_(steps), loader_(game.loader<TestLoader>("test_" + name_)) {}

    void show(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Will) {
            kit_ = std::make_unique<game::SceneKit>(game_, *this, name_, &loader_);
            kit_->setreturnto();
            countfile_ = std::make_unique<game::CountFile>(game_);
            countfile_->entry();
            if (steps_.will) steps_.will(game_, *this, loader_);
        } else {
            if (steps_.did) steps_.did(game_, *this, loader_);
            kit_->adderrorlistener();
            kit_->opengaragedoor([this] {
                played = true;
                if (steps_.play) steps_.play(game_, *this, loader_);
            });
            kit_->purgescenes();
        }
    }
    void hide(eng::ScenePhase phase) override {
        if (phase != eng::ScenePhase::Will) return;
        kit_->hidecleanup([this] {
            if (steps_.hide) steps_.hide(game_, loader_);
        });
    }
    void destroy() override {
        kit_->destroycleanup([this] {
            if (steps_.destroy) steps_.destroy(game_, loader_);
        });
    }

    game::CountFile& countfile() { return *countfile_; }
    game::SceneKit& kit() { return *kit_; }
    bool played = false;

  private:
    game::Game& game_;
    std::string name_;
    const SceneSteps& steps_;
    TestLoader& loader_;
    std::unique_ptr<game::SceneKit> kit_;
    std::unique_ptr<game::CountFile> countfile_;
};

class QuietScene : public eng::Scene {};

// The car selection's stand-in: it removes the wash scenes it comes back from, as the real one.
class PurgingScene : public eng::Scene {
  public:
    explicit PurgingScene(game::Game& game) : game_(game) {}
    void show(eng::ScenePhase phase) override {
        if (phase == eng::ScenePhase::Did) game::SceneKit(game_, *this, "carselectionscreen").purgescenes();
    }

  private:
    game::Game& game_;
};

// Boots the real game with a quiet title and a car selection that only purges, so a test can go
// straight into a wash scene; the caller registers its own scenes and waits for the title.
inline std::unique_ptr<support::Harness> bootwashgame(const support::HarnessOptions& o) {
    auto h = std::make_unique<support::Harness>(o);
    h->bootGame();
    auto& scenes = h->engine().scenes();
    scenes.registerScene("startscreen", [] { return std::make_unique<QuietScene>(); });
    game::Game* g = &h->game();
    scenes.registerScene("carselectionscreen", [g] { return std::make_unique<PurgingScene>(*g); });
    return h;
}

class WashFixture : public ::testing::Test {
  protected:
    void boot(support::HarnessOptions o = {}) {
        h_.reset();
        h_ = bootwashgame(o);
        auto& scenes = h_->engine().scenes();
        for (const char* n : {"prewash", "mainwash"})
            scenes.registerScene(n, [this, n] { return std::make_unique<WashTestScene>(game(), n, steps); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }

    // Goes to a wash scene with a bare move (the curtain stays up, so play starts at once).
    void enter(const std::string& name) {
        game().gotoScene(name, {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return settled(name) && scene() && scene()->played; }, 5000)) << name;
    }
    // The back key, then until the car selection stands.
    void pressBack() {
        h_->back();
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("carselectionscreen"); }, 5000));
    }
    bool settled(const std::string& name) {
        auto& s = h_->engine().scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    }
    WashTestScene* scene() { return dynamic_cast<WashTestScene*>(h_->engine().scenes().currentScene()); }

    std::filesystem::path countpath() { return h_->documents() / game::countfilename; }
    std::string countbytes() {
        std::ifstream in(countpath(), std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }
    void writecount(const std::string& bytes) { std::ofstream(countpath(), std::ios::binary) << bytes; }

    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }

    SceneSteps steps;
    std::unique_ptr<support::Harness> h_;
};

}  // namespace washtest
