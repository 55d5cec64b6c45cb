#pragma once
// Boots the real start-up with the info scene on a small resource tree of silent sounds of known
// lengths, so a test knows to the frame when a click, the bell or a shutter sound ends. A quiet
// stand-in title lets a test go straight to the shop. The links are test addresses of their own.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/audio/virtual_backend.hpp"
#include "game/info/infoscreen.hpp"
#include "game/info/loadinfoscreenmaterial.hpp"
#include "game/shell/gamestate.hpp"
#include "support/fixture_sounds.hpp"
#include "support/harness.hpp"

namespace infotest {

inline constexpr double kClickMs = 100.0;
inline constexpr double kBellMs = 800.0;
inline constexpr double kRollo1Ms = 2200.0;
inline constexpr double kRollo2Ms = 2000.0;
inline constexpr double kVoiceMs = 1500.0;
inline constexpr double kFrame = 1000.0 / 60.0;

struct ResourceOptions {
    bool clicksound = true;
    bool bell = true;
    eng::LocalDate date{2026, 6, 15, 10, 0, 0};
    std::string interfaceLanguage = "en";
};

inline std::vector<std::pair<std::string, double>> fixtureSounds(const ResourceOptions& o) {
    std::vector<std::pair<std::string, double>> s = {{"sounds/garagedoor1.wav", 2900},
                                                     {"sounds/MenuMusic.mp3", 5000},
                                                     {"sounds/Ingame.mp3", 6000},
                                                     {"sounds/rollo1.wav", kRollo1Ms},
                                                     {"sounds/rollo2.wav", kRollo2Ms}};
    for (int i = 1; i <= 6; ++i) s.push_back({"sounds/guy_0" + std::to_string(i) + ".wav", kVoiceMs});
    if (o.clicksound) s.push_back({"sounds/clicksound.wav", kClickMs});
    if (o.bell) s.push_back({"sounds/ring.wav", kBellMs});
    return s;
}

// The title's stand-in: shows nothing and waits.
class QuietTitle : public eng::Scene {};

class InfoFixture : public ::testing::Test {
  protected:
    void boot(const ResourceOptions& ro = {}) {
        h_.reset();
        res_ = std::make_unique<support::FixtureResources>(fixtureSounds(ro));
        support::HarnessOptions o;
        o.resourceRoot = res_->root();
        o.date = ro.date;
        o.interfaceLanguage = ro.interfaceLanguage;
        h_ = std::make_unique<support::Harness>(o);
        h_->bootGame();
        scenes().registerScene("startscreen", [] { return std::make_unique<QuietTitle>(); });
        game().links = testLinks();
        game().globals.gameurl = game().links.gameurl;
        game().analytics.sink = [this](const std::string& line) { logged_.push_back(line); };
    }

    static game::Links testLinks() {
        game::Links l;
        l.gameurl = "https://store.test/game";
        l.feedbackmail = "mailto:help@maker.test";
        l.developerpage = "https://store.test/developer";
        l.socialpage = "https://social.test/maker";
        l.microblog = "https://blog.test/maker";
        l.website = "https://maker.test/";
        return l;
    }

    // Straight to the shop with a bare 10 ms move; waits until every control takes presses.
    void arriveAtInfo() {
        ASSERT_TRUE(h_->advanceUntil([&] { return settled("startscreen"); }, 3000));
        game().gotoScene("infoscreen", {eng::SceneEffect::None, 10, 0});
        waitForOpenShop();
    }
    void waitForOpenShop() {
        ASSERT_TRUE(h_->advanceUntil(
            [&] {
                return settled("infoscreen") && game().state.buttonsactive == 1 &&
                       gfx("btn_back")->hasTouchListeners();
            },
            6000));
    }

    bool settled(const std::string& name) {
        return scenes().current() == name && !scenes().isMoving() && !scenes().hasPendingMove();
    }

    // Presses an outward control and waits until its gate takes taps (count and motive fixed).
    void lowerWithGate(const std::string& control, int count = 3, int motive = 2) {
        info()->fixgate(count, motive);
        tapObject(control);
        ASSERT_TRUE(h_->advanceUntil([&] { return info()->shutter() == game::infoscreen::Shutter::Down; }, 4000));
        // The gate's pictures take taps once their fade-in has begun; let it finish.
        h_->advance(400);
    }

    // Taps and then waits until the click has ended.
    void tapAndWait(const eng::ObjectRef& o) {
        tapObject(o);
        h_->advance(kClickMs + 2 * kFrame);
    }

    game::Game& game() { return h_->game(); }
    eng::Engine& engine() { return h_->engine(); }
    eng::SceneManager& scenes() { return engine().scenes(); }
    eng::AudioSystem& audio() { return engine().audio(); }
    game::loadinfoscreenmaterial& L() {
        return game().loader<game::loadinfoscreenmaterial>(game::loadinfoscreenmaterial::kName);
    }
    game::infoscreen* info() { return dynamic_cast<game::infoscreen*>(scenes().find("infoscreen")); }
    eng::ObjectRef gfx(const std::string& key) { return L().gfx.at(key); }
    // A control by gfx key, or the TV group.
    eng::ObjectRef control(const std::string& key) {
        return key == "tv" ? eng::ObjectRef(L().groups.at("tv")) : gfx(key);
    }
    eng::ObjectRef motive(int m) { return gfx("clickmotive" + std::to_string(m)); }
    eng::ObjectRef sample(int m) { return gfx("clicksample" + std::to_string(m)); }
    eng::Point centre(const eng::ObjectRef& o) {
        const eng::Bounds b = o->contentBounds();
        return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
    }
    void tapObject(const eng::ObjectRef& o) {
        const eng::Point c = centre(o);
        h_->tap(c.x, c.y);
    }
    void tapObject(const std::string& key) { tapObject(control(key)); }
    std::vector<const eng::PlayRecord*> plays(int channel) { return h_->playsOn(channel); }
    // A point on the bare room, right of the gate and above the owner, clear of every control.
    eng::Point bareRoom() { return {430, 40}; }

    std::unique_ptr<support::FixtureResources> res_;
    std::unique_ptr<support::Harness> h_;
    std::vector<std::string> logged_;
};

}  // namespace infotest
