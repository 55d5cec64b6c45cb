// The steam step (step 6): the shower is taken away, five floor nozzles open in turn and send up
// fountains and steam, eight steam clouds drift over the bay and the screen mists over; the
// player may wipe the mist, while ring 6 fills once a frame. The clouds stay for the dryer.
#include "engine/app/engine.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "game/washbay/mainwash/steps_parts.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace ws = washsteps;

namespace {

constexpr double kMistW = 570.0, kMistH = 360.0;
constexpr double kMistInMs = 8000.0, kMistOutMs = 1800.0;
constexpr double kRing6Ms = 1.0, kRing6Step = 0.25;

void jets(mainwash& m, int n, bool on) {
    loadmainwashmaterials& L = m.loader();
    for (const eng::EmitterRef& e : {L.fountainemitters[static_cast<std::size_t>(n - 1)],
                                     L.steamemitters[static_cast<std::size_t>(n - 1)]}) {
        if (!steps::alive(e)) continue;
        if (on) e->start();
        else e->stop();
    }
}

void runcue(mainwash& m, const ws::SteamCue& c) {
    loadmainwashmaterials& L = m.loader();
    for (int n : c.nozzles) {
        const eng::SpriteRef& z = L.steampoints[static_cast<std::size_t>(n - 1)];
        switch (c.cue) {
            case ws::Cue::play:
                if (steps::alive(z)) z->play();
                break;
            case ws::Cue::holdturnoff:
            case ws::Cue::holdon:
                if (steps::alive(z)) {
                    z->pause();
                    z->setSequence(c.cue == ws::Cue::holdon ? "on" : "turnoff");
                    z->pause();
                }
                break;
            case ws::Cue::playturnoff:
                if (steps::alive(z)) {
                    z->pause();
                    z->setSequence("turnoff");
                    z->play();
                }
                break;
            case ws::Cue::start: jets(m, n, true); break;
            case ws::Cue::stop: jets(m, n, false); break;
        }
    }
}

// A drift leg of cloud n (0-based); the next one only while its flag is up.
void drift(mainwash& m, std::size_t n, bool turn) {
    const eng::ImageRef c = m.loader().steamclouds[n];
    if (!steps::alive(c)) return;
    const ws::Draw draw = steps::draw(m.game());
    const double x = draw(static_cast<int>(0.1 * W), static_cast<int>(0.9 * W));
    const double y = draw(static_cast<int>(0.1 * H), static_cast<int>(0.9 * H));
    const double t = draw(20000, 40000);
    auto next = [&m, n] {
        if (m.scenefuncs().steps.checker[n]) drift(m, n, true);
    };
    if (turn)
        m.tween(c, {{Prop::X, x}, {Prop::Y, y}, {Prop::Rotation, static_cast<double>(draw(-180, 180))}}, t, 0.0,
                ez::inOutQuad, next);
    else
        m.tween(c, {{Prop::X, x}, {Prop::Y, y}}, t, 0.0, ez::inOutQuad, next);
}

// `drawonwindow`: one dab wiped out of the mist at (x, y) from its centre.
void drawonwindow(mainwash& m, double x, double y) {
    const eng::SnapshotRef& mist = m.scenefuncs().steps.snapshot;
    if (!steps::alive(mist)) return;
    eng::ImageRef dab = m.game().engine.newImage(mist->canvas(), "brush.png");
    dab->setPosition(x, y);
    dab->setBlendMode(eng::BlendMode::Erase);
    mist->invalidateCanvas();
}

bool cleanlistener(mainwash& m, const eng::TouchEvent& e) {
    MainWashStepState& st = m.scenefuncs().steps;
    if (!steps::alive(st.snapshot)) return false;
    const double x = e.x - st.snapshot->x(), y = e.y - st.snapshot->y();
    if (e.phase == eng::TouchPhase::Began) {
        if (st.wiper.began(x, y)) drawonwindow(m, x, y);
    } else if (e.phase == eng::TouchPhase::Moved) {
        if (st.wiper.moved(x, y)) drawonwindow(m, x, y);
    }
    return false;
}

void ring6full(mainwash& m) {
    loadmainwashmaterials& L = m.loader();
    MainWashState& S = m.scenefuncs();
    for (auto it = S.foenbuttontimer.rbegin(); it != S.foenbuttontimer.rend(); ++it) m.game().safeCancelTimer(*it);
    S.foenbuttontimer.clear();
    // The rest of the nozzle schedule would open the nozzles again after the ring stopped them.
    for (auto it = S.steps.steamcues.rbegin(); it != S.steps.steamcues.rend(); ++it) m.game().safeCancelTimer(*it);
    S.steps.steamcues.clear();
    m.completering(6);
    for (std::size_t k = 0; k < 5; ++k)
        if (steps::alive(L.steampoints[k])) L.steampoints[k]->setSequence(k < 3 ? "turnoff" : "off");
    for (int n = 1; n <= 5; ++n) jets(m, n, false);
    for (const eng::SpriteRef& z : L.steampoints)
        if (steps::alive(z)) z->play();
}

}  // namespace

void mainwash::endShowerBeginSteam() {
    // The shower is taken away (the hose stays a shower hose for the visit).
    if (L.hose) {
        L.hose->hoseGroup->removeTouchListener("tooltouch");
        L.hose->toolGroup->setVisible(false);
        L.hose->hoseGroup->setVisible(false);
        L.hose->toolGroup->setAlpha(0.0);
    }
    if (steps::alive(L.toolsprite)) L.toolsprite->setVisible(false);
    if (steps::alive(L.showeremitter)) L.showeremitter->stop();

    // 1. The nozzles, closed, ready to open.
    for (const eng::SpriteRef& z : L.steampoints)
        if (steps::alive(z)) {
            z->setSequence("on");
            z->pause();
        }
    // 2. The clouds come up.
    const ws::Draw draw = steps::draw(game_);
    for (std::size_t i = 0; i < L.steamclouds.size(); ++i) {
        const ws::CloudFade& f = ws::cloudfades()[i];
        const double t = draw(f.durmin, f.durmax), d = draw(f.delaymin, f.delaymax);
        tween(L.steamclouds[i], {{Prop::Alpha, 1.0}}, t, d, ez::inQuad);
    }
    // 3, 4. They drift while their flags are up; the buttons stay in front of them.
    S.steps.checker.fill(true);
    if (steps::alive(L.gui)) L.gui->toFront();
    for (std::size_t i = 0; i < L.steamclouds.size(); ++i) drift(*this, i, false);

    // 5. The mist over everything.
    eng::SnapshotRef mist = game_.engine.newSnapshot(view(), kMistW, kMistH);
    mist->name = "snapshot";
    mist->setPosition(0.5 * W, 0.5 * H);
    if (steps::alive(L.snapbackground)) {
        mist->group()->insert(L.snapbackground);
        L.snapbackground->setPosition(0.0, 0.0);
        L.snapbackground->setAlpha(1.0);
        L.snapbackground->setVisible(true);
    }
    mist->invalidate();
    mist->setAlpha(0.0);
    mist->toFront();
    S.steps.snapshot = mist;
    S.steps.wiper = {};
    tween(mist, {{Prop::Alpha, 1.0}}, kMistInMs, 0.0, ez::inOutQuad);
    mist->addTouchListener("cleanlistener", [this](eng::TouchEvent& e) { return cleanlistener(*this, e); },
                           visitScope());

    // 6. The nozzles' schedule and ring 6, once a frame.
    for (const ws::SteamCue& c : ws::steamschedule())
        S.steps.steamcues.push_back(later(c.ms, [this, &c] { runcue(*this, c); }));
    const double step = kRing6Step / (game_.state.addless > 0.0 ? game_.state.addless : 1.0);
    auto tick = std::make_shared<std::function<void()>>();
    *tick = [this, step, weak = std::weak_ptr<std::function<void()>>(tick)] {
        if (L.buttons[5].complete) return;
        advancering(6, step);
        if (ringfull(6)) {
            ring6full(*this);
            return;
        }
        if (auto again = weak.lock()) S.foenbuttontimer.push_back(later(kRing6Ms, *again));
    };
    S.steps.ring6tick = tick;
    S.foenbuttontimer.push_back(later(kRing6Ms, *tick));
}

void mainwash::endSteamStep() {
    for (int n = 1; n <= 5; ++n) {
        jets(*this, n, false);
        for (const eng::EmitterRef& e : {L.fountainemitters[static_cast<std::size_t>(n - 1)],
                                         L.steamemitters[static_cast<std::size_t>(n - 1)]})
            if (steps::alive(e)) e->setVisible(false);
    }
    eng::SnapshotRef mist = S.steps.snapshot;
    if (!steps::alive(mist)) return;
    mist->removeTouchListener("cleanlistener");
    tween(mist, {{Prop::Alpha, 0.0}}, kMistOutMs, 0.0, ez::inOutQuad, [this, mist] {
        mist->setVisible(false);
        game_.safeRemoveObject(mist);
        if (S.steps.snapshot == mist) S.steps.snapshot = nullptr;
    });
}

}  // namespace game
