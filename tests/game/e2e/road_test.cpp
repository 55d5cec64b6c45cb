// The whole road by a scripted child with the real scenes and assets: the title, the hub, three
// washes in a row with three different cars (car selection, pre-wash, the eight steps of the main
// wash, the podium), starting from a count file of 23.
#include <gtest/gtest.h>

#include <set>

#include "game/info/infoscreen.hpp"
#include "game/info/loadinfoscreenmaterial.hpp"
#include "game/lab/loadlaboratorymaterial.hpp"
#include "road_support.hpp"

namespace roadtest {
namespace {

TEST(Road, ThreeWashesInARowWithThreeCarsCountUpAndChangeTheWorker) {
    support::HarnessOptions o;
    o.echoLog = std::getenv("ROAD_ECHO") != nullptr;
    Child c(o, 23);
    ASSERT_TRUE(c.title()) << c.why();
    std::set<int> cars;
    std::vector<std::string> workers;
    std::vector<double> fills;
    for (int wash = 0; wash < 3; ++wash) {
        ASSERT_TRUE(c.choosecar(wash == 0 ? 0 : 1)) << "wash " << wash << ": " << c.why();
        cars.insert(c.game().state.selectedcar);
        ASSERT_TRUE(c.prewash()) << "wash " << wash << ": " << c.why();
        workers.push_back(c.prewashworker);
        ASSERT_TRUE(c.mainwash()) << "wash " << wash << ": " << c.why();
        EXPECT_EQ(c.countfile(), std::to_string(24 + wash) + "\n");
        ASSERT_TRUE(c.podium()) << "wash " << wash << ": " << c.why();
        fills.push_back(c.podiumfill);
    }
    EXPECT_EQ(cars.size(), 3u) << "three different cars";
    EXPECT_EQ(c.countfile(), "26\n");
    EXPECT_EQ(c.game().state.completedcars, 26);
    // The glass rises 4 a car.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_DOUBLE_EQ(fills[0], 96.0);
    EXPECT_DOUBLE_EQ(fills[1], 100.0);
    EXPECT_DOUBLE_EQ(fills[2], 104.0);
    // The worker of 23 and 24 cars is the first one, at 25 the second comes.
    ASSERT_EQ(workers.size(), 3u);
    EXPECT_EQ(workers[0], workers[1]);
    EXPECT_NE(workers[1], workers[2]);
    EXPECT_EQ(c.h().errorCount(), 0u);
}

}  // namespace
}  // namespace roadtest

namespace roadtest {
namespace {

eng::Point middle(const eng::ObjectRef& o) {
    const eng::Bounds b = o->contentBounds();
    return {(b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2};
}

// The laboratory's colour, picked from the hub, tints the next wash; the info scene's gate lets a
// right answer open its link and keeps it shut after a wrong one.
TEST(Road, TheLaboratorysColourTintsTheNextWashAndTheInfoGatePassesAndFails) {
    Child c({}, 23);
    ASSERT_TRUE(c.title()) << c.why();
    auto& hub = c.game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    const eng::Point lab = middle(hub.gfx.at("laboratory"));
    c.h().tap(lab.x, lab.y);
    ASSERT_TRUE(c.waitfor("laboratory")) << c.why();
    auto& L = c.game().loader<game::loadlaboratorymaterial>(game::loadlaboratorymaterial::kName);
    ASSERT_TRUE(c.h().advanceUntil([&] { return L.gfx.at("btn_back")->alpha() == 1.0; }, 6000));
    // Pour from the faucet, mix with the whirler, pick the first colour twice.
    for (const char* key : {"farbzeiger", "wirlerbtn", "colorbtn1", "colorbtn1"}) {
        const eng::ObjectRef o = L.groups.contains(key) ? eng::ObjectRef(L.groups.at(key)) : L.gfx.at(key);
        const eng::Point p = middle(o);
        c.h().tap(p.x, p.y);
        c.h().advance(1500);
    }
    EXPECT_EQ(c.game().state.colorindex1, 4);
    const double r = c.game().state.color_R, g = c.game().state.color_G, b = c.game().state.color_B;
    c.tapon(L.gfx.at("btn_back"));
    ASSERT_TRUE(c.waitfor("gamescreen")) << c.why();
    c.h().advance(3000);
    ASSERT_TRUE(c.wash(0)) << c.why();
    ASSERT_EQ(c.mainwashtint.size(), 3u);
    EXPECT_EQ(c.mainwashtint[0], r);
    EXPECT_EQ(c.mainwashtint[1], g);
    EXPECT_EQ(c.mainwashtint[2], b);

    // The info scene: the rating control behind its gate, once answered right, once wrong.
    const eng::Point shop = middle(hub.groups.at("shop"));
    c.h().tap(shop.x, shop.y);
    ASSERT_TRUE(c.waitfor("infoscreen")) << c.why();
    auto* info = dynamic_cast<game::infoscreen*>(c.engine().scenes().find("infoscreen"));
    auto& I = c.game().loader<game::loadinfoscreenmaterial>(game::loadinfoscreenmaterial::kName);
    ASSERT_TRUE(c.h().advanceUntil([&] { return c.game().state.buttonsactive == 1; }, 8000));
    auto gate = [&](int motive) {
        info->fixgate(3, 2);
        const eng::Point p = middle(I.gfx.at("review"));
        c.h().tap(p.x, p.y);
        ASSERT_TRUE(c.h().advanceUntil([&] { return info->shutter() == game::infoscreen::Shutter::Down; }, 4000));
        c.h().advance(400);
        for (int i = 0; i < 3; ++i) {
            const eng::Point m = middle(I.gfx.at("clickmotive" + std::to_string(motive)));
            c.h().tap(m.x, m.y);
            c.h().advance(600);
        }
    };
    gate(2);
    ASSERT_TRUE(c.h().advanceUntil([&] { return !c.h().linksOpened().empty(); }, 3000)) << "the right answer";
    const std::size_t opened = c.h().linksOpened().size();
    ASSERT_TRUE(c.h().advanceUntil(
        [&] {
            info = dynamic_cast<game::infoscreen*>(c.engine().scenes().find("infoscreen"));
            return c.settled("infoscreen") && info && c.game().state.buttonsactive == 1;
        },
        10000));
    gate(1);
    c.h().advance(3000);
    EXPECT_EQ(c.h().linksOpened().size(), opened) << "a wrong answer opens nothing";
    EXPECT_EQ(c.h().errorCount(), 0u);
}

}  // namespace
}  // namespace roadtest
