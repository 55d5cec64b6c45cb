#pragma once
// The title scene "startscreen": a timed sequence that takes no input. A helicopter flies in with
// the studio logo on a chain of physics bodies, drops the logo onto a cloud, the jingle plays, a
// first pan brings the title into view, the menu music starts while a bird flies across, a second
// pan of the whole stage shows the hub's picture, and the game changes to "gamescreen".
//
// Each step starts from the end of the one before. The first pan waits for the jingle's end; a
// jingle that cannot be loaded or played counts as ended at once, so the title never hangs.
// The title has no loader, no curtain, no error listener and leaves the back key to the system.
// Hide "will" stops the bird and cancels the registries; hide "did" releases everything and puts
// the stage back where it was.
//
// The game thread runs everything but the decoding of the hub's pictures during the second pan.
// Built once per launch.
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <string>
#include <utility>
#include <vector>

#include "engine/physics/physics_world.hpp"
#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/skystars.hpp"

namespace game {

class startscreen : public eng::Scene {
public:
    explicit startscreen(Game& game);
    ~startscreen() override;

    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;

    // The steps begun so far with the engine time they began at ("flight", "rise", "tiltback",
    // "release", "jingle", "flyoff", "firstpan", "music", "secondpan", "tohub").
    const std::vector<std::pair<std::string, double>>& steps() const { return steps_; }
    // Whether the step of that name has begun.
    bool reached(const std::string& step) const {
        for (const auto& s : steps_)
            if (s.first == step) return true;
        return false;
    }
    // The objects by key ("start", "heli", "logo", "titlefg", "cloud", "glow", "bird", ...).
    eng::ObjectRef object(const std::string& key) const;
    const std::vector<eng::JointHandle>& joints() const { return joints_; }
    const std::vector<eng::ImageRef>& links() const { return links_; }
    eng::PhysicsWorld& world() { return game_.engine.physics(); }
    SkyStars* stars() { return stars_.get(); }
    // How many of the hub's pictures the title has filed into the picture cache so far.
    std::size_t hubpicturesready() const { return hubpictures_.size(); }

    // Whether the chain links and the logo ignore each other. The logo's picture overlaps the
    // lower links, to which it has no joint; in our world they settle without flipping the logo,
    // so they collide as built. Switch on if the logo ever flips or jitters on its chain.
    static constexpr bool kLinksIgnoreLogo = false;

private:
    void build();
    void step(const std::string& name);
    void flight();
    void rise();
    void descent();
    void release();
    void jingle();
    void flyoff();
    void firstpan();
    void afterfirstpan();
    void secondpan();
    void tohub();
    void preloadhub();
    void stoppreload();
    void cleanup();

    eng::TweenHandle tween(const eng::ObjectRef& obj, std::initializer_list<eng::PropValue> props, double timeMs,
                           double delayMs, eng::Easing easing, std::function<void()> done = {}, bool delta = false);
    eng::TimerHandle after(double ms, std::function<void()> fn);
    eng::PlayHandle playonce(const std::string& key, std::function<void()> done = {});

    Game& game_;
    KeyedTable<eng::ObjectRef> gfx_;
    KeyedTable<eng::SoundHandle> sounds_;
    std::vector<eng::PlayHandle> plays_;
    std::vector<eng::ImageRef> links_;
    std::vector<eng::JointHandle> joints_;
    std::vector<eng::EmitterRef> emitters_;
    eng::SkeletonViewRef bird_;
    std::vector<eng::ObjectRef> starlist_;
    std::unique_ptr<SkyStars> stars_;
    eng::FrameListenerHandle frame_;
    std::vector<std::pair<std::string, double>> steps_;
    bool stageSaved_ = false;
    eng::Point stagePosition_;
    bool jingleEnded_ = false;
    // The hub's pictures, decoded by a worker during the second pan, filed into the picture cache
    // by the game thread half way through the pan and held until the clean-up, so building the
    // hub finds them there. The worker touches nothing but its own job.
    struct HubPreload {
        std::atomic<bool> cancelled{false};
        std::mutex mutex;
        std::vector<std::pair<std::string, eng::PictureRef>> done;  // under mutex
    };
    std::shared_ptr<HubPreload> preloadJob_;
    std::thread preloadWorker_;
    eng::FrameListenerHandle preload_;
    std::vector<eng::PictureRef> hubpictures_;
    std::vector<eng::ImageRef> specks_;
};

}  // namespace game
