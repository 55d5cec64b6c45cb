#include "game/carselection/loadcarselectionstuff.hpp"

#include "engine/core/log.hpp"
#include "game/shell/seasonalvariant.hpp"
#include "game/shell/skystars.hpp"

namespace game {

using namespace carselectionlayout;

std::string carselectionsky(int month) {
    eng::LocalDate date;
    date.month = month;
    return seasonalvariant::wintersky(date) ? "images/carselection/sel_bg_xmas.png"
                                            : "images/carselection/sel_bg.png";
}

namespace {

// A picture masked by a mask file at a mask scale; the mask is hit-tested too.
void maskwith(Game& game, const eng::ObjectRef& obj, const std::string& maskfile, double scale) {
    obj->setMask(game.engine.newMask(maskfile));
    obj->setMaskScaleX(scale);
    obj->setMaskScaleY(scale);
    obj->setHitTestMasked(true);
}

std::string number(int n) { return std::to_string(n); }

}  // namespace

void loadcarselectionstuff::loadstuff(Game& game, const eng::GroupRef& view) {
    game_ = &game;
    view_ = view;
    cleartables();

    // 1. The top layer and the sounds.
    auto gui = game.newGroup();
    groups["gui"] = gui;
    eng::AudioSystem& audio = game.engine.audio();
    sounds["clicksound"] = audio.load("sounds/clicksound.wav");
    sounds["swipe"] = audio.load("sounds/slide-1.wav");
    sounds["garagedoor"] = audio.load("sounds/garagedoor1.wav");

    // 2. The sky, by the month of every visit.
    auto sky = game.newImage(view, carselectionsky(game.engine.clock().localDate().month), artworkWidth,
                             artworkHeight);
    sky->setPosition(0.5 * W, 0.5 * H);
    gfx["sky"] = sky;

    // 3. The sparkles.
    stars() = makestars(game, view, kStarCount);

    // 4. The badges, all hidden; the scene shows the front car's.
    sheets["carnumbers"] =
        game.engine.newImageSheet("images/carselection/carnumbers.png", kBadgeSize, kBadgeSize, kBadgeCount, 512, 512);
    auto& badges = carnumber();
    for (int i = 1; i <= kBadgeCount; ++i) {
        auto badge = game.newImage(gui, sheets.at("carnumbers"), i, kBadgeSize, kBadgeSize);
        badge->setPosition(0.5 * W, game.soY() + kBadgeSize / 2.0);
        badge->setAlpha(0.0);
        badges.push_back(badge);
    }

    // 5. One flat picture per car.
    for (int i = 1; i <= cardata::carcount; ++i) {
        const std::optional<cardata::CarSpec> car = cardata::getdata(i);
        if (!car) {
            eng::log("car selection: no catalogue record for car ", i);
            continue;
        }
        buildcar(*car);
    }

    // 6. The buttons and the hand, on top of the badges.
    auto info = game.newImage(gui, "images/mainmenu/btn_info.png", kButtonSize, kButtonSize);
    info->setAnchor(1.0, 0.5);
    info->setPosition(W / 2.0 + artworkHalfWidth - 2.0, game.soY() + kButtonSize / 2.0);
    info->name = "info";
    gfx["btn_info"] = info;

    auto back = game.newImage(gui, "images/carselection/btn_back.png", kButtonSize, kButtonSize);
    back->setScale(kBackScale, kBackScale);
    // The left edge two units inside the artwork, the top on the top of the visible screen.
    back->setPosition(W / 2.0 - artworkHalfWidth + 2.0 + kBackScale * kButtonSize / 2.0,
                      game.soY() + kBackScale * kButtonSize / 2.0);
    back->name = "backtomenu";
    gfx["btn_back"] = back;

    startpos = H - game.soY() + 1.1 * kStartWashH;
    goalpos = H - game.soY() - 12.0;
    auto startwash = game.newImage(gui, "images/carselection/btn_startwash.png", kStartWashW, kStartWashH);
    maskwith(game, startwash, "images/carselection/btn_mask@2x.png", 0.5);
    startwash->setAnchor(0.5, 1.0);
    startwash->setPosition(0.5 * W, startpos);
    startwash->name = "startwash";
    gfx["btn_startwash"] = startwash;

    auto hand = game.newImage(gui, "images/hand.png", kButtonSize, kButtonSize);
    hand->setPosition(kHandX, kHandY);
    hand->setAlpha(0.0);
    gfx["hand"] = hand;

    view->insert(gui);
}

CarBuild carbuild(const cardata::CarSpec& car) {
    const double s = kBuildScale;
    auto tyre = [s](int n, cardata::Size size, eng::Point pos) {
        const double w = s * size.width, h = s * size.height;
        return CarBuildPiece{"images/cars/tires/tire_" + number(n) + ".jpg",
                             "images/cars/tires/mask_tire_" + number(n) + "@2x.png", w, h, w * pos.x, h * pos.y};
    };
    CarBuild b;
    b.right = tyre(car.righttireimage, car.righttiresize, car.righttirepos);
    b.left = tyre(car.lefttireimage, car.lefttiresize, car.lefttirepos);
    const double bodyW = s * car.carsize.width, bodyH = s * car.carsize.height;
    // The body is raised by a quarter of its height, so the tyres sit in its lower half.
    b.body = {"images/cars/car_" + number(car.carimage) + ".jpg",
              "images/cars/mask_car_" + number(car.carimage) + "@2x.png", bodyW, bodyH, 0.0, -0.25 * bodyH};
    return b;
}

void loadcarselectionstuff::buildcar(const cardata::CarSpec& car) {
    Game& game = *game_;
    const CarBuild plan = carbuild(car);

    // The build group holds, back to front, the right tyre, the left tyre and the body, whose
    // mask covers the tyres where the body is opaque.
    auto build = game.newGroup(view_);
    build->setPosition(0.5 * W, 0.5 * H);
    cargroups.push_back(build);
    auto piece = [&](const CarBuildPiece& p) {
        auto img = game.newImage(build, p.picture, p.w, p.h);
        maskwith(game, img, p.mask, kCarMaskScale);
        img->setPosition(p.x, p.y);
        return img;
    };
    tires_right.push_back(piece(plan.right));
    tires_left.push_back(piece(plan.left));
    selectioncars.push_back(piece(plan.body));

    // The flat picture replaces the build group at the centre of the content area.
    eng::ImageRef picture = game.engine.capture(build);
    picture->setPosition(0.5 * W, 0.5 * H);
    view_->insert(picture);
    vehicleimages().push_back(picture);

    game.safeRemoveObject(build);
    selectioncars.clear();
    tires_left.clear();
    tires_right.clear();
    cargroups.clear();
}

}  // namespace game
