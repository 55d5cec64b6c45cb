#pragma once
// The main wash as a player reaches it: the real game on the built resources, arriving from the
// pre-wash through the iris (the curtain transparent, a blackrect over the transit). Tests step
// the engine clock from the start of play and read the scene, its loader and the mixer.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/mainwash/loadmainwashmaterials.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "support/harness.hpp"
#include "washscene_fixture.hpp"

namespace mainwashtest {

using washtest::PurgingScene;
using washtest::QuietScene;

class MainWashTest : public ::testing::Test {
  protected:
    void boot(support::HarnessOptions o = {}) {
        h_.reset();
        h_ = washtest::bootwashgame(o);
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }

    // Through the iris, as the pre-wash leaves: play starts in show "did"; t0 is that frame.
    void arrive() {
        if (game().globals.loading_top) game().globals.loading_top->setAlpha(0.0);
        game::makeblackrect(game());
        game().state.nextscene = "mainwash";
        game().gotoScene("loadnextscene", {eng::SceneEffect::Fade, 200, 10});
        ASSERT_TRUE(h_->advanceUntil([&] { return scene() && scene()->playbegun(); }, 5000));
        t0_ = h_->now();
    }
    // Until the car stands and the back button listens.
    void arrived() {
        arrive();
        ASSERT_TRUE(h_->advanceUntil([&] { return scene()->backbuttonlive(); }, 8000));
    }
    // Until ms after the start of play.
    void at(double ms) {
        const double left = t0_ + ms - h_->now();
        if (left > 0) h_->advance(left);
    }

    bool settled(const std::string& name) {
        auto& s = h_->engine().scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    }
    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }
    game::mainwash* scene() { return dynamic_cast<game::mainwash*>(engine().scenes().find("mainwash")); }
    game::loadmainwashmaterials& L() {
        return game().loader<game::loadmainwashmaterials>(game::loadmainwashmaterials::kName);
    }
    game::StepButton& button(int n) { return L().buttons[n - 1]; }

    // A touch event on an object, as the dispatcher hands it to a listener.
    static eng::TouchEvent touch(eng::TouchPhase phase, const eng::ObjectRef& target, double x, double y) {
        eng::TouchEvent e;
        e.phase = phase;
        e.x = x;
        e.y = y;
        e.target = target;
        return e;
    }
    // Fills ring n to full and lights its button, as its step's work would.
    void fill(int n) {
        for (int i = 0; i < 2000 && !button(n).complete; ++i) scene()->fillring(n, 0.5);
    }
    // Confirms step n with a tap on its lit button, and waits for the next step's set-up.
    void confirm(int n) {
        fill(n);
        const eng::Point p = button(n).group->localToContent(0, 0);
        h_->tap(p.x, p.y);
        ASSERT_TRUE(button(n).finished) << "step " << n;
        h_->advance(400);
    }
    // Plays on a channel, in time order.
    std::vector<const eng::PlayRecord*> plays(int channel, const std::string& path) {
        std::vector<const eng::PlayRecord*> out;
        for (const auto* p : h_->playsOn(channel))
            if (p->path == path) out.push_back(p);
        return out;
    }

    std::unique_ptr<support::Harness> h_;
    double t0_ = 0.0;
};

}  // namespace mainwashtest
