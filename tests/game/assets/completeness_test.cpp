// Checks the built resource tree against what the finished scenes load: start-up and curtain,
// title, hub and the sky stars. The expectations below are the game's own facts (paths, drawn
// sizes, sheet grids, sound cuts, animation names), written out here rather than read from the
// pipeline's manifest, so a wrong manifest row fails as surely as a missing file. Every failure
// names the file.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/display/picture.hpp"
#include "engine/particles/emitter_config.hpp"
#include "engine/render/picture_cache.hpp"
#include "engine/skeleton/skeleton_data.hpp"
#include "support/log_capture.hpp"

namespace {

namespace fs = std::filesystem;

const std::string kRoot = GLIMMERBAY_RESOURCE_DIR;

std::string full(const std::string& path) { return kRoot + "/" + path; }

std::string doubled(const std::string& path) {
    const auto dot = path.rfind('.');
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

std::string readFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

using support::LogCapture;

// ---- pictures and sheets -------------------------------------------------------------------

struct PictureRow {
    const char* path;
    int w, h;  // drawn size = plain file's pixels (a sheet's content size)
    int frameW = 0, frameH = 0, frames = 0;  // sheets only
};

// clang-format off
const PictureRow kPictures[] = {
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

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The container's own facts: JPEG start marker, or PNG with 8-bit RGBA (straight alpha).
std::string fileTypeProblem(const std::string& path) {
    const std::string bytes = readFile(full(path)).substr(0, 32);
    if (endsWith(path, ".jpg")) {
        if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
            static_cast<unsigned char>(bytes[1]) != 0xD8)
            return "not a JPEG";
        return "";
    }
    if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0) return "not a PNG";
    const int depth = static_cast<unsigned char>(bytes[24]);
    const int colourType = static_cast<unsigned char>(bytes[25]);
    if (depth != 8 || colourType != 6) {
        return "PNG must be 8-bit RGBA (depth " + std::to_string(depth) + ", colour type " +
               std::to_string(colourType) + ")";
    }
    return "";
}

// Loads a file the way the engine does; reports its pixel size.
bool pixelSize(const std::string& path, int& w, int& h, eng::Picture* keep = nullptr) {
    eng::Picture pic;
    if (!fs::is_regular_file(full(path)) || !eng::loadPictureFile(full(path), pic)) return false;
    w = pic.pixelW;
    h = pic.pixelH;
    if (keep) *keep = std::move(pic);
    return true;
}

void expectPicture(const std::string& path, int w, int h) {
    for (int scale : {1, 2}) {
        const std::string file = scale == 1 ? path : doubled(path);
        int pw = 0, ph = 0;
        if (!pixelSize(file, pw, ph)) {
            ADD_FAILURE() << file << ": missing or unreadable";
            continue;
        }
        EXPECT_TRUE(pw == w * scale && ph == h * scale)
            << file << ": " << pw << "x" << ph << " px, wanted " << w * scale << "x" << h * scale;
        const std::string problem = fileTypeProblem(file);
        EXPECT_TRUE(problem.empty()) << file << ": " << problem;
    }
}

TEST(AssetCompleteness, EveryPictureHasItsDrawnSizeAndATwiceAsLargeTwin) {
    for (const auto& row : kPictures) expectPicture(row.path, row.w, row.h);
}

TEST(AssetCompleteness, SheetsHoldTheirFrameGrid) {
    for (const auto& row : kPictures) {
        if (row.frames == 0) continue;
        SCOPED_TRACE(row.path);
        ASSERT_EQ(row.w % row.frameW, 0) << row.path << ": content width does not divide into frames";
        ASSERT_EQ(row.h % row.frameH, 0) << row.path << ": content height does not divide into frames";
        const int columns = row.w / row.frameW;
        const int rows = row.h / row.frameH;
        EXPECT_GE(columns * rows, row.frames) << row.path << ": grid " << columns << "x" << rows
                                              << " holds fewer than " << row.frames << " frames";
        // The first frame must have something in it, so the grid is not offset or empty.
        eng::Picture pic;
        int pw = 0, ph = 0;
        if (!pixelSize(row.path, pw, ph, &pic)) continue;  // reported by the size test
        bool drawn = false;
        for (int y = 0; y < row.frameH && !drawn; ++y)
            for (int x = 0; x < row.frameW && !drawn; ++x) drawn = pic.rgba[(y * pic.pixelW + x) * 4 + 3] > 0;
        EXPECT_TRUE(drawn) << row.path << ": frame 1 is empty";
    }
}

TEST(AssetCompleteness, TheCurtainIsFullyOpaque) {
    for (const char* path : {"images/garagedoor.png", "images/garagedoor_xmas.png"}) {
        eng::Picture pic;
        int w = 0, h = 0;
        if (!pixelSize(path, w, h, &pic)) {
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
            const std::string upper = twin ? doubled(seam.upper) : seam.upper;
            const std::string lower = twin ? doubled(seam.lower) : seam.lower;
            eng::Picture a, b;
            int aw = 0, ah = 0, bw = 0, bh = 0;
            if (!pixelSize(upper, aw, ah, &a) || !pixelSize(lower, bw, bh, &b)) {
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

struct SoundRow {
    const char* path;
    double minMs;  // the longest cut it is played at, or the low end of the wanted length
    double maxMs;  // 0 = no upper bound
    bool loops;    // repeated: the seam must not click
};

const SoundRow kSounds[] = {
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

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;  // interleaved
    double ms() const { return channels && rate ? 1000.0 * samples.size() / channels / rate : 0.0; }
};

std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
           static_cast<unsigned char>(s[at + 2]) << 16 | static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// Reads a RIFF WAVE file's format chunk and PCM data, walking the chunks.
bool readWav(const std::string& file, Wav& out, std::string& why) {
    const std::string s = readFile(file);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFmt = false;
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const std::size_t size = le32(s, at + 4);
        const std::size_t body = at + 8;
        if (body + size > s.size()) break;
        if (id == "fmt " && size >= 16) {
            out.format = le16(s, body);
            out.channels = le16(s, body + 2);
            out.rate = static_cast<int>(le32(s, body + 4));
            out.bits = le16(s, body + 14);
            haveFmt = true;
        } else if (id == "data") {
            out.samples.resize(size / 2);
            for (std::size_t i = 0; i < out.samples.size(); ++i)
                out.samples[i] = static_cast<std::int16_t>(le16(s, body + 2 * i));
        }
        at = body + size + (size & 1);
    }
    if (!haveFmt) why = "no format chunk";
    return haveFmt;
}

// Decodes an MP3 with the game's mixer and gives its length.
class Mp3Decoder {
public:
    Mp3Decoder() {
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return;
        int channels = 0;
        Uint16 format = 0;
        Mix_QuerySpec(&rate_, &format, &channels);
        bytesPerSecond_ = static_cast<double>(rate_) * channels * (SDL_AUDIO_BITSIZE(format) / 8);
        open_ = true;
    }
    ~Mp3Decoder() {
        if (open_) Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
    }
    bool open() const { return open_; }
    // Milliseconds of decoded sound; negative if it cannot be decoded.
    double ms(const std::string& file) const {
        Mix_Chunk* chunk = Mix_LoadWAV(file.c_str());
        if (!chunk) return -1.0;
        const double ms = 1000.0 * chunk->alen / bytesPerSecond_;
        Mix_FreeChunk(chunk);
        return ms;
    }

private:
    bool open_ = false;
    int rate_ = 0;
    double bytesPerSecond_ = 1.0;
};

// A loop clicks where its last sample jumps to its first by more than the sound ever moves
// from one sample to the next inside.
void expectSeamlessLoop(const std::string& path, const Wav& wav) {
    const int ch = wav.channels;
    const std::size_t frames = wav.samples.size() / ch;
    if (frames < 2) return;
    for (int c = 0; c < ch; ++c) {
        int largestStep = 0;
        for (std::size_t i = 1; i < frames; ++i)
            largestStep = std::max(largestStep, std::abs(wav.samples[i * ch + c] - wav.samples[(i - 1) * ch + c]));
        const int seam = std::abs(wav.samples[c] - wav.samples[(frames - 1) * ch + c]);
        EXPECT_LE(seam, largestStep) << path << ": the loop seam jumps by " << seam
                                     << " while the sound never steps more than " << largestStep;
    }
}

TEST(AssetCompleteness, SoundsLastAtLeastTheirLongestCut) {
    Mp3Decoder mp3;
    for (const auto& row : kSounds) {
        const std::string file = full(row.path);
        if (!fs::is_regular_file(file)) {
            ADD_FAILURE() << row.path << ": missing";
            continue;
        }
        double ms = 0.0;
        if (endsWith(row.path, ".wav")) {
            Wav wav;
            std::string why;
            if (!readWav(file, wav, why)) {
                ADD_FAILURE() << row.path << ": " << why;
                continue;
            }
            EXPECT_TRUE(wav.format == 1 && wav.bits == 16 && wav.rate == 44100)
                << row.path << ": must be 16-bit PCM at 44100 Hz (format " << wav.format << ", " << wav.bits
                << " bits, " << wav.rate << " Hz)";
            // Effects are mono; only music and ambience (the MP3s here) may be stereo.
            EXPECT_EQ(wav.channels, 1) << row.path << ": effects are mono";
            ms = wav.ms();
            if (row.loops) expectSeamlessLoop(row.path, wav);
        } else {
            ASSERT_TRUE(mp3.open()) << "the mixer did not open on the dummy audio driver: " << Mix_GetError();
            ms = mp3.ms(file);
            if (ms < 0) {
                ADD_FAILURE() << row.path << ": the mixer cannot decode it: " << Mix_GetError();
                continue;
            }
        }
        EXPECT_GE(ms, row.minMs) << row.path << ": " << ms << " ms, shorter than its longest cut " << row.minMs;
        // MP3 decoding adds the encoder's few dozen ms of padding.
        const double slack = endsWith(row.path, ".mp3") ? 150.0 : 0.5;
        if (row.maxMs > 0) {
            EXPECT_LE(ms, row.maxMs + slack) << row.path << ": " << ms << " ms, longer than " << row.maxMs;
        }
    }
}

// ---- emitters ------------------------------------------------------------------------------

TEST(AssetCompleteness, EmittersReadCleanlyAndFindTheirTextures) {
    for (const char* path : {"particle2.json", "glow.json", "lab_smoke.json"}) {
        const std::string file = full(path);
        if (!fs::is_regular_file(file)) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        LogCapture log;
        const auto result = eng::loadEmitterConfig(readFile(file), path);
        if (!result.ok()) {
            ADD_FAILURE() << path << ": " << result.error;
            continue;
        }
        EXPECT_TRUE(log.lines.empty()) << path << ": the reader warned:" << log.joined();
        const eng::EmitterConfig& c = *result.value;
        EXPECT_GT(c.maxParticles, 0) << path << ": emits nothing";
        EXPECT_LT(c.duration, 0) << path << ": must emit for as long as the scene runs it";
        ASSERT_FALSE(c.textureFileName.empty()) << path << ": no texture";
        // Textures resolve next to the file (the resource root) and go through the "@2x" lookup.
        const std::string texture = (fs::path(path).parent_path() / c.textureFileName).generic_string();
        EXPECT_TRUE(fs::is_regular_file(full(texture))) << path << ": texture " << texture << " is missing";
        EXPECT_TRUE(fs::is_regular_file(full(doubled(texture)))) << path << ": texture " << doubled(texture)
                                                                 << " is missing";
    }
}

TEST(AssetCompleteness, ChimneySmokeFadesOutOnItsOwnFinishAlpha) {
    // The hub sets the smoke's colours from the wash colour but keeps the file's finish alpha.
    const auto result = eng::loadEmitterConfig(readFile(full("lab_smoke.json")), "lab_smoke.json");
    ASSERT_TRUE(result.ok()) << "lab_smoke.json: " << result.error;
    EXPECT_EQ(result.value->finishColor.a, 0.0) << "lab_smoke.json: finish alpha must be 0";
}

// ---- skeletons -----------------------------------------------------------------------------

struct SkeletonRow {
    const char* path;
    const char* folder;
    double scale;
    std::vector<std::pair<std::string, double>> animations;  // name, wanted seconds (0 = any)
};

const SkeletonRow kSkeletons[] = {
    {"examples/bird/skeleton.json", "examples/bird/", 1.0, {{"animation", 0.0}}},
    {"images/mainmenu/anim_data/skeleton.json",
     "images/mainmenu/anim_data/",
     0.5,
     {{"standing", 1.5}, {"jumping", 1.0}, {"lights", 2.0}}},
};

TEST(AssetCompleteness, SkeletonsHaveTheirAnimationsAndAttachmentPictures) {
    for (const auto& row : kSkeletons) {
        const std::string file = full(row.path);
        if (!fs::is_regular_file(file)) {
            ADD_FAILURE() << row.path << ": missing";
            continue;
        }
        LogCapture log;
        const auto result = eng::loadSkeletonData(readFile(file), row.scale, row.path);
        if (!result.ok()) {
            ADD_FAILURE() << row.path << ": " << result.error;
            continue;
        }
        EXPECT_TRUE(log.lines.empty()) << row.path << ": the reader warned:" << log.joined();
        const eng::SkeletonData& data = *result.value;
        for (const auto& [name, seconds] : row.animations) {
            const eng::AnimationData* anim = data.findAnimation(name);
            if (!anim) {
                ADD_FAILURE() << row.path << ": no animation \"" << name << "\"";
                continue;
            }
            EXPECT_GT(anim->duration, 0.0) << row.path << ": \"" << name << "\" is empty";
            if (seconds > 0) {
                EXPECT_NEAR(anim->duration, seconds, 0.25) << row.path << ": \"" << name << "\" should last about "
                                                           << seconds << " s";
            }
        }
        // Every attachment is drawn from <folder><path>.png at its own size, plain and "@2x".
        std::set<std::string> checked;
        for (const auto& skin : data.skins) {
            for (const auto& entry : skin.entries) {
                const eng::RegionAttachment& att = entry.attachment;
                const std::string pic = std::string(row.folder) + att.path + ".png";
                if (!checked.insert(pic).second) continue;
                int w = 0, h = 0;
                if (!pixelSize(pic, w, h)) {
                    ADD_FAILURE() << pic << ": missing (named by " << row.path << ")";
                    continue;
                }
                if (att.width && att.height) {
                    const int wantW = static_cast<int>(std::lround(*att.width / row.scale));
                    const int wantH = static_cast<int>(std::lround(*att.height / row.scale));
                    EXPECT_TRUE(w == wantW && h == wantH) << pic << ": " << w << "x" << h << " px, but " << row.path
                                                          << " draws it " << wantW << "x" << wantH;
                    expectPicture(pic, wantW, wantH);
                } else {
                    expectPicture(pic, w, h);
                }
            }
        }
        EXPECT_FALSE(checked.empty()) << row.path << ": no attachments";
    }
}

// ---- fonts ---------------------------------------------------------------------------------

// The code points of a UTF-8 text.
std::vector<std::uint32_t> codePoints(const std::string& utf8) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n; ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// The code points of text the font has no glyph for, as " U+xxxx" each; "" when it has all.
std::string missingGlyphs(const std::string& file, const std::string& text) {
    TTF_Font* font = TTF_OpenFont(file.c_str(), 18);
    if (!font) return "cannot open";
    std::ostringstream missing;
    for (std::uint32_t cp : codePoints(text))
        if (!TTF_GlyphIsProvided32(font, cp)) missing << " U+" << std::hex << cp;
    TTF_CloseFont(font);
    return missing.str();
}

TEST(AssetCompleteness, TheGameFontAndItsFallbackCoverTheQuestionTexts) {
    ASSERT_EQ(TTF_Init(), 0) << TTF_GetError();
    const std::string latin = "AZaz09?!¿àáäåçéêíóôčěİıřźạ";
    const std::string cyrillic = "ОСабвдезклортыь";
    const std::string cjk = "いえかくすどにのはまられ与予你发多少星有確给表認论评颗！？";
    const std::string hangul = "개검까나는니됩몇토";
    for (const char* path : {"Arciform.ttf", "fonts/arciform.ttf"}) {
        if (!fs::is_regular_file(full(path))) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        EXPECT_EQ(missingGlyphs(full(path), latin + cyrillic), "") << path << ": lacks glyphs";
    }
    // Japanese and Chinese come from one fallback, Hangul (which that one lacks) from another.
    for (const auto& [path, text] : {std::pair{"fonts/fallback_cjk.ttf", cjk}, std::pair{"fonts/fallback_ko.ttf", hangul}}) {
        if (!fs::is_regular_file(full(path))) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        EXPECT_EQ(missingGlyphs(full(path), text), "") << path << ": lacks glyphs";
    }
    TTF_Quit();
}

// ---- the pipeline's own list ---------------------------------------------------------------

TEST(AssetCompleteness, EveryFileThePipelineListsWasBuilt) {
    const std::string manifestFile = std::string(GLIMMERBAY_SOURCE_DIR) + "/assets/manifest.json";
    const auto manifest = nlohmann::json::parse(readFile(manifestFile), nullptr, false);
    ASSERT_FALSE(manifest.is_discarded()) << manifestFile << ": bad JSON";
    std::set<std::string> listed;
    for (const auto& e : manifest["outputs"]) {
        const std::string path = e.value("path", "");
        const std::string kind = e.value("kind", "");
        listed.insert(path);
        EXPECT_TRUE(fs::is_regular_file(full(path))) << path << ": listed in the manifest but not built";
        if ((kind == "picture" || kind == "sheet" || kind == "composite") && e.value("double", true)) {
            EXPECT_TRUE(fs::is_regular_file(full(doubled(path)))) << doubled(path) << ": not built";
        }
    }
    for (const auto& row : kPictures) EXPECT_TRUE(listed.count(row.path)) << row.path << ": not in the manifest";
    for (const auto& row : kSounds) EXPECT_TRUE(listed.count(row.path)) << row.path << ": not in the manifest";
    for (const auto& row : kSkeletons) EXPECT_TRUE(listed.count(row.path)) << row.path << ": not in the manifest";
}

}  // namespace
