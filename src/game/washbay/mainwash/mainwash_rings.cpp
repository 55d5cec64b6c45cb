// The step buttons' progress rings and the pointing hand.
//
// A ring is two glowing half-rings behind masks: the lower half turns first, then the upper; each
// stops at 180 degrees, and the ring is full when the upper half has turned 180. A full ring lights
// its button once (`complete` latches), however much work still arrives.
#include "engine/app/engine.hpp"
#include "game/washbay/mainwash/mainwash.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;

namespace {

constexpr double kHalf = 180.0;
constexpr double kDropMs = 1500.0;
constexpr double kDropGapMs = 100.0;
constexpr double kHandShownMs = 6000.0;

}  // namespace

void mainwash::advancering(int n, double d) {
    if (n < 1 || n > 7) return;
    StepButton& b = L.buttons[n - 1];
    if (!b.below || !b.top) return;
    if (b.below->rotation() < kHalf) {
        b.below->setAlpha(1.0);
        b.below->setRotation(b.below->rotation() + d);
    } else if (b.top->rotation() < kHalf) {
        b.top->setAlpha(1.0);
        b.below->setRotation(kHalf);
        b.top->setRotation(b.top->rotation() + d);
    }
}

bool mainwash::ringfull(int n) const {
    if (n < 1 || n > 7) return false;
    const StepButton& b = L.buttons[n - 1];
    return b.top && b.top->rotation() >= kHalf;
}

void mainwash::fillring(int n, double d) {
    if (n < 1 || n > 7 || L.buttons[n - 1].complete) return;
    advancering(n, d);
    if (ringfull(n)) completering(n);
}

void mainwash::completering(int n) {
    if (n < 1 || n > 7) return;
    StepButton& b = L.buttons[n - 1];
    if (b.complete || !b.group || b.group->isRemoved()) return;
    b.complete = true;
    // 1. The ring closes.
    b.top->setRotation(kHalf);
    b.top->setAlpha(1.0);
    // 2. From now on a tap on the button can confirm the step.
    b.group->addTouchListener("actionlistener", [this, n](eng::TouchEvent& e) { return actionlistener(n, e); },
                              visitScope());
    // 3. A burst of stars over the lit icon.
    if (const eng::EmitterRef& stars = L.sternchenemitter1; stars && !stars->isRemoved() && L.gui) {
        stars->toFront();
        const eng::Point at = b.icon->localToContent(0.0, 0.0);
        const eng::Point local = L.gui->contentToLocal(at.x, at.y);
        stars->setPosition(local.x, local.y);
        stars->start();
    }
    // 4. The icon lights for the rest of the visit.
    b.icon->setAlpha(1.0);
    b.iconoff->setAlpha(0.0);
    // 5. The chime.
    playsternsound();
    // 6. The hand points at the button for a while.
    if (const eng::ImageRef& hand = L.helperhand; hand && !hand->isRemoved()) {
        hand->toFront();
        L.var.movetoX = L.var.goalX[n - 1];
        hand->setVisible(true);
        later(kHandShownMs, [this] {
            if (L.helperhand) L.helperhand->setVisible(false);
        });
    }
}

void mainwash::showtheactionbuttons() {
    const double y = game_.soY() + 0.2 * mainwashlook::buttonsize;
    for (int n = 1; n <= 8; ++n)
        tween(L.buttons[n - 1].group, {{Prop::Y, y}}, kDropMs, 1.0 + kDropGapMs * (n - 1), ez::outElastic);
}

}  // namespace game
