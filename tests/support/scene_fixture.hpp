#pragma once
// The base of the game's scene fixtures: the harness, its engine and game, and what a test asks
// of a scene as a player meets it (is a scene settled, tap a control, which sounds played).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/gamestate.hpp"
#include "support/fixture_sounds.hpp"
#include "support/harness.hpp"

namespace support {

class SceneFixture : public ::testing::Test {
  protected:
    // The scene is current and no move is running or waiting.
    bool settled(const std::string& name) {
        return scenes().current() == name && !scenes().isMoving() && !scenes().hasPendingMove();
    }

    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }
    eng::SceneManager& scenes() { return engine().scenes(); }
    eng::AudioSystem& audio() { return engine().audio(); }

    // A control's centre in content coordinates.
    eng::Point centre(const eng::ObjectRef& o) {
        const eng::Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void tapObject(const eng::ObjectRef& o) {
        const eng::Point c = centre(o);
        h_->tap(c.x, c.y);
    }
    std::vector<const eng::PlayRecord*> plays(int channel) { return h_->playsOn(channel); }
    // Plays of one file on any channel.
    int playsOf(const std::string& path) {
        int n = 0;
        for (int ch = 1; ch <= 32; ++ch)
            for (const auto* p : plays(ch))
                if (p->path == path) ++n;
        return n;
    }

    std::unique_ptr<FixtureResources> res_;
    std::unique_ptr<Harness> h_;
};

}  // namespace support
