/*
 * Builds four transparent rectangles around the visible screen and later turns them into static
 * bodies with the collision filters of the hose. The two steps are separate: buildframe makes the
 * display objects and registers them by key, and giveframebodies takes name and size from each
 * rectangle when it adds the body. It must therefore run after buildframe, on the same FrameRects;
 * a null or removed rectangle is skipped.
 */
#include "game/washbay/framebodies.hpp"

#include "game/shell/gamestate.hpp"

namespace game {

eng::ShapeMaterial hosematerial(double density, double friction, double bounce, int entry) {
    eng::ShapeMaterial m{.density = density, .friction = friction, .bounce = bounce};
    if (entry > 0) {
        m.category = filterentry(entry).category;
        m.mask = filterentry(entry).mask;
    }
    return m;
}

FrameRects buildframe(Game& game, const eng::GroupRef& view, SceneLoader& loader) {
    const double soX = game.soX(), soY = game.soY();
    auto make = [&](const char* key, double left, double top, double w, double h) {
        eng::RectRef r = game.engine.newRect(view, 0, 0, w, h);
        r->setAnchor(0.0, 0.0);
        r->setPosition(left, top);
        r->setAlpha(0.0);
        r->name = key;
        loader.gfx[key] = r;
        return r;
    };
    FrameRects f;
    f.ground = make("ground", -400.0, H - soY - 10.0, 800.0 + W, 200.0);
    // The width gives up soX so that the right side lands on the visible edge: with soX = 30 the
    // left is -140 and the width 170, which ends at 30.
    f.wall1 = make("wall1", -200.0 + 2.0 * soX, -200.0 + soY, 200.0 - soX, H + 400.0 - 2.0 * soY);
    f.wall2 = make("wall2", W - soX, -200.0 + soY, 200.0, H + 400.0 - 2.0 * soY);
    f.ceiling = make("ceiling", -400.0, -200.0 + soY, 800.0 + W, 200.0);
    return f;
}

void giveframebodies(Game& game, const FrameRects& frame) {
    const std::pair<const eng::RectRef*, int> rects[] = {
        {&frame.ground, 8}, {&frame.wall1, 5}, {&frame.wall2, 6}, {&frame.ceiling, 7}};
    for (const auto& [rect, entry] : rects) {
        if (!*rect || (*rect)->isRemoved()) continue;
        eng::BodyDef def;
        def.type = eng::BodyType::Static;
        def.name = (*rect)->name;
        def.shapes = {eng::ShapeDef::rect((*rect)->width(), (*rect)->height(), hosematerial(1000000, 1, 0, entry))};
        game.engine.addBody(*rect, def);
    }
}

}  // namespace game
