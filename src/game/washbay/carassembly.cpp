/*
 * Builds the washable car as a tree of groups, pictures and masks and registers them in the
 * loader's tables, where they can be found by key. buildshadow must run first: it stores the game,
 * loader, car record and scene, and loads the sheets that buildcar and its helpers read. buildcar
 * draws the dirt frames, adds the touch areas, then has builddriver, buildtire and buildbody stack
 * the parts from back to front in maskGroup. The driver's face, clothes and hair pass from the
 * pre-wash to the main wash through the game's globals.
 */
#include "game/washbay/carassembly.hpp"

#include "engine/core/log.hpp"

namespace game {

namespace {

constexpr double kBodyW = 512.0;
constexpr double kBodyH = 256.0;
constexpr double kMaskScale = 0.5;  // every car mask is drawn at twice the content resolution

// The car waits one content width left of the screen, its centre at mid-height; the shadow lies
// 0.05 H below it.
constexpr double kWaitX = -W;
constexpr double kWaitY = 0.5 * H;
constexpr double kShadowDrop = 0.05 * H;

// At scale 0.5 a mask 1024 pixels wide covers 512 content units. forhits decides whether touches
// are limited to the mask's shape too, or only the picture is clipped.
void applymask(const eng::ObjectRef& obj, const eng::MaskRef& mask, bool forhits) {
    obj->setMask(mask);
    obj->setMaskScaleX(kMaskScale);
    obj->setMaskScaleY(kMaskScale);
    obj->setHitTestMasked(forhits);
}

std::string num(int n) { return std::to_string(n); }

}  // namespace

// Compares the text of the ids, not pointers. The "Outside of ..." ids and "background" give
// false.
bool iscarpart(const std::string& id) {
    return id == carpart::body || id == carpart::tire1 || id == carpart::tire2 || id == carpart::window;
}

// The fallback is dereferenced without a check, so the catalogue must contain car 1.
cardata::CarSpec carrecord(int car) {
    if (auto rec = cardata::getdata(car)) return *rec;
    eng::log("car ", car, " is not in the catalogue; car 1 is built instead");
    return *cardata::getdata(1);
}

// Looked up apart from carrecord, so a car that is in the catalogue but has no spots keeps its own
// body and borrows only the dirt of car 1.
cardata::DirtSpotSet dirtrecord(int car) {
    if (auto rec = cardata::getchardirtpos(car)) return *rec;
    eng::log("car ", car, " has no dirt spots; those of car 1 are used");
    return *cardata::getchardirtpos(1);
}

cardata::DriverPreset driverrecord(int row) {
    if (auto rec = cardata::getcharadata(row)) return *rec;
    eng::log("driver row ", row, " does not exist; row 1 is used");
    return *cardata::getcharadata(1);
}

// The order is fixed: buildcar works from the members that buildshadow fills.
void CarAssembly::build(Game& game, SceneLoader& loader, const eng::GroupRef& view, int car, WashScene scene) {
    buildshadow(game, loader, view, carrecord(car), scene);
    buildcar(view, dirtrecord(car));
}

void CarAssembly::buildshadow(Game& game, SceneLoader& loader, const eng::GroupRef& view,
                              const cardata::CarSpec& car, WashScene scene) {
    game_ = &game;
    loader_ = &loader;
    car_ = car;
    scene_ = scene;
    eng::Engine& engine = game.engine;
    // The numbers are frame size, frame count and sheet size: 512 / 128 gives 4 x 4 = 16 frames
    // here, 1024 / 128 gives 64 for the dirt, and 512 / 64 gives 64 for each driver sheet. A new
    // picture size needs all of them changed together.
    loader.sheets["schmutz"] = engine.newImageSheet("images/cars/schmutzsheet.png", 128, 128, 16, 512, 512);
    loader.sheets["dirt"] = engine.newImageSheet("images/mainwash/dirt.png", 128, 128, 64, 1024, 1024);
    loader.sheets["face"] = engine.newImageSheet("images/characters/head_sheet.png", 64, 64, 64, 512, 512);
    loader.sheets["cloth"] = engine.newImageSheet("images/characters/cloth_sheet.png", 64, 64, 64, 512, 512);
    loader.sheets["eyes"] = engine.newImageSheet("images/characters/eyes_sheet.png", 64, 64, 64, 512, 512);
    loader.sheets["hair"] = engine.newImageSheet("images/characters/hair_sheet.png", 64, 64, 64, 512, 512);

    carshadow = game.newImage(view, "images/cars/car_1_shadow.png", kBodyW, kBodyH);
    carshadow->name = "carshadow";
    // Puts the shadow at 0.55 H, with the same x as the car, so the two line up while they wait.
    carshadow->setPosition(kWaitX, kWaitY + kShadowDrop);
    loader.gfx["carshadow"] = carshadow;

    // Kept as members because the emitter is a child of view, not of the shadow: moving the shadow
    // does not carry it along, and these offsets give its place again.
    offsetX = car.smokeoffset.x;
    offsetY = car.smokeoffset.y;
    carsmoke_emitter = engine.newEmitter(view, "carsmoke" + num(car.smokevariant) + ".json");
    carsmoke_emitter->name = "carsmoke_emitter";
    carsmoke_emitter->setAbsolutePosition(true);
    carsmoke_emitter->setPosition(carshadow->x() + offsetX, carshadow->y() + offsetY);
    loader.gfx["carsmoke_emitter"] = carsmoke_emitter;
}

// Without an earlier buildshadow it logs a line and returns, leaving the group members as they
// were. The dirt frames are drawn before the driver's, so swapping those steps changes what a
// given random stream produces.
void CarAssembly::buildcar(const eng::GroupRef& view, const cardata::DirtSpotSet& spots) {
    if (!game_ || !loader_) {
        eng::log("the car is built before its shadow; nothing is built");
        return;
    }
    Game& game = *game_;
    SceneLoader& loader = *loader_;

    // Dirt frames: one number for all three, or three draws in the order body, left, right tyre.
    eng::Random& rnd = game.engine.random();
    for (int& f : dirtframes)
        f = car_.dirtframe.random ? static_cast<int>(rnd.random(1, cardata::dirtframecount)) : car_.dirtframe.frame;

    // The tyre outside areas: tyre-sized invisible squares at the view's origin, never moved.
    for (int side = 1; side <= 2; ++side) {
        const cardata::Size size = side == 1 ? car_.lefttiresize : car_.righttiresize;
        const int image = side == 1 ? car_.lefttireimage : car_.righttireimage;
        eng::GroupRef g = game.newGroup(view);
        g->name = side == 1 ? carpart::outsidetire1 : carpart::outsidetire2;
        eng::ImageRef area = game.newImage(g, "images/cars/tires/tire_" + num(image) + ".jpg", size.width, size.height);
        // The area is invisible, so it has to be made hit-testable explicitly to receive touches.
        // The same holds for the body's area below.
        area->setAlpha(0.0);
        area->setHitTestable(true);
        loader.gfx[side == 1 ? "lefttirearea" : "righttirearea"] = area;
        (side == 1 ? tirefingerGroup1 : tirefingerGroup2) = g;
        loader.groups[side == 1 ? "tirefingerGroup1" : "tirefingerGroup2"] = g;
    }

    maskGroup = game.newGroup(view);
    maskGroup->name = "maskGroup";
    loader.groups["maskGroup"] = maskGroup;

    // Back to front: the body's outside area, the driver, the two tyres, the body.
    fingerGroup = game.newGroup(maskGroup);
    fingerGroup->name = carpart::outsidebody;
    fingerGroup->setAlpha(0.0);
    eng::ImageRef fingerarea = game.newImage(fingerGroup, "images/cars/car_" + num(car_.carimage) + ".jpg", kBodyW, kBodyH);
    fingerarea->setAlpha(0.0);
    fingerarea->setHitTestable(true);
    loader.gfx["fingerarea"] = fingerarea;
    loader.groups["fingerGroup"] = fingerGroup;

    // Each call adds its group to maskGroup in front of the earlier ones, so this order is also
    // the stacking order. The tyres and the body read dirtframes, which must be filled by now.
    builddriver();
    buildtire(1);
    buildtire(2);
    buildbody(spots);

    // The outside area takes the body's mask too, but ignores it for touches.
    applymask(fingerGroup, loader.masks["carmask"], false);

    // The parts inside are placed relative to the body's centre, so this one move takes the whole
    // car to its waiting place. The two tyre outside areas are children of view and stay at its
    // origin.
    maskGroup->setPosition(kWaitX, kWaitY);
}

// A driverindex of 0 means a random driver; another value names a preset row. The pre-wash then
// saves face, clothes and hair in the globals and the main wash reads them back, so the same
// driver appears in both. If the globals hold face 12 and this visit drew 30, the main wash shows
// 12.
void CarAssembly::builddriver() {
    Game& game = *game_;
    SceneLoader& loader = *loader_;
    eng::Random& rnd = game.engine.random();
    if (car_.driverindex != 0) {
        const cardata::DriverPreset row = driverrecord(car_.driverindex);
        driver = {row.faceframe, row.clothframe, row.eyesframe, row.hairframe};
    } else {
        // Separate statements keep the draws in the order face, cloth, eyes, hair. They are made
        // in the main wash too, where only the eyes survive the step below.
        auto draw = [&rnd] { return static_cast<int>(rnd.random(1, cardata::characount)); };
        driver.face = draw();
        driver.cloth = draw();
        driver.eyes = draw();
        driver.hair = draw();
    }
    Globals& g = game.globals;
    if (scene_ == WashScene::mainwash) {
        // Face, clothes and hair stay as the pre-wash chose them; the eyes follow the rule above.
        driver.face = g.charaface;
        driver.cloth = g.characloth;
        driver.hair = g.charahair;
    } else {
        g.charaface = driver.face;
        g.characloth = driver.cloth;
        g.charahair = driver.hair;
    }

    characterGroup = game.newGroup(maskGroup);
    characterGroup->name = carpart::window;
    characterGroup->setPosition(car_.driveroffset.x, car_.driveroffset.y);
    // Listed from back to front, which is not the order of the draws: the clothes lie behind the
    // face and the hair comes last, on top.
    const std::pair<const char*, int> layers[] = {
        {"cloth", driver.cloth}, {"face", driver.face}, {"eyes", driver.eyes}, {"hair", driver.hair}};
    for (const auto& [key, frame] : layers) loader.gfx[key] = game.newImage(characterGroup, loader.sheets[key], frame, 64, 64);
    loader.groups["characterGroup"] = characterGroup;
}

// side 1 is the left tyre, any other value the right. The tyre's dirt frame comes from
// dirtframes[1] or [2], as [0] belongs to the body.
void CarAssembly::buildtire(int side) {
    Game& game = *game_;
    SceneLoader& loader = *loader_;
    const bool left = side == 1;
    const int image = left ? car_.lefttireimage : car_.righttireimage;
    const cardata::Size size = left ? car_.lefttiresize : car_.righttiresize;
    const eng::Point at = left ? cardata::leftTireCentre(car_) : cardata::rightTireCentre(car_);

    eng::GroupRef g = game.newGroup(maskGroup);
    g->name = left ? carpart::tire1 : carpart::tire2;
    g->setPosition(at.x, at.y);
    loader.gfx[left ? "lefttire" : "righttire"] =
        game.newImage(g, "images/cars/tires/tire_" + num(image) + ".jpg", size.width, size.height);
    loader.gfx[left ? "tire_l_schmutz" : "tire_r_schmutz"] =
        game.newImage(g, loader.sheets["schmutz"], dirtframes[left ? 1 : 2], 128, 128);
    eng::ImageRef wet = game.newImage(g, "images/cars/car_1_water.png", 256, 128);
    wet->setAlpha(scene_ == WashScene::mainwash ? 0.3 : 0.0);
    loader.gfx[left ? "tirewater_left" : "tirewater_right"] = wet;

    eng::MaskRef mask = game.engine.newMask("images/cars/tires/mask_tire_" + num(image) + "@2x.png");
    loader.masks[left ? "tiremask1" : "tiremask2"] = mask;
    // Masking the group clips the dirt and wet layers to the tyre's outline along with the tyre,
    // and limits its touches to that shape.
    applymask(g, mask, true);
    (left ? tireGroup1 : tireGroup2) = g;
    loader.groups[left ? "tireGroup1" : "tireGroup2"] = g;
}

void CarAssembly::buildbody(const cardata::DirtSpotSet& spots) {
    Game& game = *game_;
    SceneLoader& loader = *loader_;
    const bool main = scene_ == WashScene::mainwash;

    carGroup = game.newGroup(maskGroup);
    carGroup->name = carpart::body;
    loader.gfx["thecar"] = game.newImage(carGroup, "images/cars/car_" + num(car_.carimage) + ".jpg", kBodyW, kBodyH);

    eng::ImageRef film = game.newImage(carGroup, loader.sheets["schmutz"], dirtframes[0], 128, 128);
    // The 128-unit frame becomes 358.4 x 192. Centred 40 below the body's centre it reaches down
    // to 136, past the body's lower edge at 128, and the mask set on carGroup at the end trims it.
    film->setScale(2.8, 1.5);
    film->setPosition(0.0, 40.0);
    loader.gfx["schmutz"] = film;

    eng::ImageRef wet = game.newImage(carGroup, "images/cars/car_1_water.png", kBodyW, kBodyH);
    wet->setAlpha(main ? 0.3 : 0.0);
    loader.gfx["waterlayer"] = wet;

    std::vector<eng::ObjectRef>& dirt = loader.lists["dirt"];
    // Empties a list left from an earlier build, so it holds just the five spots made here, in
    // spot order.
    dirt.clear();
    for (int i = 0; i < 5; ++i) {
        const int frame = spots.spotframe[static_cast<std::size_t>(i)];
        const eng::Point at = spots.spotpos[static_cast<std::size_t>(i)];
        eng::ImageRef spot = game.newImage(carGroup, loader.sheets["dirt"], frame, 64, 64);
        spot->setPosition(at.x, at.y);
        spot->name = "dirt" + num(i + 1);
        // The file is chosen by frame but the mask is stored by spot number: spot 2 with frame 17
        // loads dirtmask_17.png and files it as "dirtmask_2". Two spots with the same frame
        // therefore keep separate entries.
        eng::MaskRef mask = game.engine.newMask("images/mainwash/dirtmask_" + num(frame) + ".png");
        loader.masks["dirtmask_" + num(i + 1)] = mask;
        applymask(spot, mask, true);
        spotfields[static_cast<std::size_t>(i)] = main ? DirtSpotFields{i + 1, frame} : DirtSpotFields{};
        dirt.push_back(spot);
    }

    eng::ImageRef curtain = game.newImage(carGroup, "images/cars/car_1_watercurtain.png", kBodyW, kBodyH);
    // Mirrored and squeezed to a tenth, the curtain is 25.6 high. Centred at -256 it spans about
    // -269 to -243, wholly above the body's top edge at -128.
    curtain->setScale(-1.0, 0.1);
    curtain->setPosition(0.0, -256.0);
    curtain->setAlpha(main ? 1.0 : 0.5);
    loader.gfx["watercurtain"] = curtain;

    eng::MaskRef mask = game.engine.newMask("images/cars/mask_car_" + num(car_.carimage) + "@2x.png");
    loader.masks["carmask"] = mask;
    applymask(carGroup, mask, true);
    loader.groups["carGroup"] = carGroup;
}

}  // namespace game
