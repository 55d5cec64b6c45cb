// The car assembly as the wash scenes build it: which id a touch on the car reaches, where the
// pieces stand, how the dirt and driver frames are drawn, and what differs between the two scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/random.hpp"
#include "pieces_fixture.hpp"

namespace {

using washbaytest::PiecesFixture;
namespace part = game::carpart;

constexpr double kEps = 1e-9;
// The pieces scene puts the car's centre here.
constexpr double kCarX = 0.45 * 480;
constexpr double kCarY = 0.5 * 320;

std::string picturePath(const eng::ObjectRef& o) {
    auto img = std::dynamic_pointer_cast<eng::Image>(o);
    return img && img->picture() ? img->picture()->path : std::string();
}

class CarAssemblyTest : public PiecesFixture {
  protected:
    // The id the touch router sees for a tap at a point relative to the car's centre.
    std::string idAt(double dx, double dy) {
        rec_.ids.clear();
        h().tap(kCarX + dx, kCarY + dy);
        h().frames(1);
        return rec_.ids.empty() ? "(nothing)" : rec_.ids.front();
    }
    std::string idAtContent(double x, double y) {
        rec_.ids.clear();
        h().tap(x, y);
        h().frames(1);
        return rec_.ids.empty() ? "(nothing)" : rec_.ids.front();
    }
};

struct HitCase {
    int car;
    double dx, dy;
    const char* id;
    const char* what;
};

TEST_F(CarAssemblyTest, TouchesReachTheIdOfThePartUnderTheFinger) {
    const HitCase cases[] = {
        // Car 1: tyres inside the body's rectangle, a window over the driver, five spots.
        {1, -119.7, 73, part::tire1, "left tyre centre, in its arch"},
        {1, -119.7, 108, part::tire1, "left tyre below the body"},
        {1, 121.5, 105, part::tire2, "right tyre below the body"},
        {1, -38, 8, part::window, "the driver in the clear window"},
        {1, 10, 50, part::body, "the body"},
        {1, -140, 28, part::body, "dirt spot 1, off the wheel arch"},
        {1, -240, -100, part::outsidebody, "inside the body's rectangle, above the bonnet"},
        {1, 0, 122, part::outsidebody, "between the tyres, under the body"},
        {1, 0, -140, part::background, "beyond the body's rectangle"},
        // Car 7: the big rear wheel under its fender, the cab high at the back.
        {7, -98, 100, part::tire1, "rear tyre"},
        {7, 98.4, 95, part::tire2, "front tyre"},
        {7, -48, -74, part::window, "the driver in the cab"},
        {7, 100, -20, part::body, "the bonnet"},
        {7, -75, -32, part::body, "dirt spot 2 on the cab"},
        {7, 200, -110, part::outsidebody, "above the bonnet"},
        // Car 14: its rear tyre reaches below the body's rectangle.
        {14, -151.2, 118, part::tire1, "rear tyre at the bottom"},
        {14, -151.2, 83.8, part::tire1, "rear tyre centre"},
        {14, 115.2, 110, part::tire2, "front tyre"},
        {14, 66, -40, part::window, "the driver at the front"},
        {14, -10, -56, part::body, "dirt spot 3 high on the side"},
        {14, -250, 120, part::outsidebody, "bottom-left corner of the rectangle"},
        {14, 0, 140, part::background, "below the rectangle"},
    };
    int shown = 0;
    for (const HitCase& c : cases) {
        if (c.car != shown) {
            options_.car = c.car;
            enter();
            shown = c.car;
        }
        EXPECT_EQ(idAt(c.dx, c.dy), c.id) << "car " << c.car << ": " << c.what << " (" << c.dx << ", " << c.dy << ")";
    }
    // The tyre outside areas stand at the view's origin (the later one on top); they behave like
    // the background to the routers, which only know the four car parts.
    EXPECT_EQ(idAtContent(4, 4), part::outsidetire2);
    EXPECT_FALSE(game::iscarpart(part::outsidetire2));
    EXPECT_FALSE(game::iscarpart(part::outsidebody));
    EXPECT_FALSE(game::iscarpart(part::background));
    EXPECT_TRUE(game::iscarpart(part::window));
}

TEST_F(CarAssemblyTest, TheCarWaitsLeftOfTheScreenWithItsShadowAndExhaust) {
    options_.onscreen = false;
    options_.car = 1;
    enter();
    game::CarAssembly& c = car();
    EXPECT_DOUBLE_EQ(c.maskGroup->x(), -480.0);
    EXPECT_DOUBLE_EQ(c.maskGroup->y(), 160.0);
    EXPECT_DOUBLE_EQ(c.carshadow->x(), -480.0);
    EXPECT_DOUBLE_EQ(c.carshadow->y(), 176.0);
    EXPECT_NEAR(c.carsmoke_emitter->x(), -480.0 - 182.4, kEps);
    EXPECT_NEAR(c.carsmoke_emitter->y(), 176.0 + 56.0, kEps);
    EXPECT_EQ(c.carsmoke_emitter->emitter().positionMode(), eng::PositionMode::Absolute);
    EXPECT_EQ(c.carsmoke_emitter->state(), "playing");
    // The tree, back to front, and the tyre outside areas just before the car in the view.
    ASSERT_EQ(c.maskGroup->numChildren(), 5);
    EXPECT_EQ(c.maskGroup->child(1), c.fingerGroup);
    EXPECT_EQ(c.maskGroup->child(2), c.characterGroup);
    EXPECT_EQ(c.maskGroup->child(3), c.tireGroup1);
    EXPECT_EQ(c.maskGroup->child(4), c.tireGroup2);
    EXPECT_EQ(c.maskGroup->child(5), c.carGroup);
    const eng::Group& view = *c.maskGroup->parent();
    EXPECT_EQ(view.indexOf(c.tirefingerGroup2.get()) + 1, view.indexOf(c.maskGroup.get()));
    EXPECT_EQ(view.indexOf(c.tirefingerGroup1.get()) + 1, view.indexOf(c.tirefingerGroup2.get()));
    EXPECT_LT(view.indexOf(c.carsmoke_emitter.get()), view.indexOf(c.tirefingerGroup1.get()));
    EXPECT_DOUBLE_EQ(c.tirefingerGroup1->x(), 0.0);
    EXPECT_DOUBLE_EQ(c.tirefingerGroup2->y(), 0.0);
    EXPECT_EQ(L().groups.at("maskGroup"), c.maskGroup);
    EXPECT_EQ(L().gfx.at("carsmoke_emitter"), c.carsmoke_emitter);
}

struct PlaceCase {
    int car;
    double lx, ly, rx, ry;
    int ltire, rtire;
    double lsize, rsize;
    double smokeX, smokeY;
};

TEST_F(CarAssemblyTest, TyresDriverAndExhaustStandWhereTheCatalogueSays) {
    const PlaceCase cases[] = {
        {1, -119.7, 73, 121.5, 73, 1, 1, 90, 90, -182.4, 56},
        {7, -98, 50, 98.4, 58, 7, 8, 140, 120, -153.6, 6.4},
        {12, -151.2, 59.2, 26.4, 59.2, 12, 12, 120, 120, -187.2, -99.2},
        {13, -146.4, 59.2, 76.8, 59.2, 13, 13, 120, 120, -182.4, 0.0},
        {20, -98, 50, 98.4, 58, 16, 17, 140, 120, -153.6, 6.4},
    };
    for (const PlaceCase& pc : cases) {
        options_.car = pc.car;
        enter();
        game::CarAssembly& c = car();
        SCOPED_TRACE("car " + std::to_string(pc.car));
        EXPECT_NEAR(c.tireGroup1->x(), pc.lx, kEps);
        EXPECT_NEAR(c.tireGroup1->y(), pc.ly, kEps);
        EXPECT_NEAR(c.tireGroup2->x(), pc.rx, kEps);
        EXPECT_NEAR(c.tireGroup2->y(), pc.ry, kEps);
        EXPECT_EQ(picturePath(L().gfx.at("lefttire")), "images/cars/tires/tire_" + std::to_string(pc.ltire) + ".jpg");
        EXPECT_EQ(picturePath(L().gfx.at("righttire")), "images/cars/tires/tire_" + std::to_string(pc.rtire) + ".jpg");
        EXPECT_DOUBLE_EQ(L().gfx.at("lefttire")->width(), pc.lsize);
        EXPECT_DOUBLE_EQ(L().gfx.at("righttirearea")->width(), pc.rsize);
        EXPECT_EQ(L().masks.at("tiremask2")->picture->path,
                  "images/cars/tires/mask_tire_" + std::to_string(pc.rtire) + "@2x.png");
        EXPECT_NEAR(c.offsetX, pc.smokeX, kEps);
        EXPECT_NEAR(c.offsetY, pc.smokeY, kEps);
        if (pc.car == 13) {
            EXPECT_EQ(c.offsetY, 0.0);
        }
        EXPECT_NEAR(c.carsmoke_emitter->x() - c.carshadow->x(), pc.smokeX, 1e-6);
        EXPECT_NEAR(c.carsmoke_emitter->y() - c.carshadow->y(), pc.smokeY, 1e-6);
    }
    options_.car = 1;
    enter();
    EXPECT_DOUBLE_EQ(car().characterGroup->x(), -38.0);
    EXPECT_DOUBLE_EQ(car().characterGroup->y(), 20.0);
}

TEST_F(CarAssemblyTest, BodyLayersSizesAndMasks) {
    options_.car = 9;
    enter();
    const auto& g = L().gfx;
    EXPECT_EQ(picturePath(g.at("thecar")), "images/cars/car_9.jpg");
    EXPECT_DOUBLE_EQ(g.at("thecar")->width(), 512.0);
    // The dirt film: one 128 x 128 frame stretched to 358.4 x 192 at (0, 40).
    EXPECT_DOUBLE_EQ(g.at("schmutz")->xScale(), 2.8);
    EXPECT_DOUBLE_EQ(g.at("schmutz")->yScale(), 1.5);
    EXPECT_DOUBLE_EQ(g.at("schmutz")->y(), 40.0);
    // The curtain: mirrored, a tenth of its height, above the body's top edge.
    EXPECT_DOUBLE_EQ(g.at("watercurtain")->xScale(), -1.0);
    EXPECT_DOUBLE_EQ(g.at("watercurtain")->yScale(), 0.1);
    EXPECT_DOUBLE_EQ(g.at("watercurtain")->y(), -256.0);
    EXPECT_DOUBLE_EQ(g.at("tirewater_left")->width(), 256.0);
    // Every mask at half scale; the body's mask cuts the outside area's picture but not its touches.
    for (const char* key : {"carGroup", "tireGroup1", "tireGroup2", "fingerGroup"}) {
        const eng::GroupRef& grp = L().groups.at(key);
        EXPECT_DOUBLE_EQ(grp->maskScaleX(), 0.5) << key;
        EXPECT_DOUBLE_EQ(grp->maskScaleY(), 0.5) << key;
    }
    EXPECT_EQ(L().groups.at("carGroup")->mask(), L().groups.at("fingerGroup")->mask());
    EXPECT_EQ(L().masks.at("carmask")->picture->path, "images/cars/mask_car_9@2x.png");
    EXPECT_FALSE(L().groups.at("fingerGroup")->isHitTestMasked());
    const game::cardata::DirtSpotSet spots = game::dirtrecord(9);
    const auto& dirt = L().lists.at("dirt");
    ASSERT_EQ(dirt.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(dirt[i]->parent(), car().carGroup.get());
        EXPECT_DOUBLE_EQ(dirt[i]->x(), spots.spotpos[i].x);
        EXPECT_DOUBLE_EQ(dirt[i]->width(), 64.0);
        EXPECT_DOUBLE_EQ(dirt[i]->maskScaleX(), 0.5);
        EXPECT_EQ(dirt[i]->mask()->picture->path, "images/mainwash/dirtmask_" + std::to_string(spots.spotframe[i]) + ".png");
    }
    EXPECT_EQ(h().errorCount(), 0u);
}

TEST_F(CarAssemblyTest, PrewashAndMainWashDifferAtLoad) {
    struct Want {
        game::WashScene scene;
        double wet, curtain;
        bool fields;
    };
    for (const Want w : {Want{game::WashScene::prewash, 0.0, 0.5, false}, Want{game::WashScene::mainwash, 0.3, 1.0, true}}) {
        options_.scene = w.scene;
        options_.car = 4;
        enter();
        const auto& g = L().gfx;
        EXPECT_DOUBLE_EQ(g.at("waterlayer")->alpha(), w.wet);
        EXPECT_DOUBLE_EQ(g.at("tirewater_left")->alpha(), w.wet);
        EXPECT_DOUBLE_EQ(g.at("tirewater_right")->alpha(), w.wet);
        EXPECT_DOUBLE_EQ(g.at("watercurtain")->alpha(), w.curtain);
        EXPECT_DOUBLE_EQ(g.at("schmutz")->alpha(), 1.0);
        const game::DirtSpotFields& third = car().spotfields[2];
        EXPECT_EQ(third.id.has_value(), w.fields);
        EXPECT_EQ(third.sheetid.has_value(), w.fields);
        if (w.fields) {
            EXPECT_EQ(*third.id, 3);
            EXPECT_EQ(*third.sheetid, 4);  // car 4's third spot is frame 4
        }
    }
}

TEST_F(CarAssemblyTest, DriverFramesFollowThePresetOrTheDrawAndCarryOverToTheMainWash) {
    // Car 1 uses preset row 1; car 21 uses row 21.
    options_.car = 1;
    enter();
    EXPECT_EQ(car().driver.face, 3);
    EXPECT_EQ(car().driver.cloth, 16);
    EXPECT_EQ(car().driver.eyes, 1);
    EXPECT_EQ(car().driver.hair, 17);
    EXPECT_EQ(std::dynamic_pointer_cast<eng::Image>(L().gfx.at("hair"))->sheetFrame(), 17);
    options_.car = 21;
    enter();
    EXPECT_EQ(car().driver.face, 21);
    EXPECT_EQ(car().driver.eyes, 21);

    // Car 15 draws a random driver in the pre-wash: face, clothes, eyes, hair, in that order.
    options_.car = 15;
    options_.scene = game::WashScene::prewash;
    game().engine.random().seedInt(77);
    eng::Random twin;
    twin.seedInt(77);
    enter();
    // The draws of this build are the generator's next four after whatever the scene drew first;
    // find them in the twin's sequence.
    std::vector<int> seq;
    for (int i = 0; i < 64; ++i) seq.push_back(static_cast<int>(twin.random(1, 20)));
    const game::DriverFrames pre = car().driver;
    bool found = false;
    for (std::size_t i = 0; i + 3 < seq.size(); ++i)
        found = found || (seq[i] == pre.face && seq[i + 1] == pre.cloth && seq[i + 2] == pre.eyes && seq[i + 3] == pre.hair);
    EXPECT_TRUE(found) << "four draws 1..20 in the order face, clothes, eyes, hair";
    EXPECT_EQ(game().globals.charaface, pre.face);
    EXPECT_EQ(game().globals.characloth, pre.cloth);
    EXPECT_EQ(game().globals.charahair, pre.hair);

    // The main wash keeps face, clothes and hair and draws the eyes anew.
    options_.scene = game::WashScene::mainwash;
    bool eyesChanged = false;
    for (int visit = 0; visit < 6; ++visit) {
        enter();
        EXPECT_EQ(car().driver.face, pre.face);
        EXPECT_EQ(car().driver.cloth, pre.cloth);
        EXPECT_EQ(car().driver.hair, pre.hair);
        eyesChanged = eyesChanged || car().driver.eyes != pre.eyes;
    }
    EXPECT_TRUE(eyesChanged);
}

TEST_F(CarAssemblyTest, RandomDirtDrawsThreeFramesBodyFirst) {
    boot();
    eng::GroupRef view = game().newGroup(game().engine.stage());
    game::cardata::CarSpec record = game::carrecord(3);
    record.dirtframe = game::cardata::DirtFrame::randomFrame();
    record.driverindex = 5;  // a preset, so the dirt draws are the only ones
    game::SceneLoader loader;
    game::CarAssembly c;
    game().engine.random().seedInt(4242);
    eng::Random twin;
    twin.seedInt(4242);
    c.buildshadow(game(), loader, view, record, game::WashScene::prewash);
    c.buildcar(view, game::dirtrecord(3));
    const int body = static_cast<int>(twin.random(1, 16));
    const int left = static_cast<int>(twin.random(1, 16));
    const int right = static_cast<int>(twin.random(1, 16));
    EXPECT_EQ(c.dirtframes[0], body);
    EXPECT_EQ(c.dirtframes[1], left);
    EXPECT_EQ(c.dirtframes[2], right);
    EXPECT_FALSE(body == left && left == right) << "pick a seed whose draws differ";
    EXPECT_EQ(std::dynamic_pointer_cast<eng::Image>(loader.gfx.at("schmutz"))->sheetFrame(), body);
    EXPECT_EQ(std::dynamic_pointer_cast<eng::Image>(loader.gfx.at("tire_l_schmutz"))->sheetFrame(), left);
    EXPECT_EQ(std::dynamic_pointer_cast<eng::Image>(loader.gfx.at("tire_r_schmutz"))->sheetFrame(), right);
    // A numbered dirt frame serves all three.
    game::SceneLoader loader2;
    game::CarAssembly c2;
    c2.buildshadow(game(), loader2, view, game::carrecord(3), game::WashScene::prewash);
    c2.buildcar(view, game::dirtrecord(3));
    EXPECT_EQ(c2.dirtframes, (std::array<int, 3>{10, 10, 10}));
}

TEST_F(CarAssemblyTest, BadCarNumbersAndDriverRowsFallBackToRowOne) {
    boot();
    EXPECT_EQ(game::carrecord(0).carimage, 1);
    EXPECT_EQ(game::carrecord(22).carimage, 1);
    EXPECT_TRUE(h().logged("car 22 is not in the catalogue"));
    EXPECT_EQ(game::dirtrecord(-3).spotframe[0], 1);
    EXPECT_EQ(game::driverrecord(99).faceframe, 3);
    EXPECT_TRUE(h().logged("driver row 99 does not exist"));

    eng::GroupRef view = game().newGroup(game().engine.stage());
    game::cardata::CarSpec record = game::carrecord(2);
    record.driverindex = 40;
    game::SceneLoader loader;
    game::CarAssembly c;
    c.buildshadow(game(), loader, view, record, game::WashScene::prewash);
    c.buildcar(view, game::dirtrecord(2));
    EXPECT_EQ(c.driver.face, 3);
    EXPECT_EQ(c.driver.hair, 17);
}

}  // namespace
