// The main wash's hand steps: the jet on the dirt spots (step 1, `poschecker`), the rim brush
// (step 2), the sponge and its foam (step 3) and the dryer (step 7); `toolaction` hands the
// star polisher's moves (step 8) to finish.cpp.
#include <algorithm>
#include <cmath>
#include <string>

#include "engine/app/engine.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "game/washbay/mainwash/steps_logic.hpp"
#include "game/washbay/mainwash/steps_parts.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace ws = washsteps;

namespace {

constexpr double kJetStep = 0.675, kSpotFade = 0.006, kSpotCloseMs = 150.0;
constexpr double kToolStep = 0.69;
constexpr double kTyreFade = 0.0025, kTyreBurstMs = 602.0;
constexpr double kWetFade = 0.001, kDryerDX = -26.0;

const char* const kWet[4] = {"watercurtain", "tirewater_left", "tirewater_right", "waterlayer"};

}  // namespace

// [SECTION] Helpers shared by the step files

namespace steps {

bool alive(const eng::ObjectRef& o) { return o && !o->isRemoved(); }

eng::Point at(const eng::ObjectRef& o) { return o->localToContent(0.0, 0.0); }

// `x` and `y` are content coordinates; an object without a parent takes them as they are.
void place(const eng::ObjectRef& o, double x, double y) {
    if (!alive(o)) return;
    if (!o->parent()) {
        o->setPosition(x, y);
        return;
    }
    const eng::Point local = o->parent()->contentToLocal(x, y);
    o->setPosition(local.x, local.y);
}

// The returned function keeps a pointer to the engine's generator, so it must not outlive the
// game.
ws::Draw draw(Game& game) {
    eng::Random* r = &game.engine.random();
    return [r](int a, int b) { return static_cast<int>(r->random(a, b)); };
}

void toolon(mainwash& m) {
    const eng::SpriteRef& tool = m.loader().toolsprite;
    // A tool already playing is left alone, so calls on every move do not restart its animation.
    // setToolSequence leaves a still tool still, hence the play() after it.
    if (!alive(tool) || tool->isPlaying()) return;
    m.setToolSequence("on");
    tool->play();
}

}  // namespace steps

// [SECTION] Step 1: the jet

void mainwash::poschecker() {
    // Entry is refused while a call is still running; Unlock clears the lock on every way out, the
    // early returns included.
    if (S.codelock) return;
    S.codelock = true;
    struct Unlock {
        bool& lock;
        ~Unlock() { lock = false; }
    } unlock{S.codelock};
    if (step() != 1) return;

    int hit = 0;
    const bool wateron = L.hose && steps::alive(L.hose->water) && L.hose->water->isPlaying();
    // Once ring 1 closes, the fading spot under the jet is no work any more.
    if (wateron && !S.steps.ring1closing && steps::alive(L.strahlemitter)) {
        const eng::Point o = steps::at(L.strahlemitter);
        std::array<ws::Spot, 5> spots{};
        const std::vector<eng::ObjectRef>& dirt = L.lists["dirt"];
        for (std::size_t i = 0; i < 5 && i < dirt.size(); ++i) {
            const eng::ObjectRef& d = dirt[i];
            // A skipped spot keeps its default entry, so index i still stands for spot i + 1, the
            // numbering `hit` uses, with 0 for no spot.
            if (!steps::alive(d) || !d->isVisible()) continue;
            const eng::Point c = steps::at(d);
            spots[i] = {c.x, c.y, d->alpha()};
        }
        hit = ws::jettarget(o.x + ws::kJetDX, o.y + ws::kJetDY, spots);
    }
    if (hit > 0) {
        // The mud is started once, as the jet comes onto dirt, in the colour of the spot hit at
        // that moment, and then runs until the jet is off all spots. A missing sheet id takes
        // colour 1.
        if (S.ismoving == 0) {
            S.ismoving = 1;
            const std::optional<int> sheetid = L.car.spotfields[static_cast<std::size_t>(hit - 1)].sheetid;
            const std::array<double, 3> c = ws::dirtcolour(sheetid.value_or(1));
            if (const eng::EmitterRef& e = L.dirtemitters[0]; steps::alive(e)) {
                e->setColor(eng::ColorChannel::StartRed, c[0]);
                e->setColor(eng::ColorChannel::StartGreen, c[1]);
                e->setColor(eng::ColorChannel::StartBlue, c[2]);
                e->setColor(eng::ColorChannel::FinishRed, c[0]);
                e->setColor(eng::ColorChannel::FinishGreen, c[1]);
                e->setColor(eng::ColorChannel::FinishBlue, c[2]);
            }
            for (const eng::EmitterRef& e : L.dirtemitters)
                if (steps::alive(e)) e->start();
        }
        // This runs on each call with a hit, so time under the jet does the cleaning and the
        // finger need not move.
        toolaction(1, std::to_string(hit));
        return;
    }
    if (S.ismoving == 1) {
        for (const eng::EmitterRef& e : L.dirtemitters)
            if (steps::alive(e)) e->stop();
        S.ismoving = 0;
    }
}

namespace {

void jetframe(mainwash& m, int spot) {
    loadmainwashmaterials& L = m.loader();
    MainWashState& S = m.scenefuncs();
    std::vector<eng::ObjectRef>& dirt = L.lists["dirt"];
    if (spot < 1 || spot > static_cast<int>(dirt.size()) || S.steps.ring1closing || L.buttons[0].complete) return;
    const eng::ObjectRef s = dirt[static_cast<std::size_t>(spot - 1)];
    // The ring is tested before it is advanced, so the call after the filling one closes the step.
    // `ring1closing` then turns further calls away while the spot is still fading.
    if (m.ringfull(1)) {
        // The spot under the jet fades out, then all five go; the mud stops; the ring lights.
        S.steps.ring1closing = true;
        m.tween(s, {{Prop::Alpha, 0.0}}, kSpotCloseMs, 0.0, ez::linear, [&m] {
            // The other spots are cleared whatever is left of them: the ring, not the dirt,
            // decides when the step is over.
            for (const eng::ObjectRef& d : m.loader().lists["dirt"])
                if (steps::alive(d)) {
                    d->setAlpha(0.0);
                    d->setVisible(false);
                }
        });
        if (S.ismoving == 1) {
            for (const eng::EmitterRef& e : L.dirtemitters)
                if (steps::alive(e)) e->stop();
            S.ismoving = 0;
        }
        m.completering(1);
        return;
    }
    m.advancering(1, kJetStep);
    if (!steps::alive(s)) return;
    // A spot at alpha 1 needs 167 calls: 166 take off 0.996, one more makes 1.002. Once hidden it
    // is passed over by poschecker.
    s->setAlpha(s->alpha() - kSpotFade);
    if (s->alpha() <= 0.0) s->setVisible(false);
}

void rimbrush(mainwash& m, const std::string& part) {
    loadmainwashmaterials& L = m.loader();
    steps::toolon(m);
    // A part other than tire1 is taken as the right tyre here, so toolaction must let just the two
    // tyres in.
    const eng::ObjectRef overlay = L.gfx.get(part == carpart::tire1 ? "tire_l_schmutz" : "tire_r_schmutz");
    // A tyre without dirt adds nothing to the ring. From alpha 1 the overlay lasts about 400 moves
    // at 0.0025 each.
    if (!steps::alive(overlay) || !(overlay->alpha() > 0.0) || L.buttons[1].complete) return;
    overlay->setAlpha(overlay->alpha() - kTyreFade);
    if (steps::alive(L.tiredirtemitter) && steps::alive(L.toolsprite)) {
        const eng::Point t = steps::at(L.toolsprite);
        steps::place(L.tiredirtemitter, t.x, t.y);
        // The emitter follows the tool on each working move but starts anew only when its 602 ms
        // burst is over.
        if (!L.tiredirtActive) {
            L.tiredirtActive = true;
            L.tiredirtemitter->start();
            m.later(kTyreBurstMs, [&m] {
                loadmainwashmaterials& l = m.loader();
                if (steps::alive(l.tiredirtemitter)) l.tiredirtemitter->stop();
                l.tiredirtActive = false;
            });
        }
    }
    m.advancering(2, kToolStep);
    if (m.ringfull(2)) {
        // A full ring wipes both tyres, even one that was hardly brushed.
        for (const char* k : {"tire_l_schmutz", "tire_r_schmutz"})
            if (const eng::ObjectRef o = L.gfx.get(k); steps::alive(o)) o->setAlpha(0.0);
        m.completering(2);
    }
}

std::vector<eng::Sequence> foamsequences() {
    static const double ms[8] = {1930, 2120, 2000, 2000, 2100, 1900, 2040, 2400};
    std::vector<eng::Sequence> out;
    for (int k = 1; k <= 8; ++k) {
        std::vector<int> frames;
        if (k < 8) {
            // Eight frames run forward and then back: k = 2 gives 9 to 16, then 16 to 9, which is
            // 16 frames in 2120 ms. The eighth sequence has its own list.
            for (int f = 8 * k - 7; f <= 8 * k; ++f) frames.push_back(f);
            for (int f = 8 * k; f >= 8 * k - 7; --f) frames.push_back(f);
        } else {
            frames = {57, 58, 59, 60, 61, 62, 63, 64, 63, 62, 60, 59, 58};
        }
        out.push_back(eng::Sequence{.name = "bubble" + std::to_string(k), .frames = frames, .timeMs = ms[k - 1],
                                    .loopCount = 0});
    }
    return out;
}

void sponge(mainwash& m) {
    loadmainwashmaterials& L = m.loader();
    MainWashState& S = m.scenefuncs();
    Game& game = m.game();
    const eng::SpriteRef& tool = L.toolsprite;
    if (steps::alive(tool)) tool->name = "Tool 3";
    steps::toolon(m);
    const ws::Draw draw = steps::draw(game);
    int slot = 0;
    // foammove decides whether to make a bubble, move an old one or do nothing, and writes the
    // bubble's number, counted from 1, into `slot`.
    const ws::FoamMove move = ws::foammove(S.bubblecounter, S.steps.foamwrapped, draw, slot);
    if (move != ws::FoamMove::none && steps::alive(tool)) {
        const eng::Point t = steps::at(tool);
        std::vector<eng::ObjectRef>& bubbles = L.bubbles();
        if (move == ws::FoamMove::make) {
            eng::SpriteRef b = game.engine.newSprite(m.view(), L.sheets.get("bubbles"), foamsequences(), 64, 64);
            b->name = "foam";
            b->setSequence("bubble" + std::to_string(draw(1, 8)));
            b->play();
            b->setScale(0.1, 0.1);
            b->setAlpha(0.0);
            const double dx = draw(-15, 16), dy = draw(-15, 16);
            steps::place(b, t.x + dx, t.y + dy);
            // The draw is taken off the full size: 35 gives a scale of 0.65, 70 gives 0.30.
            const double target = 1.0 - draw(35, 70) / 100.0;
            m.tween(b, {{Prop::Alpha, 1.0}}, draw(30, 200), 0.0, ez::inQuad);
            m.tween(b, {{Prop::XScale, target}, {Prop::YScale, target}}, draw(50, 250), 0.0, ez::inQuad);
            // Slot 3 with two bubbles in the list grows it to three and fills index 2. Gaps hold
            // null, which the alive() test below passes over.
            if (static_cast<int>(bubbles.size()) < slot) bubbles.resize(static_cast<std::size_t>(slot));
            bubbles[static_cast<std::size_t>(slot - 1)] = b;
        } else if (slot <= static_cast<int>(bubbles.size())) {
            const eng::ObjectRef& b = bubbles[static_cast<std::size_t>(slot - 1)];
            if (steps::alive(b)) {
                // A reused bubble shrinks to a tenth of its present size before it moves, then
                // grows at its new place in 600 ms.
                b->setScale(0.1 * b->xScale(), 0.1 * b->yScale());
                const double dx = draw(-15, 16), dy = draw(-15, 16);
                steps::place(b, t.x + dx, t.y + dy);
                const double target = 1.0 - draw(35, 70) / 100.0;
                m.tween(b, {{Prop::XScale, target}, {Prop::YScale, target}}, 600.0, 0.0, ez::inQuad);
            }
        }
    }
    // The ring is fed on each call, whether or not a bubble was placed.
    m.fillring(3, kToolStep);
}

void dryer(mainwash& m) {
    loadmainwashmaterials& L = m.loader();
    MainWashState& S = m.scenefuncs();
    const eng::SpriteRef& tool = L.toolsprite;
    if (!steps::alive(tool)) return;
    tool->name = "Tool 6";
    const eng::Point t = steps::at(tool);
    // The air starts 26 left of the tool. This stands before the `complete` test, so the emitter
    // keeps following the tool after the ring is done.
    steps::place(L.foenemitter, t.x + kDryerDX, t.y);
    steps::toolon(m);
    S.steps.checker.fill(false);
    if (L.buttons[6].complete) return;
    m.advancering(7, kToolStep);
    // At 0.001 a move a layer at alpha 1 would need about 1000 moves; the full ring hides what is
    // left further down.
    for (const char* k : kWet)
        if (const eng::ObjectRef o = L.gfx.get(k); steps::alive(o) && o->alpha() > 0.0)
            o->setAlpha(o->alpha() - kWetFade);
    for (const eng::ImageRef& c : L.steamclouds) {
        if (!steps::alive(c)) continue;
        const eng::Point p = steps::at(c);
        // pushcloud works on a plain copy in content coordinates; place and setAlpha carry the
        // result back to the picture.
        ws::Cloud cloud{p.x, p.y, c->alpha()};
        ws::pushcloud(cloud, t.x, t.y);
        steps::place(c, cloud.x, cloud.y);
        c->setAlpha(cloud.alpha);
    }
    if (!m.ringfull(7)) return;
    const bool all = std::all_of(L.steamclouds.begin(), L.steamclouds.end(),
                                 [](const eng::ImageRef& c) { return steps::alive(c); });
    // The fade-out starts when all clouds are still there. Each tween holds its own reference
    // until it removes its cloud.
    if (all) {
        for (std::size_t i = 0; i < L.steamclouds.size(); ++i) {
            eng::ImageRef c = L.steamclouds[i];
            m.tween(c, {{Prop::Alpha, 0.0}}, ws::kCloudOutMs[i], 0.0, ez::inQuad,
                    [&m, c] { m.game().safeRemoveObject(c); });
        }
    }
    for (const char* k : {"waterlayer", "tirewater_right", "tirewater_left", "watercurtain"})
        if (const eng::ObjectRef o = L.gfx.get(k); steps::alive(o)) o->setVisible(false);
    m.completering(7);
}

}  // namespace

// [SECTION] toolaction

void mainwash::toolaction(int step, const std::string& part) {
    switch (step) {
        case 1: {
            int spot = 0;
            // "3" gives 3 and "12" gives 12. A character that is no digit drives the value so far
            // below zero that later digits cannot lift it back: "a5" gives -9995. Empty text gives
            // 0. jetframe turns both away.
            for (char ch : part) spot = (ch >= '0' && ch <= '9') ? spot * 10 + (ch - '0') : -1000;
            jetframe(*this, spot);
            break;
        }
        case 2:
            if (part == carpart::tire1 || part == carpart::tire2) rimbrush(*this, part);
            break;
        case 3: sponge(*this); break;
        case 7: dryer(*this); break;
        case 8: steps::polish(*this); break;
        default: break;
    }
}

}  // namespace game
