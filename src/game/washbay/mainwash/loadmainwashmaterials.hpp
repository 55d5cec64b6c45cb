#pragma once
// The main wash's loader `loadmainwashmaterials`: builds the whole washing hall into the scene's
// view on every visit (the bay, the car, the worker and the washing machine, the hose with its
// shower head, the tool sprite, the sponge bucket, the steam set, the emitters, the step buttons
// with their progress rings, the pointing hand and the iris cover), loads the sounds and keeps
// everything in its tables. It plays nothing and starts nothing of the wash: the car's exhaust
// emits, the hand's swing runs hidden and the worker idles; the scene does the rest.
//
// The tables (gfx, groups, sheets, sounds, soundplay, lists, masks) are the SceneLoader's; the
// typed references below point at the same objects for the scene's code. One thread.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/carassembly.hpp"
#include "game/washbay/hoserope.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/worker.hpp"

namespace game {

// One step button `actionN` and its progress ring.
struct StepButton {
    int id = 0;
    eng::GroupRef group;                   // `actionN`, centred on the button
    eng::ImageRef back;                    // `abut_back_N`
    eng::GroupRef masktop, maskbottom;     // `actionN_mask_top`, `actionN_mask_bottom`
    eng::ImageRef top, below;              // `abut_top_N`, `abut_below_N`: the ring's halves
    eng::ImageRef iconoff, icon;           // `actbut_N_off`, `actbut_N`
    bool finished = false;                 // the step is confirmed
    bool complete = false;                 // the ring is full and has lit its button (a latch)
};

namespace mainwashlook {
// Ring tints.
inline constexpr eng::Color green{157.0 / 255.0, 1.0, 91.0 / 255.0, 1.0};
inline constexpr eng::Color orange{1.0, 143.0 / 255.0, 47.0 / 255.0, 1.0};
inline constexpr eng::Color violet{153.0 / 255.0, 93.0 / 255.0, 1.0, 1.0};
inline constexpr double buttonscale = 0.35;
inline constexpr double buttonscalelast = 0.4;
inline constexpr double buttonsize = 128.0;
// Where the tool sprite waits before it drops: (0.5 W, 0.2 H).
inline constexpr double toolX = 0.5 * W, toolY = 0.2 * H;
}  // namespace mainwashlook

struct loadmainwashmaterials : SceneLoader {
    static constexpr const char* kName = "loadmainwashmaterials";

    // Builds everything into view. visit: the scene's visit scope (the hand's swing is bound to
    // it). The colour tints the water, bucket, duck water, shower, jet and splash.
    void loadstuff(Game& game, const eng::GroupRef& view, eng::ScopeToken visit, int selectedcar, double red,
                   double green, double blue, int completedcars);

    // The pointing hand's endless swing (tag "hand"), legs read movetoX and y when they start.
    void swinghand(bool legA);

    struct Var {
        double red = 0.0, green = 0.0, blue = 0.0;
        double hosesize = 6.0;
        std::array<double, 7> goalX{};  // under step buttons 1..7
        double movetoX = 0.15 * W;      // the x the hand swings about
    } var;

    // The shared pieces.
    CarAssembly car;
    Worker worker;
    WashMachine machine;
    std::unique_ptr<HoseRope> hose;
    IrisCover cover;

    // The scene's objects, also in gfx / groups.
    std::array<StepButton, 8> buttons;
    eng::GroupRef gui, eimer, toolsprites, strahlemitter, machineGroup, washingguyGroup;
    std::array<eng::GroupRef, 5> steam{};
    eng::SpriteRef toolsprite, hubschrauber;
    eng::ImageRef helperhand, btn_back, light_on, light_off, garagedoor, garageoverlay, snapbackground;
    eng::ImageRef showerhead, showerheadoverlay;
    std::array<eng::ImageRef, 4> eimerpics{};
    eng::RectRef spongebarrier;
    bool spongebarrierActive = false;  // `spongebarrier.isActive`: the sponge floats in the bucket
    // Emitters by their keys; the three flags are the scene's "it runs" fields.
    eng::EmitterRef strahleremitter, tiredirtemitter, eimersplashemitter, machineemitter, showeremitter,
        foenemitter, sternwerferemitter, sternchenemitter1;
    std::array<eng::EmitterRef, 3> dirtemitters{};
    std::array<eng::EmitterRef, 5> fountainemitters{}, steamemitters{};
    bool tiredirtActive = false, foenActive = false, sternwerferActive = false;
    std::array<eng::SpriteRef, 5> steampoints{};
    std::array<eng::ImageRef, 8> steamclouds{};
    // The ten plop bubbles of the machine step (`var.plopbubbles`), the five dirt spots.
    std::vector<eng::ObjectRef>& plopbubbles() { return lists["plopbubbles"]; }
    std::vector<eng::ObjectRef>& stars() { return lists["stars"]; }
    // The foam bubbles the sponge step makes; the scene fills and empties it.
    std::vector<eng::ObjectRef>& bubbles() { return lists["bubbles"]; }
    // The file chosen for `plopsound` this visit.
    std::string plopfile;

  private:
    void buildset(const eng::GroupRef& view);
    void buildtools(const eng::GroupRef& view);
    void buildsteam(const eng::GroupRef& view);
    void buildemitters(const eng::GroupRef& view);
    void buildbuttons();
    void loadsounds();
    eng::EmitterRef emitter(const std::string& key, const std::string& file, double scale, bool absolute,
                            const eng::GroupRef& parent = nullptr);
    eng::ImageRef picture(const std::string& key, const eng::GroupRef& parent, const std::string& file, double w,
                          double h);

    Game* game_ = nullptr;
    eng::ScopeToken visit_;
    int completedcars_ = 0;
};

}  // namespace game
