// The main wash's scene services: the per-frame sound gate, voice lines, the ring chime, the tool
// sprite's on/off switch, the back button and the listener juggling around a held tool.
#include "engine/app/engine.hpp"
#include "game/shell/channelplan.hpp"
#include "game/washbay/mainwash/mainwash.hpp"

namespace game {

namespace {

bool runs(const eng::EmitterRef& e) {
    return e && !e->isRemoved() && e->emitter().state() == eng::EmitterState::Playing;
}

// One row of the sound gate.
struct GateRow {
    const char* key;
    int channel;
    double cutMs;  // <= 0: whole
    bool loops;    // plays without end; only the stop rule ends it
    bool repeats;  // the flag returns to 0 when the play ends
};

constexpr GateRow kGate[9] = {
    {"action1a", channelplan::action1a, 0, false, true},    // 1 the jet hits dirt
    {"action1b", channelplan::action1b, 0, false, true},    // 2 the jet runs
    {"radwisch", channelplan::radwisch, 900, false, true},  // 3 rim brush
    {"splash", channelplan::splash, 0, false, false},       // 4 bucket splash, once a visit
    {"wisch", channelplan::wisch, 600, false, true},        // 5 sponge
    {"dusche", channelplan::dusche, 0, true, false},        // 6 shower
    {"bodenwasch", channelplan::bodenwasch, 0, true, false},  // 7 floor fountains
    {"foen", channelplan::foen, 0, false, true},            // 8 dryer
    {"rotator", channelplan::foen, 0, false, true},         // 9 star polisher
};

}  // namespace

// [SECTION] Sound gate

void mainwash::soundlistener() {
    const eng::SpriteRef& tool = L.toolsprite;
    const bool toolruns = tool && !tool->isRemoved() && tool->isPlaying();
    const std::string toolid = tool ? tool->name : std::string();
    auto toolworks = [&](const char* id) { return toolruns && tool->isVisible() && toolid == id; };
    bool allfountains = true, anyfountain = false;
    for (const eng::EmitterRef& f : L.fountainemitters) {
        if (!f || f->isRemoved()) allfountains = false;
        else if (runs(f)) anyfountain = true;
    }

    eng::AudioSystem& audio = game_.engine.audio();
    for (int row = 0; row < 9; ++row) {
        const GateRow& r = kGate[row];
        int& flag = S.soundflags[row];
        bool starts = false;  // the row's source runs (visibility tested here, at the start)
        bool rests = false;   // the stop rule's condition
        switch (row) {
            case 0: starts = runs(L.dirtemitters[0]); rests = !starts; break;
            case 1: starts = runs(L.strahleremitter); rests = !starts; break;
            case 2: starts = toolworks("Tool 2"); break;
            case 3: starts = runs(L.eimersplashemitter); break;
            case 4: starts = toolworks("Tool 3"); break;
            case 5: starts = runs(L.showeremitter); rests = !starts; break;
            case 6:
                if (!allfountains) continue;  // skipped until all five exist
                starts = anyfountain;
                rests = !anyfountain;
                break;
            case 7: starts = toolworks("Tool 6"); rests = !toolruns && toolid == "Tool 6"; break;
            case 8: starts = toolworks("Tool 7"); rests = !toolruns && toolid == "Tool 7"; break;
        }
        if (flag == 0) {
            if (!starts || !L.sounds.get(r.key)) continue;
            flag = 1;
            std::function<void(bool)> done;
            if (r.repeats) {
                // Only the completion of this very play reopens the row.
                auto mine = std::make_shared<eng::PlayHandle>();
                done = [this, row, mine](bool) {
                    if (soundplays_[row] == *mine) S.soundflags[row] = 0;
                };
                soundplays_[row] = play(r.key, r.channel, r.loops ? -1 : 0, r.cutMs, done);
                *mine = soundplays_[row];
            } else {
                soundplays_[row] = play(r.key, r.channel, r.loops ? -1 : 0, r.cutMs);
            }
            if (soundplays_[row].empty() && r.repeats) flag = 0;
            continue;
        }
        // A stop rule fires only while the row's own play still holds its channel.
        const bool hasstop = row == 0 || row == 1 || row == 5 || row == 6 || row == 7 || row == 8;
        if (hasstop && rests && audio.isPlaying(soundplays_[row])) {
            audio.stop(soundplays_[row]);
            soundplays_[row] = {};
            flag = 0;
        }
    }
}

// [SECTION] Voices and chime

void mainwash::playguysound(int n) {
    // Channel 8 has no busy test here: a new line cuts the one still playing.
    if (n < 1 || n > 33) return;
    playguysoundnow(game_, L, n);
}

void mainwash::playsternsound() { play("stars3", channelplan::stars); }

// [SECTION] Tool sprite

void mainwash::setToolSequence(const std::string& mode) {
    const eng::SpriteRef& tool = L.toolsprite;
    if (!tool || tool->isRemoved() || (mode != "on" && mode != "off")) return;
    const std::string& seq = tool->sequence();
    // "tool_K_off" / "tool_K_on"
    if (seq.size() < 8 || seq.rfind("tool_", 0) != 0) return;
    const std::string stem = seq.substr(0, 7);  // "tool_K_"
    const std::string form = seq.substr(7);
    if (mode == "on" && form == "off") {
        const bool playing = tool->isPlaying();
        tool->setSequence(stem + "on");
        if (playing) tool->play();
    } else if (mode == "off" && form == "on") {
        const bool playing = tool->isPlaying();
        tool->setSequence(stem + "off");
        if (playing) tool->play();
    }
}

bool mainwash::isPointInCircle(double px, double py, double cx, double cy, double r) {
    const double dx = px - cx, dy = py - cy;
    return dx * dx + dy * dy <= r * r;
}

// [SECTION] Back button

void mainwash::removesomelisteners() {
    if (L.btn_back && !L.btn_back->isRemoved()) L.btn_back->removeTouchListener("buttonlistener");
}

void mainwash::addsomelisteners() {
    if (!L.btn_back || L.btn_back->isRemoved()) return;
    L.btn_back->addTouchListener("buttonlistener", [this](eng::TouchEvent& e) { return buttonlistener(e); },
                                 visitScope());
}

bool mainwash::idletouch(eng::TouchEvent& event) {
    if (event.phase == eng::TouchPhase::Began) game_.stamptimewithoutpush();
    return true;
}

bool mainwash::buttonlistener(eng::TouchEvent& event) {
    if (event.phase == eng::TouchPhase::Began) {
        // The hose and the tools vanish at once; what was shown is remembered.
        MainWashState::Hidden& h = S.backhid;
        h = {};
        auto hideone = [&h](const eng::ObjectRef& o, bool& was) {
            if (o && !o->isRemoved() && o->isVisible()) {
                was = true;
                h.any = true;
                o->setVisible(false);
            }
        };
        hideone(L.toolsprite, h.toolsprite);
        if (L.hose) {
            hideone(L.hose->toolGroup, h.toolGroup);
            hideone(L.hose->hoseGroup, h.hoseGroup);
        }
    }
    const bool release = event.phase == eng::TouchPhase::Ended || event.phase == eng::TouchPhase::Cancelled;
    kit_.buttongate(event, [this](const std::string& name) {
        if (name != "backtomenu") return ButtonAction::unhandled();
        ButtonAction a = ButtonAction::move(scenenames::carselectionscreen);
        a.removeblackrect = true;
        a.run = [this] { S.leaving = true; };
        return a;
    });
    // A release that does not leave (the gate shut, no click to wait for) gives the player the
    // hose and the tools back.
    if (release && !S.leaving && S.backhid.any) {
        const MainWashState::Hidden h = S.backhid;
        S.backhid = {};
        if (h.toolsprite && L.toolsprite) L.toolsprite->setVisible(true);
        if (L.hose && h.toolGroup) L.hose->toolGroup->setVisible(true);
        if (L.hose && h.hoseGroup) L.hose->hoseGroup->setVisible(true);
    }
    return true;
}

}  // namespace game
