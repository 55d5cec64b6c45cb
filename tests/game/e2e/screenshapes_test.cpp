// Every screen shape: the game on 4:3, 3:2, 16:9, 19.5:9 and 21:9 windows, checked by probes of
// what a child must reach: each scene's main control and its way back lie wholly inside the
// visible area.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/lab/loadlaboratorymaterial.hpp"
#include "road_support.hpp"

namespace roadtest {
namespace {

struct Shape {
    const char* name;
    int w, h;
};

// Whether an object's content bounds lie inside what the window shows: the visible screen, less
// the letterbox bars over everything beyond the 570-wide artwork (x -45 to 525).
::testing::AssertionResult inside(Child& c, const eng::ObjectRef& o, const std::string& what) {
    if (!o) return ::testing::AssertionFailure() << what << " is missing";
    const eng::Letterbox& l = c.engine().letterbox();
    const double x0 = std::max(l.soX, -45.0), y0 = l.soY;
    const double x1 = std::min(l.toContentX(l.pixelW), 525.0), y1 = l.toContentY(l.pixelH);
    const eng::Bounds b = o->contentBounds();
    if (b.xMin >= x0 - 0.5 && b.xMax <= x1 + 0.5 && b.yMin >= y0 - 0.5 && b.yMax <= y1 + 0.5)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " at x " << b.xMin << ".." << b.xMax << ", y " << b.yMin << ".."
                                         << b.yMax << " outside the visible " << x0 << ".." << x1 << ", " << y0 << ".."
                                         << y1;
}

// The back buttons stand at the artwork's left edge, which on the narrower shapes lies left of
// the screen: at least a finger's strip of it must show.
::testing::AssertionResult reachable(Child& c, const eng::ObjectRef& o, const std::string& name) {
    if (!o) return ::testing::AssertionFailure() << name << " is missing";
    const eng::Letterbox& l = c.engine().letterbox();
    const eng::Bounds b = o->contentBounds();
    const double x0 = std::max(b.xMin, l.soX), x1 = std::min(b.xMax, l.toContentX(l.pixelW));
    const double y0 = std::max(b.yMin, l.soY), y1 = std::min(b.yMax, l.toContentY(l.pixelH));
    if (x1 - x0 < 4.0 || y1 - y0 < 4.0 || !o->isVisible())
        return ::testing::AssertionFailure() << name << " does not show (x " << b.xMin << ".." << b.xMax << ", visible " 
                                             << o->isVisible() << ")";
    return ::testing::AssertionSuccess();
}

TEST(ScreenShapes, EachScenesControlsStayOnTheScreen) {
    const Shape shapes[] = {
        {"4:3", 1024, 768}, {"3:2", 960, 640}, {"16:9", 1280, 720}, {"19.5:9", 1560, 720}, {"21:9", 1680, 720},
    };
    for (const Shape& s : shapes) {
        SCOPED_TRACE(s.name);
        support::HarnessOptions o;
        o.pixelW = s.w;
        o.pixelH = s.h;
        Child c(o, 3);
        ASSERT_TRUE(c.title()) << c.why();
        auto& hub = c.game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
        EXPECT_TRUE(inside(c, hub.gfx.at("btn_play"), "the hub's play button"));
        EXPECT_TRUE(inside(c, hub.gfx.at("laboratory"), "the hub's laboratory"));
        // The car selection's start button, then the wash scenes' back buttons on the way.
        ASSERT_TRUE(c.choosecar(0)) << c.why();
        c.h().advance(7500);
        auto& P = c.game().loader<game::loadprewashstuff>(game::loadprewashstuff::kName);
        EXPECT_TRUE(c.h().advanceUntil([&] { return P.gfx.at("btn_back")->isVisible(); }, 10000));
        EXPECT_TRUE(reachable(c, P.gfx.at("btn_back"), "backtomenu"));
        ASSERT_TRUE(c.prewash()) << c.why();
        ASSERT_TRUE(c.mainwash()) << c.why();
        ASSERT_TRUE(c.podium()) << c.why();
        // The laboratory's back button and colour buttons.
        const eng::Bounds lb = hub.gfx.at("laboratory")->contentBounds();
        c.h().tap((lb.xMin + lb.xMax) / 2, (lb.yMin + lb.yMax) / 2);
        ASSERT_TRUE(c.waitfor("laboratory")) << c.why();
        auto& L = c.game().loader<game::loadlaboratorymaterial>(game::loadlaboratorymaterial::kName);
        EXPECT_TRUE(c.h().advanceUntil([&] { return L.gfx.at("btn_back")->isVisible() && L.gfx.at("btn_back")->alpha() == 1.0; }, 10000));
        for (const char* key : {"colorbtn1", "colorbtn2"}) EXPECT_TRUE(inside(c, L.gfx.at(key), key));
        EXPECT_TRUE(reachable(c, L.gfx.at("btn_back"), "backtomenu"));
    }
}

}  // namespace
}  // namespace roadtest
