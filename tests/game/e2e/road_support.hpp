#pragma once
// A scripted child on the real game: every scene reached by the touches a child makes, the
// automatic steps waited out. Shared by the road test and the memory benchmark.
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/carselection/loadcarselectionstuff.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/cardata.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/mainwash/loadmainwashmaterials.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "game/washbay/podium/loadsiegertreppematerial.hpp"
#include "game/washbay/prewash/loadprewashstuff.hpp"
#include "support/harness.hpp"

namespace roadtest {

// A finger held on p, wiggling 2 units each way for n frames: a hose sprayed on one spot.
inline void scrub(support::Harness& h, eng::Point p, int n) {
    h.touch(eng::TouchPhase::Began, p.x, p.y);
    h.frames(1);
    for (int i = 1; i <= n; ++i) {
        h.touch(eng::TouchPhase::Moved, p.x + (i % 2 ? 2.0 : -2.0), p.y);
        h.frames(1);
    }
    h.touch(eng::TouchPhase::Ended, p.x, p.y);
    h.frames(1);
}

// Each step returns false (with why() set) when the game does not get where a child expects.
class Child {
  public:
    explicit Child(support::HarnessOptions o = {}, int startcount = -1) : h_(std::make_unique<support::Harness>(o)) {
        if (startcount >= 0) std::ofstream(h_->documents() / "washedcarsfree.txt") << startcount << "\n";
        h_->bootGame();
    }

    support::Harness& h() { return *h_; }
    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }
    const std::string& why() const { return why_; }

    bool settled(const std::string& name) {
        auto& s = engine().scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    }
    bool waitfor(const std::string& name, double ms = 20000) {
        if (h_->advanceUntil([&] { return settled(name); }, ms)) return true;
        return fail("never reached " + name + " (at " + engine().scenes().current() + ")");
    }
    std::string countfile() {
        std::ifstream in(h_->documents() / "washedcarsfree.txt");
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }

    // The title pans to the hub by itself.
    bool title() { return waitfor("gamescreen", 30000) && (h_->advance(3000), true); }

    // A tap on an object's centre.
    void tapon(const eng::ObjectRef& o) {
        const eng::Point p = o->localToContent(0, 0);
        h_->tap(p.x, p.y);
    }

    // Hub -> car selection by the play button; a swipe turns the carousel, the start button
    // takes the car in front into the pre-wash.
    bool choosecar(int swipes) {
        auto& hub = game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
        tapon(hub.gfx.at("btn_play"));
        if (!waitfor("carselectionscreen")) return false;
        h_->advance(4000);  // the start button has slid in
        // On some visits the rating popup asks first: four stars, then "no" to the store.
        if (const eng::ObjectRef star = h_->findByName("star4")) {
            h_->answerAlert(1, 500);
            tapon(star);
            h_->advance(2500);
            ratingasked = true;
        }
        for (int i = 0; i < swipes; ++i) {
            h_->touch(eng::TouchPhase::Began, 240, 128);
            h_->frames(1);
            h_->touch(eng::TouchPhase::Ended, 240 - 90, 128);
            h_->advance(1500);
        }
        auto& C = game().loader<game::loadcarselectionstuff>(game::loadcarselectionstuff::kName);
        const eng::ObjectRef start = C.gfx.at("btn_startwash");
        const eng::Point b = start->localToContent(0, -0.5 * start->height());  // anchored at its bottom
        h_->tap(b.x, b.y);
        return waitfor("prewash");
    }

    // The pre-wash: the car drives in, the three bars are sprayed full, one more move over the
    // driver finishes, and the iris leads on to the main wash.
    bool prewash() {
        auto& P = game().loader<game::loadprewashstuff>(game::loadprewashstuff::kName);
        prewashworker = P.worker.file;
        h_->advance(7500);
        // The washing machine may stand in front of a tyre: the child drags it aside first.
        if (const eng::ObjectRef machine = P.gfx.at("washingmachine")) {
            const eng::Point m{machine->x(), machine->y()};
            h_->drag({{m.x, m.y, 0}, {m.x + 40, m.y, 200}, {m.x + 80, m.y, 400}, {m.x + 90, m.y, 600}});
            h_->advance(1000);
        }
        auto at = [](const eng::ObjectRef& o) { return o->localToContent(0.0, 0.0); };
        for (int round = 0; round < 6 && engine().scenes().current() == "prewash"; ++round) {
            const eng::Point c = at(P.car.maskGroup);
            scrub(at(P.car.tireGroup1), 127);
            scrub(at(P.car.tireGroup2), 127);
            scrub({c.x, c.y + 30.0}, 127);
            scrub(at(P.car.characterGroup), 2);
            if (h_->advanceUntil([&] { return game().state.nextscene == "mainwash"; }, 6000)) break;
        }
        return waitfor("mainwash", 20000);
    }

    // The main wash: all eight steps by touch, the machine and the steam waited out.
    bool mainwash() {
        auto* scene = dynamic_cast<game::mainwash*>(engine().scenes().find("mainwash"));
        if (!scene) return fail("no main wash");
        if (!h_->advanceUntil([&] { return scene->backbuttonlive(); }, 10000)) return fail("main wash never settled");
        h_->advance(2000);
        auto& l = game().loader<game::loadmainwashmaterials>(game::loadmainwashmaterials::kName);
        auto button = [&](int n) -> game::StepButton& { return l.buttons[n - 1]; };
        auto centre = [](const eng::ObjectRef& o) { return o->localToContent(0, 0); };
        auto confirm = [&](int n) {
            if (!button(n).complete) return fail("ring " + std::to_string(n) + " not full");
            // A child taps again when the first tap did nothing.
            for (int tries = 0; tries < 5 && !button(n).finished; ++tries) {
                tapon(button(n).group);
                if (!button(n).finished) h_->advance(500);
            }
            if (!button(n).finished) return fail("step " + std::to_string(n) + " not confirmed");
            h_->advance(1200);
            return true;
        };
        // 1. The jet held on each dirt spot (the hose hangs above the finger, the jet beside it).
        for (int round = 0; round < 12 && !button(1).complete; ++round)
            for (const eng::ObjectRef& spot : l.lists["dirt"]) {
                if (button(1).complete) break;
                if (!spot->isVisible() || spot->alpha() <= 0.0) continue;
                const eng::Point c = centre(spot);
                hold(c.x + 72.8, c.y - 22.2 + (round % 2 ? 15.0 : 0.0), 170);
            }
        if (!confirm(1)) return false;
        h_->advance(800);
        const eng::Point t1 = centre(l.car.tireGroup1), t2 = centre(l.car.tireGroup2);
        for (int i = 0; i < 4 && !button(2).complete; ++i) {
            rub(t1.x, t1.y, 300, 3.0);
            rub(t2.x, t2.y, 300, 3.0);
        }
        if (!confirm(2)) return false;
        h_->advance(3000);
        const eng::Point body = centre(l.car.carGroup);
        for (int i = 0; i < 4 && !button(3).complete; ++i) rub(body.x, body.y, 540, 20.0);
        if (!confirm(3)) return false;
        if (!h_->advanceUntil([&] { return button(4).complete; }, 16000)) return fail("the machine never filled ring 4");
        h_->advance(2000);
        if (!confirm(4)) return false;
        h_->advance(500);
        for (int i = 0; i < 4 && !button(5).complete; ++i) rub(body.x, body.y, 740, 20.0);
        if (!confirm(5)) return false;
        if (!h_->advanceUntil([&] { return button(6).complete; }, 30000)) return fail("the steam never filled ring 6");
        if (!confirm(6)) return false;
        h_->advance(1500);
        for (int i = 0; i < 4 && !button(7).complete; ++i) rub(body.x, body.y, 540, 20.0);
        if (!confirm(7)) return false;
        h_->advance(1500);
        game::MainWashState& S = scene->scenefuncs();
        for (int round = 0; round < 40 && !S.carfinished; ++round) {
            h_->touch(eng::TouchPhase::Began, body.x, body.y);
            h_->frames(1);
            for (int i = 1; i <= 100 && !S.carfinished; ++i) {
                h_->touch(eng::TouchPhase::Moved, body.x + (i % 2 ? 15.0 : -15.0), body.y);
                h_->frames(1);
            }
            h_->touch(eng::TouchPhase::Ended, body.x, body.y);
            h_->frames(1);
        }
        if (!S.carfinished) return fail("the star polisher never finished");
        mainwashtint = {game().state.color_R, game().state.color_G, game().state.color_B};
        return waitfor("siegertreppe", 30000);
    }

    // The podium: the glass has risen; a tap on the next button leads back to the hub.
    bool podium() {
        auto& S = game().loader<game::loadsiegertreppematerial>(game::loadsiegertreppematerial::kName);
        podiumfill = S.var.carfilloffset;
        const eng::ObjectRef next = S.gfx.at("nextbutton");
        // The button fades in once the glass has risen.
        if (!h_->advanceUntil([&] { return next->alpha() >= 1.0; }, 30000)) return fail("no next button");
        tapon(next);
        return waitfor("gamescreen", 20000) && (h_->advance(3000), true);
    }

    bool wash(int swipes) { return choosecar(swipes) && prewash() && mainwash() && podium(); }

    // Seen on the way, for the tests.
    std::string prewashworker;
    bool ratingasked = false;
    double podiumfill = -1.0;
    std::vector<double> mainwashtint;

  private:
    bool fail(const std::string& w) {
        why_ = w;
        return false;
    }
    void scrub(eng::Point p, int n) { roadtest::scrub(*h_, p, n); }
    void hold(double x, double y, int n) {
        std::vector<support::Harness::DragPoint> path{{x, y, 0}};
        for (int i = 1; i <= n; ++i) path.push_back({x + (i % 2 ? 0.2 : -0.2), y, i * 1000.0 / 60.0});
        h_->drag(path);
    }
    void rub(double x, double y, int n, double reach) {
        std::vector<support::Harness::DragPoint> path{{x, y, 0.0}};
        const double dt = 1000.0 / 60.0;
        for (int i = 1; i <= n; ++i)
            path.push_back({x + ((i % 2) ? reach : -reach), y + ((i % 4) < 2 ? 1.0 : -1.0), dt * i});
        path.push_back({x, y, dt * (n + 1)});
        h_->drag(path);
    }

    std::unique_ptr<support::Harness> h_;
    std::string why_;
};

}  // namespace roadtest
