#pragma once
// Small stand-in scenes under the game's scene names, built only from the shell's kit, and a
// fixture that boots the real start-up on them with sounds of known lengths. Each stand-in has
// three controls in its view: "move" (a move behind the curtain that waits for the click), "stay"
// (an action that stays) and "unknown" (a name the scene does not handle), plus "now" (a move
// that starts while the click plays).
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/audio/virtual_backend.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/scenekit.hpp"
#include "game/shell/skystars.hpp"
#include "support/fixture_sounds.hpp"
#include "support/harness.hpp"

namespace shelltest {

inline constexpr double kClickMs = 100.0;
inline constexpr double kDoorMs = 2900.0;
inline constexpr double kFrame = eng::kFrameMs;

// Where each control stands (content units); 60 x 40 rects.
struct ControlPlace {
    const char* name;
    double x, y;
};
inline constexpr ControlPlace kControls[] = {
    {"move", 80, 100}, {"stay", 180, 100}, {"unknown", 280, 100}, {"now", 380, 100}};
inline ControlPlace place(const std::string& name) {
    for (const auto& c : kControls)
        if (name == c.name) return c;
    throw std::out_of_range(name);
}

// What the stand-ins saw, by scene name.
struct Visit {
    double showWill = -1, showDid = -1, started = -1, hideWill = -1, destroyed = -1;
};
struct Record {
    std::map<std::string, std::vector<Visit>> visits;
    std::vector<std::string> events;  // "<scene> <event>" in order
    int stays = 0;
    int hints = 0;
    Visit& last(const std::string& scene) { return visits.at(scene).back(); }
    bool saw(const std::string& scene) const { return visits.count(scene) != 0; }
};

struct StandInOptions {
    bool clicksound = true;
    // Where "move" and "now" lead, by scene; default the car selection (the hub's own target).
    std::map<std::string, std::string> movetarget;
    // Build stars into the view and keep them as the loader's "stars" list.
    bool stars = false;
};

struct StandInLoader : game::SceneLoader {};

class StandIn : public eng::Scene {
  public:
    StandIn(game::Game& game, std::string name, Record& rec, const StandInOptions& options)
        : game_(game),
          name_(std::move(name)),
          rec_(rec),
          options_(options),
          loader_(game.loader<StandInLoader>("standin." + name_)),
          kit_(game, *this, name_, &loader_) {}

    void show(eng::ScenePhase phase) override {
        const double now = game_.engine.clock().now();
        if (phase == eng::ScenePhase::Will) {
            rec_.visits[name_].push_back({});
            rec_.last(name_).showWill = now;
            rec_.events.push_back(name_ + " show will");
            kit_.setreturnto();
            game_.stamptimewithoutpush();
            loadstuff();
            return;
        }
        rec_.last(name_).showDid = now;
        rec_.events.push_back(name_ + " show did");
        kit_.adderrorlistener();
        kit_.opengaragedoor([this] { play(); });
        kit_.purgescenes();
    }

    void hide(eng::ScenePhase phase) override {
        if (phase != eng::ScenePhase::Will) return;
        rec_.last(name_).hideWill = game_.engine.clock().now();
        rec_.events.push_back(name_ + " hide will");
        kit_.hidecleanup();
    }

    void destroy() override {
        rec_.last(name_).destroyed = game_.engine.clock().now();
        rec_.events.push_back(name_ + " destroy");
        kit_.destroycleanup();
    }

    game::SceneKit& kit() { return kit_; }

  private:
    void loadstuff() {
        eng::AudioSystem& audio = game_.engine.audio();
        if (options_.clicksound) loader_.sounds["clicksound"] = audio.load("sounds/clicksound.wav");
        loader_.sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");
        if (options_.stars) {
            const game::StarBand band = game::starband(name_);
            loader_.lists["stars"] = game::makestars(game_, view(), band.count);
        }
        for (const auto& c : kControls) {
            eng::RectRef r = game_.engine.newRect(view(), c.x, c.y, 60, 40);
            r->name = c.name;
            loader_.gfx[std::string("btn_") + c.name] = r;
        }
        loader_.groups["gui"] = game_.newGroup(view());
    }

    void play() {
        rec_.last(name_).started = game_.engine.clock().now();
        rec_.events.push_back(name_ + " start");
        for (const auto& c : kControls) {
            const eng::ObjectRef& btn = loader_.gfx.at(std::string("btn_") + c.name);
            btn->addTouchListener(
                "buttongate",
                [this](eng::TouchEvent& e) {
                    return kit_.buttongate(e, [this](const std::string& n) { return action(n); });
                },
                visitScope());
        }
        if (kit_.values().idleperiodMs > 0)
            kit_.idlecheck(kit_.values().idleperiodMs, [this] { ++rec_.hints; });
    }

    game::ButtonAction action(const std::string& name) {
        const auto it = options_.movetarget.find(name_);
        const std::string target = it != options_.movetarget.end() ? it->second : "carselectionscreen";
        if (name == "move") return game::ButtonAction::move(target);
        if (name == "now") {
            game::ButtonAction a = game::ButtonAction::move(target);
            a.waitforclick = false;
            return a;
        }
        if (name == "stay") return game::ButtonAction::stay([this] { ++rec_.stays; });
        return game::ButtonAction::unhandled();
    }

    game::Game& game_;
    std::string name_;
    Record& rec_;
    // The fixture's, read on every use, so a test can change a target after the scene was built.
    const StandInOptions& options_;
    StandInLoader& loader_;
    game::SceneKit kit_;
};

inline const std::vector<std::string> kSceneNames = {"startscreen", "gamescreen", "carselectionscreen",
                                                     "prewash",     "mainwash",   "siegertreppe",
                                                     "laboratory",  "infoscreen"};

// Boots the real game on stand-ins for every scene but the transit (and, unless asked, the
// title, whose placeholder the start-up registers).
class ShellFixture : public ::testing::Test {
  protected:
    support::FixtureResources res_{{{"sounds/clicksound.wav", kClickMs},
                                    {"sounds/garagedoor1.wav", kDoorMs},
                                    {"sounds/MenuMusic.mp3", 5000},
                                    {"sounds/Ingame.mp3", 6000}}};
    // Before the harness: the engine's shutdown still destroys stand-ins that write here.
    Record rec_;
    StandInOptions standin_;
    std::unique_ptr<support::Harness> h_;

    support::HarnessOptions harnessOptions() {
        support::HarnessOptions o;
        o.resourceRoot = res_.root();
        return o;
    }

    void boot(support::HarnessOptions o, bool standInTitle = false) {
        o.resourceRoot = res_.root();
        // The old harness first: it resets the log sink the new one installs.
        h_.reset();
        rec_ = {};
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        for (const std::string& name : kSceneNames) {
            if (name == "startscreen" && !standInTitle) continue;
            game().engine.scenes().registerScene(
                name, [this, name] { return std::make_unique<StandIn>(game(), name, rec_, standin_); });
        }
    }
    void boot() { boot(harnessOptions()); }

    game::Game& game() { return h_->game(); }
    eng::SceneManager& scenes() { return h_->engine().scenes(); }
    eng::AudioSystem& audio() { return h_->engine().audio(); }
    const eng::ImageRef& curtain() { return game().globals.loading_top; }

    bool settled(const std::string& name) {
        return scenes().current() == name && !scenes().isMoving() && !scenes().hasPendingMove();
    }
    // Waits for the title's placeholder, then moves to `name` with a bare 10 ms move and waits
    // until its start step has run.
    void arriveAt(const std::string& name) {
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 2000));
        game().gotoScene(name, {eng::SceneEffect::None, 10, 0});
        ASSERT_TRUE(h_->advanceUntil([&] { return rec_.saw(name) && rec_.last(name).started >= 0; }, 6000))
            << name << " never started";
    }
    // Waits until a scene has started its play (a visit after the given count).
    bool waitStarted(const std::string& name, std::size_t visit = 1, double maxMs = 8000) {
        return h_->advanceUntil(
            [&] {
                return rec_.saw(name) && rec_.visits.at(name).size() >= visit &&
                       rec_.visits.at(name)[visit - 1].started >= 0;
            },
            maxMs);
    }

    // Touch phases on a control: began in one frame, ended in the next.
    void tapControl(const std::string& name) {
        const ControlPlace c = place(name);
        h_->tap(c.x, c.y);
    }
    void press(const std::string& name, eng::TouchPhase phase) {
        const ControlPlace c = place(name);
        h_->engine().touches().queue(phase, c.x, c.y, 1);
        h_->frames(1);
    }
    // The back key's release lands in the next frame's input phase.
    void queueBack() {
        h_->engine().queueKey({eng::KeyPhase::Down, "back"});
        h_->engine().queueKey({eng::KeyPhase::Up, "back"});
    }

    std::vector<const eng::PlayRecord*> plays(int channel) { return h_->playsOn(channel); }
    const eng::PlayRecord* lastPlay(int channel) {
        auto p = plays(channel);
        return p.empty() ? nullptr : p.back();
    }
};

}  // namespace shelltest
