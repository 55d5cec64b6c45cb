// The laboratory's assets in the built resource tree: the pictures and sheets at the sizes and
// grids the loader draws them at, the two glug and whirr loops, the gauge's emitter file, and
// the pipeline's list of them. The toys must also give the outline tracer something to follow.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/picture.hpp"
#include "engine/physics/outline_trace.hpp"
#include "support/asset_checks.hpp"

namespace {

using support::AssetPicture;
using support::AssetSound;

// Builds the picture table on the first call and hands out the same table afterwards. It is a
// function rather than a plain array because the toy rows are generated in a loop.
const std::vector<AssetPicture>& pictures() {
    static const std::vector<AssetPicture> rows = [] {
        std::vector<AssetPicture> r = {
            {"images/laboratory/background.png", 570, 360},
            {"images/laboratory/table.png", 393, 64},
            {"images/laboratory/eckbottle_back.png", 199, 88},
            {"images/laboratory/eckbottle_front.png", 199, 88},
            {"images/laboratory/water-fill.png", 64, 64},
            {"images/laboratory/bottlehalter.png", 76, 51},
            {"images/laboratory/glasback.png", 250, 136},
            {"images/laboratory/glas.png", 250, 136},
            {"images/laboratory/glasfront.png", 250, 136},
            {"images/laboratory/wirlersheet.png", 312, 48, 78, 24, 8},
            {"images/laboratory/colresult.png", 59, 80},
            {"images/laboratory/farbzeiger.png", 59, 80},
            {"images/laboratory/electricitysheet.png", 512, 190, 64, 38, 32},
            {"images/laboratory/weiterbox.png", 66, 69},
            {"images/laboratory/weiterbtn.png", 54, 54},
            {"images/laboratory/colorbtn.png", 64, 51},
            {"images/laboratory/bottle_left_1_back.png", 62, 103},
            {"images/laboratory/bottle_left_colors.png", 62, 103},
            {"images/laboratory/bottle_left_1.png", 62, 103},
            {"images/laboratory/filler_bg.png", 70, 72},
            {"images/laboratory/filler_front.png", 70, 72},
            {"images/laboratory/wirlerbtn.png", 88, 62},
            {"images/laboratory/arrow_left.png", 43, 78},
            {"images/laboratory/arrow_right.png", 43, 78},
        };
        // The rows keep pointers into these strings, so the strings are static and outlive the
        // lambda that fills them.
        static std::vector<std::string> toys;
        // Each number gives two halves: 1 adds funtoy_1.png and funtoy_R_1.png, so six numbers
        // make twelve rows.
        for (int i = 1; i <= 6; ++i) {
            toys.push_back("images/laboratory/funtoy_" + std::to_string(i) + ".png");
            toys.push_back("images/laboratory/funtoy_R_" + std::to_string(i) + ".png");
        }
        // Rows are made only after the last push_back above, since a growing vector moves its
        // strings and would leave earlier c_str() pointers dangling.
        for (const std::string& t : toys) r.push_back({t.c_str(), 281, 136});
        return r;
    }();
    return rows;
}

// Shortest and longest length in milliseconds; the final true marks a loop.
const AssetSound kSounds[] = {
    {"sounds/schwamminswasser.wav", 800, 1500, true},
    {"sounds/labrotator.wav", 800, 1500, true},
};

const char* const kEmitters[] = {"labbackground.json"};

TEST(LaboratoryAssets, PicturesSoundsAndEmitter) {
    support::expectPictures(pictures());
    support::expectSounds(kSounds);
    support::expectEmitters(kEmitters);
    std::vector<std::string> listed;
    for (const AssetPicture& p : pictures()) listed.push_back(p.path);
    for (const AssetSound& s : kSounds) listed.push_back(s.path);
    // The emitter's name is written out again here, so an emitter added to kEmitters needs its own
    // line to be checked against the list.
    listed.push_back("labbackground.json");
    support::expectListed(listed);
}

TEST(LaboratoryAssets, EveryToyHalfTracesToSolidPiecesAtBothSizes) {
    for (int i = 1; i <= 6; ++i)
        for (const std::string prefix : {"funtoy_", "funtoy_R_"}) {
            const std::string path = "images/laboratory/" + prefix + std::to_string(i) + ".png";
            std::vector<std::size_t> pieces;
            // The plain file comes first and its doubled twin second, which fixes the meaning of
            // pieces[0] and pieces[1] below.
            for (const std::string& file : {path, support::doubledPath(path)}) {
                eng::Picture pic;
                int w = 0, h = 0;
                ASSERT_TRUE(support::picturePixelSize(file, w, h, &pic)) << file;
                std::vector<std::uint8_t> alpha(static_cast<std::size_t>(w) * static_cast<std::size_t>(h));
                // Pixels are four bytes with alpha last, so pixel 2 takes its alpha from byte 11.
                for (std::size_t k = 0; k < alpha.size(); ++k) alpha[k] = pic.rgba[4 * k + 3];
                // Both files are traced to the same drawn size, 281 x 136 as in the picture table,
                // although their pixel sizes w and h differ. That makes their piece counts
                // comparable.
                const eng::TracedOutline o = eng::traceOutline({w, h, alpha}, 281, 136, 8, file);
                EXPECT_FALSE(o.loops.empty()) << file;
                pieces.push_back(o.pieces.size());
            }
            // Whichever file the engine reads, the toy has the same body.
            EXPECT_GT(pieces[0], 0u) << path;
            // Two empty outlines would also compare equal, so this relies on the check above that
            // the first count is not zero.
            EXPECT_EQ(pieces[0], pieces[1]) << path;
        }
}

}  // namespace
