// The wash bays' yard life: the helicopter sheet, the duck and the worker's 33 voice lines.
#include <gtest/gtest.h>

#include <cstdio>

#include "support/asset_checks.hpp"

namespace {

TEST(WashbayAmbienceAssets, PicturesAndSheet) {
    const support::AssetPicture rows[] = {
        {"images/mainmenu/helicopter.png", 256, 256, 128, 64, 8},
        {"images/duck.png", 20, 20},
    };
    support::expectPictures(rows);
    support::expectListed({"images/mainmenu/helicopter.png", "images/duck.png"});
}

TEST(WashbayAmbienceAssets, VoiceLinesAreWholeShortLines) {
    std::vector<std::string> paths;
    for (int n = 1; n <= 33; ++n) {
        char p[32];
        std::snprintf(p, sizeof p, "sounds/guy_%02d.wav", n);
        paths.push_back(p);
    }
    std::vector<support::AssetSound> rows;
    // Played whole, 1 to 3 s, always under the info scene's 4800 ms period.
    for (const std::string& p : paths) rows.push_back({p.c_str(), 1000, 3000, false});
    support::expectSounds(rows);
    support::expectListed(paths);
}

}  // namespace
