// The sky stars: each scene's band on screens of several shapes, the title's shift, the draw order
// around the re-seed, the timing of a cycle, and the end at hide.
#include "game/shell/skystars.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "shell_fixture.hpp"

namespace {

using shelltest::kFrame;
using shelltest::ShellFixture;

class SkyStarsTest : public ShellFixture {
  protected:
    std::unique_ptr<game::SkyStars> makeField(const std::string& scene, eng::ScopeToken scope) {
        const game::StarBand band = game::starband(scene);
        return std::make_unique<game::SkyStars>(
            game(), game::makestars(game(), h_->engine().newGroup(h_->engine().stage()), band.count), band,
            scope);
    }
};

TEST_F(SkyStarsTest, StarsAreBuiltInvisibleAndAdditive) {
    boot();
    const auto stars = game::makestars(game(), h_->engine().newGroup(h_->engine().stage()), 3);
    ASSERT_EQ(stars.size(), 3u);
    for (const auto& s : stars) {
        auto img = std::dynamic_pointer_cast<eng::Image>(s);
        ASSERT_NE(img, nullptr);
        EXPECT_EQ(img->picture()->path, "images/particles/p_star.png");
        EXPECT_EQ(img->width(), 64);
        EXPECT_EQ(img->height(), 64);
        EXPECT_EQ(img->blendMode(), eng::BlendMode::Add);
        EXPECT_EQ(img->alpha(), 0.0);
        EXPECT_EQ(img->xScale(), 0.05);
        EXPECT_EQ(img->yScale(), 0.05);
    }
}

TEST_F(SkyStarsTest, BandsBySceneAndScreenShape) {
    const struct {
        int pixelW, pixelH;
        double soX, soY;
    } screens[] = {
        {480, 320, 0, 0}, {1024, 768, 0, -20}, {2436, 1125, -(2436 / (1125 / 320.0) - 480) / 2, 0}};
    const struct {
        const char* scene;
        int count;
        double fraction;
    } scenes[] = {{"startscreen", 7, 1.0},
                  {"gamescreen", 7, 0.65},
                  {"carselectionscreen", 7, 0.4},
                  {"prewash", 12, 0.5},
                  {"mainwash", 12, 0.5}};
    for (const auto& sc : screens) {
        support::HarnessOptions o = harnessOptions();
        o.pixelW = sc.pixelW;
        o.pixelH = sc.pixelH;
        boot(o);
        ASSERT_NEAR(game().soX(), sc.soX, 1e-9);
        ASSERT_NEAR(game().soY(), sc.soY, 1e-9);
        for (const auto& s : scenes) {
            SCOPED_TRACE(std::string(s.scene) + " on " + std::to_string(sc.pixelW) + "x" +
                         std::to_string(sc.pixelH));
            auto field = makeField(s.scene, game().lifetoken());
            EXPECT_EQ(static_cast<int>(field->stars().size()), s.count);
            // Every whole number from the visible left edge across the visible width, and from the
            // visible top down to the band's fraction plus the top margin.
            const double xMin = sc.soX, xMax = sc.soX + std::floor(480 - 2 * sc.soX);
            const double yMin = sc.soY, yMax = sc.soY + std::floor(s.fraction * 320 - 2 * sc.soY);
            double lowX = 1e9, highX = -1e9, lowY = 1e9, highY = -1e9;
            for (int n = 0; n < 6000; ++n) {
                h_->engine().random().seedInt(static_cast<std::uint64_t>(n) + 1);
                field->animatestar(1);
                const eng::ObjectRef& star = field->stars()[0];
                lowX = std::min(lowX, star->x());
                highX = std::max(highX, star->x());
                lowY = std::min(lowY, star->y());
                highY = std::max(highY, star->y());
                const double steps = star->x() - sc.soX;
                ASSERT_NEAR(steps, std::round(steps), 1e-9) << "whole steps from the edge";
            }
            EXPECT_EQ(lowX, xMin);
            EXPECT_EQ(highX, xMax);
            EXPECT_EQ(lowY, yMin);
            EXPECT_EQ(highY, yMax);
            EXPECT_EQ(field->range().xMax, xMax);
            EXPECT_EQ(field->range().yMax, yMax);
            h_->engine().tweens().cancelAll();
        }
    }
}

TEST_F(SkyStarsTest, TitleBandMovesDownOneVisibleHeightOnceThePanStarts) {
    support::HarnessOptions o = harnessOptions();
    o.pixelW = 1024;
    o.pixelH = 768;  // soY = -20, visible height 360
    boot(o);
    auto title = makeField("startscreen", game().lifetoken());
    auto hub = makeField("gamescreen", game().lifetoken());
    EXPECT_EQ(title->k(), 0.0);
    EXPECT_EQ(title->range().yMin, -20.0);
    EXPECT_EQ(title->range().yMax, -20.0 + 360.0);
    title->setpanned(true);
    hub->setpanned(true);  // only the title's band follows the pan
    EXPECT_EQ(title->k(), 360.0);
    EXPECT_EQ(title->range().yMin, 340.0);
    EXPECT_EQ(title->range().yMax, 700.0);
    EXPECT_EQ(hub->k(), 0.0);
    for (int n = 0; n < 50; ++n) {
        h_->engine().random().seedInt(static_cast<std::uint64_t>(n) + 7);
        title->animatestar(2);
        EXPECT_GE(title->stars()[1]->y(), 340.0);
        EXPECT_LE(title->stars()[1]->y(), 700.0);
    }
}

TEST_F(SkyStarsTest, CyclesBegunWithinOneSecondRepeatEachOther) {
    // The place is drawn before the re-seed and the fade-in delay after it, so each cycle that
    // follows another's re-seed in the same second draws the same duration, place and delay.
    boot();
    auto field = makeField("prewash", game().lifetoken());
    field->animatestar(1);
    field->animatestar(2);
    field->animatestar(3);
    const auto& s = field->stars();
    EXPECT_EQ(s[1]->x(), s[2]->x());
    EXPECT_EQ(s[1]->y(), s[2]->y());
    EXPECT_FALSE(s[0]->x() == s[1]->x() && s[0]->y() == s[1]->y())
        << "the first cycle drew before any re-seed";
    // Both light up together: same delay, same duration.
    h_->advance(25);
    EXPECT_GT(s[1]->alpha(), 0.0);
    EXPECT_EQ(s[1]->alpha(), s[2]->alpha());
    h_->advance(2000);
    EXPECT_EQ(s[1]->alpha(), s[2]->alpha());
}

TEST_F(SkyStarsTest, CycleTimingAndTheEndAtHide) {
    boot();
    eng::Scope visit;
    auto field = makeField("mainwash", visit.token());
    for (const auto& s : field->stars()) EXPECT_EQ(s->alpha(), 0.0);
    const double start = h_->now();
    field->start();
    const int n = static_cast<int>(field->stars().size());
    std::vector<std::vector<double>> begun(n);
    std::vector<double> lastScale(n, 0.05);
    h_->advanceUntil(
        [&] {
            for (int i = 1; i <= n; ++i)
                while (static_cast<int>(begun[i - 1].size()) < field->cycles(i))
                    begun[i - 1].push_back(h_->now());
            return false;
        },
        30000);
    for (int i = 0; i < n; ++i) {
        SCOPED_TRACE("star " + std::to_string(i + 1));
        ASSERT_GE(begun[i].size(), 3u);
        // The first light-up call comes 3 to 1200 ms after the start.
        EXPECT_GE(begun[i][0] - start, 3 - 1e-6);
        EXPECT_LE(begun[i][0] - start, 1200 + kFrame);
        // A cycle lasts D + (1..20) + (40..190) ms with D in 766..6455, plus frame rounding of
        // its four steps.
        for (std::size_t k = 1; k < begun[i].size(); ++k) {
            const double length = begun[i][k] - begun[i][k - 1];
            EXPECT_GE(length, 766 + 1 + 40 - 1e-6);
            EXPECT_LE(length, 6455 + 20 + 190 + 3 * kFrame);
        }
    }
    // The scene hides: its clean-up cancels the registries and every tween; nothing moves again.
    visit.close();
    game().cancelAllTimers();
    h_->engine().tweens().cancelAll();
    game().cancelAllTransitions();
    std::vector<std::pair<double, double>> where;
    for (const auto& s : field->stars()) where.emplace_back(s->alpha(), s->x());
    std::vector<int> counts;
    for (int i = 1; i <= n; ++i) counts.push_back(field->cycles(i));
    h_->advance(8000);
    for (int i = 1; i <= n; ++i) {
        EXPECT_EQ(field->cycles(i), counts[i - 1]);
        EXPECT_EQ(field->stars()[i - 1]->alpha(), where[i - 1].first);
        EXPECT_EQ(field->stars()[i - 1]->x(), where[i - 1].second);
    }
}

TEST_F(SkyStarsTest, RegistriesStayBoundedOverALongVisit) {
    boot();
    auto field = makeField("prewash", game().lifetoken());
    field->start();
    std::size_t largest = 0;
    h_->advanceUntil(
        [&] {
            largest = std::max(largest, game().transitionStash.size());
            return false;
        },
        5 * 60 * 1000);
    // 12 stars for five minutes add about 1400 tweens; at most 12 are live at any time.
    EXPECT_LT(largest, 100u);
}

}  // namespace
