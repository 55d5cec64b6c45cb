#pragma once
// The laboratory scene "laboratory": two colours pour as a liquid from the funnel (while the
// faucet is on) and from the bottle the player drags and tilts, past an exchangeable toy into
// the flask, where a whirler can stir them and the finger pushes them about. After each colour
// press the even mix of the two picked palette colours is shown in the corner bottle and written
// to the shared state as the wash-liquid colour. Continue leads to the car selection (once the
// faucet has been pressed), back and the back key to the hub.
//
// Its objects come from loadlaboratorymaterial. The finger's velocity is measured between the
// touch events the whole-screen listener sees: a step of no time keeps the velocity it had, and
// the speed is held to kMaxFingerSpeed, so the liquid never takes a velocity that carries it
// through the flask's thin walls in one step.
//
// One thread: the game thread. Built anew for every visit.
#include <array>
#include <vector>

#include "game/lab/loadlaboratorymaterial.hpp"
#include "game/shell/scenekit.hpp"

namespace game {

class laboratory : public eng::Scene {
public:
    static constexpr double kMaxFingerSpeed = 3000.0;  // content units per second
    static constexpr double kPushHalf = 8.0;           // the finger pushes a 16 x 16 square

    explicit laboratory(Game& game);
    ~laboratory() override;

    void show(eng::ScenePhase phase) override;
    void hide(eng::ScenePhase phase) override;
    void destroy() override;

    // What a control's release does, by its name.
    ButtonAction action(const std::string& name);
    // Mixes the two picked colours into the corner bottle and the wash-liquid colour.
    void updatemix();
    void stepcolour(int which);
    void togglefaucet();
    void togglewirler();
    // The toy ring: "left" or "right" from the shown toy (0 = none).
    static int nexttoy(int shown, bool right);
    void steptoy(bool right);
    // The whole-screen listener that tracks the finger, and the per-frame push.
    bool fingertouch(const eng::TouchEvent& event);
    void pushliquid();
    // The bottle's own handler (never gated).
    bool bottletouch(eng::TouchEvent& event);
    // The per-frame sound gate.
    void soundlistener();
    // The two pours (one group each, while their checks hold).
    void pourfunnel();
    void pourbottle();

    // For tests.
    bool liquid1_check = false;
    bool liquid2_check = false;
    bool faucetpressed() const { return faucetPressed_; }
    bool fingerdown() const { return fingerDown_; }
    eng::Point fingervelocity() const { return fingerV_; }
    bool tilted() const { return tilted_; }
    bool wirlerrunning() const { return physicwirler != nullptr; }
    eng::RectRef physicwirler, physicwirler2;

private:
    void arrive();
    void scenestart();
    void watercycle();
    // Pours one group of g with the palette colour at index, kept in stored.
    void pour(eng::LiquidGroupDef g, const std::array<paintpalette::Rgba, paintpalette::count>& colours, int index,
              eng::LiquidGroupDef& stored);
    void wirlermove(const eng::RectRef& paddle, double dx, double drot, double timeMs, int sign);
    void bottlebegan(const eng::TouchEvent& event);
    void bottlereleased();
    void stopwirler();
    eng::TweenHandle tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props, double timeMs,
                           double delayMs, eng::Easing easing, std::function<void()> done = {},
                           bool delta = false);
    eng::ObjectRef obj(const std::string& key) const { return L.gfx.get(key); }
    eng::GroupRef group(const std::string& key) const { return L.groups.get(key); }
    eng::LiquidSystem* liquid() const;

    Game& game_;
    loadlaboratorymaterial& L;
    SceneKit kit_;

    bool faucetPressed_ = false;
    bool fingerDown_ = false;
    eng::Point finger_{};
    eng::Point fingerV_{};
    double lastTime_ = 0.0;  // seconds
    eng::Point last_{};

    bool tilted_ = false;
    eng::Point bottleAt_{};
    eng::TweenHandle tilt_, turnback_, slide_;

    std::vector<eng::TweenHandle> wirlerTweens_;

    // One looping sound of the gate: its playing flag and the play that set it.
    struct Loop {
        const char* key;
        int channel;
        int playing = 0;
        unsigned generation = 0;
    };
    std::array<Loop, 3> loops_;

    eng::FrameListenerHandle pushFrame_, soundFrame_;
};

// Registers the laboratory under its name.
void registerLaboratoryScene(Game& game);

}  // namespace game
