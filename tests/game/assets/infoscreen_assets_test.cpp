// The info scene's files in the built resource tree: every picture at its drawn size with its
// twin, the four sheets with their frame grids, the bell, shutter and voice sounds long enough for
// how they are played, and every file listed by the pipeline. The facts are the game's own,
// written out here, so a wrong manifest row fails as surely as a missing file.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/asset_checks.hpp"

namespace {

using support::AssetPicture;
using support::AssetSound;

const std::vector<AssetPicture> kPictures = {
    {"images/infoscreen/midground.png", 570, 360},
    {"images/infoscreen/foreground.png", 570, 360},
    {"images/infoscreen/chara_body.png", 128, 128},
    {"images/infoscreen/chara_body_halloween.png", 128, 128},
    {"images/infoscreen/chara_body_xmas.png", 128, 128},
    {"images/infoscreen/chara_head.png", 128, 128},
    {"images/infoscreen/chara_head_halloween.png", 128, 128},
    {"images/infoscreen/chara_head_xmas.png", 128, 128},
    {"images/infoscreen/charafacesheet.png", 900, 600, 90, 60, 100},
    {"images/infoscreen/charamouthsheet.png", 288, 128, 96, 64, 6},
    {"images/infoscreen/zeigefinger.png", 68, 114},
    {"images/infoscreen/hand.png", 68, 114},
    {"images/infoscreen/tischdinger_sheet.png", 512, 512, 64, 64, 64},
    {"images/infoscreen/btn_facebook.png", 64, 64},
    {"images/infoscreen/btn_twitter.png", 64, 64},
    {"images/infoscreen/btn_support.png", 72, 72},
    {"images/infoscreen/tv_background.png", 128, 128},
    {"images/infoscreen/tv_box.png", 128, 128},
    {"images/infoscreen/werbeiconsheet.png", 240, 240, 48, 48, 25},
    {"images/infoscreen/reviewtxt/reviewgfx_en.png", 128, 128},
    {"images/infoscreen/reviewtxt/reviewgfx_de.png", 128, 128},
    {"images/infoscreen/rollo.png", 406, 338},
    {"images/infoscreen/rollohandle.png", 28, 45},
    {"images/infoscreen/num_3.png", 35, 54},
    {"images/infoscreen/num_4.png", 35, 54},
    {"images/infoscreen/num_5.png", 35, 54},
    {"images/infoscreen/motive_1.png", 94, 88},
    {"images/infoscreen/motive_2.png", 94, 88},
    {"images/infoscreen/motive_3.png", 94, 88},
    {"images/infoscreen/motive_4.png", 94, 88},
    // Shared with the podium and the car selection.
    {"images/siegertreppe/sun.png", 307, 264},
    {"images/carselection/btn_back.png", 64, 64},
};

// Played whole and once: the bell 0.6 to 1 s, the shutter about as long as its movement, the
// owner's lines shorter than the 4800 ms between two of them.
const std::vector<AssetSound> kSounds = {
    {"sounds/ring.wav", 600, 1000, false},   {"sounds/rollo1.wav", 2000, 2600, false},
    {"sounds/rollo2.wav", 1800, 2400, false}, {"sounds/guy_01.wav", 800, 4800, false},
    {"sounds/guy_02.wav", 800, 4800, false},  {"sounds/guy_03.wav", 800, 4800, false},
    {"sounds/guy_04.wav", 800, 4800, false},  {"sounds/guy_05.wav", 800, 4800, false},
    {"sounds/guy_06.wav", 800, 4800, false},
};

TEST(InfoscreenAssets, Pictures) { support::expectPictures(kPictures); }

TEST(InfoscreenAssets, Sounds) { support::expectSounds(kSounds); }

TEST(InfoscreenAssets, EveryFileIsListed) {
    std::vector<std::string> paths;
    for (const AssetPicture& p : kPictures) paths.emplace_back(p.path);
    for (const AssetSound& s : kSounds) paths.emplace_back(s.path);
    support::expectListed(paths);
}

}  // namespace
