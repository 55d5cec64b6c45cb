#pragma once
// The podium's loader `loadsiegertreppematerial`: builds the winners' stage on every visit (the
// backdrop, two turning sunbeams, the podium, the trophy glass whose liquid rises with the
// washed-car count, confetti, the star burst, the next button and the iris cover) and keeps it in
// its tables. The podium scene plays what it built.
//
// One thread: the game thread. The loader lives as long as the Game; loadstuff refills it.
#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"
#include "game/washbay/iriscover.hpp"

namespace game {

struct loadsiegertreppematerial : SceneLoader {
    static constexpr const char* kName = "loadsiegertreppematerial";

    // The liquid starts this far below the glass's centre: 0.72 of its 282-unit height.
    static constexpr double kFillDrop = 0.72 * 282.0;
    // Builds everything into view, back to front. Takes the same arguments as the main wash's
    // loader; only the view and the count are used.
    void loadstuff(Game& game, const eng::GroupRef& view, int selectedcar, double red, double green, double blue,
                   int completedcars);

    struct Var {
        double carfilloffset = 0.0;
    } var;

    // The podium's own iris cover ("blackscenebg" in gfx, its mask "scenemask" in masks).
    IrisCover cover;
    // The list `stars`: the podium shows no sky stars, so it stays empty.
    std::vector<eng::ObjectRef>& stars() { return lists["stars"]; }
};

}  // namespace game
