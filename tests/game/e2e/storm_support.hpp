#pragma once
// The storm: a seeded random player on the real game. It taps, drags, swipes, presses back and
// loses focus at random moments (so also mid-curtain, mid-iris and mid-transit), answers every
// alert at random, and after every arrival of a scene checks what must always hold:
//   - exactly one scene is current and its view is shown;
//   - a scene left alone for a few seconds has no curtain, blackrect or iris cover over it;
//   - no timer, tween, completion or listener of a destroyed scene has run (the engine counts
//     them, owner.hpp);
//   - the count file never goes down;
//   - on the hub, left alone, the live counts (display objects, bodies, joints, timers,
//     tweens, emitters, particles, busy channels) stand where they stood the first time.
// A failure names the seed and the step, so it can be replayed with GLIMMERBAY_STORM_SEED.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "engine/audio/virtual_backend.hpp"
#include "engine/particles/emitter_node.hpp"
#include "engine/platform/alerts.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/countfile.hpp"
#include "game/washbay/prewash/loadprewashstuff.hpp"
#include "road_support.hpp"
#include "support/harness.hpp"

namespace stormtest {

struct LiveCounts {
    std::size_t nodes = 0, bodies = 0, joints = 0, timers = 0, tweens = 0, emitters = 0, particles = 0, channels = 0;
    bool operator==(const LiveCounts&) const = default;
    std::string text() const {
        std::ostringstream s;
        s << "nodes " << nodes << ", bodies " << bodies << ", joints " << joints << ", timers " << timers << ", tweens "
          << tweens << ", emitters " << emitters << ", particles " << particles << ", busy channels " << channels;
        return s.str();
    }
};

inline void countTree(const eng::ObjectRef& node, LiveCounts& c) {
    if (!node) return;
    ++c.nodes;
    if (auto e = std::dynamic_pointer_cast<eng::EmitterNode>(node)) {
        ++c.emitters;
        c.particles += e->emitter().particleCount();
    }
    if (auto g = std::dynamic_pointer_cast<eng::Group>(node))
        for (const auto& child : g->children()) countTree(child, c);
}

inline LiveCounts liveCounts(eng::Engine& e) {
    LiveCounts c;
    countTree(e.stage(), c);
    c.bodies = e.physics().bodyCount();
    c.joints = e.physics().jointCount();
    c.timers = e.timers().liveTimers();
    c.tweens = e.tweens().liveCount();
    for (int ch = 1; ch <= eng::kAudioChannels; ++ch) c.channels += e.audio().isPlaying(ch) ? 1 : 0;
    return c;
}

// The count in the documents folder's count file, or nullopt while there is none.
inline std::optional<int> countOnDisk(const std::filesystem::path& docs) {
    std::ifstream in(docs / game::countfilename);
    if (!in) return std::nullopt;
    std::stringstream s;
    s << in.rdbuf();
    return game::parsecount(s.str()).value;
}

inline std::uint64_t envNumber(const char* name, std::uint64_t fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

class Storm {
  public:
    Storm(std::uint64_t seed, double hours) : seed_(seed), endMs_(hours * 3600.0 * 1000.0), rng_(seed) {
        support::HarnessOptions o;
        o.seed = seed;
        o.echoLog = std::getenv("GLIMMERBAY_STORM_ECHO") != nullptr;
        h_ = std::make_unique<support::Harness>(o);
        h_->mixer().setKeepHistory(false);
        h_->bootGame();
    }

    // Runs until the simulated time is up or an invariant fails; returns the number of arrivals.
    std::size_t run() {
        auto& scenes = h_->engine().scenes();
        std::string last = scenes.current();
        while (h_->now() < endMs_ && !::testing::Test::HasFatalFailure() && !::testing::Test::HasNonfatalFailure()) {
            ++step_;
            if (h_->platform().scriptedAlerts()->scriptsLeft() == 0)
                h_->platform().scriptedAlerts()->script(pick(0, 3), pick(0, 4000));
            act();
            const std::string now = scenes.current();
            if (now != last && !scenes.isMoving() && !scenes.hasPendingMove()) {
                last = now;
                ++arrivals_;
                visited_.insert(now);
                arrived(now);
            }
        }
        return arrivals_;
    }

    std::string where() const {
        std::ostringstream s;
        s << "seed " << seed_ << ", step " << step_ << ", " << h_->now() << " ms, scene '"
          << h_->engine().scenes().current() << "'";
        return s.str();
    }
    std::size_t hubVisits() const { return hubChecks_; }
    std::string visited() const {
        std::string out;
        for (const std::string& n : visited_) out += (out.empty() ? "" : " ") + n;
        return out;
    }

  private:
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    double pickd(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }

    // In the pre-wash, now and then the child sprays each part long enough to fill its bar (so the
    // storm reaches the main wash too): the two tyres and the body, then a move over the driver.
    bool sprayprewash() {
        auto& scenes = h_->engine().scenes();
        if (scenes.current() != "prewash" || scenes.isMoving() || pick(0, 3) != 0) return false;
        auto& P = h_->game().loader<game::loadprewashstuff>(game::loadprewashstuff::kName);
        for (const eng::GroupRef& part :
             {P.car.tireGroup1, P.car.tireGroup2, P.car.maskGroup, P.car.characterGroup}) {
            if (!part || part->isRemoved() || scenes.current() != "prewash") break;
            eng::Point p = part->localToContent(0.0, 0.0);
            if (part == P.car.maskGroup) p.y += 30.0;
            roadtest::scrub(*h_, p, part == P.car.characterGroup ? 2 : 127 + pick(0, 20));
        }
        return true;
    }

    // One random thing a child does, then a random pause.
    void act() {
        if (sprayprewash()) {
            h_->advance(pickd(0, 2500));
            return;
        }
        // Content is 480 x 320 with margins to 570 wide; touches land a little outside, too.
        const double x = pickd(-60, 540), y = pickd(-10, 330);
        switch (pick(0, 19)) {
            case 0:
            case 1:
            case 2:
            case 3:
            case 4:
            case 5:
            case 6: h_->tap(x, y); break;
            case 7:
            case 8:
            case 9: {  // a wandering drag of up to 3 s
                std::vector<support::Harness::DragPoint> path{{x, y, 0}};
                const int n = pick(1, 180);
                double px = x, py = y;
                for (int i = 1; i <= n; ++i) {
                    px = std::clamp(px + pickd(-12, 12), -60.0, 540.0);
                    py = std::clamp(py + pickd(-12, 12), -10.0, 330.0);
                    path.push_back({px, py, i * 1000.0 / 60.0});
                }
                h_->drag(path);
                break;
            }
            case 10:
            case 11: {  // a swipe across the screen in a few frames
                const double dx = pickd(-300, 300);
                h_->drag({{x, y, 0}, {x + dx / 2, y, 50}, {x + dx, y + pickd(-20, 20), 100}});
                break;
            }
            case 12: h_->back(); break;
            case 13: {  // a touch cut off by a focus loss
                h_->engine().touches().queue(eng::TouchPhase::Began, x, y, 1);
                h_->frames(pick(1, 20));
                h_->loseFocus();
                break;
            }
            default: break;
        }
        h_->advance(pickd(0, 2500));
    }

    void arrived(const std::string& name) {
        auto& e = h_->engine();
        eng::Scene* current = e.scenes().currentScene();
        ASSERT_NE(current, nullptr) << where();
        ASSERT_EQ(current->sceneName(), name) << where();
        EXPECT_TRUE(current->view()->isVisible()) << "the current scene is hidden; " << where();
        int shown = 0;
        for (const std::string& n : e.scenes().loadedScenes()) {
            eng::Scene* s = e.scenes().find(n);
            if (s && s->view()->isVisible() && s->view()->parent()) ++shown;
        }
        EXPECT_EQ(shown, 1) << "scenes shown at once; " << where();
        EXPECT_EQ(h_->strayCallbacks(), 0u) << "callbacks of destroyed scenes ran; " << where();
        checkCount();
        // Half the arrivals the child waits, so the scene settles and its covers must be gone.
        if (pick(0, 1) == 0 || name == "gamescreen") settle(name);
    }

    void settle(const std::string& name) {
        auto& e = h_->engine();
        h_->advance(5000);
        if (e.scenes().current() != name || e.scenes().isMoving() || e.scenes().hasPendingMove()) return;
        if (e.platform().alerts().isOpen()) return;
        const game::Globals& g = h_->game().globals;
        // The garage-door curtain (anchored at its bottom edge): gone, hidden, see-through or
        // raised above the screen's top.
        if (g.loading_top && g.loading_top->parent()) {
            const bool raised = g.loading_top->y() <= h_->game().soY() + 0.5;
            EXPECT_TRUE(!g.loading_top->isVisible() || g.loading_top->alpha() <= 0.0 || raised)
                << "the curtain stands over a settled scene; " << where();
        }
        EXPECT_FALSE(g.blackrect && g.blackrect->parent()) << "a blackrect stands over a settled scene; " << where();
        if (name != "gamescreen") return;
        ++hubChecks_;
        const LiveCounts now = liveCounts(e);
        if (!baseline_) {
            baseline_ = now;
            return;
        }
        // The hub's own little animations come and go (a tween ends, a particle dies), so a count
        // may stand a little apart from the first visit; what leaks keeps growing past that.
        const LiveCounts& b = *baseline_;
        const std::string both = "now " + now.text() + "; first " + b.text() + "; ";
        EXPECT_LE(now.nodes, b.nodes + 8) << both << where();
        EXPECT_LE(now.bodies, b.bodies) << both << where();
        EXPECT_LE(now.joints, b.joints) << both << where();
        EXPECT_LE(now.timers, b.timers + 4) << both << where();
        EXPECT_LE(now.tweens, b.tweens + 8) << both << where();
        EXPECT_LE(now.emitters, b.emitters) << both << where();
        EXPECT_LE(now.particles, 2 * b.particles + 20) << both << where();
        EXPECT_LE(now.channels, b.channels + 1) << both << where();
    }

    void checkCount() {
        const std::optional<int> c = countOnDisk(h_->documents());
        if (!c) {
            EXPECT_FALSE(maxCount_) << "the count file vanished; " << where();
            return;
        }
        if (maxCount_) {
            EXPECT_GE(*c, *maxCount_) << "the count file went down; " << where();
        }
        maxCount_ = std::max(maxCount_.value_or(0), *c);
    }

    std::uint64_t seed_;
    double endMs_;
    std::mt19937_64 rng_;
    std::unique_ptr<support::Harness> h_;
    std::uint64_t step_ = 0;
    std::size_t arrivals_ = 0;
    std::size_t hubChecks_ = 0;
    std::optional<LiveCounts> baseline_;
    std::optional<int> maxCount_;
    std::set<std::string> visited_;
};

}  // namespace stormtest
