#pragma once
// Small wash-bay scenes for the tests of the shared pieces: under the names of the three wash-bay
// scenes they build a background, a button row and the iris cover the way their loaders will,
// and open and close it the way those scenes do. The real game boots underneath (curtain, bars,
// transit scene, back key); the test registers these scenes over the names.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "game/hub/gamescreen.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/washbay/iriscover.hpp"
#include "support/harness.hpp"

namespace washbaytest {

inline constexpr double kFrame = eng::kFrameMs;

struct IrisLoader : game::SceneLoader {
    game::IrisCover iris;
};

// What the scenes saw.
struct IrisRecord {
    std::map<std::string, double> showDid;  // the last show "did" of each scene
    double continued = -1.0;  // the podium's continuation ran
    int continuations = 0;
};

inline game::IrisPlace placeOf(const std::string& name) {
    if (name == "prewash") return game::IrisPlace::prewash;
    if (name == "mainwash") return game::IrisPlace::mainwash;
    return game::IrisPlace::podium;
}

class IrisScene : public eng::Scene {
  public:
    IrisScene(game::Game& game, std::string name, IrisRecord& rec)
        : game_(game),
          name_(std::move(name)),
          rec_(rec),
          loader_(game.loader<IrisLoader>("test.iris." + name_)),
          kit_(game, *this, name_, &loader_) {}

    void show(eng::ScenePhase phase) override {
        const game::IrisPlace place = placeOf(name_);
        if (phase == eng::ScenePhase::Will) {
            kit_.setreturnto();
            auto bg = game_.engine.newRect(view(), 240, 160, 570, 360);
            bg->name = "background";
            bg->setFillColor(0.3, 0.7, 0.3);
            loader_.gfx["background"] = bg;
            loader_.groups["gui"] = game_.newGroup(view());
            auto button = game_.engine.newRect(loader_.groups["gui"], 60, 30, 40, 40);
            button->name = "btn_back";
            const game::cardata::CarSpec car = *game::cardata::getdata(game_.state.selectedcar);
            const eng::Point goal = place == game::IrisPlace::podium ? game::podiumirisgoal() : game::irisgoal(car);
            const eng::GroupRef parent = place == game::IrisPlace::prewash ? game_.engine.stage() : view();
            loader_.iris.build(game_, loader_, parent, place, goal);
            loader_.iris.gui = loader_.groups["gui"];
            if (place == game::IrisPlace::mainwash && game_.globals.blackrect) game_.globals.blackrect->toFront();
            return;
        }
        rec_.showDid[name_] = game_.engine.clock().now();
        const eng::ScopeToken visit = visitScope();
        if (place == game::IrisPlace::prewash) {
            kit_.opengaragedoor([this, visit] { loader_.iris.irisin(visit); });
        } else if (place == game::IrisPlace::mainwash) {
            loader_.iris.irisin(visit);
            kit_.opengaragedoor([] {});
        } else {
            loader_.iris.irisin(visit, [this] {
                rec_.continued = game_.engine.clock().now();
                ++rec_.continuations;
            });
            kit_.opengaragedoor([] {});
        }
        kit_.purgescenes();
    }

    void hide(eng::ScenePhase phase) override {
        if (phase != eng::ScenePhase::Will) return;
        if (placeOf(name_) == game::IrisPlace::prewash) loader_.iris.dropunfinishedclose();
        kit_.hidecleanup();
    }

    void destroy() override { kit_.destroycleanup(); }

  private:
    game::Game& game_;
    std::string name_;
    IrisRecord& rec_;
    IrisLoader& loader_;
    game::SceneKit kit_;
};

// The title's stand-in: shows nothing and waits.
class QuietTitle : public eng::Scene {};

// Boots the real game and puts the three iris scenes over the wash-bay names.
class IrisFixture : public ::testing::Test {
  protected:
    IrisRecord rec_;
    std::unique_ptr<support::Harness> h_;

    void SetUp() override { boot({}); }
    void boot(support::HarnessOptions o) {
        h_.reset();
        rec_ = {};
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        game::registerHubScenes(game());
        game().engine.scenes().registerScene("startscreen", [] { return std::make_unique<QuietTitle>(); });
        for (const char* name : {"prewash", "mainwash", "siegertreppe"})
            game().engine.scenes().registerScene(
                name, [this, n = std::string(name)] { return std::make_unique<IrisScene>(game(), n, rec_); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }
    double showDid(const std::string& name) {
        auto it = rec_.showDid.find(name);
        return it == rec_.showDid.end() ? -1.0 : it->second;
    }
    bool settled(const std::string& name) {
        eng::SceneManager& s = game().engine.scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    }

    game::Game& game() { return h_->game(); }
    support::Harness& h() { return *h_; }
    const std::string& current() { return game().engine.scenes().current(); }
    IrisLoader& loader(const std::string& name) { return game().loader<IrisLoader>("test.iris." + name); }
    game::IrisCover& iris(const std::string& name) { return loader(name).iris; }
    bool blackrectStands() {
        const eng::ObjectRef& r = game().globals.blackrect;
        return r && !r->isRemoved();
    }

    // Goes straight to a scene (as the transit would) and waits until it has shown.
    void enter(const std::string& name) {
        game().gotoScene(name, {});
        ASSERT_TRUE(h().advanceUntil([&] { return settled(name); }, 3000));
        h().frames(2);
    }
};

}  // namespace washbaytest
