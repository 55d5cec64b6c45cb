/*
 * Builds what the laboratory shows and collides with, and files it under string keys for the scene
 * to look up. loadstuff empties what an earlier visit left, then calls the build methods from back
 * to front, since later objects are drawn over earlier ones. Most pictures go through picture,
 * which creates, places and files them; bodies are described by polygons around their object's
 * position. Things that change during play, such as the toys, palette tables and liquid, are kept
 * in var, which forget clears when the scene is destroyed. The colour helpers here also serve the
 * scene, so both mix and look up alike.
 */
#include "game/lab/loadlaboratorymaterial.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/core/log.hpp"

namespace game {

using namespace lablayout;

namespace {

using Poly = std::vector<eng::ShapePoint>;

// The bottle: two side walls, a bottom and two shoulders, open at the mouth (x -2 to 13).
const std::vector<Poly> kBottle = {
    {{-5, -35.5}, {-9, -37.5}, {-2, -44.5}},
    {{17, -39.5}, {25, -26.5}, {22, -25.5}, {15, -35.5}, {13, -45.5}},
    {{-21, -30.5}, {-25, -32.5}, {-9, -37.5}, {-5, -35.5}},
    {{-20, 42.5}, {-24, 46.5}, {-25, -32.5}, {-21, -30.5}},
    {{22, 43.5}, {25, 46.5}, {-24, 46.5}, {-20, 42.5}},
    {{22, 43.5}, {22, -25.5}, {25, -26.5}, {25, 46.5}},
};

// The flask: a wide tub with sloping shoulders up to a neck from x -39 to 40, its rim at y -63.
const std::vector<Poly> kFlask = {
    {{-43, -55}, {-49, -56}, {-48, -59}, {-44, -63}, {-40, -60}},
    {{43, -63}, {48, -61}, {49, -55}, {43, -55}, {40, -60}},
    {{45, -49}, {41, -44}, {40, -50}, {43, -55}, {49, -55}},
    {{-43, -55}, {-39, -49}, {-41, -43}, {-45, -49}, {-49, -56}},
    {{108, 68}, {112, 5}, {119, -6}, {118, 59}, {115, 65}},
    {{-118, 60}, {-119, -9}, {-112, 9}, {-109, 48}, {-109, 68}, {-115, 65}},
    {{119, -6}, {105, -12}, {41, -44}, {45, -49}, {109, -20}, {117, -13}},
    {{-111, -19}, {-106, -11}, {-111, -5}, {-119, -9}, {-116, -15}},
    {{-106, -11}, {-111, -19}, {-45, -49}, {-41, -43}},
    {{-112, 9}, {-119, -9}, {-111, -5}},
    {{-106, 60}, {-109, 68}, {-109, 48}},
    {{-106, 60}, {106, 60}, {108, 68}, {-109, 68}},
    {{109, 46}, {108, 68}, {106, 60}},
    {{110, -6}, {119, -6}, {112, 5}},
    {{105, -12}, {119, -6}, {110, -6}},
};

// The funnel: a cup under a thin lid, with sloping floor pieces and a spout ending at y 33.
const std::vector<Poly> kFunnel = {
    {{-19, 21}, {-17, 14}, {-14, 17}, {-14, 25}, {-15, 33}, {-20, 29}},
    {{17, 13}, {25, 9}, {17, 19}, {12, 24}, {12, 16}},
    {{13, 33}, {11, 31}, {12, 24}, {17, 19}, {18, 27}},
    {{-19, 21}, {-29, 20}, {-33, 16}, {-25, 11}, {-17, 14}},
    {{-33, 16}, {-34, 12}, {-29, 5}, {-25, 11}},
    {{17, 19}, {25, 9}, {33, 10}, {27, 15}, {22, 18}},
    {{-34, -36}, {-29, -34}, {-29, 5}, {-34, 12}},
    {{28, 3}, {33, 10}, {25, 9}},
    {{28, 3}, {28, -34}, {33, -36}, {33, 10}},
    {{33, -36}, {28, -34}, {-29, -34}, {-34, -36}},
};

// Takes two opposite corners, relative to the object that gets the body, and lists the four
// corners around the edge.
Poly box(double x0, double y0, double x1, double y1) { return {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}; }

eng::ShapeMaterial material(double friction, double density = 1.0, double bounce = 0.0) {
    eng::ShapeMaterial m;
    m.friction = friction;
    m.density = density;
    m.bounce = bounce;
    return m;
}

// One body carries a shape for each polygon, all with the same material. This is how hollow things
// such as the flask and the funnel are put together from small solid pieces and stay open inside.
eng::BodyDef staticBody(const std::vector<Poly>& polys, const eng::ShapeMaterial& m, const std::string& name) {
    eng::BodyDef def;
    def.type = eng::BodyType::Static;
    def.name = name;
    for (const Poly& p : polys) def.shapes.push_back(eng::ShapeDef::polygon(p, m));
    return def;
}

// A looping sequence of listed sheet frames.
eng::Sequence looping(std::string name, std::vector<int> list, double timeMs) {
    return {.name = std::move(name), .start = 1, .count = 1, .frames = std::move(list), .timeMs = timeMs,
            .loopCount = 0, .sheet = nullptr};
}

void tint(const eng::ObjectRef& o, const paintpalette::Rgba& c) { o->setFillColor(c.r, c.g, c.b, c.a); }

// The right edge of what a child sees: the visible screen's, or on screens wider than the
// artwork the artwork's, where the right letterbox bar stands over everything beyond it.
double seenright(Game& game) {
    // Without a bar the artwork's edge is worked out from the centre. With a screen edge at 520
    // and a bar at 505 the result is 505; with a screen edge at 480 it is 480.
    const double artwork = game.globals.blackborder_right ? game.globals.blackborder_right->x() : 0.5 * W + artworkHalfWidth;
    return std::min(W - game.soX(), artwork);
}

}  // namespace

// A plain average of each channel, so the order of the colours does not matter and the result
// stays between the two. Red (1, 0, 0) and blue (0, 0, 1) give (0.5, 0, 0.5).
std::array<double, 3> mixColors(double r1, double g1, double b1, double r2, double g2, double b2) {
    return {(r1 + r2) * 0.5, (g1 + g2) * 0.5, (b1 + b2) * 0.5};
}

paintpalette::Rgba loadlaboratorymaterial::colourAt(const std::array<paintpalette::Rgba, paintpalette::count>& table,
                                                     int p) {
    // Positions count from 1 and array slots from 0: position 21 reads slot 20. A position outside
    // the range is logged and replaced by 1, so the table is not read beyond its ends.
    if (p < 1 || p > paintpalette::count) {
        eng::log("laboratory: palette position ", p, " is outside 1..21; position 1 is used");
        p = 1;
    }
    return table[static_cast<std::size_t>(p - 1)];
}

// Uses game_, so loadstuff must have set it. The position is relative to the parent, and filing a
// second picture under a key in use replaces the first reference.
eng::ImageRef loadlaboratorymaterial::picture(const eng::GroupRef& parent, const std::string& key,
                                              const std::string& file, double w, double h, double x, double y) {
    auto img = game_->newImage(parent, file, w, h);
    img->setPosition(x, y);
    gfx[key] = img;
    return img;
}

void loadlaboratorymaterial::loadstuff(Game& game, const eng::GroupRef& view, int /*selectedcar*/, double color_R,
                                       double color_G, double color_B, int /*completedcars*/, int colorindex1,
                                       int colorindex2) {
    game_ = &game;
    view_ = view;
    // The loader outlives the scene, so these maps can still hold objects of the visit before.
    // They are emptied before the first picture is filed.
    gfx.clear();
    groups.clear();
    sheets.clear();
    sounds.clear();
    lists.clear();
    var = Var{};
    var.red = color_R;
    var.green = color_G;
    var.blue = color_B;
    // Both buttons offer the same palette. The tables are filled before any build method runs,
    // because several of them look up their starting colour there.
    for (int i = 1; i <= paintpalette::count; ++i) {
        var.btn1_colors[static_cast<std::size_t>(i - 1)] = paintpalette::colour(i);
        var.btn2_colors[static_cast<std::size_t>(i - 1)] = paintpalette::colour(i);
    }

    const double soY = game.soY();
    eng::Engine& engine = game.engine;
    picture(view, "background", "images/laboratory/background.png", artworkWidth, artworkHeight, 0.5 * W, 0.5 * H);
    auto table = picture(view, "labtable", "images/laboratory/table.png", 393, 64, 0.5 * W, H - soY);
    // Anchored at its lower edge, the table stands on the bottom of the visible screen. Its body
    // is only 18 high against the picture's 64.
    table->setAnchor(0.5, 1.0);
    engine.addBody(table, staticBody({box(-196, -18, 196, 0)}, material(0.7), "labtable"));

    buildcornerbottle(colorindex1, colorindex2);

    auto holder = picture(view, "bottlehalter", "images/laboratory/bottlehalter.png", 76, 51, kHolderX, kHolderY - soY);
    // The body is a shelf 64 wide and just 4 high, not the whole holder.
    engine.addBody(holder, staticBody({box(-32, -22, 32, -18)}, material(0.7), "bottlehalter"));

    // This order sets the depth: the flask's back comes before the toys and its front after them,
    // so a toy appears inside the glass. The draggable bottle follows and lies over the flask.
    buildbounds();
    buildflask();
    buildgauge();
    buildcontinuebox();
    buildtoys();
    picture(view, "glasfront", "images/laboratory/glasfront.png", 250, 136, kFlaskX, kFlaskY - soY);
    buildbottle(colorindex2);
    buildgui(colorindex1, colorindex2);

    eng::LiquidDef liquid;
    // Particles are drawn with radius 4 but simulated with 3, so neighbours overlap on screen and
    // look like one liquid instead of separate drops.
    liquid.radius = 3;
    liquid.drawnRadius = 4;
    liquid.texture = "particle2.png";
    liquid.mixingStrength = 0.1;
    var.particleSystem = engine.newLiquid(view, liquid);

    eng::AudioSystem& audio = engine.audio();
    // The keys are a contract with the scene: soundlistener looks up "flasche", "liquid" and
    // "rotator", and action accepts no press unless "clicksound" is loaded.
    sounds["clicksound"] = audio.load("sounds/clicksound.wav");
    sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");
    sounds["flasche"] = audio.load("sounds/schwamminswasser.wav");
    sounds["liquid"] = audio.load("sounds/wasserschlauch2.wav");
    sounds["rotator"] = audio.load("sounds/labrotator.wav");
}

// Stacks the back picture, the coloured window and the front picture in the lower right corner, so
// the colour shows between the two layers of the bottle.
void loadlaboratorymaterial::buildcornerbottle(int colorindex1, int colorindex2) {
    Game& game = *game_;
    const double right = seenright(game), bottom = H - game.soY();
    auto back = picture(view_, "bottleresult_back", "images/laboratory/eckbottle_back.png", 199, 88, right, bottom);
    back->setAnchor(1.0, 1.0);

    // The window: its children stand about its centre.
    auto window = game.engine.newContainer(view_, kWindowW, kWindowH);
    // The window is placed by its centre, half its size in from the corner, so its edges meet
    // those of the pictures, which are anchored at their lower right.
    window->setPosition(right - 0.5 * kWindowW, bottom - 0.5 * kWindowH);
    groups["mycontainer"] = window;

    const paintpalette::Rgba c1 = colourAt(var.btn1_colors, colorindex1);
    const paintpalette::Rgba c2 = colourAt(var.btn2_colors, colorindex2);
    // Mixed from the two picked colours in the same way as updatemix, so the bottle shows the
    // right colour before any button is pressed.
    const auto mix = mixColors(c1.r, c1.g, c1.b, c2.r, c2.g, c2.b);
    auto fill = game.engine.newRect(window, 0, 0, 200, 200);
    fill->setFillColor(mix[0], mix[1], mix[2]);
    gfx["bottlefill"] = fill;

    // The two shimmering overlays: repeating across, mirrored down, so the ripples never show a
    // seam. New fills take the wrap modes in force when they are made; clamping is restored after.
    eng::Rect::setDefaultWrap(eng::WrapMode::Repeat, eng::WrapMode::MirroredRepeat);
    // Fetched once and shared by both overlays.
    eng::PictureRef ripples = game.engine.pictures().get("images/laboratory/water-fill.png");
    auto water = [&](const std::string& key, double rotation, double alpha, eng::BlendMode blend) {
        auto r = game.engine.newRect(window, 0, 0, 200, 200);
        eng::TextureFill f;
        f.picture = ripples;
        // A scale below 1 makes the picture smaller than the square, so it has to repeat, and the
        // wrap modes set above take effect.
        f.scaleX = f.scaleY = 0.25;
        f.rotationDeg = rotation;
        f.effect = eng::FillEffect::Wobble;
        f.wobbleAmplitude = 6;
        r->setTextureFill(f);
        r->setAlpha(alpha);
        r->setBlendMode(blend);
        gfx[key] = r;
    };
    // The starting alphas belong to watercycle, which tests water1 for 0.2: from 0.1 its first
    // round brightens water1 and dims water2. The second layer is turned by 40 degrees so that the
    // two ripple patterns cross.
    water("water1", 0, 0.1, eng::BlendMode::Normal);
    water("water2", 40, 0.2, eng::BlendMode::Add);
    eng::Rect::setDefaultWrap(eng::WrapMode::Clamp, eng::WrapMode::Clamp);

    auto front = picture(view_, "bottleresult_front", "images/laboratory/eckbottle_front.png", 199, 88, right, bottom);
    front->setAnchor(1.0, 1.0);
}

// Puts four unseen solid walls around the play area to hold the bottle and the liquid. They take
// no touches, so they do not block the controls.
void loadlaboratorymaterial::buildbounds() {
    Game& game = *game_;
    const double soX = game.soX(), soY = game.soY();
    // Each rectangle by its top-left corner and size; its body is its own rectangle.
    auto bound = [&](const std::string& key, double left, double top, double w, double h) {
        // Rectangles are placed by their centre, hence the half sizes. For the ground, left -400
        // and width 800 + W give a centre of 0.5 * W.
        auto r = game.engine.newRect(view_, left + 0.5 * w, top + 0.5 * h, w, h);
        r->setAlpha(0);
        r->setHitTestable(false);
        eng::BodyDef def;
        def.type = eng::BodyType::Static;
        def.name = key;
        def.shapes.push_back(eng::ShapeDef::rect(w, h, material(1)));
        game.engine.addBody(r, def);
        gfx[key] = r;
    };
    // The ground starts 6 below the visible bottom and reaches 400 past both sides, so it runs
    // beneath the walls and leaves no gap in the corners.
    bound("ground", -400, H - soY + 6, 800 + W, 206);
    // The inner edge falls on the visible left side: -200 + 2 * soX plus a width of 200 - soX is
    // soX. The right wall begins at W - soX to match.
    bound("wall1", -200 + 2 * soX, -200 + soY, 200 - soX, H + 400 - 2 * soY);
    bound("wall2", W - soX, -200 + soY, 200, H + 400 - 2 * soY);
    // Its lower edge is at soY - 264 + 136, which is 128 above the visible top, so the bottle can
    // be lifted partly out of sight before it meets the ceiling.
    bound("ceiling", -400, soY - 264, 800 + W, 136);
}

void loadlaboratorymaterial::buildflask() {
    Game& game = *game_;
    auto glas = game.newGroup(view_);
    glas->setPosition(kFlaskX, kFlaskY - game.soY());
    groups["glas"] = glas;
    picture(glas, "glasback", "images/laboratory/glasback.png", 250, 136, 0, 0);
    picture(glas, "glasmid", "images/laboratory/glas.png", 250, 136, 0, 0);
    // The sheet of 312 by 48 holds four frames of 78 by 24 in each of two rows, eight in all.
    sheets["wirler"] = game.engine.newImageSheet("images/laboratory/wirlersheet.png", 78, 24, 8, 312, 48);
    // The list runs up to frame 8 and back to 2. Frame 1 is not repeated at the end because the
    // loop starts with it again. Fourteen entries in 560 ms give 40 ms each.
    auto wirler = game.engine.newSprite(glas, sheets.at("wirler"),
                                        {looping("wirl", {1, 2, 3, 4, 5, 6, 7, 8, 7, 6, 5, 4, 3, 2}, 560)}, 78, 24);
    // At y 48 and 24 high, the sprite reaches down to y 60, where the inner floor of the flask
    // polygons lies.
    wirler->setPosition(0, 48);
    wirler->setSequence("wirl");
    gfx["wirler"] = wirler;
    // The body belongs to the group, so the polygon points share the group's centre with the
    // pictures.
    game.engine.addBody(glas, staticBody(kFlask, material(0.7), "glas"));
}

void loadlaboratorymaterial::buildgauge() {
    Game& game = *game_;
    auto gauge = game.newGroup(view_);
    // The funnel bears the same name, so a press on either runs the same action.
    gauge->name = "fauceton";
    gauge->setPosition(kGaugeX, kGaugeY - game.soY());
    groups["farbzeiger"] = gauge;
    auto lamp = picture(gauge, "colresult", "images/laboratory/colresult.png", 59, 80, 0, 0);
    // The unlit colour, the same values togglefaucet sets when the faucet is turned off.
    lamp->setFillColor(0.38, 0.3, 0.28, 1);
    picture(gauge, "farbzeiger", "images/laboratory/farbzeiger.png", 59, 80, 0, 0);

    sheets["electricity"] = game.engine.newImageSheet("images/laboratory/electricitysheet.png", 64, 38, 32, 512, 190);
    // Two sprites lie on one spot with different frames and blend modes, so the spark looks less
    // regular than a single loop. Each sequence has 16 entries in 800 ms, 50 ms a frame.
    auto spark = [&](const std::string& key, const std::string& sequence, eng::BlendMode blend) {
        auto s = game.engine.newSprite(
            gauge, sheets.at("electricity"),
            {looping("sequence1", {1, 2, 3, 4, 5, 6, 7, 8, 3, 5, 7, 1, 2, 4, 6, 8}, 800),
             looping("sequence2", {9, 10, 11, 12, 13, 14, 15, 16, 11, 13, 15, 9, 10, 12, 14, 16}, 800)},
            64, 38);
        s->setSequence(sequence);
        s->setPosition(0, -40);
        // The tint is the mixed colour held in the shared state when the visit began.
        s->setFillColor(var.red, var.green, var.blue, 1);
        s->setBlendMode(blend);
        // Hidden until the faucet is on; soundlistener relies on this, as a visible "electric"
        // would start the liquid sound.
        s->setVisible(false);
        gfx[key] = s;
    };
    spark("electric2", "sequence1", eng::BlendMode::Screen);
    spark("electric", "sequence2", eng::BlendMode::Add);
    auto emitter = game.engine.newEmitter(gauge, "labbackground.json");
    emitter->setPosition(0, -40);
    // Stopped straight after creation, so nothing is emitted until togglefaucet starts it.
    emitter->stop();
    gfx["bgemitter"] = emitter;
    // Covers the lower part of the picture, from 12 above its centre to the bottom edge at 40, and
    // leaves the sparks' area at y -40 open.
    game.engine.addBody(gauge, staticBody({box(-28, -12, 26, 40)}, material(0.7), "farbzeiger"));
}

void loadlaboratorymaterial::buildcontinuebox() {
    Game& game = *game_;
    auto boxgroup = game.newGroup(view_);
    boxgroup->setPosition(kBoxX, kBoxY - game.soY());
    groups["weiterbox"] = boxgroup;
    picture(boxgroup, "weiterbox", "images/laboratory/weiterbox.png", 66, 69, 0, 0);
    auto button = picture(boxgroup, "weiterbtn", "images/laboratory/weiterbtn.png", 54, 54, 5, -5);
    // action turns this name into the move to the car selection. Until the first faucet press the
    // button is faint and grey and has no listener of its own.
    button->name = "carwash";
    button->setAlpha(0.4);
    button->setGrayscale(true);
    game.engine.addBody(boxgroup, staticBody({box(-32, -34, 32, 34)}, material(0.7), "weiterbox"));
}

void loadlaboratorymaterial::buildtoys() {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    // The outline is traced from the picture's own pixels, whichever file (plain or @2x) was read.
    auto half = [&](const std::string& file) {
        auto img = game.newImage(view_, file, kToyW, kToyH);
        img->setPosition(kToyX, kToyY);
        // Declared outside the block below so that the pixels last at least as long as the bitmap
        // made from them.
        std::vector<std::uint8_t> alpha;
        eng::AlphaBitmap bitmap;
        // If the picture did not load, the bitmap stays empty and is passed on like that.
        if (const eng::PictureRef& pic = img->picture(); pic && pic->loaded) {
            alpha = pic->alphaPlane();
            bitmap = {pic->pixelW, pic->pixelH, alpha};
        }
        eng::BodyDef def;
        def.type = eng::BodyType::Static;
        def.name = file;
        // The toys are the only bodies here with some bounce, so liquid and bottle spring off them
        // a little.
        def.shapes.push_back(eng::ShapeDef::outline(bitmap, kToyW, kToyH, kToyStep, material(0.7, 1.0, 0.26)));
        engine.addBody(img, def);
        return img;
    };
    // All toys are built now and hidden one by one, so stepping through them later only switches
    // visibility and collision, with no loading or tracing during play.
    for (int i = 1; i <= kToys; ++i) {
        const std::size_t k = static_cast<std::size_t>(i - 1);
        var.funtoy_L[k] = half("images/laboratory/funtoy_" + std::to_string(i) + ".png");
        var.funtoy_R[k] = half("images/laboratory/funtoy_R_" + std::to_string(i) + ".png");
        settoy(i, false);
    }
    settoy(1, true);
    // Must agree with the toy just shown, because steptoy hides the one toyindex names.
    var.toyindex = 1;
}

void loadlaboratorymaterial::settoy(int i, bool shown) {
    // Position 0 stands for no toy and is passed in by steptoy as a matter of course, so it is
    // quietly ignored.
    if (i < 1 || i > kToys || !game_) return;
    const std::size_t k = static_cast<std::size_t>(i - 1);
    for (const eng::ImageRef& half : {var.funtoy_L[k], var.funtoy_R[k]}) {
        if (!half || half->isRemoved()) continue;
        half->setVisible(shown);
        // Hiding a picture does not switch off its body. As a sensor the body lets things through;
        // otherwise the liquid would run against a toy nobody can see.
        game_->engine.physics().setSensor(eng::bodyOf(half), !shown);
    }
}

void loadlaboratorymaterial::buildbottle(int colorindex2) {
    Game& game = *game_;
    auto bottle = game.newGroup(view_);
    // It starts at y 0 and, being dynamic, drops from there. kBottleX is also where the slide
    // brings it after a drag.
    bottle->setPosition(kBottleX, 0);
    groups["bottle_1"] = bottle;
    picture(bottle, "bottle_1_bg", "images/laboratory/bottle_left_1_back.png", 62, kBottleHeight, 0, 0);
    auto paint = picture(bottle, "bottle_1_fill", "images/laboratory/bottle_left_colors.png", 62, kBottleHeight, 0, 0);
    // The middle layer carries the second colour, the one pourbottle uses; stepcolour tints it
    // again after a press.
    tint(paint, colourAt(var.btn2_colors, colorindex2));
    picture(bottle, "bottle_1", "images/laboratory/bottle_left_1.png", 62, kBottleHeight, 0, 0);
    // The very high density makes the bottle so heavy that the light liquid hardly pushes it. The
    // helper makes a static body, so the type is changed afterwards.
    eng::BodyDef def = staticBody(kBottle, material(1, 200000), "bottle_1");
    def.type = eng::BodyType::Dynamic;
    game.engine.addBody(bottle, def);
}

void loadlaboratorymaterial::buildgui(int colorindex1, int colorindex2) {
    Game& game = *game_;
    const double soY = game.soY();
    auto gui = game.newGroup(view_);
    groups["gui"] = gui;

    const double borderX = game.globals.blackborder_left ? game.globals.blackborder_left->x() : 0.5 * W - artworkHalfWidth;
    // The 26 is half the button's size: its left edge stands 2 inside the bar or artwork edge and
    // its top touches the top of the visible screen. It stays hidden until scenestart fades it in.
    auto back = picture(gui, "btn_back", "images/carselection/btn_back.png", 52, 52, borderX + 2 + 26, soY + 26);
    back->name = "backtomenu";
    back->setVisible(false);

    auto wirlerbtn = picture(gui, "wirlerbtn", "images/laboratory/wirlerbtn.png", 88, 62, 0.5 * W, H - soY);
    wirlerbtn->setAnchor(0.5, 1.0);
    wirlerbtn->name = "wirlit";

    // Key and name are the same for these two, which lets action and stepcolour use one string.
    // The anchor at the upper right puts them flush with the edge the player sees.
    auto colourbutton = [&](const std::string& key, double top, const paintpalette::Rgba& c) {
        auto b = picture(gui, key, "images/laboratory/colorbtn.png", 64, 51, seenright(game), top);
        b->setAnchor(1.0, 0.0);
        b->name = key;
        tint(b, c);
    };
    colourbutton("colorbtn1", soY, colourAt(var.btn1_colors, colorindex1));
    // One button height, 51, further down, so the two touch without overlapping.
    colourbutton("colorbtn2", soY + 51, colourAt(var.btn2_colors, colorindex2));

    picture(gui, "btn_left", "images/laboratory/arrow_left.png", 43, 78, 0.2 * W, 0.4 * H)->name = "left";
    picture(gui, "btn_right", "images/laboratory/arrow_right.png", 43, 78, 0.8 * W, 0.4 * H)->name = "right";

    auto funnel = game.newGroup(gui);
    funnel->name = "fauceton";
    // Half of the picture's 72, so the funnel hangs from the top edge of the visible screen.
    funnel->setPosition(0.5 * W, soY + 36);
    groups["filler"] = funnel;
    picture(funnel, "filler_bg", "images/laboratory/filler_bg.png", 70, 72, 0, 0);
    picture(funnel, "filler_front", "images/laboratory/filler_front.png", 70, 72, 0, 0);
    game.engine.addBody(funnel, staticBody(kFunnel, material(0.7), "filler"));
}

// Lets go of the toys, the liquid and the view. Afterwards the scene's liquid() gives null and
// settoy finds no halves to change. The keyed maps are left as they are until the next loadstuff
// clears them.
void loadlaboratorymaterial::forget() {
    var = Var{};
    view_.reset();
}

}  // namespace game
