#pragma once
// The real pre-wash on the real start-up and the built resources, with quiet stand-ins for the
// title, the car selection (which removes the wash scenes it comes back from) and the main wash.
// A test enters the pre-wash with a bare move, so the curtain stays up and play starts at once,
// and then touches the car where it stands.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/washbay/prewash/loadprewashstuff.hpp"
#include "game/washbay/prewash/prewash.hpp"
#include "support/harness.hpp"
#include "washscene_fixture.hpp"

namespace prewashtest {

inline constexpr double kFrame = 1000.0 / 60.0;

using washtest::PurgingScene;
using washtest::QuietScene;

class PrewashFixture : public ::testing::Test {
  protected:
    void boot(support::HarnessOptions o = {}) {
        h_.reset();
        h_ = washtest::bootwashgame(o);
        auto& scenes = h_->engine().scenes();
        scenes.registerScene("mainwash", [] { return std::make_unique<QuietScene>(); });
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
    }

    // A bare move into the pre-wash; returns when its play has started (start_ is that frame).
    void enter() {
        game().gotoScene("prewash", {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return scene() && L().hose && L().hose->started(); }, 5000));
        start_ = h_->now();
    }
    // Until ms after the start of play.
    void until(double ms) {
        h_->advanceUntil([&] { return h_->now() - start_ >= ms; }, ms + 60000);
    }
    // Entered and the car arrived, the back button live.
    void arrived() {
        enter();
        until(7400);
    }

    bool settled(const std::string& name) {
        auto& s = h_->engine().scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    }
    game::prewash* scene() { return dynamic_cast<game::prewash*>(h_->engine().scenes().find("prewash")); }
    game::loadprewashstuff& L() { return game().loader<game::loadprewashstuff>(game::loadprewashstuff::kName); }
    eng::ObjectRef gfx(const std::string& key) { return L().gfx.at(key); }
    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }

    // Where a group's origin stands on the screen.
    eng::Point at(const eng::ObjectRef& o) { return o->localToContent(0.0, 0.0); }
    eng::Point tire1() { return at(L().car.tireGroup1); }
    eng::Point tire2() { return at(L().car.tireGroup2); }
    // A point of the body well away from the tyres and the driver.
    eng::Point body() {
        const eng::Point c = at(L().car.maskGroup);
        return {c.x, c.y + 30.0};
    }
    bool waterflows() { return gfx("water")->isVisible(); }

    // One touch phase in its own frame.
    void touch(eng::TouchPhase phase, eng::Point p) {
        engine().touches().queue(phase, p.x, p.y, 1);
        h_->frames(1);
    }
    void down(eng::Point p) { touch(eng::TouchPhase::Began, p); }
    void up(eng::Point p) { touch(eng::TouchPhase::Ended, p); }
    // n moves around p, one a frame (the first of a touch only arms).
    void moves(eng::Point p, int n) {
        moves([p] { return p; }, n);
    }
    // The same following a part that moves (the car driving in).
    void moves(const std::function<eng::Point()>& p, int n) {
        for (int i = 1; i <= n; ++i) {
            const eng::Point q = p();
            touch(eng::TouchPhase::Moved, {q.x + (i % 2 ? 2.0 : -2.0), q.y});
        }
    }
    // A whole touch on p: down, n moves, up.
    void scrub(eng::Point p, int n) {
        down(p);
        moves(p, n);
        up(p);
    }
    eng::Point window() { return at(L().car.characterGroup); }
    // Fills the three bars with one touch each (one arming move and 126 counted ones); the move
    // that fills the last bar lights nothing.
    void fillall() {
        scrub(tire1(), 127);
        scrub(tire2(), 127);
        scrub(body(), 127);
    }
    // One counted move over the driver: after fillall, the finish.
    void finishmove() { scrub(window(), 2); }
    bool exhaustruns() {
        auto e = std::dynamic_pointer_cast<eng::EmitterNode>(gfx("carsmoke_emitter"));
        return e && e->emitter().state() == eng::EmitterState::Playing;
    }
    // The listener-bearing object a touch at p reaches first, past the nozzle (which passes every
    // touch on).
    std::string firstid(eng::Point p) {
        for (const eng::ObjectRef& o : h_->hitList(p.x, p.y))
            for (const eng::DisplayObject* a = o.get(); a; a = a->parent())
                if (a->hasTouchListeners() && a->name != "Tool 1" && a->name != "backtomenu") return a->name;
        return "";
    }
    int playsof(int channel, const std::string& path) {
        int n = 0;
        for (const auto* p : h_->playsOn(channel))
            if (p->path == path) ++n;
        return n;
    }

    std::unique_ptr<support::Harness> h_;
    double start_ = 0.0;
};

}  // namespace prewashtest
