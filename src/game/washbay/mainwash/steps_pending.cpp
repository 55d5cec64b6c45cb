// Stand-ins for what the wash steps themselves do, until their own files take over (each
// function below is a hook declared in mainwash.hpp, "Step hooks"). They keep the frame playable:
// the hand steps' counted moves and the jet fill their rings, and the automatic steps fill theirs
// on a registered timer. Replace this file, function by function, with the real steps.
#include "engine/app/engine.hpp"
#include "game/washbay/mainwash/mainwash.hpp"

namespace game {

namespace {

constexpr double kToolStep = 0.69;
constexpr double kJetStep = 0.675;

}  // namespace

void mainwash::toolaction(int step, const std::string& /*part*/) {
    if (step == 2 || step == 3 || step == 7) {
        setToolSequence("on");
        if (L.toolsprite) L.toolsprite->play();
        fillring(step, kToolStep);
    }
}

void mainwash::poschecker() {
    if (step() != 1 || !L.hose || !L.hose->water) return;
    if (L.hose->water->isVisible() && L.hose->water->isPlaying()) fillring(1, kJetStep);
}

void mainwash::beginMachineStep() {}

void mainwash::beginMachineRing() {
    // Ring 4 by 0.5 every 15 ms.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, weak = std::weak_ptr<std::function<void()>>(tick)] {
        fillring(4, 0.5);
        if (L.buttons[3].complete) return;
        if (auto again = weak.lock()) later(15.0, *again);
    };
    standin_ = tick;
    later(15.0, *tick);
}

void mainwash::beginShowerStep() {
    if (L.showerhead) L.showerhead->setVisible(true);
    if (L.showerheadoverlay) L.showerheadoverlay->setVisible(true);
    if (L.hose) {
        L.hose->toolGroup->setVisible(true);
        L.hose->toolGroup->setAlpha(1.0);
        L.hose->hoseGroup->setVisible(true);
    }
}

void mainwash::endShowerBeginSteam() {
    if (L.showerhead) L.showerhead->setVisible(false);
    if (L.showerheadoverlay) L.showerheadoverlay->setVisible(false);
    if (L.showeremitter) L.showeremitter->stop();
    // Ring 6 by 0.25 / addless once a frame.
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, weak = std::weak_ptr<std::function<void()>>(tick)] {
        fillring(6, 0.25 / game_.state.addless);
        if (L.buttons[5].complete) return;
        if (auto again = weak.lock()) S.foenbuttontimer.push_back(later(1.0, *again));
    };
    standin_ = tick;
    S.foenbuttontimer.push_back(later(1.0, *tick));
}

void mainwash::endSteamStep() {}

}  // namespace game
