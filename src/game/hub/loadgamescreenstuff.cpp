#include "game/hub/loadgamescreenstuff.hpp"

#include <cmath>

#include "engine/app/engine.hpp"
#include "engine/core/owner.hpp"
#include "game/shell/skeletonfiles.hpp"
#include "engine/core/log.hpp"
#include "game/shell/channelplan.hpp"
#include "game/shell/paintpalette.hpp"

namespace game {

using namespace hublayout;

namespace {

// Placements the hub's pictures are drawn for; only the building centres are fixed by the design,
// the rest is chosen so the pieces sit on the buildings as drawn.
// The laboratory's chimney group has its origin at the top of its content (the hat's top), so a
// squash that moves it down by (1 - s) x its height keeps the pipe's foot in place.
// The garage's frame reaches over the laboratory's right half (from x 87), its hall from x 119;
// the pipe and both tubes stand left of it, where they and the smoke can be seen, and inside the
// screen's left edge on every shape.
constexpr double kChimneyX = 76.0;
constexpr double kChimneyTopY = 30.0;
constexpr double kHatAnchorX = 0.45;
constexpr double kHatAnchorY = 0.75;
constexpr double kHatW = 48.0, kHatH = 54.0;
constexpr double kPipeW = 64.0, kPipeH = 128.0;
// The pipe's top sits 6 units under the hat's foot, so the hat covers the pipe's mouth.
constexpr double kPipeTopInGroup = kHatH - 6.0;
// The smoke leaves at the hat's mouth: 0.18 of its width right of and 0.22 of its height above
// the point it flaps about.
constexpr double kSmokeDx = 0.18 * kHatW;
constexpr double kSmokeDy = -0.22 * kHatH;
// The tubes stand left of the pipe, above the building's roof (its top is at y 119.96): the
// test tube at the roof's left end, the flask between it and the pipe, each whole on screen.
constexpr double kTube1X = 26.0, kTube1Y = 104.0;
constexpr double kTube2X = 46.0, kTube2Y = 108.0;
// The generator stands in front of the building's lower left corner (the drawn walls start at
// x 13), inside the screen's left edge.
constexpr double kGeneratorX = 46.0, kGeneratorY = 246.0;

constexpr double kShopW = 173.0, kShopH = 164.0;
constexpr double kShopInteriorDy = 5.0;
// The owner stands inside the window, right of the middle, turned 10 degrees.
constexpr double kOwnerDx = 24.0, kOwnerDy = 8.0;
constexpr double kOwnerRotation = 10.0;
// The bubble floats above the owner, its tail (the picture is mirrored) towards him.
constexpr double kBubbleDx = -18.0, kBubbleDy = -92.0;

// The traffic light stands on the garage's left side, as high as the speaker on the right.
constexpr double kAmpelX = kGarageX - 0.28 * kGarageWidth;  // 154.32
constexpr double kAmpelY = kSpeakerY;

constexpr double kDuckScale = 0.3;
constexpr double kDuckRotation = -16.0;

// Cloud re-seed ranges before clouds 2 to 8, and the start-angle ranges of clouds 1 to 4 (5 to 8
// take the negatives of draws from the same ranges).
constexpr std::array<std::pair<double, double>, 7> kCloudSeedRanges = {
    {{1, 100}, {100, 200}, {200, 300}, {300, 400}, {400, 500}, {500, 600}, {600, 700}}};
constexpr std::array<std::pair<double, double>, 4> kCloudAngleRanges = {{{1, 5}, {5, 10}, {10, 15}, {15, 20}}};

eng::Sequence seq(const std::string& name, int start, int count, double timeMs) {
    eng::Sequence s;
    s.name = name;
    s.start = start;
    s.count = count;
    s.timeMs = timeMs;
    return s;
}

eng::Sequence seqFrames(const std::string& name, std::vector<int> frames, double timeMs) {
    eng::Sequence s;
    s.name = name;
    s.frames = std::move(frames);
    s.timeMs = timeMs;
    return s;
}

}  // namespace

const std::vector<std::string>& loadgamescreenstuff::picturefiles() {
    static const std::vector<std::string> files = [] {
        std::vector<std::string> f;
        for (const char* name :
             {"sky.jpg", "rainbow.png", "sunbeam.png", "sunpoint.png", "cloudssheet.png", "world.png",
              "lab_chimney_hat.png", "lab_chimney.png", "lab_tube1.png", "lab_tube2.png", "lab_building.png",
              "lab_frontgenerator.png", "shop_building_bg.png", "shop_owner.png", "shop_building.png",
              "speechbubble.png", "bubbleicons.png", "garage_mainbuilding.png", "garage_ampel.png",
              "garage_soundspeaker.png", "btn_start.png", "soundwaves.png", "duck.png"})
            f.push_back(std::string("images/mainmenu/") + name);
        for (const char* part : {"car_body", "wheel", "eyes", "eyes_closed", "lamp_red", "lamp_red_lit", "lamp_blue",
                                 "lamp_blue_lit"})
            f.push_back(std::string("images/mainmenu/anim_data/") + part + ".png");
        f.push_back("images/particles/p_star.png");
        f.push_back("particle2.png");
        return f;
    }();
    return files;
}

void loadgamescreenstuff::reseedfromclock() {
    game_->engine.random().seed(static_cast<double>(game_->wholeseconds()));
}

void loadgamescreenstuff::loadstuff(Game& game, const eng::GroupRef& target, double red, double green, double blue,
                                    int colorindex1, int colorindex2) {
    game_ = &game;
    view = target;
    cleartables();
    car.reset();

    buildsky();
    buildclouds();
    gfx["world"] = game.newImage(view, "images/mainmenu/world.png", artworkWidth, artworkHeight);
    gfx.at("world")->setPosition(0.5 * W, 0.5 * H);
    buildlaboratory(red, green, blue, colorindex1, colorindex2);
    buildshop();
    buildgarage();

    auto duck = game.newImage(view, "images/mainmenu/duck.png", 64, 64);
    duck->setPosition(kDuckX, kDuckY);
    duck->setScale(kDuckScale, kDuckScale);
    duck->setRotation(kDuckRotation);
    gfx["duck"] = duck;

    eng::AudioSystem& audio = game.engine.audio();
    sounds["clicksound"] = audio.load("sounds/clicksound.wav");
    sounds["policesiren"] = audio.load("sounds/policesiren.wav");
    sounds["carsound"] = audio.load("sounds/carstandingsound.wav");
    sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");

    buildcar();
}

void loadgamescreenstuff::buildsky() {
    Game& game = *game_;
    auto sky = game.newImage(view, "images/mainmenu/sky.jpg", artworkWidth, artworkHeight);
    sky->setPosition(0.5 * W, 0.5 * H);
    gfx["sky"] = sky;
    auto rainbow = game.newImage(view, "images/mainmenu/rainbow.png", artworkWidth, artworkHeight);
    rainbow->setPosition(0.5 * W, 0.5 * H);
    rainbow->setAlpha(0);
    gfx["rainbow"] = rainbow;

    auto& starlist = stars();
    for (int i = 1; i <= 7; ++i) {
        auto star = game.newImage(view, "images/particles/p_star.png", 64, 64);
        star->setBlendMode(eng::BlendMode::Add);
        star->setAlpha(0);
        star->setScale(0.05, 0.05);
        starlist.push_back(star);
    }

    auto sunbeam = game.newImage(view, "images/mainmenu/sunbeam.png", 234, 338);
    sunbeam->setPosition(0.25 * W, 0.25 * H);
    sunbeam->setBlendMode(eng::BlendMode::Add);
    sunbeam->setAlpha(0);
    gfx["sunbeam"] = sunbeam;
    for (int i = 1; i <= 5; ++i) {
        auto point = game.newImage(view, "images/mainmenu/sunpoint.png", 32, 32);
        point->setBlendMode(eng::BlendMode::Add);
        point->setAlpha(0);
        gfx["sunpoint" + std::to_string(i)] = point;
    }
}

void loadgamescreenstuff::buildclouds() {
    Game& game = *game_;
    eng::Random& rng = game.engine.random();
    sheets["clouds"] = game.engine.newImageSheet("images/mainmenu/cloudssheet.png", 128, 64, 8, 256, 256);
    auto clouds = game.newGroup(view);
    groups["clouds"] = clouds;

    // Each factor is drawn after a re-seed from the one before, so the eight radii differ even
    // when the clock seed repeats within a second.
    reseedfromclock();
    for (int i = 0; i < 8; ++i) {
        if (i > 0) {
            const auto [lo, hi] = kCloudSeedRanges[i - 1];
            rng.seed(rng.random(lo, hi) * cloudfactors[i - 1]);
        }
        cloudfactors[i] = rng.random(50, 90) / 100.0;
    }

    for (int i = 0; i < 8; ++i) {
        const std::string key = "cloud" + std::to_string(i + 1);
        auto group = game.newGroup(clouds);
        auto picture = game.newImage(group, sheets.at("clouds"), i + 1, 128, 64);
        picture->setPosition(0, -kCloudArmHeight * cloudfactors[i]);
        auto arm = game.engine.newRect(group, 0, 0, kCloudArmWidth, kCloudArmHeight);
        arm->setAlpha(0);
        // The pivot is the arm's lower end: the bottom centre of the group's content.
        group->setAnchorChildren(true);
        group->setAnchor(0.5, 1.0);
        group->setPosition(kCloudPivotX, kCloudPivotY);
        groups[key] = group;
        gfx[key] = picture;
        gfx["rotimg" + std::to_string(i + 1)] = arm;
    }

    for (int i = 0; i < 4; ++i) cloudangles[i] = rng.random(kCloudAngleRanges[i].first, kCloudAngleRanges[i].second);
    reseedfromclock();
    for (int i = 0; i < 4; ++i)
        cloudangles[i + 4] = -rng.random(kCloudAngleRanges[i].first, kCloudAngleRanges[i].second);
    for (int i = 0; i < 8; ++i) groups.at("cloud" + std::to_string(i + 1))->setRotation(cloudangles[i]);
}

void loadgamescreenstuff::buildlaboratory(double red, double green, double blue, int colorindex1, int colorindex2) {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    auto lab = game.newGroup(view);
    lab->name = "enterlab";
    groups["laboratory"] = lab;

    // Chimney: hat, smoke, pipe (back to front), origin at the hat's top.
    auto chimney = game.newGroup(lab);
    chimney->setPosition(kChimneyX, kChimneyTopY);
    groups["chimney"] = chimney;
    auto hat = game.newImage(chimney, "images/mainmenu/lab_chimney_hat.png", kHatW, kHatH);
    hat->setAnchor(kHatAnchorX, kHatAnchorY);
    hat->setPosition(0, kHatAnchorY * kHatH);
    gfx["lab_chimneyhat"] = hat;
    auto smoke = engine.newEmitter(chimney, "lab_smoke.json");
    smoke->setPosition(hat->x() + kSmokeDx, hat->y() + kSmokeDy);
    eng::Emitter& e = smoke->emitter();
    e.setPositionMode(eng::PositionMode::Absolute);
    e.setColor(eng::ColorChannel::StartRed, red);
    e.setColor(eng::ColorChannel::StartGreen, green);
    e.setColor(eng::ColorChannel::StartBlue, blue);
    e.setColor(eng::ColorChannel::StartAlpha, 0.9);
    e.setColor(eng::ColorChannel::FinishRed, 0.75 * red);
    e.setColor(eng::ColorChannel::FinishGreen, 0.75 * green);
    e.setColor(eng::ColorChannel::FinishBlue, 0.75 * blue);
    gfx["emitter"] = smoke;
    auto pipe = game.newImage(chimney, "images/mainmenu/lab_chimney.png", kPipeW, kPipeH);
    pipe->setPosition(0, kPipeTopInGroup + 0.5 * kPipeH);
    gfx["lab_chimney"] = pipe;

    // Two tubes, each the tinted liquid behind its glass.
    struct TubeSpec {
        const char* sheet;
        double w, h, x, y;
        double containerMs, liquidMs;
        int colorindex;
    };
    const TubeSpec tubes[2] = {{"lab_tube1", 48, 68, kTube1X, kTube1Y, 1000, 1100, colorindex1},
                               {"lab_tube2", 71, 98, kTube2X, kTube2Y, 1200, 1350, colorindex2}};
    for (int i = 0; i < 2; ++i) {
        const TubeSpec& t = tubes[i];
        const std::string key = t.sheet;
        const double sheetW = t.w * 8, sheetH = t.h * 2;
        auto sheet = engine.newImageSheet("images/mainmenu/" + key + ".png", t.w, t.h, 16, sheetW, sheetH);
        sheets[key] = sheet;
        auto group = game.newGroup(lab);
        group->setPosition(t.x, t.y);
        groups["labtube" + std::to_string(i + 1)] = group;
        const std::vector<eng::Sequence> seqs = {seq("container", 1, 8, t.containerMs), seq("liquid", 9, 8, t.liquidMs)};
        auto liquid = engine.newSprite(group, sheet, seqs, t.w, t.h);
        const paintpalette::Rgba c = paintpalette::colour(t.colorindex);
        liquid->setFillColor(c.r, c.g, c.b, 1.0);
        gfx[key + "_liquid"] = liquid;
        auto glass = engine.newSprite(group, sheet, seqs, t.w, t.h);
        gfx[key] = glass;
    }

    auto building = game.newImage(lab, "images/mainmenu/lab_building.png", 160, 154);
    building->setPosition(kLabBuildingX, kLabBuildingY);
    gfx["laboratory"] = building;

    sheets["labgenerator"] = engine.newImageSheet("images/mainmenu/lab_frontgenerator.png", 84, 98, 6, 504, 98);
    auto gen = game.newGroup(lab);
    gen->setPosition(kGeneratorX, kGeneratorY);
    groups["labgenerator"] = gen;
    gfx["labgenerator"] = engine.newSprite(
        gen, sheets.at("labgenerator"),
        {seqFrames("generator", {1, 2, 3, 4, 5, 6, 6, 5, 4, 3, 2, 1, 1, 1, 1, 1}, 1450)}, 84, 98);
}

void loadgamescreenstuff::buildshop() {
    Game& game = *game_;
    eng::Engine& engine = game.engine;
    auto shop = game.newGroup(view);
    shop->name = "shop";
    groups["shop"] = shop;

    auto interior = game.newImage(shop, "images/mainmenu/shop_building_bg.png", kShopW, kShopH);
    interior->setPosition(kShopFrontX, kShopFrontY + kShopInteriorDy);
    gfx["shop_interior"] = interior;

    sheets["shopcharacter"] = engine.newImageSheet("images/mainmenu/shop_owner.png", 64, 64, 32, 512, 256);
    // One blink every 4 seconds: frame 1 ten times, the blink, then frame 1 thirty-four times.
    std::vector<int> standing(10, 1);
    for (int f : {2, 3, 4, 5, 5, 4, 3, 2}) standing.push_back(f);
    standing.insert(standing.end(), 34, 1);
    auto owner = engine.newSprite(shop, sheets.at("shopcharacter"), {seqFrames("chara_standing", standing, 4000)},
                                  64, 64);
    owner->setPosition(kShopFrontX + kOwnerDx, kShopFrontY + kOwnerDy);
    owner->setRotation(kOwnerRotation);
    gfx["shopcharacter"] = owner;

    auto front = game.newImage(shop, "images/mainmenu/shop_building.png", kShopW, kShopH);
    front->setPosition(kShopFrontX, kShopFrontY);
    gfx["shopfront"] = front;

    auto bubble = game.newGroup(shop);
    bubble->setPosition(owner->x() + kBubbleDx, owner->y() + kBubbleDy);
    bubble->setAlpha(0);
    groups["speechbubble"] = bubble;
    auto bubblepic = game.newImage(bubble, "images/mainmenu/speechbubble.png", 128, 128);
    bubblepic->setXScale(-1);
    gfx["speechbubble"] = bubblepic;
    sheets["bubblecontent"] = engine.newImageSheet("images/mainmenu/bubbleicons.png", 64, 64, 64, 512, 512);
    auto& icons = emoicons();
    for (int i = 1; i <= 28; ++i) {
        auto icon = game.newImage(bubble, sheets.at("bubblecontent"), i, 64, 64);
        icon->setPosition(-0.01 * 64, -0.21 * 64);
        icon->setAlpha(0);
        icons.push_back(icon);
    }
}

void loadgamescreenstuff::buildgarage() {
    Game& game = *game_;
    auto garage = game.newGroup(view);
    groups["garage"] = garage;
    auto building = game.newImage(garage, "images/mainmenu/garage_mainbuilding.png", kGarageWidth, 262);
    building->setPosition(kGarageX, kGarageY);
    gfx["garage"] = building;
    auto ampel = game.newImage(garage, "images/mainmenu/garage_ampel.png", 64, 73);
    ampel->setPosition(kAmpelX, kAmpelY);
    gfx["garage_ampel"] = ampel;
    auto speaker = game.newImage(garage, "images/mainmenu/garage_soundspeaker.png", 64, 64);
    speaker->setPosition(kSpeakerX, kSpeakerY);
    speaker->name = "music";
    gfx["garage_speaker"] = speaker;
    auto play = game.newImage(garage, "images/mainmenu/btn_start.png", 128, 98);
    play->setPosition(kGarageX, kGarageY);
    play->name = "play";
    gfx["btn_play"] = play;
    sheets["soundnotes"] = game.engine.newImageSheet("images/mainmenu/soundwaves.png", 64, 64, 8, 256, 128);
    const int noteframes[3] = {2, 5, 8};
    for (int i = 0; i < 3; ++i) {
        auto note = game.newImage(garage, sheets.at("soundnotes"), noteframes[i], 64, 64);
        note->setPosition(kSpeakerX, kSpeakerY);
        note->setScale(0.25, 0.25);
        note->setAlpha(0);
        gfx["note" + std::to_string(i + 1)] = note;
    }
}

void loadgamescreenstuff::buildcar() {
    Game& game = *game_;
    car = loadskeleton(game.engine, view, "images/mainmenu/anim_data/skeleton.json", kCarScale);
    car->group()->setPosition(kCarX, kCarY - game.soY());
    groups["car"] = car->group();
    game.globals.carskeleton = car->skeletonRef();
    game.globals.carstate = car->stateRef();
    jumprequest = false;
    carbusy = false;
    previousframetime = 0.0;
    takingOver_.clear();
    car->state().onEnd([this](int, const std::string& name) { onCarEnd(name); });
}

// [SECTION] The hub car

void loadgamescreenstuff::jumpthecar() {
    if (carbusy) return;
    carbusy = true;
    jumprequest = true;
}

bool loadgamescreenstuff::touchcarfunc(const eng::TouchEvent& event) {
    if (event.phase == eng::TouchPhase::Ended || event.phase == eng::TouchPhase::Cancelled) return false;
    if (!game_ || !game_->globals.activeScreen || !car || car->group()->isRemoved()) return false;
    const double dx = event.x - car->group()->x();
    const double dy = car->group()->y() - event.y;
    // The borders count; the allowance keeps them counting when a sum like 238.6 + 64 rounds.
    constexpr double kBorderAllowance = 1e-9;
    if (std::abs(dx) <= kCarHalfWidth + kBorderAllowance && std::abs(dy) <= kCarHalfHeight + kBorderAllowance) {
        jumpthecar();
        game_->stamptimewithoutpush();
    }
    return false;
}

void loadgamescreenstuff::animcarfunc(const eng::FrameEvent& event) {
    if (!game_ || !car || car->group()->isRemoved()) return;
    const double t = event.time / 1000.0;
    const double dt = t - previousframetime;
    previousframetime = t;
    car->update(dt);
    car->apply();
    eng::AnimationState& state = car->state();
    if (jumprequest) {
        takingOver_ = "jumping";
        state.setAnimation(0, "jumping", false);
        takingOver_.clear();
        jumprequest = false;
    } else if (game_->globals.sireneOn) {
        takingOver_ = "lights";
        state.setAnimation(0, "lights", false);
        takingOver_.clear();
        game_->globals.sireneOn = false;
        const eng::SoundHandle siren = sounds.get("policesiren");
        eng::AudioSystem& audio = game_->engine.audio();
        if (audio.isLoaded(siren)) {
            const int channel = audio.findFreeChannel(channelplan::firstfreefrom);
            auto played = std::make_shared<eng::PlayHandle>();
            // The end report belongs to this visit of the hub: a siren stopped as the hub goes
            // reports after the hub is gone, when there is no entry left to clear.
            *played = audio.play(
                siren, channel, 0, 2000, 0,
                [this, played](bool) {
                    // A later siren may have replaced the entry; clear only our own.
                    if (const auto* h = soundplay.find("policesiren"); h && *h == *played)
                        soundplay.erase("policesiren");
                },
                eng::OwnerScope::current());
            if (*played) soundplay["policesiren"] = *played;
        }
        carbusy = true;
    } else {
        const auto current = state.getCurrent(0);
        if (!current || !current->hasNext) state.addAnimation(0, "standing", false, 0);
    }
    car->updateWorldTransform();
}

void loadgamescreenstuff::onCarEnd(const std::string& animation) {
    if (animation != "jumping" && animation != "lights") return;
    // Set over by another busy animation (lights over a jump): the car stays busy until that one
    // ends. Only a hand-over to the queued "standing", or an empty track, frees it.
    if (takingOver_ == "jumping" || takingOver_ == "lights") return;
    Game* game = game_;
    game->stashTimer(game->delay(1, [this] { carbusy = false; }));
}

}  // namespace game
