// Checks the built resource tree against what the finished scenes load: start-up and curtain,
// title, hub and the sky stars. The expectations below are the game's own facts (paths, drawn
// sizes, sheet grids, sound cuts, animation names), written out here rather than read from the
// pipeline's manifest, so a wrong manifest row fails as surely as a missing file. Every failure
// names the file.
#include <gtest/gtest.h>

#include <SDL_ttf.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/display/picture.hpp"
#include "engine/particles/emitter_config.hpp"
#include "support/asset_checks.hpp"

namespace {

namespace fs = std::filesystem;
using support::doubledPath;
using support::picturePixelSize;
using support::readWholeFile;
using support::resourceFile;

// ---- pictures and sheets -------------------------------------------------------------------

// clang-format off
const support::AssetPicture kPictures[] = {
    // Start-up and curtain
    {"images/bg_preload.jpg", 570, 360},
    {"images/garagedoor.png", 570, 360},
    {"images/garagedoor_xmas.png", 570, 360},
    // Title
    {"images/logo_outline.jpg", 570, 360},
    {"images/mainmenu/cloudlogotitle.png", 570, 360},
    {"images/mainmenu/titlecloud.png", 298, 111},
    {"images/mainmenu/titlecloud_overlay.png", 298, 111},
    {"images/heli/mainbody.png", 164, 128},
    {"images/heli/mainbody_kuve.png", 164, 128},
    {"images/heli/backrotor.png", 72, 64, 36, 64, 2},
    {"images/heli/mainrotor.png", 448, 78, 224, 78, 2},
    {"images/heli/chainelement.png", 10, 22},
    {"quillop.png", 222, 78},
    {"images/carwash_main.jpg", 570, 360},
    // Sky stars (title, hub and later scenes)
    {"images/particles/p_star.png", 64, 64},
    // The emitters' own texture
    {"particle2.png", 32, 32},
    // Hub
    {"images/mainmenu/sky.jpg", 570, 360},
    {"images/mainmenu/rainbow.png", 570, 360},
    {"images/mainmenu/sunbeam.png", 234, 338},
    {"images/mainmenu/sunpoint.png", 32, 32},
    {"images/mainmenu/cloudssheet.png", 256, 256, 128, 64, 8},
    {"images/mainmenu/world.png", 570, 360},
    {"images/mainmenu/lab_chimney_hat.png", 48, 54},
    {"images/mainmenu/lab_chimney.png", 64, 128},
    {"images/mainmenu/lab_tube1.png", 384, 136, 48, 68, 16},
    {"images/mainmenu/lab_tube2.png", 568, 196, 71, 98, 16},
    {"images/mainmenu/lab_building.png", 160, 154},
    {"images/mainmenu/lab_frontgenerator.png", 504, 98, 84, 98, 6},
    {"images/mainmenu/shop_building_bg.png", 173, 164},
    {"images/mainmenu/shop_owner.png", 512, 256, 64, 64, 32},
    {"images/mainmenu/shop_building.png", 173, 164},
    {"images/mainmenu/speechbubble.png", 128, 128},
    {"images/mainmenu/bubbleicons.png", 512, 512, 64, 64, 64},
    {"images/mainmenu/garage_mainbuilding.png", 306, 262},
    {"images/mainmenu/garage_ampel.png", 64, 73},
    {"images/mainmenu/garage_soundspeaker.png", 64, 64},
    {"images/mainmenu/btn_start.png", 128, 98},
    {"images/mainmenu/soundwaves.png", 256, 128, 64, 64, 8},
    {"images/mainmenu/duck.png", 64, 64},
};
// clang-format on

TEST(AssetCompleteness, EveryPictureHasItsDrawnSizeAndATwiceAsLargeTwinAndSheetsTheirGrid) {
    support::expectPictures(kPictures);
}

TEST(AssetCompleteness, TheCurtainIsFullyOpaque) {
    for (const char* path : {"images/garagedoor.png", "images/garagedoor_xmas.png"}) {
        eng::Picture pic;
        int w = 0, h = 0;
        if (!picturePixelSize(path, w, h, &pic)) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        std::size_t seeThrough = 0;
        for (std::size_t i = 3; i < pic.rgba.size(); i += 4) seeThrough += pic.rgba[i] < 255;
        EXPECT_EQ(seeThrough, 0u) << path << ": " << seeThrough << " pixels are not opaque";
    }
}

TEST(AssetCompleteness, PicturesThatMeetInAPanShareTheirEdgeRows) {
    // The first pan lifts the preload picture off the title backdrop, the second the backdrop off
    // the hub's picture: where one's bottom row meets the next one's top row, no line may show.
    const struct {
        const char* upper;
        const char* lower;
    } seams[] = {{"images/bg_preload.jpg", "images/logo_outline.jpg"},
                 {"images/logo_outline.jpg", "images/carwash_main.jpg"}};
    for (const auto& seam : seams)
        for (const bool twin : {false, true}) {
            const std::string upper = twin ? doubledPath(seam.upper) : seam.upper;
            const std::string lower = twin ? doubledPath(seam.lower) : seam.lower;
            eng::Picture a, b;
            int aw = 0, ah = 0, bw = 0, bh = 0;
            if (!picturePixelSize(upper, aw, ah, &a) || !picturePixelSize(lower, bw, bh, &b)) {
                ADD_FAILURE() << upper << " / " << lower << ": missing";
                continue;
            }
            ASSERT_EQ(aw, bw) << upper << " / " << lower;
            int apart = 0;
            for (int x = 0; x < aw; ++x) {
                std::uint8_t p[4], q[4];
                a.pixelAt(x, ah - 1, p);
                b.pixelAt(x, 0, q);
                for (int c = 0; c < 3; ++c)
                    if (std::abs(p[c] - q[c]) > 12) {
                        ++apart;
                        break;
                    }
            }
            EXPECT_LE(apart, aw / 100) << upper << " bottom / " << lower << " top: " << apart << " of " << aw
                                       << " columns differ";
        }
}

// ---- sounds --------------------------------------------------------------------------------

const support::AssetSound kSounds[] = {
    {"sounds/MenuMusic.mp3", 60000, 90000, true},
    {"sounds/Ingame.mp3", 50000, 70000, true},
    {"sounds/clicksound.wav", 80, 150, false},
    {"sounds/garagedoor1.wav", 2800, 3000, false},
    {"sounds/helicopter1.wav", 1000, 2000, true},
    {"sounds/chainclick.wav", 200, 400, false},
    {"sounds/Audiologo.mp3", 3000, 4000, false},
    {"sounds/birdpiep.wav", 500, 1000, false},
    {"sounds/policesiren.wav", 2000, 0, false},
    {"sounds/carstandingsound.wav", 1000, 2000, true},
};

TEST(AssetCompleteness, SoundsLastAtLeastTheirLongestCut) { support::expectSounds(kSounds); }

// ---- emitters ------------------------------------------------------------------------------

const char* const kEmitters[] = {"particle2.json", "glow.json", "lab_smoke.json"};

TEST(AssetCompleteness, EmittersReadCleanlyAndFindTheirTextures) {
    support::expectEmitters(kEmitters);
    // These three emit for as long as their scene runs them.
    for (const char* path : kEmitters) {
        const auto result = eng::loadEmitterConfig(readWholeFile(resourceFile(path)), path);
        if (result.ok()) {
            EXPECT_LT(result.value->duration, 0) << path << ": must emit without end";
        }
    }
}

TEST(AssetCompleteness, ChimneySmokeFadesOutOnItsOwnFinishAlpha) {
    // The hub sets the smoke's colours from the wash colour but keeps the file's finish alpha.
    const auto result = eng::loadEmitterConfig(readWholeFile(resourceFile("lab_smoke.json")), "lab_smoke.json");
    ASSERT_TRUE(result.ok()) << "lab_smoke.json: " << result.error;
    EXPECT_EQ(result.value->finishColor.a, 0.0) << "lab_smoke.json: finish alpha must be 0";
}

// ---- skeletons -----------------------------------------------------------------------------

const support::AssetSkeleton kSkeletons[] = {
    {"examples/bird/skeleton.json", "examples/bird/", 1.0, {{"animation", 0.0}}},
    {"images/mainmenu/anim_data/skeleton.json",
     "images/mainmenu/anim_data/",
     0.5,
     {{"standing", 1.5}, {"jumping", 1.0}, {"lights", 2.0}}},
};

TEST(AssetCompleteness, SkeletonsHaveTheirAnimationsAndAttachmentPictures) { support::expectSkeletons(kSkeletons); }

// ---- fonts ---------------------------------------------------------------------------------

TEST(AssetCompleteness, TheGameFontAndItsFallbackCoverTheQuestionTexts) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const std::string latin = "AZaz09?!¿àáäåçéêíóôčěİıřźạ";
    const std::string cyrillic = "ОСабвдезклортыь";
    const std::string cjk = "いえかくすどにのはまられ与予你发多少星有確给表認论评颗！？";
    const std::string hangul = "개검까나는니됩몇토";
    for (const char* path : {"Arciform.ttf", "fonts/arciform.ttf"}) {
        if (!fs::is_regular_file(resourceFile(path))) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        EXPECT_EQ(support::missingGlyphs(resourceFile(path), latin + cyrillic), "") << path << ": lacks glyphs";
    }
    // Japanese and Chinese come from one fallback, Hangul (which that one lacks) from another.
    for (const auto& [path, text] : {std::pair{"fonts/fallback_cjk.ttf", cjk}, std::pair{"fonts/fallback_ko.ttf", hangul}}) {
        if (!fs::is_regular_file(resourceFile(path))) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        EXPECT_EQ(support::missingGlyphs(resourceFile(path), text), "") << path << ": lacks glyphs";
    }
    TTF_Quit();
}

// ---- the pipeline's own list ---------------------------------------------------------------

TEST(AssetCompleteness, EveryFileAnyListNamesWasBuiltAndTheseAreListed) {
    support::expectEveryListedFileBuilt();
    std::vector<std::string> paths;
    for (const auto& row : kPictures) paths.push_back(row.path);
    for (const auto& row : kSounds) paths.push_back(row.path);
    for (const auto& row : kSkeletons) paths.push_back(row.path);
    support::expectListed(paths);
}

}  // namespace
