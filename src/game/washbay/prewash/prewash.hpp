#pragma once
// The pre-wash "prewash": the chosen car drives up to the garage, the player hoses its tyres and
// body until the three bars at the top are full, the light turns green, the car drives on into
// the garage and the iris closes on the worker; the transit then leads to the main wash. The
// back button and the back key lead back to the car selection.
//
// Touch routing: `parttouch` sits on the background and the seven car and off-car groups and
// consumes the touch; `tooltouch` sits on the nozzle group and never consumes, so a touch that
// begins on the hose reaches the part below it too. Wherever a touch begins the nozzle jumps to
// 20 units right of and 10 above the finger and follows it; the water runs while the finger is
// over a car part. Every counted move over a tyre or the body fills its bar (`fillprogress`).
//
// Everything the scene schedules is registered and bound to its visit, so a hide at any moment
// leaves nothing to fire later; no touch reaches the scene once its hide has begun. One thread.
#include <array>
#include <memory>
#include <optional>
#include <string>

#include "game/shell/scenekit.hpp"
#include "game/washbay/ambience.hpp"
#include "game/washbay/countfile.hpp"
#include "game/washbay/prewash/loadprewashstuff.hpp"

namespace game {

class prewash : public eng::Scene {
  public:
    static constexpr double kFillStep = 0.728;  // a bar's move per counted move: 126 fill it
    static constexpr double kWetStep = 0.01;    // a wet layer's opacity per counted move

    explicit prewash(Game& game);
    ~prewash() override;

    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // For tests.
    bool armed() const { return armed_; }
    bool finished() const { return finished_; }
    bool drivingout() const { return drivingout_; }
    bool backlive() const { return backlive_; }
    bool drivenin() const { return drivenin_; }
    int chimes() const { return chimes_; }
    const std::array<bool, 3>& lit() const { return lit_; }

  private:
    // Play.
    void beginwash();
    void drivein();
    void revealback();
    void addsomelisteners();
    void removesomelisteners();
    void attachtouches();
    bool buttonlistener(eng::TouchEvent& event);
    void driveout();
    void trydriveout();
    void irisoutto(const std::string& target);

    // Spraying.
    bool parttouch(eng::TouchEvent& event);
    bool tooltouch(eng::TouchEvent& event);
    void fillprogress(const std::string& id, bool moving);
    void finish();
    void soundlistener();
    void wateron();
    void wateroff();
    void holdat(double x, double y);
    void chime();

    // Helpers.
    eng::TweenHandle tween(const eng::ObjectRef& o, std::vector<eng::PropValue> props, double timeMs, double delayMs,
                           eng::Easing easing, std::function<void()> done = {});
    void later(double ms, std::function<void()> fn);
    void movedoor(const DoorShape& shape, double timeMs, double delayMs);
    void drivecar(double toX, double turn, double delayMs, std::function<void()> done);
    void playsound(const char* key, int channel, int loops, double cutMs);
    eng::ObjectRef obj(const std::string& key) const;

    Game& game_;
    loadprewashstuff& L;
    SceneKit kit_;
    std::unique_ptr<CountFile> countfile_;
    std::unique_ptr<Ambience> ambience_;
    std::unique_ptr<VoicePlayer> voice_;

    // Spraying state, set afresh in show "will".
    bool armed_ = false;
    std::array<bool, 3> lit_{};
    bool finished_ = false;
    bool hoseplaying_ = false;
    std::optional<eng::Point> grab_;  // the finger's offset from the nozzle group
    double lastcountMs_ = -1.0;
    int chimes_ = 0;

    // Flow.
    bool hiding_ = false;
    bool drivenin_ = false;   // the drive-in has ended (the back button's reveal)
    bool backlive_ = false;   // the back button listens
    bool golamp_ = false;     // the finish's go lamp has faded in
    bool drivingout_ = false;
    eng::TimerHandle winktimer_;
};

void registerprewash(Game& game);

}  // namespace game
