/*
 * Tests set the options, call enter() and read the built pieces back through the accessors.
 * enter() boots a harness when there is none, then travels by "loadnextscene" until the scene has
 * settled. The scene holds references to the fixture's options and record, so both sides share
 * them.
 */
#pragma once
// Boots the real game with the test-only pieces scene registered, and goes to it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "game/hub/gamescreen.hpp"
#include "pieces_scene.hpp"
#include "support/harness.hpp"

namespace washbaytest {

class QuietStart : public eng::Scene {};

class PiecesFixture : public ::testing::Test {
  protected:
    PiecesOptions options_;
    PiecesRecord rec_;
    // Declared last so that it is destroyed first, while the options and record its scenes refer
    // to still exist.
    std::unique_ptr<support::Harness> h_;

    void boot(support::HarnessOptions o = {}) {
        h_.reset();
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        game::registerHubScenes(game());
        scenes().registerScene("startscreen", [] { return std::make_unique<QuietStart>(); });
        scenes().registerScene(kPiecesScene, [this] { return std::make_unique<PiecesScene>(game(), options_, rec_); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }
    // Builds the pieces scene afresh (through the transit, as a wash scene arrives).
    void enter() {
        if (!h_) boot();
        game().state.nextscene = kPiecesScene;
        // On a re-entry the pieces scene is already current, so the wait also requires the clock
        // to have moved on.
        const double before = h_->now();
        game().gotoScene("loadnextscene", {});
        ASSERT_TRUE(h_->advanceUntil([&] { return settled(kPiecesScene) && h_->now() > before; }, 3000));
    }
    bool settled(const std::string& name) {
        return scenes().current() == name && !scenes().isMoving() && !scenes().hasPendingMove();
    }
    game::Game& game() { return h_->game(); }
    support::Harness& h() { return *h_; }
    eng::SceneManager& scenes() { return h_->engine().scenes(); }
    // Same key as PiecesScene uses, so both reach one loader.
    PiecesLoader& L() { return game().loader<PiecesLoader>("test.pieces"); }
    game::CarAssembly& car() { return L().car; }
    game::Worker& worker() { return L().worker; }
};

}  // namespace washbaytest
