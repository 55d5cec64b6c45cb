/*
 * Compares files in the built resource tree with tables of expected facts and records each
 * mismatch as a non-fatal gtest failure, so one run can report many problems. The table checks go
 * row by row and usually skip to the next row once a file is missing or cannot be read, because
 * later checks need its contents. Paths stay relative to the resource root in tables and messages,
 * and resourceFile turns them into real paths just before disk access. Skeleton checks reuse the
 * picture checks, and the two manifest checks share one reader. Sound checks parse WAV bytes
 * directly but send other files through SDL_mixer.
 */
#include "support/asset_checks.hpp"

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

#include "engine/display/picture.hpp"
#include "engine/particles/emitter_config.hpp"
#include "engine/render/picture_cache.hpp"
#include "engine/skeleton/skeleton_data.hpp"
#include "support/log_capture.hpp"

namespace support {

namespace fs = std::filesystem;

std::string resourceFile(const std::string& path) { return std::string(GLIMMERBAY_RESOURCE_DIR) + "/" + path; }

std::string doubledPath(const std::string& path) {
    const auto dot = path.rfind('.');
    return path.substr(0, dot) + "@2x" + path.substr(dot);
}

// A file that cannot be opened yields an empty string rather than an error, so callers either test
// for the file first or let their parser reject the empty text. Binary mode keeps the bytes exact
// for the WAV and PNG checks.
std::string readWholeFile(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

namespace {

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// The container's own facts: JPEG start marker, or PNG with 8-bit RGBA (straight alpha).
std::string fileTypeProblem(const std::string& path) {
    const std::string bytes = readWholeFile(resourceFile(path)).substr(0, 32);
    if (endsWith(path, ".jpg")) {
        if (bytes.size() < 3 || static_cast<unsigned char>(bytes[0]) != 0xFF ||
            static_cast<unsigned char>(bytes[1]) != 0xD8)
            return "not a JPEG";
        return "";
    }
    // A PNG starts with an 8-byte signature whose bytes 1 to 3 spell "PNG", followed by the IHDR
    // chunk: length at 8, type at 12, width at 16, height at 20, bit depth at 24 and colour type
    // at 25. Requiring 26 bytes keeps both reads below in range.
    if (bytes.size() < 26 || bytes.compare(1, 3, "PNG") != 0) return "not a PNG";
    const int depth = static_cast<unsigned char>(bytes[24]);
    const int colourType = static_cast<unsigned char>(bytes[25]);
    if (depth != 8 || colourType != 6) {
        return "PNG must be 8-bit RGBA (depth " + std::to_string(depth) + ", colour type " +
               std::to_string(colourType) + ")";
    }
    return "";
}

struct Wav {
    int format = 0, channels = 0, rate = 0, bits = 0;
    std::vector<std::int16_t> samples;  // interleaved
    // The sample count covers all channels together, so it is divided by the channel count as well
    // as the rate: 88200 samples in 2 channels at 44100 Hz last 1000 ms. A header with zero
    // channels or a zero rate gives 0 instead of dividing by zero.
    double ms() const { return channels && rate ? 1000.0 * samples.size() / channels / rate : 0.0; }
};

// Little-endian read; the caller must make sure that four bytes exist at this offset. Going
// through unsigned char stops bytes of 0x80 and above from sign-extending over the others, and the
// top byte is widened before its shift so it cannot land in an int's sign bit. Bytes 44 AC 00 00
// give 0xAC44, which is 44100.
std::uint32_t le32(const std::string& s, std::size_t at) {
    return static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8 |
           static_cast<unsigned char>(s[at + 2]) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(s[at + 3])) << 24;
}
std::uint16_t le16(const std::string& s, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(s[at]) | static_cast<unsigned char>(s[at + 1]) << 8);
}

// Reads a RIFF WAVE file's format chunk and PCM data, walking the chunks.
bool readWav(const std::string& file, Wav& out, std::string& why) {
    const std::string s = readWholeFile(file);
    if (s.size() < 12 || s.compare(0, 4, "RIFF") != 0 || s.compare(8, 4, "WAVE") != 0) {
        why = "not a RIFF WAVE file";
        return false;
    }
    bool haveFmt = false;
    // A chunk is a 4-byte id, a 4-byte size and then the body. With a 16-byte format chunk at
    // offset 12, the body starts at 20 and the next chunk at 36.
    for (std::size_t at = 12; at + 8 <= s.size();) {
        const std::string id = s.substr(at, 4);
        const std::size_t size = le32(s, at + 4);
        const std::size_t body = at + 8;
        // A chunk claiming more bytes than the file holds ends the walk, which keeps the reads
        // below inside the string. What was gathered from earlier chunks is kept.
        if (body + size > s.size()) break;
        // The furthest field read is the bit depth at body bytes 14 and 15, hence the minimum of
        // 16. Longer format chunks are accepted and their extra bytes skipped.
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
        // RIFF pads odd-sized chunks to an even length without counting the pad byte in the size,
        // so a 5-byte body takes up 6. Without this step the next id would be read one byte off.
        at = body + size + (size & 1);
    }
    if (!haveFmt) why = "no format chunk";
    return haveFmt;
}

// Decodes an MP3 with the game's mixer and gives its length.
class Mp3Decoder {
public:
    Mp3Decoder() {
        // The last argument of 0 keeps a driver already chosen in the environment. The variable
        // has to be set before the audio subsystem starts, since SDL reads it then.
        setenv("SDL_AUDIODRIVER", "dummy", 0);
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
        Mix_Init(MIX_INIT_MP3);
        if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) return;
        int channels = 0;
        Uint16 format = 0;
        // The device may open with other settings than those requested, so the byte rate comes
        // from the actual ones. At 44100 Hz, 2 channels and 16 bits it is 176400 bytes per second.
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
        // Mix_LoadWAV converts the whole sound to the open device's format, which is why alen
        // divided by the device's byte rate gives the length: 352800 bytes at 176400 per second
        // are 2000 ms.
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

// Turns UTF-8 into code points, taking the sequence length from the lead byte. It does not
// validate the text, so callers should pass well-formed UTF-8.
std::vector<std::uint32_t> codePoints(const std::string& utf8) {
    std::vector<std::uint32_t> out;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char c = utf8[i];
        const int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        // The shifted mask keeps the lead byte's payload bits, and each following byte adds six
        // more. For C3 A9, n is 2 and the mask 0x1F, leaving 3; then 3 << 6 | 0x29 gives 0xE9. The
        // size test in the loop stops a sequence cut off at the end from reading past it.
        std::uint32_t cp = n == 1 ? c : c & (0x7F >> n);
        for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = cp << 6 | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        out.push_back(cp);
        i += n;
    }
    return out;
}

}  // namespace

// Loads into a local picture first, so on failure w, h and keep are left as they were. The size is
// copied out before the picture is moved into keep.
bool picturePixelSize(const std::string& path, int& w, int& h, eng::Picture* keep) {
    eng::Picture pic;
    if (!fs::is_regular_file(resourceFile(path)) || !eng::loadPictureFile(resourceFile(path), pic)) return false;
    w = pic.pixelW;
    h = pic.pixelH;
    if (keep) *keep = std::move(pic);
    return true;
}

void expectPicture(const std::string& path, int w, int h) {
    // Both scales are checked even if the first is missing. A row of 100x50 wants 100x50 in the
    // plain file and 200x100 in its twin.
    for (int scale : {1, 2}) {
        const std::string file = scale == 1 ? path : doubledPath(path);
        int pw = 0, ph = 0;
        if (!picturePixelSize(file, pw, ph)) {
            ADD_FAILURE() << file << ": missing or unreadable";
            continue;
        }
        EXPECT_TRUE(pw == w * scale && ph == h * scale)
            << file << ": " << pw << "x" << ph << " px, wanted " << w * scale << "x" << h * scale;
        const std::string problem = fileTypeProblem(file);
        EXPECT_TRUE(problem.empty()) << file << ": " << problem;
    }
}

void expectPictures(std::span<const AssetPicture> rows) {
    for (const auto& row : rows) {
        expectPicture(row.path, row.w, row.h);
        // A frame count of 0 marks a plain picture. With any other count, frameW and frameH must
        // be non-zero because they are divisors from here on.
        if (row.frames == 0) continue;
        if (row.w % row.frameW != 0 || row.h % row.frameH != 0) {
            ADD_FAILURE() << row.path << ": content size does not divide into " << row.frameW << "x" << row.frameH
                          << " frames";
            continue;
        }
        // A 256x128 sheet with 64x64 frames has 4 columns and 2 lines, so it can hold up to 8
        // frames; spare cells are allowed.
        const int columns = row.w / row.frameW;
        const int lines = row.h / row.frameH;
        EXPECT_GE(columns * lines, row.frames)
            << row.path << ": grid " << columns << "x" << lines << " holds fewer than " << row.frames << " frames";
        // The first frame must have something in it, so the grid is not offset or empty.
        eng::Picture pic;
        int pw = 0, ph = 0;
        if (!picturePixelSize(row.path, pw, ph, &pic)) continue;  // reported above
        bool drawn = false;
        // The picture's real size also bounds the scan, because a file of the wrong size has been
        // reported but not skipped, and the table's frame could reach beyond its pixels. One pixel
        // with non-zero alpha is enough to stop.
        for (int y = 0; y < row.frameH && y < pic.pixelH && !drawn; ++y)
            for (int x = 0; x < row.frameW && x < pic.pixelW && !drawn; ++x)
                drawn = pic.rgba[(y * pic.pixelW + x) * 4 + 3] > 0;
        EXPECT_TRUE(drawn) << row.path << ": frame 1 is empty";
    }
}

void expectSounds(std::span<const AssetSound> rows) {
    Mp3Decoder mp3;
    for (const auto& row : rows) {
        const std::string file = resourceFile(row.path);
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
            // Effects are mono; only music and ambience (the MP3s) may be stereo.
            EXPECT_EQ(wav.channels, 1) << row.path << ": effects are mono";
            ms = wav.ms();
            if (row.loops) expectSeamlessLoop(row.path, wav);
        } else {
            // Tested here rather than before the loop, so a table of WAV files alone passes
            // without a working mixer. Once it fails, the whole check ends instead of repeating
            // the same failure for later rows.
            if (!mp3.open()) {
                ADD_FAILURE() << "the mixer did not open on the dummy audio driver: " << Mix_GetError();
                return;
            }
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

void expectEmitters(std::span<const char* const> paths) {
    for (const char* path : paths) {
        const std::string file = resourceFile(path);
        if (!fs::is_regular_file(file)) {
            ADD_FAILURE() << path << ": missing";
            continue;
        }
        // Created anew for each file and before the load, so warnings are counted against the file
        // that caused them.
        LogCapture log;
        const auto result = eng::loadEmitterConfig(readWholeFile(file), path);
        if (!result.ok()) {
            ADD_FAILURE() << path << ": " << result.error;
            continue;
        }
        EXPECT_TRUE(log.lines.empty()) << path << ": the reader warned:" << log.joined();
        const eng::EmitterConfig& c = *result.value;
        EXPECT_GT(c.maxParticles, 0) << path << ": emits nothing";
        if (c.textureFileName.empty()) {
            ADD_FAILURE() << path << ": no texture";
            continue;
        }
        // Textures resolve next to the file and go through the "@2x" lookup.
        const std::string texture = (fs::path(path).parent_path() / c.textureFileName).generic_string();
        EXPECT_TRUE(fs::is_regular_file(resourceFile(texture))) << path << ": texture " << texture << " is missing";
        EXPECT_TRUE(fs::is_regular_file(resourceFile(doubledPath(texture))))
            << path << ": texture " << doubledPath(texture) << " is missing";
    }
}

void expectSkeletons(std::span<const AssetSkeleton> rows) {
    for (const auto& row : rows) {
        const std::string file = resourceFile(row.path);
        if (!fs::is_regular_file(file)) {
            ADD_FAILURE() << row.path << ": missing";
            continue;
        }
        LogCapture log;
        const auto result = eng::loadSkeletonData(readWholeFile(file), row.scale, row.path);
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
            // A wanted length of 0 leaves only the non-empty test above. Otherwise 2 seconds
            // accepts 1.75 to 2.25.
            if (seconds > 0) {
                EXPECT_NEAR(anim->duration, seconds, 0.25)
                    << row.path << ": \"" << name << "\" should last about " << seconds << " s";
            }
        }
        // Every attachment is drawn from <folder><path>.png at its own size, plain and "@2x".
        std::set<std::string> checked;
        for (const auto& skin : data.skins) {
            for (const auto& entry : skin.entries) {
                const eng::RegionAttachment& att = entry.attachment;
                // The folder is joined without a separator, so the table's value must carry its
                // own trailing slash.
                const std::string pic = std::string(row.folder) + att.path + ".png";
                // Skins can share pictures. Recording the name before loading means a shared
                // picture is checked, or reported missing, just once per skeleton.
                if (!checked.insert(pic).second) continue;
                int w = 0, h = 0;
                if (!picturePixelSize(pic, w, h)) {
                    ADD_FAILURE() << pic << ": missing (named by " << row.path << ")";
                    continue;
                }
                if (att.width && att.height) {
                    // Dividing by the scale given to the loader brings the attachment's size back
                    // to file pixels: a width of 60 at scale 0.5 wants a 120-pixel picture.
                    const int wantW = static_cast<int>(std::lround(*att.width / row.scale));
                    const int wantH = static_cast<int>(std::lround(*att.height / row.scale));
                    EXPECT_TRUE(w == wantW && h == wantH)
                        << pic << ": " << w << "x" << h << " px, but " << row.path << " draws it " << wantW << "x" << wantH;
                    expectPicture(pic, wantW, wantH);
                } else {
                    // Without a stated size the plain file serves as its own reference, so this
                    // call can fault only its file type and its twin.
                    expectPicture(pic, w, h);
                }
            }
        }
        EXPECT_FALSE(checked.empty()) << row.path << ": no attachments";
    }
}

namespace {

// Every row of the pipeline's lists, with the list it came from.
std::vector<std::pair<nlohmann::json, std::string>> listedRows() {
    const fs::path assets = fs::path(GLIMMERBAY_SOURCE_DIR) / "assets";
    std::vector<fs::path> files{assets / "manifest.json"};
    if (fs::is_directory(assets / "manifest.d"))
        for (const auto& e : fs::directory_iterator(assets / "manifest.d"))
            if (e.path().extension() == ".json") files.push_back(e.path());
    std::vector<std::pair<nlohmann::json, std::string>> rows;
    for (const auto& file : files) {
        // The false argument turns off exceptions, so broken text comes back as a discarded value.
        // A missing manifest reads as empty text and is reported the same way, and the other lists
        // are still read.
        const auto manifest = nlohmann::json::parse(readWholeFile(file.string()), nullptr, false);
        if (manifest.is_discarded() || !manifest.contains("outputs")) {
            ADD_FAILURE() << file << ": bad JSON";
            continue;
        }
        for (const auto& e : manifest["outputs"]) rows.emplace_back(e, file.filename().string());
    }
    return rows;
}

}  // namespace

void expectEveryListedFileBuilt() {
    std::set<std::string> seen;
    for (const auto& [e, list] : listedRows()) {
        const std::string path = e.value("path", "");
        const std::string kind = e.value("kind", "");
        EXPECT_TRUE(seen.insert(path).second) << path << ": listed twice (again in " << list << ")";
        EXPECT_TRUE(fs::is_regular_file(resourceFile(path))) << path << ": listed in " << list << " but not built";
        // A row has a twin unless it sets "double" to false, and kinds other than these three are
        // not expected to have one.
        if ((kind == "picture" || kind == "sheet" || kind == "composite") && e.value("double", true)) {
            EXPECT_TRUE(fs::is_regular_file(resourceFile(doubledPath(path)))) << doubledPath(path) << ": not built";
        }
    }
}

void expectListed(const std::vector<std::string>& paths) {
    std::set<std::string> listed;
    // Reading the lists can itself add failures for a bad manifest, on top of those for the paths
    // below.
    for (const auto& [e, list] : listedRows()) listed.insert(e.value("path", ""));
    for (const auto& path : paths) {
        EXPECT_TRUE(listed.count(path)) << path << ": not in the pipeline's list";
        EXPECT_TRUE(fs::is_regular_file(resourceFile(path))) << path << ": not built";
    }
}

std::string missingGlyphs(const std::string& fontFile, const std::string& text) {
    // The size only satisfies the open call, since which glyphs a font has does not depend on it.
    // A failed open returns non-empty text, so a caller testing for an empty result still sees a
    // failure.
    TTF_Font* font = TTF_OpenFont(fontFile.c_str(), 18);
    if (!font) return "cannot open";
    std::ostringstream missing;
    for (std::uint32_t cp : codePoints(text))
        if (!TTF_GlyphIsProvided32(font, cp)) missing << " U+" << std::hex << cp;
    TTF_CloseFont(font);
    return missing.str();
}

}  // namespace support
