// The shop as a player sees it, drawn with the built assets through the offscreen OpenGL
// renderer: the shutter lowered over the shop with a gate on it. Clock and seeds are the
// harness's own, so every run draws the same frame.
#include <gtest/gtest.h>

#include "game/info/infoscreen.hpp"
#include "game/info/loadinfoscreenmaterial.hpp"
#include "game/shell/gamestate.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

bool settled(support::Harness& h, const std::string& name) {
    auto& s = h.engine().scenes();
    return s.current() == name && !s.isMoving() && !s.hasPendingMove();
}

TEST(ScenePictures, InfoShutterLoweredWithTheGate) {
    support::Harness h(support::scenePictureOptions());
    if (!h.pictures()) GTEST_SKIP() << "no offscreen OpenGL renderer here";
    ASSERT_TRUE(h.bootToTitle());
    h.game().gotoScene("infoscreen", {eng::SceneEffect::None, 10, 0});
    ASSERT_TRUE(h.advanceUntil([&] { return settled(h, "infoscreen") && h.game().state.buttonsactive == 1; }, 4000));
    auto* info = dynamic_cast<game::infoscreen*>(h.engine().scenes().find("infoscreen"));
    ASSERT_NE(info, nullptr);
    info->fixgate(4, 3);
    auto& L = h.game().loader<game::loadinfoscreenmaterial>(game::loadinfoscreenmaterial::kName);
    const eng::Bounds b = L.gfx.at("facebook")->contentBounds();
    h.tap((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    ASSERT_TRUE(h.advanceUntil([&] { return info->shutter() == game::infoscreen::Shutter::Down; }, 4000));
    h.advance(600);  // the gate has faded in
    eng::RgbaImage frame;
    ASSERT_TRUE(h.frame(frame));
    EXPECT_TRUE(support::matchesGolden(frame, "scene_info_gate", {24, 0.03}));
    EXPECT_EQ(h.errorCount(), 0u);
}

}  // namespace
