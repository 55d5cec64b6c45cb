// The washing machine (step 4) and the shower's set-up (step 5). The machine sweeps over the car:
// foam under its brush point fades, all foam goes when the point reaches the left edge, and ten
// soap bubbles rise to be popped, while ring 4 fills by a timer. The shower hands the player the
// hose with its shower head; its moves are counted by the touch router.
#include <cmath>

#include "engine/app/engine.hpp"
#include "game/shell/channelplan.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "game/washbay/mainwash/steps_parts.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace ws = washsteps;

namespace {

constexpr int kMachineRepeats = 5;
constexpr double kSweepReach = 6.0, kFoamFadeMs = 1000.0;
constexpr double kPointWaitMs = 4000.0, kPointLeftMs = 8800.0, kPointRestMs = 3900.0, kPointRightMs = 8600.0;
constexpr double kSprayWaitMs = 3300.0, kSprayLeftMs = 10700.0, kSprayRestMs = 660.0, kSprayRightMs = 7500.0;
constexpr double kSprayOnMs = 4200.0;
constexpr double kRing4Ms = 15.0, kRing4Step = 0.5, kDirtFade = 0.0005;
constexpr double kShowerInMs = 350.0;

void removefoam(mainwash& m) {
    std::vector<eng::ObjectRef>& bubbles = m.loader().bubbles();
    for (auto it = bubbles.rbegin(); it != bubbles.rend(); ++it) m.game().safeRemoveObject(*it);
    bubbles.clear();
}

// `checkbubblepos`: foam near the brush point's x fades, whatever its height.
void checkbubblepos(mainwash& m) {
    loadmainwashmaterials& L = m.loader();
    if (!m.scenefuncs().steps.sweepactive || !steps::alive(L.machine.theobject)) return;
    const double bx = steps::at(L.machine.theobject).x;
    std::vector<eng::ObjectRef>& bubbles = L.bubbles();
    for (auto it = bubbles.rbegin(); it != bubbles.rend(); ++it) {
        const eng::ObjectRef& b = *it;
        if (!steps::alive(b)) continue;
        if (std::abs(steps::at(b).x - bx) <= kSweepReach) m.tween(b, {{Prop::Alpha, 0.0}}, kFoamFadeMs, 0.0, ez::inQuad);
    }
}

void movecheckobject(mainwash& m) {
    loadmainwashmaterials& L = m.loader();
    const eng::CircleRef& point = L.machine.theobject;
    const eng::EmitterRef& spray = L.machineemitter;
    if (steps::alive(point) && steps::alive(spray)) steps::place(spray, steps::at(point).x, steps::at(spray).y);
    m.tween(point, {{Prop::X, 0.0}}, kPointLeftMs, kPointWaitMs, ez::linear, [&m] {
        loadmainwashmaterials& l = m.loader();
        MainWashState& s = m.scenefuncs();
        if (steps::alive(l.machine.theobject)) m.game().removeRuntimeListener(*l.machine.theobject);
        s.listenerstillhere = false;
        s.steps.sweepactive = false;
        removefoam(m);
        m.tween(l.machine.theobject, {{Prop::X, W}}, kPointRightMs, kPointRestMs, ez::linear);
    });
    m.tween(spray, {{Prop::X, 0.1 * W}}, kSprayLeftMs, kSprayWaitMs, ez::linear, [&m] {
        m.tween(m.loader().machineemitter, {{Prop::X, 0.65 * W}}, kSprayRightMs, kSprayRestMs, ez::linear, [&m] {
            if (steps::alive(m.loader().machineemitter)) m.loader().machineemitter->stop();
        });
    });
    if (steps::alive(spray)) spray->toFront();
    m.later(kSprayOnMs, [&m] {
        if (steps::alive(m.loader().machineemitter)) m.loader().machineemitter->start();
    });
}

// The wobble of a rising bubble: its corners to new offsets, one leg after the other.
void wobble(mainwash& m, std::weak_ptr<eng::DisplayObject> weak, double legMs) {
    eng::ObjectRef b = weak.lock();
    if (!steps::alive(b)) return;
    const ws::Draw draw = steps::draw(m.game());
    auto off = [&draw] { return static_cast<double>(draw(1, 8) - 4); };
    m.tween(b,
            {{Prop::X1, off()}, {Prop::Y1, off()}, {Prop::X2, off()}, {Prop::Y2, off()}, {Prop::X3, off()},
             {Prop::Y3, off()}, {Prop::X4, off()}, {Prop::Y4, off()}},
            legMs, 0.0, ez::inOutQuad, [&m, weak] { wobble(m, weak, 300.0); });
}

void movebubble(mainwash& m, int i) {
    loadmainwashmaterials& L = m.loader();
    std::vector<eng::ObjectRef>& list = L.plopbubbles();
    if (i < 1 || i > static_cast<int>(list.size())) return;
    eng::ObjectRef b = list[static_cast<std::size_t>(i - 1)];
    if (!steps::alive(b) || !steps::alive(L.machine.theobject)) return;
    const ws::Draw draw = steps::draw(m.game());
    const double d = draw(5000, 8000);
    const double dx = draw(0, 10), dy = draw(-49, 50);
    const double s = draw(5, 10) / 10.0;
    const eng::Point p = steps::at(L.machine.theobject);
    steps::place(b, p.x + dx, p.y + dy);
    b->setVisible(true);
    b->toFront();
    m.tween(b, {{Prop::Alpha, 1.0}}, 300.0, 0.0, ez::inQuad);
    m.tween(b, {{Prop::XScale, s}, {Prop::YScale, s}}, 1400.0, 0.0, ez::inQuad);
    m.tween(b, {{Prop::X, static_cast<double>(draw(static_cast<int>(0.2 * W), static_cast<int>(0.8 * W)))}}, d, 550.0,
            ez::outQuad);
    std::weak_ptr<eng::DisplayObject> weak = b;
    m.tween(b, {{Prop::Y, ws::plopendy(m.game().soY(), draw)}}, d, 555.0, ez::inQuad, [&m, weak, i] {
        // The rise is over: the bubble goes (its wobble ends with it) and its slot is cleared.
        if (eng::ObjectRef gone = weak.lock()) m.game().safeRemoveObject(gone);
        std::vector<eng::ObjectRef>& l = m.loader().plopbubbles();
        if (i <= static_cast<int>(l.size())) l[static_cast<std::size_t>(i - 1)] = nullptr;
    });
    m.later(290.0, [&m, weak] { wobble(m, weak, 150.0); });
}

}  // namespace

// [SECTION] Step 4

void mainwash::beginMachineStep() {
    if (steps::alive(L.toolsprite)) L.toolsprite->setAlpha(0.0);
    // The machine comes out and runs its sweep once.
    if (steps::alive(L.machineGroup)) {
        L.machineGroup->setAlpha(1.0);
        if (game_.globals.machinestate) game_.globals.machinestate->addAnimation(0, "animation", false, 0.0);
        L.machineGroup->toFront();
    }
    play("washdreher", channelplan::washdreher, kMachineRepeats);
    // The foam sweep.
    S.listenerstillhere = true;
    S.steps.sweepactive = true;
    if (steps::alive(L.machine.theobject))
        game_.addRuntimeListener(L.machine.theobject, [this](const eng::FrameEvent&) { checkbubblepos(*this); },
                                 visitScope());
    movecheckobject(*this);
    // Ten soap bubbles, each at its own time; the generator is re-seeded after the fifth draw.
    const ws::Draw draw = steps::draw(game_);
    for (int i = 1; i <= 10; ++i) {
        const int t = ws::plopdelay(draw);
        if (i == 5) game_.engine.random().seed(static_cast<double>(game_.wholeseconds()));
        later(t, [this, i] { movebubble(*this, i); });
    }
    // The tool waits, parked and deaf.
    if (steps::alive(L.toolsprite)) {
        L.toolsprite->removeTouchListener("tooltouch");
        L.toolsprite->setPosition(mainwashlook::toolX, mainwashlook::toolY);
    }
}

void mainwash::beginMachineRing() {
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, weak = std::weak_ptr<std::function<void()>>(tick)] {
        const StepButton& b = L.buttons[3];
        if (b.complete || !steps::alive(b.below)) return;
        const bool upper = b.below->rotation() >= 180.0;
        advancering(4, kRing4Step);
        const eng::ObjectRef film = L.gfx.get("schmutz");
        if (upper && steps::alive(film) && film->alpha() > 0.0) film->setAlpha(film->alpha() - kDirtFade);
        if (ringfull(4)) {
            if (steps::alive(film)) film->setAlpha(0.0);
            completering(4);
            return;
        }
        if (auto again = weak.lock()) later(kRing4Ms, *again);
    };
    S.steps.ring4tick = tick;
    later(kRing4Ms, *tick);
}

// [SECTION] Step 5

void mainwash::beginShowerStep() {
    if (steps::alive(L.toolsprite)) {
        L.toolsprite->removeTouchListener("tooltouch");
        L.toolsprite->setAlpha(0.0);
        L.toolsprite->setVisible(false);
    }
    if (L.hose) {
        L.hose->toolGroup->setVisible(true);
        L.hose->hoseGroup->setVisible(true);
        if (steps::alive(L.hose->hose)) L.hose->hose->setVisible(false);
        // Put up high, it drops on its rope.
        L.hose->holdnozzle(0.5 * W, 0.25 * H);
        L.hose->letgonozzle();
    }
    for (const eng::ImageRef& s : {L.showerhead, L.showerheadoverlay})
        if (steps::alive(s)) s->setVisible(true);
    game_.globals.shower = true;
    if (steps::alive(L.showeremitter)) L.showeremitter->start();
    if (steps::alive(L.showerheadoverlay)) L.showerheadoverlay->toFront();
    if (L.hose) tween(L.hose->toolGroup, {{Prop::Alpha, 1.0}}, kShowerInMs, 0.0, ez::inQuad);
}

}  // namespace game
