#pragma once
// Boots the real start-up on the built resource tree and goes straight to the laboratory: a quiet
// stand-in title lets the test skip the title, and the curtain is still at alpha 0 then, so the
// laboratory's play starts at once.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/virtual_backend.hpp"
#include "game/lab/laboratory.hpp"
#include "game/lab/loadlaboratorymaterial.hpp"
#include "game/shell/gamestate.hpp"
#include "support/harness.hpp"

namespace labtest {

class QuietTitle : public eng::Scene {};

class LabFixture : public ::testing::Test {
protected:
    void boot(support::HarnessOptions o = {}) {
        h_.reset();
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        scenes().registerScene("startscreen", [] { return std::make_unique<QuietTitle>(); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }
    // To the laboratory with a bare 10 ms move; waits for its start of play (the back button
    // faded in).
    void arrive() {
        game().gotoScene("laboratory", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil(
            [&] { return settled("laboratory") && L().gfx.contains("btn_back") && gfx("btn_back")->alpha() == 1.0; },
            3000));
    }
    void bootAndArrive(support::HarnessOptions o = {}) {
        boot(o);
        arrive();
    }

    bool settled(const std::string& name) {
        return scenes().current() == name && !scenes().isMoving() && !scenes().hasPendingMove();
    }
    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }
    eng::SceneManager& scenes() { return engine().scenes(); }
    eng::PhysicsWorld& physics() { return engine().physics(); }
    game::loadlaboratorymaterial& L() {
        return game().loader<game::loadlaboratorymaterial>(game::loadlaboratorymaterial::kName);
    }
    game::laboratory* lab() { return dynamic_cast<game::laboratory*>(scenes().find("laboratory")); }
    eng::ObjectRef gfx(const std::string& key) { return L().gfx.at(key); }
    eng::GroupRef groupOf(const std::string& key) { return L().groups.at(key); }
    eng::LiquidSystem* liquid() { return L().var.particleSystem ? L().var.particleSystem->system() : nullptr; }
    eng::Point centre(const eng::ObjectRef& o) {
        const eng::Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    // A tap on a control, then frames until its click has ended and the gate is open again.
    void press(const eng::ObjectRef& o) {
        const eng::Point c = centre(o);
        h_->tap(c.x, c.y);
        ASSERT_TRUE(h_->advanceUntil([&] { return game().state.buttonsactive == 1; }, 1000));
    }
    void press(const std::string& key) { press(gfx(key)); }
    void pressGroup(const std::string& key) { press(eng::ObjectRef(groupOf(key))); }

    std::unique_ptr<support::Harness> h_;
};

}  // namespace labtest
