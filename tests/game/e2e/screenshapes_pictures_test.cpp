// Every screen shape drawn: each scene as it settles on a 4:3, 3:2, 16:9, 19.5:9 and 21:9 window
// (480 pixels wide, through the offscreen OpenGL renderer), compared with reference pictures. On
// each picture the letterbox bars are black over all that lies outside the 570 x 360 artwork and
// nowhere inside it, and the controls a child needs are drawn, uncovered, inside the window.
//
// One game per shape: the title pans to the hub, the play button leads to the car selection and
// its start button to the pre-wash; the wash scenes hand on to the next through the transit the
// iris ends in; the podium's button, the laboratory and the shop are tapped as a child taps them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "game/carselection/loadcarselectionstuff.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/info/loadinfoscreenmaterial.hpp"
#include "game/lab/loadlaboratorymaterial.hpp"
#include "game/shell/gamestate.hpp"
#include "game/shell/loadnextscene.hpp"
#include "game/washbay/iriscover.hpp"
#include "game/washbay/mainwash/loadmainwashmaterials.hpp"
#include "game/washbay/mainwash/mainwash.hpp"
#include "game/washbay/podium/loadsiegertreppematerial.hpp"
#include "game/washbay/prewash/loadprewashstuff.hpp"
#include "support/harness.hpp"
#include "support/offscreen_engine.hpp"
#include "support/picture_compare.hpp"

namespace {

struct Shape {
    const char* name;
    int w, h;
};
void PrintTo(const Shape& s, std::ostream* os) { *os << s.name << " " << s.w << "x" << s.h; }

// Clouds, stars, smoke, confetti and the worker move every frame; a loose share absorbs them while
// a missing, moved or miscoloured picture still fails.
constexpr support::PictureTolerance kScene{24, 0.05};

// The artwork's edges in content units: 570 wide about x = 240.
constexpr double kArtLeft = -45.0, kArtRight = 525.0;

bool black(const support::Rgba8& p) { return p.r == 0 && p.g == 0 && p.b == 0; }

// The stage and the top level kept from the renderer, and no frame read back, while it stands.
struct Unseen {
    explicit Unseen(eng::Engine& e) : e_(e) {
        e_.stage()->setVisible(false);
        e_.topLevel()->setVisible(false);
        keep(false);
    }
    ~Unseen() {
        e_.stage()->setVisible(true);
        e_.topLevel()->setVisible(true);
        keep(true);
    }
    void keep(bool on) {
        if (auto* r = dynamic_cast<support::OffscreenEngineRenderer*>(&e_.renderer())) r->sdl().setKeepFrames(on);
    }
    eng::Engine& e_;
};

// The frame drawn afresh without stepping the game (the clock and every tween stand still).
eng::RgbaImage redraw(eng::Engine& e) {
    eng::RgbaImage out;
    e.renderer().drawFrame(*e.stage(), *e.topLevel(), e.letterbox());
    EXPECT_TRUE(e.renderer().readPixels(out));
    return out;
}

// Every whole pixel column outside the artwork is exactly the bars' black, and the columns just
// inside its edges are not (no bar reaches over the artwork).
::testing::AssertionResult barsCoverTheOutside(const eng::RgbaImage& f, const eng::Letterbox& l) {
    const int left = static_cast<int>(std::floor(l.toPixelX(kArtLeft)));  // columns 0..left-1 are outside
    const int right = static_cast<int>(std::ceil(l.toPixelX(kArtRight)));  // columns right..w-1 are outside
    for (int x = 0; x < f.w; ++x) {
        if (x >= left && x < right) continue;
        for (int y = 0; y < f.h; ++y)
            if (const support::Rgba8 p = support::pixelAt(f, x, y); !black(p))
                return ::testing::AssertionFailure() << "outside the artwork at (" << x << ", " << y << ") shows ("
                                                     << p.r << ", " << p.g << ", " << p.b << "), not the bars' black";
    }
    for (const int x : {std::max(left + 1, 0), std::min(right - 2, f.w - 1)}) {
        int lit = 0;
        for (int y = 0; y < f.h; ++y) lit += black(support::pixelAt(f, x, y)) ? 0 : 1;
        if (lit < f.h / 2)
            return ::testing::AssertionFailure() << "column " << x << ", inside the artwork, is black in "
                                                 << f.h - lit << " of " << f.h << " rows";
    }
    return ::testing::AssertionSuccess();
}

enum class Reach {
    whole,  // wholly inside the window
    strip,  // the buttons at the artwork's side edges, the hanging handle: a finger's strip at least
};

// Whether a control is seen inside the window: hidden for one redraw, at least a tenth of its
// on-screen rectangle changes against `with`, the frame with everything shown (nothing stands over
// it, no bar hides it), and no more than a tenth of its rectangle's width or height runs past any
// edge of the window (pictures keep a transparent margin). The side-edge buttons need only show a
// strip at least 6 pixels wide.
::testing::AssertionResult seen(eng::Engine& e, const eng::RgbaImage& with, const eng::ObjectRef& o,
                                const std::string& what, Reach reach) {
    if (!o) return ::testing::AssertionFailure() << what << " is missing";
    if (!o->isVisible() || o->alpha() <= 0.0) return ::testing::AssertionFailure() << what << " is hidden";
    const eng::Letterbox& l = e.letterbox();
    const eng::Bounds b = o->contentBounds();
    const double x0 = l.toPixelX(b.xMin), x1 = l.toPixelX(b.xMax), y0 = l.toPixelY(b.yMin), y1 = l.toPixelY(b.yMax);
    const int px0 = std::max(0, static_cast<int>(std::ceil(x0))), px1 = std::min(l.pixelW, static_cast<int>(x1));
    const int py0 = std::max(0, static_cast<int>(std::ceil(y0))), py1 = std::min(l.pixelH, static_cast<int>(y1));
    std::ostringstream where;
    where << " (pixels x " << x0 << ".." << x1 << ", y " << y0 << ".." << y1 << " of " << l.pixelW << " x "
          << l.pixelH << ")";
    const double slackX = 0.1 * (x1 - x0) + 1.0, slackY = 0.1 * (y1 - y0) + 1.0;
    const bool inside = reach == Reach::whole
                            ? x0 >= -slackX && x1 <= l.pixelW + slackX && y0 >= -slackY && y1 <= l.pixelH + slackY
                            : px1 - px0 >= 6 && py1 - py0 >= 6;
    if (!inside)
        return ::testing::AssertionFailure() << what << " runs out of the window" << where.str();
    o->setVisible(false);
    const eng::RgbaImage without = redraw(e);
    o->setVisible(true);
    int changed = 0;
    for (int y = py0; y < py1; ++y)
        for (int x = px0; x < px1; ++x) {
            const support::Rgba8 p = support::pixelAt(with, x, y), q = support::pixelAt(without, x, y);
            changed += (std::abs(p.r - q.r) > 24 || std::abs(p.g - q.g) > 24 || std::abs(p.b - q.b) > 24) ? 1 : 0;
        }
    const int area = (px1 - px0) * (py1 - py0);
    if (changed * 10 < area)
        return ::testing::AssertionFailure() << what << " shows in only " << changed << " of its " << area
                                             << " pixels" << where.str();
    return ::testing::AssertionSuccess();
}

// Whether a control not yet shown will stand wholly inside the window.
::testing::AssertionResult placed(eng::Engine& e, const eng::ObjectRef& o, const std::string& what) {
    if (!o) return ::testing::AssertionFailure() << what << " is missing";
    const eng::Letterbox& l = e.letterbox();
    const eng::Bounds b = o->contentBounds();
    if (l.toPixelX(b.xMin) >= -1.0 && l.toPixelX(b.xMax) <= l.pixelW + 1.0 && l.toPixelY(b.yMin) >= -1.0 &&
        l.toPixelY(b.yMax) <= l.pixelH + 1.0)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << what << " at content x " << b.xMin << ".." << b.xMax << ", y " << b.yMin
                                         << ".." << b.yMax << " runs out of the window";
}

class ScreenShapePictures : public ::testing::TestWithParam<Shape> {
  protected:
    void SetUp() override {
        support::HarnessOptions o = support::scenePictureOptions();
        o.pixelW = GetParam().w;
        o.pixelH = GetParam().h;
        h_ = std::make_unique<support::Harness>(o);
        if (!h_->pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
        std::ofstream(h_->documents() / "washedcarsfree.txt") << "20\n";
        h_->bootGame();
    }
    eng::Engine& engine() { return h_->engine(); }
    game::Game& game() { return h_->game(); }

    bool settled(const std::string& name) {
        auto& s = engine().scenes();
        return s.current() == name && !s.isMoving() && !s.hasPendingMove();
    }
    // Steps the game until pred holds, or for ms. Only the pictures taken are drawn: in between
    // the stage is hidden from the renderer (what the game does never depends on it being drawn),
    // which keeps software OpenGL from drawing thousands of frames no one looks at.
    bool until(const std::function<bool()>& pred, double ms) {
        const Unseen unseen(engine());
        return h_->advanceUntil(pred, ms);
    }
    void wait(double ms) {
        const Unseen unseen(engine());
        h_->advance(ms);
    }
    bool reach(const std::string& scene, double ms = 20000) { return until([&] { return settled(scene); }, ms); }
    // Back in the hub, settled, a tap on a building leads into its scene.
    bool enterfromhub(const std::string& building, const std::string& scene) {
        if (!reach("gamescreen")) return false;
        wait(3000);
        tapon(game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName).gfx.at(building));
        return reach(scene);
    }
    // Until a control that fades in stands visible at full opacity.
    bool shown(const eng::ObjectRef& o, double ms) {
        return until([&] { return o->isVisible() && o->alpha() >= 1.0; }, ms);
    }
    void tapon(const eng::ObjectRef& o) {
        const eng::Bounds b = o->contentBounds();
        h_->tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    }

    // The picture of the scene now standing: its reference, and the bars.
    void picture(const std::string& scene) {
        SCOPED_TRACE(scene);
        frame_ = redraw(engine());
        const eng::RgbaImage& frame = frame_;
        ASSERT_EQ(frame.w, GetParam().w);
        ASSERT_EQ(frame.h, GetParam().h);
        EXPECT_TRUE(support::matchesGolden(frame, "shape_" + scene + "_" + GetParam().name, kScene));
        EXPECT_TRUE(barsCoverTheOutside(frame, engine().letterbox()));
    }
    // A wash scene hands on as its iris does once closed: the black rectangle over the transit.
    void transitto(const std::string& scene) {
        eng::ObjectRef rect = game::makeblackrect(game());
        rect->toFront();
        game().state.nextscene = scene;
        game().gotoScene("loadnextscene", {eng::SceneEffect::Fade, game::transitFadeMs, game::transitDelayMs});
    }

    // On the picture just taken: a control drawn, uncovered, in the window.
    ::testing::AssertionResult shows(const eng::ObjectRef& o, const std::string& what, Reach reach = Reach::whole) {
        return seen(engine(), frame_, o, what, reach);
    }

    std::unique_ptr<support::Harness> h_;
    eng::RgbaImage frame_;
};

TEST_P(ScreenShapePictures, EverySceneAsItSettles) {
    eng::Engine& e = engine();
    // The title, risen with the logo on its chain: it moves the whole stage, the bars with it.
    ASSERT_TRUE(reach("startscreen", 3000));
    wait(5000);
    picture("title");

    // It pans on to the hub by itself.
    ASSERT_TRUE(reach("gamescreen", 40000));
    wait(3000);
    picture("hub");
    auto& hub = game().loader<game::loadgamescreenstuff>(game::loadgamescreenstuff::kName);
    EXPECT_TRUE(shows(hub.gfx.at("btn_play"), "the hub's play button"));
    EXPECT_TRUE(shows(hub.gfx.at("laboratory"), "the laboratory"));
    EXPECT_TRUE(shows(hub.gfx.at("shopfront"), "the shop"));

    tapon(hub.gfx.at("btn_play"));
    ASSERT_TRUE(reach("carselectionscreen"));
    wait(4000);  // the start button has slid in
    picture("carselection");
    auto& C = game().loader<game::loadcarselectionstuff>(game::loadcarselectionstuff::kName);
    EXPECT_TRUE(shows(C.gfx.at("btn_startwash"), "the start button"));
    // The info button stands at the artwork's right edge as the back button at its left.
    EXPECT_TRUE(shows(C.gfx.at("btn_info"), "the info button", Reach::strip));
    EXPECT_TRUE(shows(C.gfx.at("btn_back"), "the back button", Reach::strip));

    tapon(C.gfx.at("btn_startwash"));
    ASSERT_TRUE(reach("prewash"));
    auto& P = game().loader<game::loadprewashstuff>(game::loadprewashstuff::kName);
    const eng::ObjectRef pback = P.gfx.at("btn_back");
    ASSERT_TRUE(shown(pback, 12000));
    wait(500);
    picture("prewash");
    EXPECT_TRUE(shows(pback, "the back button", Reach::strip));
    for (const char* key : {"lefttire", "righttire", "thecar"}) EXPECT_TRUE(shows(P.gfx.at(key), key));
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(shows(P.bars[i].group, "fill bar " + std::to_string(i + 1)));

    transitto("mainwash");
    ASSERT_TRUE(reach("mainwash"));
    auto* wash = dynamic_cast<game::mainwash*>(e.scenes().find("mainwash"));
    ASSERT_NE(wash, nullptr);
    ASSERT_TRUE(until([&] { return wash->backbuttonlive(); }, 12000));
    wait(2000);
    picture("mainwash");
    auto& M = game().loader<game::loadmainwashmaterials>(game::loadmainwashmaterials::kName);
    EXPECT_TRUE(shows(M.btn_back, "the back button", Reach::strip));
    for (const char* key : {"lefttire", "righttire", "thecar"}) EXPECT_TRUE(shows(M.gfx.at(key), key));
    // Seven step buttons have dropped in; the eighth shows once the seventh is done.
    for (const game::StepButton& b : M.buttons)
        EXPECT_TRUE(b.id < 8 ? shows(b.group, "step button " + std::to_string(b.id))
                             : placed(e, b.group, "step button 8"));

    transitto("siegertreppe");
    ASSERT_TRUE(reach("siegertreppe"));
    auto& S = game().loader<game::loadsiegertreppematerial>(game::loadsiegertreppematerial::kName);
    const eng::ObjectRef next = S.gfx.at("nextbutton");
    ASSERT_TRUE(shown(next, 30000));
    picture("podium");
    EXPECT_TRUE(shows(next, "the next button"));
    EXPECT_TRUE(shows(S.gfx.at("glas_back"), "the glass"));

    tapon(next);
    ASSERT_TRUE(enterfromhub("laboratory", "laboratory"));
    auto& L = game().loader<game::loadlaboratorymaterial>(game::loadlaboratorymaterial::kName);
    const eng::ObjectRef lback = L.gfx.at("btn_back");
    ASSERT_TRUE(shown(lback, 10000));
    picture("laboratory");
    EXPECT_TRUE(shows(lback, "the back button", Reach::strip));
    for (const char* key : {"colorbtn1", "colorbtn2", "wirlerbtn", "btn_left", "btn_right"})
        EXPECT_TRUE(shows(L.gfx.at(key), key));
    EXPECT_TRUE(shows(L.groups.at("farbzeiger"), "the pouring lever"));
    // The corner bottle's window shows the mix of the two colours: the wash's colour.
    EXPECT_TRUE(shows(L.groups.at("mycontainer"), "the corner bottle's window"));

    h_->back();
    ASSERT_TRUE(enterfromhub("shopfront", "infoscreen"));
    auto& I = game().loader<game::loadinfoscreenmaterial>(game::loadinfoscreenmaterial::kName);
    const eng::ObjectRef iback = I.gfx.at("btn_back");
    ASSERT_TRUE(shown(iback, 10000));
    picture("info");
    EXPECT_TRUE(shows(iback, "the back button", Reach::strip));
    for (const char* key : {"support", "facebook", "twitter", "review"}) EXPECT_TRUE(shows(I.gfx.at(key), key));
    // The shutter's handle hangs from the top edge on its cord.
    EXPECT_TRUE(shows(I.gfx.at("rollohandle"), "the shutter's handle", Reach::strip));
    EXPECT_TRUE(shows(I.gfx.at("tv_front"), "the television"));

    EXPECT_EQ(h_->errorCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Shapes, ScreenShapePictures,
                         ::testing::Values(Shape{"4x3", 480, 360}, Shape{"3x2", 480, 320}, Shape{"16x9", 480, 270},
                                           Shape{"19_5x9", 480, 222}, Shape{"21x9", 480, 206}),
                         [](const ::testing::TestParamInfo<Shape>& i) { return std::string(i.param.name); });

}  // namespace
