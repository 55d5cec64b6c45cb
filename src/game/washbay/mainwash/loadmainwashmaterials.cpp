/*
 * Builds the main wash's set, tools, effects, buttons and sounds for one visit and sorts them into
 * their drawing order. loadstuff resets the shared values, loads sheets and sounds, and then runs
 * the builders, which fetch sheets by key and take the wash colour from var. The hose comes before
 * the tools and emitters, because the shower head is put into its group and the jets are handed to
 * it. Parts for later steps start hidden, transparent or stopped. At the end a list re-inserts the
 * view's parts from back to front, so the order in which the builders create them does not decide
 * what covers what.
 */
#include "game/washbay/mainwash/loadmainwashmaterials.hpp"

#include <cmath>

#include "engine/core/log.hpp"
#include "game/shell/skystars.hpp"
#include "game/washbay/ambience.hpp"
#include "game/washbay/framebodies.hpp"

namespace game {

using eng::ColorChannel;
using eng::Prop;
namespace ez = eng::easing;

namespace {

// The bucket is drawn at 0.8 of its size, 102.4 by 142.4. buildtools uses the same width and scale
// for the parking place, so a change here moves the bucket's start as well.
constexpr double kEimerW = 128.0, kEimerH = 178.0, kEimerScale = 0.8;
constexpr double kHandLegMs = 600.0;
// Swing of the helper hand in content units, applied to x on either side of var.movetoX and to y
// as one step up or down per leg.
constexpr double kHandSwing = 32.0;

std::string num(int n) { return std::to_string(n); }

// The tool sprite's eight sequences: an idle and a working form of each of the four tools.
std::vector<eng::Sequence> toolsequences() {
    // Four frames belong to each tool: tool 1 has 1 to 4, tool 2 has 5 to 8, tool 3 has 9 to 12
    // and tool 4 has 13 to 16. The first of the four is the idle picture. Tools 1 and 2 run back
    // through their middle frame (2, 3, 4, 3), so the loop closes without a jump.
    auto seq = [](const char* name, std::vector<int> frames, double ms) {
        return eng::Sequence{.name = name, .frames = std::move(frames), .timeMs = ms, .loopCount = 0, .sheet = nullptr};
    };
    return {seq("tool_1_off", {1}, 1500), seq("tool_1_on", {2, 3, 4, 3}, 400),
            seq("tool_2_off", {5}, 1500), seq("tool_2_on", {6, 7, 8, 7}, 400),
            seq("tool_3_off", {9}, 1500), seq("tool_3_on", {10, 11, 12}, 200),
            seq("tool_4_off", {13}, 1500), seq("tool_4_on", {14, 15, 16}, 360)};
}

// "turnoff" is "on" played backwards and ends on frame 1, the picture of "off", so changing to
// "off" afterwards shows no jump. These sequences play once and do not loop.
std::vector<eng::Sequence> steampointsequences() {
    return {eng::Sequence{.name = "off", .frames = {1}, .timeMs = 500, .loopCount = 1, .sheet = nullptr},
            eng::Sequence{.name = "on", .frames = {1, 2, 3, 4}, .timeMs = 1200, .loopCount = 1, .sheet = nullptr},
            eng::Sequence{.name = "turnoff", .frames = {4, 3, 2, 1}, .timeMs = 1200, .loopCount = 1, .sheet = nullptr}};
}

// A whole number of tenths from a to b (both in tenths), as a value.
double tenths(eng::Random& random, int a, int b) { return random.random(a, b) / 10.0; }

}  // namespace

// Makes a picture, names it after its key and files it in gfx under that key. A key used twice
// replaces the earlier entry, so keys must differ. game_ has to be set before the first call,
// which loadstuff does at its start.
eng::ImageRef loadmainwashmaterials::picture(const std::string& key, const eng::GroupRef& parent,
                                             const std::string& file, double w, double h) {
    eng::ImageRef img = game_->newImage(parent, file, w, h);
    img->name = key;
    gfx[key] = img;
    return img;
}

// Like picture, but for a particle effect. The effect is stopped straight after it is made, so
// nothing sprays while the scene is being built; the step that needs it has to start it. The scale
// is the same on both axes.
eng::EmitterRef loadmainwashmaterials::emitter(const std::string& key, const std::string& file, double scale,
                                               bool absolute, const eng::GroupRef& parent) {
    eng::EmitterRef e = game_->engine.newEmitter(parent, file);
    e->name = key;
    e->setScale(scale, scale);
    e->setAbsolutePosition(absolute);
    e->emitter().stop();
    gfx[key] = e;
    return e;
}

// game_, visit_ and completedcars_ are set first because the helpers read them instead of taking
// parameters: picture and emitter need game_, buildset passes completedcars_ to the worker, and
// swinghand binds its tweens to visit_. Game is kept by pointer, so it must outlive this loader.
void loadmainwashmaterials::loadstuff(Game& game, const eng::GroupRef& view, eng::ScopeToken visit, int selectedcar,
                                      double red, double green, double blue, int completedcars) {
    game_ = &game;
    visit_ = visit;
    completedcars_ = completedcars;
    eng::Engine& engine = game.engine;
    // Starts from fresh values, so nothing of an earlier load stays in var. The colour must be set
    // before the builders run, since they tint buckets, tools and emitters with it.
    var = Var{};
    var.red = red;
    var.green = green;
    var.blue = blue;
    // Seven goals, 0.1 W apart: n = 0 gives 0.15 W, n = 3 gives 0.45 W and n = 6 gives 0.75 W. The
    // hand starts at the first.
    for (int n = 0; n < 7; ++n) var.goalX[n] = (0.15 + 0.1 * n) * W;
    var.movetoX = var.goalX[0];
    spongebarrierActive = tiredirtActive = foenActive = sternwerferActive = false;
    // The bubbles are appended in buildtools, not assigned, so a list left from an earlier load
    // would grow by ten and put old bubbles into the drawing order.
    lists["plopbubbles"].clear();
    lists["watertimer"].clear();

    // Sheets of the bay's own sprites.
    sheets["clouds"] = engine.newImageSheet("images/mainmenu/cloudssheet.png", 128, 64, 8, 256, 256);
    // The numbers are frame width, frame height, frame count, then sheet width and height, and the
    // count has to fit the grid: the tools give 512 / 128 = 4 columns by 4 rows = 16 frames, the
    // steam 4 by 2 = 8, the glow star 288 / 32 = 9 in one row.
    sheets["hubschrauber"] = engine.newImageSheet("images/mainmenu/helicopter.png", 128, 64, 8, 256, 256);
    sheets["tools"] = engine.newImageSheet("images/mainwash/actionsprites.png", 128, 128, 16, 512, 512);
    sheets["ampel"] = engine.newImageSheet("images/ampelsheet2.png", 32, 32, 2, 64, 32);
    sheets["actionbuttons"] = engine.newImageSheet("images/mainwash/actionbuttons.png", 128, 128, 16, 512, 512);
    sheets["glowstar"] = engine.newImageSheet("images/mainwash/glowstarsheet.png", 32, 32, 9, 288, 32);
    sheets["steamemitter"] = engine.newImageSheet("images/mainwash/steamemittersheet.png", 32, 32, 4, 128, 32);
    sheets["steam"] = engine.newImageSheet("images/mainwash/steamcloudsheet.png", 128, 128, 8, 512, 256);
    sheets["bubbleplop"] = engine.newImageSheet("images/mainwash/bubble_plopsheet.png", 64, 64, 4, 256, 64);
    sheets["bubbles"] = engine.newImageSheet("images/mainwash/bubblesheet.png", 64, 64, 64, 512, 512);

    loadsounds();
    buildset(view);

    // The car: shadow and exhaust, then the car itself (the order is fixed below).
    car.build(game, *this, view, selectedcar, WashScene::mainwash);

    // The hose with the machine picture, the liquid and the frame bodies.
    hose = std::make_unique<HoseRope>(game, *this, WashBay::Mainwash);
    // The hose must be loaded at this point: hosesize is read from it next, buildtools puts the
    // shower head into its hoseGroup, and the order list below reads its frame bodies, wall and
    // tool group.
    hose->load(view, WashColour{red, green, blue}, game.state.addless);
    var.hosesize = hose->hosesize;

    buildtools(view);
    buildsteam(view);
    buildemitters(view);
    buildbuttons();

    // The washing machine's skeleton above the buttons, with its brush marker.
    machine.build(game, *this, view);
    machineGroup = machine.view->group();
    groups["machineGroup"] = machineGroup;

    // The view from back to front.
    std::vector<eng::ObjectRef> order;
    // Collects the parts from back to front. A null reference is skipped, so a part that was not
    // made leaves no gap and does no harm to the ones after it.
    auto add = [&order](const eng::ObjectRef& o) {
        if (o) order.push_back(o);
    };
    add(gfx.get("background"));
    for (const eng::ObjectRef& s : stars()) add(s);
    for (const char* k : {"cloud1", "cloud2", "hubschrauber", "garageinterior", "garagedoor", "foreground"})
        add(gfx.get(k));
    add(washingguyGroup);
    add(gfx.get("washinghall"));
    for (const eng::RectRef& r : {hose->frame.ground, hose->frame.wall1, hose->frame.wall2, hose->frame.ceiling})
        add(r);
    add(hose->hosewall);
    add(helperhand);
    add(car.carshadow);
    for (const char* k : {"duckbucketcolor", "duckbucket", "duck"}) add(gfx.get(k));
    add(spongebarrier);
    add(machineemitter);
    for (const eng::GroupRef& g : steam) add(g);
    for (const eng::ObjectRef& b : plopbubbles()) add(b);
    add(car.carsmoke_emitter);
    add(machine.theobject);
    add(car.tirefingerGroup1);
    add(car.tirefingerGroup2);
    add(car.maskGroup);
    add(hose->particleSystem);
    add(tiredirtemitter);
    add(eimersplashemitter);
    add(garageoverlay);
    add(light_on);
    // Both lamps lie on the same spot, so light_off covers light_on whenever it is opaque.
    add(light_off);
    add(strahlemitter);
    add(strahleremitter);
    add(hose->toolGroup);
    add(eimer);
    add(toolsprites);
    // buildbuttons makes gui without a parent, so its place in this list is what brings the button
    // row into the view.
    add(gui);
    add(machineGroup);
    for (const eng::ImageRef& c : steamclouds) add(c);
    add(foenemitter);
    add(sternwerferemitter);
    // Inserting an object that is already in the view moves it to the front, so after the loop the
    // depth matches the list. A new part of the view has to be added to the list too, or it ends
    // up behind the background.
    for (const eng::ObjectRef& o : order) view->insert(o);

    // The iris cover, last: its goal is the car's worker place.
    cover.build(game, *this, view, IrisPlace::mainwash, irisgoal(carrecord(selectedcar)));
    cover.gui = gui;

    // The hand swings from the start, hidden.
    swinghand(true);
}

void loadmainwashmaterials::loadsounds() {
    eng::AudioSystem& audio = game_->engine.audio();
    auto load = [&](const std::string& key, const std::string& file) { sounds[key] = audio.load(file); };
    load("clicksound", "sounds/clicksound.wav");
    load("garagedoor", "sounds/garagedoor1.wav");
    load("heli", "sounds/helicopter1.wav");
    // The key has no leading zero but the file name does below ten: n = 7 gives "guy7" from
    // guy_07.wav, n = 12 gives "guy12" from guy_12.wav.
    for (int n = 1; n <= 33; ++n) load("guy" + num(n), std::string("sounds/guy_") + (n < 10 ? "0" : "") + num(n) + ".wav");
    load("car1", "sounds/carnormal.wav");
    load("stars3", "sounds/Stars2.mp3");
    // One of two pops is drawn per load and kept in plopfile, so "plopsound" stays the same
    // through the visit.
    plopfile = game_->engine.random().random(1, 2) == 1 ? "sounds/pop1.wav" : "sounds/pop2.wav";
    load("plopsound", plopfile);
    load("action1a", "sounds/strahler.wav");
    load("action1b", "sounds/wasserstrahler1.wav");
    load("radwisch", "sounds/felgen1.wav");
    load("splash", "sounds/Slick_Splash.mp3");
    load("wisch", "sounds/wischen2.wav");
    load("eimer", "sounds/rauschen1.wav");
    load("washdreher", "sounds/carwashmachine.wav");
    load("dusche", "sounds/dusche1.wav");
    load("bodenwasch", "sounds/dreckweg.wav");
    load("foen", "sounds/foen1.wav");
    load("rotator", "sounds/rotatecleaner.wav");
}

void loadmainwashmaterials::buildset(const eng::GroupRef& view) {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    eng::Random& random = engine.random();
    const double soX = game.soX(), soY = game.soY();

    auto bg = picture("background", view, "images/bg_front2.jpg", artworkWidth, artworkHeight);
    bg->setPosition(0.5 * W, 0.5 * H);
    bg->name = "background";

    lists["stars"] = makestars(game, view, 12);

    // The two draws come from separate halves of the sheet, 1 to 4 and 5 to 8, so the clouds never
    // show the same picture.
    const int f1 = static_cast<int>(random.random(1, 4));
    const int f2 = static_cast<int>(random.random(5, 8));
    for (auto [key, frame] : {std::pair{"cloud1", f1}, std::pair{"cloud2", f2}}) {
        auto cloud = game.newImage(view, sheets.get("clouds"), frame, 128, 64);
        cloud->name = key;
        // The cloud is 128 wide and placed by its middle, so it spans soX - 192 to soX - 64 and
        // waits wholly left of the visible edge.
        cloud->setPosition(soX - 128.0, 0.3 * H);
        gfx[key] = cloud;
    }
    hubschrauber = engine.newSprite(view, sheets.get("hubschrauber"), {flysequence()}, 128, 64);
    hubschrauber->name = "hubschrauber";
    hubschrauber->setPosition(soX - 128.0, 0.5 * H);
    gfx["hubschrauber"] = hubschrauber;

    // Right edge of the artwork. The 92 wide garage pictures sit at right - 46, half their width,
    // so they end flush with it; the door reaches the same edge through its bottom-right anchor.
    const double right = 0.5 * W + 0.5 * artworkWidth;
    auto interior = picture("garageinterior", view, "images/bg_garageentrybg_mw.png", 92, 360);
    interior->setPosition(right - 46.0, 0.5 * H);
    garagedoor = picture("garagedoor", view, "images/bg_garagedoor.png", 90, 312);
    garagedoor->setAnchor(1.0, 1.0);
    garagedoor->setPosition(right, 0.5 * H + 0.5 * artworkHeight);
    // The door starts open. The finish tweens it back to these same four offsets, held there as
    // kDoorOpen, so a change has to be made in both places.
    garagedoor->setCorners({.y1 = -150, .y2 = -280, .y3 = -310, .y4 = -240});
    picture("foreground", view, "images/bg_garageentry_mw.png", artworkWidth, artworkHeight)
        ->setPosition(0.5 * W, 0.5 * H);

    // The worker stands between the foreground and the hall's front edge.
    worker.build(game, view, completedcars_, WashScene::mainwash);
    washingguyGroup = worker.view->group();
    groups["washingguyGroup"] = washingguyGroup;
    picture("washinghall", view, "images/bg_garageentry_mw_overlay.png", artworkWidth, artworkHeight)
        ->setPosition(0.5 * W, 0.5 * H);
    garageoverlay = picture("garageoverlay", view, "images/bg_garageentry_top_main.png", 92, 360);
    garageoverlay->setPosition(right - 46.0, 0.5 * H);

    helperhand = picture("helperhand", view, "images/hand.png", 64, 64);
    helperhand->setAnchor(0.5, 0.0);
    helperhand->setRotation(45.0);
    helperhand->setPosition(0.15 * W, soY + 64.0);
    helperhand->setVisible(false);

    // The tinted picture lies under the plain bucket drawing of the same size and place, so the
    // wash colour shows through while the drawing keeps its own colours.
    auto colorimg = picture("duckbucketcolor", view, "images/duckbucket1_colorimg.png", 39, 41);
    colorimg->setPosition(0.06 * W, 0.68 * H);
    colorimg->setFillColor(var.red, var.green, var.blue);
    picture("duckbucket", view, "images/duckbucket1.png", 39, 41)->setPosition(0.06 * W, 0.68 * H);
    auto duck = picture("duck", view, "images/duck.png", 20, 20);
    duck->setAnchor(0.5, 0.85);
    // The duck's point lies 0.27 * 41 = 11.07 above the bucket's middle. With the anchor at 0.85,
    // 17 of its 20 units are above that point, so its top is at 28.07 while the bucket's rim is at
    // 20.5, and the duck looks out by about 7.6.
    duck->setPosition(0.06 * W, 0.68 * H - 0.27 * 41.0);

    light_on = game.newImage(view, sheets.get("ampel"), 2, 32, 32);
    light_off = game.newImage(view, sheets.get("ampel"), 1, 32, 32);
    for (auto [key, lamp] : {std::pair{"light_on", light_on}, std::pair{"light_off", light_off}}) {
        lamp->name = key;
        lamp->setScale(0.8, 0.8);
        lamp->setPosition(0.96 * W, 0.07 * H);
        gfx[key] = lamp;
    }
    // At load light_on is the lamp that shows. The finish fades light_off out and then light_on
    // in, so it relies on the steps before it having swapped the two.
    light_off->setAlpha(0.0);
}

void loadmainwashmaterials::buildtools(const eng::GroupRef& view) {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    const double soX = game.soX(), soY = game.soY();

    // The shower head in the hose group, behind the water sprite.
    eng::GroupRef hg = hose->hoseGroup;
    showerheadoverlay = picture("showerheadoverlay", hg, "images/mainwash/btn_hose_showerhead_overlay.png", 64, 64);
    showerhead = picture("showerhead", hg, "images/mainwash/btn_hose_showerhead.png", 64, 64);
    for (const eng::ImageRef& s : {showerheadoverlay, showerhead}) {
        s->setAnchor(0.5, 0.2);
        s->setVisible(false);
    }
    showerhead->name = "Tool 1";
    showeremitter = emitter("showeremitter", "shower.json", 0.25, true, hg);
    showeremitter->setPosition(0.0, 0.3 * H - 80.0);
    showeremitter->setColor(ColorChannel::StartRed, var.red);
    showeremitter->setColor(ColorChannel::StartGreen, var.green);
    showeremitter->setColor(ColorChannel::StartBlue, var.blue);
    // The drops start in the wash colour and end at half of it: a red of 0.8 fades to 0.4.
    showeremitter->setColor(ColorChannel::FinishRed, 0.5 * var.red);
    showeremitter->setColor(ColorChannel::FinishGreen, 0.5 * var.green);
    showeremitter->setColor(ColorChannel::FinishBlue, 0.5 * var.blue);
    // Back to front: hose, overlay, head, shower, water.
    hg->insert(showerheadoverlay);
    hg->insert(showerhead);
    hg->insert(showeremitter);
    // The water already belongs to the hose; inserting it again lifts it over the shower parts. It
    // may be null, hence the test.
    if (hose->water) hg->insert(hose->water);

    // The tool sprite, parked hidden above the screen.
    toolsprites = engine.newGroup(view);
    groups["toolsprites"] = toolsprites;
    toolsprite = engine.newSprite(toolsprites, sheets.get("tools"), toolsequences(), 128, 128);
    toolsprite->setScale(0.5, 0.5);
    toolsprite->name = "Tool 2";
    toolsprite->setSequence("tool_1_off");
    toolsprite->setPosition(mainwashlook::toolX, soY - 2.0 * H);
    toolsprite->setVisible(false);
    gfx["toolsprite"] = toolsprite;

    // The sponge bucket, waiting left of the screen.
    eimer = engine.newGroup(view);
    eimer->name = "eimer";
    groups["eimer"] = eimer;
    for (int i = 0; i < 4; ++i) {
        eimerpics[i] = picture("eimer" + num(i + 1), eimer, "images/mainwash/eimer_0" + num(i + 1) + ".png", kEimerW,
                               kEimerH);
        eimerpics[i]->setScale(kEimerScale, kEimerScale);
    }
    // Only the second and third layers, indexes 1 and 2, take the wash colour; the first and
    // fourth keep the colours of their files.
    eimerpics[1]->setFillColor(var.red, var.green, var.blue);
    eimerpics[2]->setFillColor(var.red, var.green, var.blue);
    // The pictures are centred on the group, so the bucket's right edge waits 51.2 left of the
    // visible edge. spongebarrier uses the same height and the splash emitter sits 0.1 H above it,
    // so the three have to be moved together.
    eimer->setPosition(soX - kEimerW * kEimerScale, 0.8 * H - soY);
    eimer->setVisible(false);

    spongebarrier = engine.newRect(view, 0.5 * W, 0.8 * H - soY, 128, 26);
    spongebarrier->name = "spongebarrier";
    spongebarrier->setAlpha(0.0);
    gfx["spongebarrier"] = spongebarrier;

    // The machine step's plop bubbles, parked outside the top-left corner.
    for (int i = 1; i <= 10; ++i) {
        auto b = game.newImage(view, "images/mainwash/bubble1.png", 64, 64);
        b->name = "plopbubble" + num(i);
        b->setScale(0.2, 0.2);
        b->setPosition(soX - 64.0, soY - 64.0);
        // Hidden and transparent at once: showing a bubble takes both setVisible and an alpha
        // above 0. The same holds for snapbackground below.
        b->setVisible(false);
        b->setAlpha(0.0);
        plopbubbles().push_back(b);
    }
    snapbackground = picture("snapbackground", view, "images/mainwash/windowsteam.png", artworkWidth, artworkHeight);
    snapbackground->setPosition(0.5 * W, 0.5 * H);
    snapbackground->setVisible(false);
    snapbackground->setAlpha(0.0);
}

void loadmainwashmaterials::buildsteam(const eng::GroupRef& view) {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    eng::Random& random = engine.random();
    // The places start in the middle and do not run from left to right: steam1 is at 0.5 W, steam2
    // at 0.2 W, steam5 at 0.65 W. The groups stay at the origin, so their children use the view's
    // coordinates.
    const double xs[5] = {0.5, 0.2, 0.8, 0.35, 0.65};
    for (int i = 0; i < 5; ++i) {
        const std::string n = num(i + 1);
        steam[i] = engine.newGroup(view);
        steam[i]->name = "steam" + n;
        groups["steam" + n] = steam[i];
        const double x = xs[i] * W;
        steampoints[i] = engine.newSprite(steam[i], sheets.get("steamemitter"), steampointsequences(), 32, 32);
        steampoints[i]->name = "steampoint" + n;
        steampoints[i]->setSequence("off");
        steampoints[i]->pause();
        steampoints[i]->setPosition(x, 0.78 * H);
        gfx["steampoint" + n] = steampoints[i];
        fountainemitters[i] = emitter("fountainemitter" + n, "fountain.json", 0.5, false, steam[i]);
        fountainemitters[i]->setPosition(x, 0.8 * H);
        steamemitters[i] = emitter("steamemitter" + n, "steam.json", 0.5, false, steam[i]);
        steamemitters[i]->setPosition(x, 0.72 * H);
    }
    // One row of the cloud table. A place of 0 or more is taken as it stands, as a fraction of W
    // or H; -1 asks for a draw between min and max. Row 1 stands at 0.32 W, 0.65 H, while row 4
    // draws 3 to 7 and lands between 0.3 and 0.7 of each.
    struct Cloud {
        double ax, ay;
        int xmin, xmax, ymin, ymax;  // tenths of W and H; fixed places have min == max (in hundredths below)
        double fx, fy;               // a fixed place, or < 0 for a drawn one
        int smax;                    // scale range 1.0 .. smax / 10
    };
    const Cloud clouds[8] = {
        {0.6, 0.6, 0, 0, 0, 0, 0.32, 0.65, 20}, {0.6, 0.4, 0, 0, 0, 0, 0.51, 0.6, 30},
        {0.4, 0.6, 0, 0, 0, 0, 0.73, 0.62, 20}, {0.5, 0.6, 3, 7, 3, 7, -1, -1, 20},
        {0.4, 0.6, 3, 7, 3, 7, -1, -1, 30},     {0.6, 0.4, 2, 8, 2, 8, -1, -1, 20},
        {0.6, 0.5, 2, 8, 2, 8, -1, -1, 20},     {0.4, 0.6, 2, 8, 2, 8, -1, -1, 30},
    };
    for (int i = 0; i < 8; ++i) {
        const Cloud& c = clouds[i];
        auto cloud = game.newImage(view, sheets.get("steam"), i + 1, 128, 128);
        cloud->name = "steamcloud" + num(i + 1);
        cloud->setAnchor(c.ax, c.ay);
        const double x = c.fx >= 0 ? c.fx : tenths(random, c.xmin, c.xmax);
        const double y = c.fy >= 0 ? c.fy : tenths(random, c.ymin, c.ymax);
        cloud->setPosition(x * W, y * H);
        // Width and height are drawn separately, so a cloud may come out stretched: draws of 14
        // and 20 turn 128 by 128 into 179.2 by 256, or the reverse.
        cloud->setScale(tenths(random, 10, c.smax), tenths(random, 10, c.smax));
        cloud->setAlpha(0.0);
        steamclouds[i] = cloud;
        gfx[cloud->name] = cloud;
    }
}

void loadmainwashmaterials::buildemitters(const eng::GroupRef& view) {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    const double soY = game.soY();
    const double r = var.red, g = var.green, b = var.blue;

    strahleremitter = emitter("strahleremitter", "strahler.json", 0.5, true, view);
    strahleremitter->setAnchor(0.0, 1.0);
    strahleremitter->setColor(ColorChannel::StartRed, r);
    strahleremitter->setColor(ColorChannel::StartGreen, g);
    strahleremitter->setColor(ColorChannel::StartBlue, b);
    strahleremitter->setColor(ColorChannel::StartAlpha, 0.9);
    // This jet ends at a quarter of the wash colour, darker than the shower, which ends at half.
    strahleremitter->setColor(ColorChannel::FinishRed, 0.25 * r);
    strahleremitter->setColor(ColorChannel::FinishGreen, 0.25 * g);
    strahleremitter->setColor(ColorChannel::FinishBlue, 0.25 * b);

    // Despite its name this is a group, holding the three dirt emitters. They keep scale 1.0 and
    // the group halves them together. The hose is given the group and the jet because it was built
    // before them.
    strahlemitter = engine.newGroup(view);
    strahlemitter->name = "strahlemitter";
    strahlemitter->setScale(0.5, 0.5);
    groups["strahlemitter"] = strahlemitter;
    const char* dirtfiles[3] = {"dirtparticles.json", "dirtparticles2.json", "dirtparticles3.json"};
    for (int i = 0; i < 3; ++i) dirtemitters[i] = emitter("dirtemitter" + num(i + 1), dirtfiles[i], 1.0, true, strahlemitter);
    hose->strahlemitter = strahlemitter;
    hose->strahleremitter = strahleremitter;

    tiredirtemitter = emitter("tiredirtemitter", "tirewash.json", 1.0, true, view);
    eimersplashemitter = emitter("eimersplashemitter", "splash.json", 0.5, false, view);
    eimersplashemitter->setPosition(0.5 * W, 0.7 * H - soY);
    // Start and finish colours are equal here, so the splash keeps the wash colour and vanishes
    // through its finish alpha of 0 instead of darkening.
    for (ColorChannel c : {ColorChannel::StartRed, ColorChannel::FinishRed})
        eimersplashemitter->setColor(c, r);
    for (ColorChannel c : {ColorChannel::StartGreen, ColorChannel::FinishGreen})
        eimersplashemitter->setColor(c, g);
    for (ColorChannel c : {ColorChannel::StartBlue, ColorChannel::FinishBlue})
        eimersplashemitter->setColor(c, b);
    eimersplashemitter->setColor(ColorChannel::FinishAlpha, 0.0);
    machineemitter = emitter("machineemitter", "machine.json", 0.8, true, view);
    machineemitter->setPosition(0.92 * W, 0.6 * H);
    foenemitter = emitter("foenemitter", "foen.json", 0.25, true, view);
    sternwerferemitter = emitter("sternwerferemitter", "sternchen.json", 0.5, true, view);
}

void loadmainwashmaterials::buildbuttons() {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    const double soY = game.soY();
    gui = engine.newGroup();
    gui->name = "gui";
    groups["gui"] = gui;

    sternchenemitter1 = emitter("sternchenemitter1", "buttonstarparticle.json", 1.0, true, gui);

    btn_back = picture("btn_back", gui, "images/carselection/btn_back.png", 52, 52);
    btn_back->name = "backtomenu";
    // The left border bar gives the edge when there is one; without it the artwork's left edge is
    // used. The button is anchored at its top-left corner, so it begins 2 units to the right of
    // that edge.
    const double left = game.globals.blackborder_left ? game.globals.blackborder_left->x()
                                                       : 0.5 * W - 0.5 * artworkWidth;
    btn_back->setAnchor(0.0, 0.0);
    btn_back->setPosition(left + 2.0, soY);
    btn_back->setVisible(false);

    // The two masks are shared by the eight buttons. They are double-size pictures, which is why
    // the mask scale below is 0.5.
    eng::MaskRef masktop = engine.newMask("images/mainwash/buttonfx/mask_for_top@2x.png");
    eng::MaskRef maskbottom = engine.newMask("images/mainwash/buttonfx/mask_for_below@2x.png");
    masks["actionmask_top"] = masktop;
    masks["actionmask_bottom"] = maskbottom;
    const eng::SheetRef& icons = sheets.get("actionbuttons");
    const double s = mainwashlook::buttonsize;

    for (int n = 1; n <= 8; ++n) {
        StepButton& b = buttons[n - 1];
        b = StepButton{};
        b.id = n;
        const std::string k = num(n);
        b.group = engine.newGroup(gui);
        b.group->name = "action" + k;
        groups["action" + k] = b.group;
        b.back = picture("abut_back_" + k, b.group, "images/mainwash/buttonfx/actionbtn_back.png", s, s);

        // One half of the ring behind its mask, turning about the button's centre.
        auto half = [&](eng::GroupRef& group, const eng::MaskRef& m, const std::string& key, const char* file,
                        double anchorY, const std::string& groupkey) {
            // The mask belongs to the group and the ring picture lies inside it, so turning the
            // picture leaves the mask still and changes how much of the ring is seen.
            group = engine.newGroup(b.group);
            group->setMask(m);
            group->setMaskScaleX(0.5);
            group->setMaskScaleY(0.5);
            groups[groupkey] = group;
            eng::ImageRef img = picture(key, group, file, s, 0.5 * s);
            // An anchor of 1.0 puts the upper half's bottom edge on the button's centre and 0.0
            // the lower half's top edge, so both halves turn about the same point.
            img->setAnchor(0.5, anchorY);
            return img;
        };
        b.top = half(b.masktop, masktop, "abut_top_" + k, "images/mainwash/buttonfx/glowfx_top.png", 1.0,
                     "action" + k + "_mask_top");
        b.below = half(b.maskbottom, maskbottom, "abut_below_" + k, "images/mainwash/buttonfx/glowfx_bottom.png", 0.0,
                       "action" + k + "_mask_bottom");
        for (const eng::ImageRef& half : {b.top, b.below}) {
            half->setFillColor(mainwashlook::green);
            half->setAlpha(0.0);
        }

        // The sheet holds the lit icons in frames 1 to 8 and the unlit ones in 9 to 16, so button
        // 3 uses frames 3 and 11. The lit icon lies on top with alpha 0, and raising its alpha
        // covers the unlit one.
        b.iconoff = game.newImage(b.group, icons, 8 + n, s, s);
        b.iconoff->name = "actbut_" + k + "_off";
        gfx[b.iconoff->name] = b.iconoff;
        b.icon = game.newImage(b.group, icons, n, s, s);
        b.icon->name = "actbut_" + k;
        b.icon->setAlpha(0.0);
        gfx[b.icon->name] = b.icon;

        b.group->setScale(mainwashlook::buttonscale, mainwashlook::buttonscale);
        // The row runs from 0.17 W for button 1 to 0.83 W for button 7, with button 8 at 0.94 W
        // and hidden. The middle is one scaled button height above the visible top, so the row
        // waits out of sight by half a button.
        b.group->setPosition((0.17 + 0.11 * (n - 1)) * W, soY - mainwashlook::buttonscale * s);
        if (n == 8) b.group->setVisible(false);
    }
}

// Runs one leg and starts the opposite one when it ends, until the hand is removed or the visit's
// scope cancels the tween. From y = soY + 64, leg A goes to movetoX + 32 and soY + 32, leg B to
// movetoX - 32 and back to soY + 64. x is taken from movetoX anew, so a changed goal is followed
// from the next leg; y builds on the current height, so the legs must alternate or the hand would
// drift.
void loadmainwashmaterials::swinghand(bool legA) {
    if (!game_ || !helperhand || helperhand->isRemoved()) return;
    const double x = var.movetoX + (legA ? kHandSwing : -kHandSwing);
    const double y = helperhand->y() + (legA ? -kHandSwing : kHandSwing);
    game_->stashTransition(game_->engine.tweens().to(
        helperhand, {{Prop::X, x}, {Prop::Y, y}},
        {.timeMs = kHandLegMs,
         .delayMs = 1.0,
         .easing = ez::inOutQuad,
         .tag = "hand",
         .onComplete = [this, legA] { swinghand(!legA); },
         .scope = visit_}));
}

}  // namespace game
