// The rating popup's stars and the promotion banner's files in the built resource tree: every
// picture at its drawn size with its twin, the icon sheet with its frame grid, the squeak and the
// fanfare long enough for how they are played, and every file listed by the pipeline.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/asset_checks.hpp"

namespace {

using support::AssetPicture;
using support::AssetSound;

const std::vector<AssetPicture> kPictures = {
    {"images/ratingpopup/ratestar_off.png", 98, 98},
    {"images/ratingpopup/ratestar_on.png", 98, 98},
    {"werbung/werbeimg.png", 73, 86},
    {"werbung/werbeimg_de.png", 73, 86},
    {"werbung/werbeimg2.png", 214, 194},
    {"werbung/werbeimg2_de.png", 214, 194},
    {"werbung/werbeiconsheet.png", 240, 240, 48, 48, 25},
};

// Played whole and once: the squeak 0.3 to 0.6 s (the gate waits for its end), the fanfare 1 to 2 s.
const std::vector<AssetSound> kSounds = {
    {"werbung/squeeze-toy-1.wav", 300, 600, false},
    {"werbung/Sounds_NewGameAvailable.wav", 1000, 2000, false},
};

TEST(WerbungAssets, Pictures) { support::expectPictures(kPictures); }

TEST(WerbungAssets, Sounds) { support::expectSounds(kSounds); }

TEST(WerbungAssets, EveryFileIsListed) {
    std::vector<std::string> paths;
    for (const AssetPicture& p : kPictures) paths.emplace_back(p.path);
    for (const AssetSound& s : kSounds) paths.emplace_back(s.path);
    support::expectListed(paths);
}

}  // namespace
