/*
 * Builds the pre-wash scene in one pass and files its pictures, groups, sheets, sounds and masks
 * under string keys in the loader's tables, where they can be found later. The car record picked
 * by the selected car places the worker, shapes the car and sets the goal of the iris. Hose,
 * worker, car and cover build their own parts. Creation order does not settle what covers what: a
 * list near the end brings the layers to the front one by one, so the parts it names must be built
 * before it.
 */
#include "game/washbay/prewash/loadprewashstuff.hpp"

#include <cstdio>

#include "game/shell/skystars.hpp"
#include "game/washbay/ambience.hpp"

namespace game {

namespace {

// Garage pictures are placed from this edge inward, so they stay flush with the artwork whatever
// the screen shows beyond it.
constexpr double kRightEdge = 0.5 * W + artworkHalfWidth;  // the artwork's right edge
constexpr double kGarageW = 92.0;
constexpr double kBucketW = 39.0, kBucketH = 41.0;
constexpr double kLampSize = 32.0, kLampScale = 0.8;
constexpr double kBackSize = 52.0;
constexpr double kBarScale = 0.7;
// The bars stand 0.22 * W apart, symmetric about the middle.
constexpr double kBarXs[3] = {0.28 * W, 0.5 * W, 0.72 * W};
// Frames of "images/loadingbars.png" per bar: back, unlit, lit.
constexpr int kBarFrames[3][3] = {{2, 1, 3}, {6, 5, 7}, {10, 9, 11}};
// These names become parts of table keys, such as "fillbar_tire_left_off", while the masks and
// fills are keyed by number, such as "fillbar1". The order must match kBarXs and kBarFrames.
constexpr const char* kBarNames[3] = {"tire_left", "tire_right", "karosserie"};
constexpr eng::Color kFillGreen{78.0 / 255.0, 238.0 / 255.0, 13.0 / 255.0, 1.0};

// Key and object name are the same here, so a lookup in gfx and a check of the name agree. Using a
// key again replaces the table's entry but does not remove the older picture from its parent.
eng::ImageRef picture(Game& game, SceneLoader& l, const eng::GroupRef& parent, const char* key, const char* file,
                      double w, double h, double x, double y) {
    eng::ImageRef p = game.newImage(parent, file, w, h);
    p->setPosition(x, y);
    p->name = key;
    l.gfx[key] = p;
    return p;
}

}  // namespace

// A colour channel may be absent: the bucket then falls back on a default for that channel, while
// the hose receives the optionals as they are and settles them itself.
void loadprewashstuff::loadstuff(Game& game, const eng::GroupRef& view, int selectedcar,
                                 std::optional<double> color_R, std::optional<double> color_G,
                                 std::optional<double> color_B, int completedcars, double addless) {
    eng::Engine& engine = game.engine;
    const double soX = game.soX(), soY = game.soY();
    const cardata::CarSpec record = carrecord(selectedcar);
    var.loaderaddless = addless;

    // Sheets and sounds.
    sheets["clouds"] = engine.newImageSheet("images/mainmenu/cloudssheet.png", 128, 64, 8, 256, 256);
    sheets["hubschrauber"] = engine.newImageSheet("images/mainmenu/helicopter.png", 128, 64, 8, 256, 256);
    // The side-window frames of the car record; the pre-wash draws none of them.
    sheets["windows"] = engine.newImageSheet("images/characters/window_sheet.png", 102, 74, 16, 408, 296);
    sheets["ampel"] = engine.newImageSheet("images/ampelsheet.png", 32, 32, 2, 64, 32);
    sheets["loadingbars"] = engine.newImageSheet("images/loadingbars.png", kBarW, kBarH, 16, 264, 272);
    eng::AudioSystem& audio = engine.audio();
    sounds["clicksound"] = audio.load("sounds/clicksound.wav");
    sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");
    sounds["heli"] = audio.load("sounds/helicopter1.wav");
    // The file number is padded and the key is not: n = 7 loads "sounds/guy_07.wav" as "guy7".
    for (int n = 1; n <= 16; ++n) {
        char path[32];
        std::snprintf(path, sizeof path, "sounds/guy_%02d.wav", n);
        sounds["guy" + std::to_string(n)] = audio.load(path);
    }
    sounds["car1"] = audio.load("sounds/carnormal.wav");
    sounds["schlauch"] = audio.load("sounds/wasserschlauch2.wav");
    sounds["stars3"] = audio.load("sounds/stars3.wav");

    // The sky.
    picture(game, *this, view, "background", "images/bg_front2.jpg", artworkWidth, artworkHeight, 0.5 * W, 0.5 * H);
    stars() = makestars(game, view, 12);
    eng::Random& random = engine.random();
    for (int i = 1; i <= 2; ++i) {
        // The first cloud draws from frames 1 to 4 and the second from 5 to 8, so the two never
        // look alike.
        const int frame = static_cast<int>(random.random(1, 4)) + (i == 1 ? 0 : 4);
        eng::ImageRef cloud = game.newImage(view, sheets["clouds"], frame, 128, 64);
        // Centred 128 units left of soX, the 128-wide cloud ends 64 units short of it and starts
        // out of sight.
        cloud->setPosition(soX - 128.0, i == 1 ? 90.0 : 160.0);
        gfx[i == 1 ? "cloud1" : "cloud2"] = cloud;
    }
    eng::SpriteRef heli = engine.newSprite(view, sheets["hubschrauber"], {flysequence()}, 128, 64);
    heli->setPosition(soX - 128.0, 60.0);
    heli->name = "hubschrauber";
    gfx["hubschrauber"] = heli;

    // The garage.
    picture(game, *this, view, "garageinterior", "images/bg_garageentrybg.jpg", kGarageW, artworkHeight,
            kRightEdge - 0.5 * kGarageW, 0.5 * H);
    const double bucketX = kRightEdge - 0.74 * kGarageW, bucketY = 0.5 * H + 0.15 * artworkHeight;
    eng::ImageRef bucketcolor = picture(game, *this, view, "duckbucketcolor", "images/duckbucket1_colorimg.png",
                                        kBucketW, kBucketH, bucketX, bucketY);
    // Each channel has its own default: with only green missing, 119/255 joins the given red and
    // blue. The tint goes on the colour picture alone, which lies under the bucket picture at the
    // same spot.
    bucketcolour = {color_R.value_or(22.0 / 255.0), color_G.value_or(119.0 / 255.0), color_B.value_or(228.0 / 255.0),
                    1.0};
    bucketcolor->setFillColor(bucketcolour);
    picture(game, *this, view, "duckbucket", "images/duckbucket1.png", kBucketW, kBucketH, bucketX, bucketY);
    eng::ImageRef duck = picture(game, *this, view, "duck", "images/duck.png", 20, 20, bucketX,
                                 bucketY - 0.27 * kBucketH);
    // The anchor near the lower edge makes the duck turn and scale about its foot. The negative
    // scale mirrors it.
    duck->setAnchor(0.5, 0.85);
    duck->setXScale(-1.0);
    eng::ImageRef door = picture(game, *this, view, "garagedoor", "images/bg_garagedoor.png", 90, 312, kRightEdge,
                                 0.5 * H + 0.5 * artworkHeight);
    // Anchored at its lower right corner, the door hangs on the artwork's right and bottom edges.
    door->setAnchor(1.0, 1.0);
    doorxpos = {0.0, 0.0, 0.0, 0.0};
    doorypos = {0.0, 0.0, 0.0, 0.0};
    eng::CornerOffsets corners;
    // The door starts rolled up: its four corners are shifted in y, while its position stays that
    // of the closed door.
    corners.y1 = kDoorRolledUp.y[0];
    corners.y2 = kDoorRolledUp.y[1];
    corners.y3 = kDoorRolledUp.y[2];
    corners.y4 = kDoorRolledUp.y[3];
    door->setCorners(corners);
    eng::ImageRef overlay = picture(game, *this, view, "garageoverlay", "images/bg_garageentry_top.png", kGarageW,
                                    artworkHeight, kRightEdge - 0.5 * kGarageW, 0.5 * H);
    picture(game, *this, view, "foreground", "images/bg_garageentry.png", artworkWidth, artworkHeight, 0.5 * W,
            0.5 * H);

    // The hose (frame rectangles, tool group, the liquid, the deflector), the traffic light.
    if (!hose) hose = std::make_unique<HoseRope>(game, *this, WashBay::Prewash);
    hose->load(view, WashColour{color_R, color_G, color_B}, addless);
    // The sheet "hosesprite" is not loaded above but comes with the hose, so this second key has
    // to follow hose->load.
    sheets["watersheet"] = sheets["hosesprite"];
    eng::ImageRef on = game.newImage(view, sheets["ampel"], 2, kLampSize, kLampSize);
    on->setScale(kLampScale, kLampScale);
    on->setPosition(0.5 * W + 166.0, 0.5 * H - 86.0);
    on->name = "light_on";
    gfx["light_on"] = on;
    eng::ImageRef off = game.newImage(view, sheets["ampel"], 1, kLampSize, kLampSize);
    off->setScale(kLampScale, kLampScale);
    off->setPosition(0.5 * W + 166.0, 0.5 * H - 110.0);
    // Both lamps exist from the start. This one, 24 units above the other, is hidden by its alpha
    // alone.
    off->setAlpha(0.0);
    off->name = "light_off";
    gfx["light_off"] = off;

    // The car and the worker.
    worker.build(game, view, completedcars, WashScene::prewash, record.workerpos);
    car.buildshadow(game, *this, view, record, WashScene::prewash);
    car.buildcar(view, dirtrecord(selectedcar));

    // The bar row and the back button.
    eng::GroupRef gui = game.newGroup(view);
    groups["gui"] = gui;
    eng::GroupRef row = game.newGroup(gui);
    // The row's centre lies 17 units above soY. Its x stays 0, so kBarXs count as positions in the
    // view.
    row->setPosition(0.0, soY - 17.0);
    groups["arrowanzeige"] = row;
    eng::MaskRef barmask = engine.newMask("images/loadingbars_mask@2x.png");
    masks["fillbarmask"] = barmask;
    for (int i = 0; i < 3; ++i) {
        FillBar& bar = bars[static_cast<std::size_t>(i)];
        const std::string name = kBarNames[i];
        bar.group = game.newGroup(row);
        bar.group->setPosition(kBarXs[i], 0.0);
        bar.group->setScale(kBarScale, kBarScale);
        groups["fillbar_" + name] = bar.group;
        bar.back = game.newGroup(bar.group);
        // The mask sits on the inner group, so it clips the back picture and the green fill but
        // not the unlit and lit pictures. Its scale of 0.5 brings the @2x file down to the size of
        // the bar.
        bar.back->setMask(barmask);
        bar.back->setMaskScaleX(0.5);
        bar.back->setMaskScaleY(0.5);
        groups["fillbar_mask" + std::to_string(i + 1)] = bar.back;
        bar.backpicture = game.newImage(bar.back, sheets["loadingbars"], kBarFrames[i][0], kBarW, kBarH);
        gfx["bg_fillbar_" + name] = bar.backpicture;
        bar.fill = engine.newRect(bar.back, 0.0, 0.0, kBarW, kBarH);
        bar.fill->setFillColor(kFillGreen);
        // Anchored at its left edge, the fill has its x position as the place where the green
        // begins. Start and goal are stored with the bar, and the fill is put at the start.
        bar.fill->setAnchor(0.0, 0.5);
        bar.startpos = kBarStart;
        bar.goalpos = kBarGoal;
        bar.fill->setPosition(bar.startpos, 0.0);
        gfx["fillbar" + std::to_string(i + 1)] = bar.fill;
        bar.off = game.newImage(bar.group, sheets["loadingbars"], kBarFrames[i][1], kBarW, kBarH);
        gfx["fillbar_" + name + "_off"] = bar.off;
        bar.on = game.newImage(bar.group, sheets["loadingbars"], kBarFrames[i][2], kBarW, kBarH);
        // The lit picture lies over the unlit one and stays hidden until it is made visible.
        bar.on->setVisible(false);
        gfx["fillbar_" + name + "_on"] = bar.on;
    }
    eng::ImageRef back = game.newImage(gui, "images/carselection/btn_back.png", kBackSize, kBackSize);
    // With the anchor at the upper left, the position is the button's corner, 2 units inside the
    // artwork's left edge.
    back->setAnchor(0.0, 0.0);
    back->setPosition(0.5 * W - artworkHalfWidth + 2.0, soY);
    back->setAlpha(0.7);
    back->setVisible(false);
    back->name = "backtomenu";
    gfx["btn_back"] = back;

    // The layers, back to front.
    const std::vector<eng::ObjectRef> order = [&] {
        // The stars go in between background and clouds, as many as the list holds.
        std::vector<eng::ObjectRef> o{gfx["background"]};
        o.insert(o.end(), stars().begin(), stars().end());
        for (const char* k : {"cloud1", "cloud2", "hubschrauber", "garageinterior", "duckbucketcolor", "duckbucket",
                              "duck", "garagedoor", "foreground"})
            o.push_back(gfx[k]);
        for (const eng::RectRef& r : {hose->frame.ground, hose->frame.wall1, hose->frame.wall2, hose->frame.ceiling})
            o.push_back(r);
        // The overlay comes after the car, the worker and the hose's particles, so these pass
        // behind the garage front, while the tool group and the gui stay before it.
        o.insert(o.end(), {car.carshadow, hose->hosewall, on, off, worker.view->group(), car.carsmoke_emitter,
                           car.tirefingerGroup1, car.tirefingerGroup2, car.maskGroup, hose->particleSystem, overlay,
                           hose->toolGroup, gui});
        return o;
    }();
    // Each call puts its object above the ones before, so the last entry ends on top. A picture
    // added to the view but not to the list ends up beneath the listed ones. Empty entries are
    // skipped.
    for (const eng::ObjectRef& o : order)
        if (o) o->toFront();

    // The iris cover on the stage, above the whole scene.
    cover.build(game, *this, engine.stage(), IrisPlace::prewash, irisgoal(record));
}

}  // namespace game
