/*
 * Checks a palette of colours addressed by positions from 1 to count: the exact channel values,
 * stepping to the next position, the even mix of two colours and the fallback for bad positions.
 * Positions 2 and 16 recur as the default picks, so the mix test builds on the values pinned
 * before it.
 */
#include "game/shell/paintpalette.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/log.hpp"

namespace {

using namespace game::paintpalette;

// Each channel must be the double nearest n / 255; the decimals are that double written out in full.
TEST(PaintPalette, ExactColours) {
    // Rows stand in position order. A row left out would leave zeros at the end of the array,
    // which the exact comparison below would report.
    const Rgba expected[count] = {
        {0, 0.5882352941176471, 1, 1},
        {0, 0.23529411764705882, 1, 1},
        {0.615686274509804, 0.20392156862745098, 1, 1},
        {0.8941176470588236, 0.39215686274509803, 1, 1},
        {1, 0.47843137254901963, 0.8705882352941177, 1},
        {1, 0.2196078431372549, 0.5686274509803921, 1},
        {1, 0.10196078431372549, 0.29411764705882354, 1},
        {0.9490196078431372, 0, 0, 1},
        {1, 0.3607843137254902, 0.10980392156862745, 1},
        {1, 0.6196078431372549, 0.16862745098039217, 1},
        {1, 0.792156862745098, 0.2901960784313726, 1},
        {1, 0.9176470588235294, 0.3568627450980392, 1},
        {1, 0.9803921568627451, 0.47843137254901963, 1},
        {0.9019607843137255, 1, 0.3686274509803922, 1},
        {0.7607843137254902, 1, 0.24313725490196078, 1},
        {0.4, 1, 0.07450980392156863, 1},
        {0, 1, 0.5882352941176471, 1},
        {0.12941176470588237, 1, 0.803921568627451, 1},
        {0.12941176470588237, 1, 0.9294117647058824, 1},
        {1, 1, 1, 1},
        {0.09803921568627451, 0.08627450980392157, 0.08235294117647059, 1},
    };
    // Positions start at 1 and the array at 0, hence p - 1.
    for (int p = 1; p <= count; ++p) EXPECT_EQ(colour(p), expected[p - 1]) << "position " << p;
}

TEST(PaintPalette, TubesShowTheDefaultPicks) {
    EXPECT_EQ(colour(2), (Rgba{0, 60 / 255.0, 255 / 255.0, 1}));
    EXPECT_EQ(colour(16), (Rgba{102 / 255.0, 255 / 255.0, 19 / 255.0, 1}));
}

TEST(PaintPalette, NextWrapsFromLastToFirst) {
    const std::pair<int, int> cases[] = {{1, 2}, {2, 3}, {20, 21}, {21, 1}};
    for (const auto& [p, after] : cases) EXPECT_EQ(next(p), after) << "next(" << p << ")";

    // Pressing a button 21 times walks every colour once and comes back.
    std::set<int> seen;
    // The walk starts in the middle so that it has to cross the wrap: five steps reach 21, the
    // sixth gives 1. Ending on 16 with count distinct positions seen rules out a shorter loop.
    int p = 16;
    for (int i = 0; i < count; ++i) {
        p = next(p);
        seen.insert(p);
    }
    EXPECT_EQ(p, 16);
    EXPECT_EQ(seen.size(), static_cast<size_t>(count));
}

TEST(PaintPalette, EvenMix) {
    // Each channel is the plain mean: (0 + 102) / 2 = 51, (60 + 255) / 2 = 157.5 and (255 + 19) /
    // 2 = 137. The half in green shows that the mix is not rounded to whole 255ths.
    const Rgba m = mix(2, 16);
    EXPECT_DOUBLE_EQ(m.r, 51 / 255.0);
    EXPECT_DOUBLE_EQ(m.g, 157.5 / 255.0);
    EXPECT_DOUBLE_EQ(m.b, 137 / 255.0);
    EXPECT_EQ(m.a, 1.0);
    for (int p = 1; p <= count; ++p) EXPECT_EQ(mix(p, p), colour(p)) << "position " << p;
}

TEST(PaintPalette, DefaultWashColourIsNotTheDefaultMix) {
    // The default wash colour is a constant of its own; deriving it from the default picks would
    // give 51, 157.5, 137 instead of 22, 119, 228.
    EXPECT_EQ(kDefaultWashColour, (Rgba{22 / 255.0, 119 / 255.0, 228 / 255.0, 1}));
    EXPECT_NE(kDefaultWashColour, mix(2, 16));
}

TEST(PaintPalette, BadPositionLogsAndFallsBack) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it must be replaced before the test
    // returns. Each line is copied because a string_view does not own its text.
    eng::setLogSink([&](std::uint64_t, std::string_view line) { lines.emplace_back(line); });
    EXPECT_EQ(colour(0), colour(1));
    EXPECT_EQ(colour(22), colour(1));
    // A bad position gives 1 itself, not the successor of 1.
    EXPECT_EQ(next(-3), 1);
    eng::setLogSink({});
    // One line for each of the three bad calls; the valid colour(1) calls add none.
    EXPECT_EQ(lines.size(), 3u);
}

}  // namespace
