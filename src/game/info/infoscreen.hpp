#pragma once
// The info scene "infoscreen": the shop. The owner bobs and speaks every 4800 ms, the TV's
// sunbeams turn, and five controls lead out of the game (social page, micro-blog, the bell for the
// maker's web site, the review sign for the store page, the TV for the developer page). Each
// first lowers the roller shutter, on which the shutter gate `rollogate` asks for one of four
// motives to be tapped 3 to 5 times in a row. A wrong tap rolls the shutter up while the owner
// wags his finger; the handle rolls it up too. A passed gate drops the curtain, hands the link
// to the system and rebuilds the shop through the transit scene. The back button goes to the hub.
//
// Three flags order the controls: state.buttonsactive (the buttons; 0 from an outward press until
// the shutter is up again), rollohandle.isActive (the handle; the buttons refuse while it holds)
// and clickbusy (gate and handle taps, from an accepted tap until its click has ended). A click
// or bell that cannot play runs its end action at once, so nothing waits on a sound that never
// ends. When a roll-up starts, or the gate is passed, every gate picture stops taking taps.
//
// Everything the scene schedules is bound to its visit: voice lines, tweens, delayed calls and
// sound completions stop when it starts to hide. One thread: the game thread. Built anew for
// every visit.
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "game/info/loadinfoscreenmaterial.hpp"
#include "game/shell/scenekit.hpp"

namespace game {

class infoscreen : public eng::Scene {
  public:
    explicit infoscreen(Game& game);
    ~infoscreen() override;

    void create() override {}
    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // Where the shutter stands.
    enum class Shutter { Up, Lowering, Down, RollingUp, Passed };
    enum class RollUp { WrongTap, Handle };

    // What a control's release does, by its touch name.
    ButtonAction action(const std::string& name);
    // The link and log line of a pending link name ("facebook", "twitter", "support", "rating",
    // "moreapps"); an unknown name gives two empty texts.
    std::pair<std::string, std::string> linkof(const std::string& pending) const;

    void playguysound(int n);
    void lowershutter();
    void drawgate();
    void rollupshutter(RollUp form);
    void wagfinger();
    void changenow();

    // For tests: the next gates are drawn with this count and motive instead of at random.
    void fixgate(int count, int motive) { fixedgate_ = std::make_pair(count, motive); }

    const std::string& pendinglink() const { return pendinglink_; }
    int askedcount() const { return askedcount_; }
    int askedmotive() const { return askedmotive_; }
    int rightcount() const { return rightcount_; }
    bool clickbusy() const { return clickbusy_; }
    int wagcount() const { return wagcount_; }
    Shutter shutter() const { return shutter_; }
    std::size_t suntransStash() const { return suntransStash_.size(); }

  private:
    void arrive();
    void activate();
    bool buttonhandler(eng::TouchEvent& e);
    void outwardpress(const std::string& pending, const std::string& soundkey, int channel);
    bool backgroundhandler(eng::TouchEvent& e);
    bool gatetap(eng::TouchEvent& e);
    bool handletap(eng::TouchEvent& e);
    void stopgatetaps();
    void gateclick();
    void sunturn(const std::string& key, double byDeg, double timeMs, bool speaks);
    void bob(const std::string& key, bool isGroup, double offset, bool away);
    void wag();

    // Plays a sound of the loader on a channel, keeping its handle in soundplay; ended runs when
    // it ends, or at once when it cannot play. Returns whether it plays.
    bool playsound(const std::string& key, int channel, std::function<void()> ended = {});
    // A tween of the visit, in transitionStash.
    eng::TweenHandle tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props, double timeMs,
                           double delayMs, eng::Easing easing, std::function<void()> done = {});
    // A delayed call of the visit, in timerStash.
    void after(double ms, std::function<void()> fn);
    // Touch focus that only the object the touch began on acts on.
    bool tookfocus(eng::TouchEvent& e);
    eng::ObjectRef obj(const std::string& key) const { return L.gfx.get(key); }
    eng::GroupRef group(const std::string& key) const { return L.groups.get(key); }

    Game& game_;
    loadinfoscreenmaterial& L;
    SceneKit kit_;

    std::string pendinglink_;
    int askedcount_ = 0;
    int askedmotive_ = 0;
    int rightcount_ = 0;
    bool clickbusy_ = false;
    int wagcount_ = 0;
    Shutter shutter_ = Shutter::Up;
    std::vector<eng::TweenHandle> suntransStash_;
    std::vector<std::uint32_t> focused_;
    std::optional<std::pair<int, int>> fixedgate_;
    // Rest heights of the bobbing body and head.
    double bodyY_ = 0.0, headY_ = 0.0;
};

// Registers the info scene "infoscreen".
void registerInfoScene(Game& game);

}  // namespace game
