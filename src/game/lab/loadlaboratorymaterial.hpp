#pragma once
// The laboratory's loader `loadlaboratorymaterial`: builds the whole laboratory into the scene's
// view on every visit (backdrop, table, corner bottle, holder, the four invisible bounds, flask
// with its whirler, gauge, continue box, six two-part toys, bottle, controls and funnel), gives
// the solid things their bodies in the one physics world, makes the visit's liquid system and
// loads the scene's sounds. It also holds mixColors, the rule of the wash-liquid colour.
//
// Bodies: every shape is given about its object's origin; for a picture that is the picture's
// centre whatever its anchor (the engine's rule), so the table's box lies on the table top as
// drawn. The toys' shapes are traced from their pictures' alpha at a coarseness of 8 units.
//
// One thread: the game thread. The loader lives as long as the Game; loadstuff refills it.
#include <array>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/paintpalette.hpp"

namespace game {

// The even mix of two colours, channel by channel, without alpha (`mixColors`).
std::array<double, 3> mixColors(double r1, double g1, double b1, double r2, double g2, double b2);

struct loadlaboratorymaterial : SceneLoader {
    static constexpr const char* kName = "loadlaboratorymaterial";
    static constexpr int kToys = 6;

    // The loader's scene data (`var`).
    struct Var {
        double red = 0.0, green = 0.0, blue = 0.0;  // the wash-liquid colour passed at load
        std::array<paintpalette::Rgba, paintpalette::count> btn1_colors{};
        std::array<paintpalette::Rgba, paintpalette::count> btn2_colors{};
        std::array<int, kToys> toylist{1, 2, 3, 4, 5, 6};
        int toyindex = 1;  // the shown toy, 0 for none
        std::array<eng::ImageRef, kToys> funtoy_L{};
        std::array<eng::ImageRef, kToys> funtoy_R{};
        eng::LiquidRef particleSystem;
        // The last group poured from the funnel and from the bottle (the scene fills them).
        eng::LiquidGroupDef particleParams_blue{};
        eng::LiquidGroupDef particleParams_red{};
    };
    Var var;

    // Builds everything into view. The car and the washed-car count are passed as the scene
    // passes every state key, and play no part here.
    void loadstuff(Game& game, const eng::GroupRef& view, int selectedcar, double color_R, double color_G,
                   double color_B, int completedcars, int colorindex1, int colorindex2);

    // Shows toy i (1..6) visible and solid, or hides it invisible and pass-through.
    void settoy(int i, bool shown);
    // Forgets the visit's objects (after the scene's destroy).
    void forget();

    // A palette entry of the loader's tables (position 1..21; others fall back to 1).
    static paintpalette::Rgba colourAt(const std::array<paintpalette::Rgba, paintpalette::count>& table, int p);

private:
    void buildcornerbottle(int colorindex1, int colorindex2);
    void buildbounds();
    void buildflask();
    void buildgauge();
    void buildcontinuebox();
    void buildtoys();
    void buildbottle(int colorindex2);
    void buildgui(int colorindex1, int colorindex2);
    eng::ImageRef picture(const eng::GroupRef& parent, const std::string& key, const std::string& file, double w,
                          double h, double x, double y);

    Game* game_ = nullptr;
    eng::GroupRef view_;
};

// Placements of the laboratory, in content units (W = 480, H = 320), before the screen origin.
namespace lablayout {

inline constexpr double kFlaskX = 0.5 * W;
inline constexpr double kFlaskY = 0.6325 * H;  // the y's below stand soY lower on the screen
inline constexpr double kGaugeX = 0.18 * W;
inline constexpr double kGaugeY = 0.72 * H;
inline constexpr double kBoxX = 0.83 * W;
inline constexpr double kBoxY = 0.7375 * H;
inline constexpr double kHolderX = 0.03 * W;
inline constexpr double kHolderY = 0.83 * H;
inline constexpr double kBottleX = 0.05 * W;
inline constexpr double kBottleHeight = 103.0;
inline constexpr double kToyX = 0.5 * W;
inline constexpr double kToyY = 0.35 * H;
inline constexpr double kToyW = 281.0, kToyH = 136.0;
inline constexpr double kToyStep = 8.0;
inline constexpr double kFunnelSpawnX = 0.5 * W;
inline constexpr double kFunnelSpawnY = 32.0;
inline constexpr double kWindowW = 38.0, kWindowH = 68.0;

}  // namespace lablayout

}  // namespace game
