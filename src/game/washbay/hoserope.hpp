#pragma once
// The garden hose of both wash scenes (`hoserope`, the loaders' `lfct`): the nozzle group, two
// invisible chain points hanging from it on rigid distance joints, the washing machine at the far
// end, and the drawn hose, a cubic Bezier through the four, sampled and redrawn every frame. The
// frame bodies keep it on the screen; the water bursts pour from the nozzle.
//
// Life of one visit: load() inside the loader's loadstuff (pictures, the liquid, the frame
// rectangles, no bodies yet); start() when play begins (bodies, joints, the redraw);
// onTimer() from the water timer; removeRuntimeListenernow() in hide "will"; deleteElements()
// in destroy. Everything it schedules is bound to the visit scope given to start().
//
// The main wash's machine stands above the visible top edge, so its chain points would start
// inside the ceiling body and be pushed out on top of it; they start just below the visible top
// edge instead, so a dropped nozzle falls onto the ground.
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/washbay/framebodies.hpp"
#include "game/washbay/washbay.hpp"
#include "game/washbay/waterbursts.hpp"

namespace game {

class Game;
struct SceneLoader;

// What differs between the two scenes' hoses.
struct HoseValues {
    WashBay bay;
    const char* nozzlepicture;
    double nozzleX, nozzleY;  // the nozzle group's start, before adding soY (see nozzlestart)
    double machineY;          // the machine's y before adding soY
    bool machinedynamic;      // and draggable
    double waterframe;        // the water sprite's frame size (square)
    std::vector<int> cleaningframes;
    double cleaningMs;
    double waterdx, waterdy, waterscale;
    bool watertinted;
    double particleradius, drawnradius, mixing;
    eng::Color line;
    double linewidth;
};
const HoseValues& hosevalues(WashBay bay);

inline constexpr double kShowerLineWidth = 12.0;
inline constexpr eng::Color kShowerLine{216.0 / 255.0, 61.0 / 255.0, 0.0, 1.0};

class HoseRope {
  public:
    HoseRope(Game& game, SceneLoader& loader, WashBay bay);
    ~HoseRope();
    HoseRope(const HoseRope&) = delete;
    HoseRope& operator=(const HoseRope&) = delete;

    // The hose part of loadstuff: `toolGroup` (alpha 0) in view holding the machine and the
    // nozzle group (`hose`, `water`), the liquid `particleSystem` in view, the frame rectangles,
    // the deflector `hosewall`. Fills the loader's gfx and groups; the burst phase becomes 1 and
    // the water timer list empty. colour tints the main wash's water (default blue if unset).
    void load(const eng::GroupRef& view, const WashColour& colour, double addless);

    // `start`: builds the rope and starts the redraw. toolsprite: the main wash's tool sprite,
    // given its circle body here (may be null).
    void start(eng::ScopeToken visit, const eng::ObjectRef& toolsprite = nullptr);
    void initBezierSegment();
    void addListeners();
    void setupBezier(int count);
    void setupBezierSegment(int count);
    void drawBezierSegment(int count);
    void destroyBezierSegment();
    // The pre-wash machine's touch listener; never consumes the touch.
    bool dragBody(eng::TouchEvent& event);
    // One water burst.
    void onTimer();
    void removeRuntimeListenernow();
    void deleteElements();

    // What the scenes do with the nozzle: held, it is a static body at (x, y); let go, it becomes
    // dynamic 1 ms later and falls.
    void holdnozzle(double x, double y);
    void letgonozzle();
    // The jet: shows and plays `water`, starts the bursts unless they run; off hides and pauses it
    // and cancels the running timer.
    void wateron();
    void wateroff();

    // Objects and state, for the scenes and tests.
    eng::GroupRef toolGroup, hoseGroup;
    eng::ImageRef hose, washingmachine;
    eng::SpriteRef water;
    eng::RectRef hosewall;
    eng::LiquidRef particleSystem;
    FrameRects frame;
    std::array<eng::CircleRef, 2> chainpoints;
    std::array<eng::JointHandle, 2> joints;
    eng::JointHandle dragjoint;
    std::vector<eng::ObjectRef> controlpoints;
    std::vector<eng::Point> curvepoints;
    eng::GroupRef linegroup;
    std::vector<eng::PolylineRef> drawnlines;
    WaterTimer watertimer;
    double burstphase = 1.0;
    double loaderaddless = 1.0;
    WashColour colour;
    double hosesize = 6.0;  // the main wash's line width
    int bursts = 0;
    bool started() const { return started_; }
    // The main wash's step-1 emitters the bursts move (set by its loader; may stay null).
    eng::ObjectRef strahlemitter, strahleremitter;

  private:
    const HoseValues& values_;
    Game& game_;
    SceneLoader& loader_;
    eng::ScopeToken visit_;
    bool started_ = false;
    bool focused_ = false;
    bool setdragged_ = false;
};

}  // namespace game
