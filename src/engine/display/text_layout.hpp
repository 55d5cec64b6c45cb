#pragma once
// Fonts and text layout: which font file a game font name means, which font draws each glyph, and
// where every run of glyphs sits, all in pixels at a given content scale.
//
// A font name maps to candidate files: names relative to the resource root are tried first, then
// system paths. A glyph the primary font lacks is drawn by the first font of an ordered fallback
// list that has it, so text is laid out in runs by font. Lines break at "\n" and, with a wrap
// width, at spaces and between CJK characters (never before closing punctuation). Metrics come
// from SDL_ttf, which needs no video, so sizes are right headless.
//
// Bad input: invalid UTF-8 becomes U+FFFD; an unknown font name or an unreadable file is logged
// once and the fallback fonts serve; with no usable font at all the layout is estimated from the
// size, so bounds stay sane. Game thread only.
#include <SDL_ttf.h>  // TTF_Font handles in runs

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/display/display_object.hpp"  // TextAlign

namespace eng {

// The name the engine's own texts (alerts) use: the first font of the fallback list.
inline constexpr const char* kSystemFontName = "system";

// Where fonts come from. Relative paths are under the resource root; absolute ones are system files.
struct FontConfig {
    std::string resourceRoot = ".";
    // Game font names to candidate files, tried in order; the first that opens wins.
    std::map<std::string, std::vector<std::string>> names;
    // For glyphs the primary font lacks, in order. Missing files are skipped (logged once).
    std::vector<std::string> fallbacks;

    // The game's font "Arciform" (the shipped Comfortaa, else the system copy) and Debian's
    // fonts-noto-core and fonts-droid-fallback for every other script the game shows.
    static FontConfig defaults(std::string resourceRoot);
};

// Opens fonts by file and pixel size and keeps them open. TTF_Init is counted, so several
// libraries may live at once.
class FontLibrary {
  public:
    explicit FontLibrary(FontConfig config);
    ~FontLibrary();
    FontLibrary(const FontLibrary&) = delete;
    FontLibrary& operator=(const FontLibrary&) = delete;

    const FontConfig& config() const { return config_; }
    // False when SDL_ttf could not start (then every layout is estimated).
    bool available() const { return ttfReady_; }

    // The file a game font name resolves to (checked to open), or "" when nothing does; an
    // unknown or unreadable name is logged once and gives the first fallback file.
    std::string fileFor(const std::string& name);
    // The fallback files that exist, in order.
    const std::vector<std::string>& fallbackFiles();

    // The font at a pixel size (kept to quarter pixels), opened on first use and kept; null when
    // the file cannot be read (logged once per file).
    TTF_Font* open(const std::string& file, double pixelSize);

  private:
    std::string resolve(const std::string& path) const;
    bool readable(const std::string& file);

    FontConfig config_;
    bool ttfReady_ = false;
    bool fallbacksChecked_ = false;
    std::vector<std::string> fallbackFiles_;
    std::map<std::string, std::string> nameCache_;
    std::map<std::string, bool> readableCache_;
    std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
};

// What a text object asks for.
struct TextStyle {
    std::string font;
    double size = 12.0;      // content units
    double wrapWidth = 0.0;  // content units; 0 = no wrapping
    TextAlign align = TextAlign::Left;
};

// Glyphs of one font on one line. Positions are pixels in the layout box.
struct TextRun {
    std::string utf8;
    std::string file;             // the font file drawing it
    TTF_Font* font = nullptr;     // null in an estimated layout
    const char* script = "Latn";  // the ISO 15924 tag HarfBuzz shapes it with
    double x = 0.0;
    double width = 0.0;
};

struct TextLine {
    std::vector<TextRun> runs;
    double x = 0.0;         // left edge after alignment
    double width = 0.0;     // without trailing spaces
    double baseline = 0.0;  // from the top of the box
};

struct TextLayout {
    std::vector<TextLine> lines;
    double scale = 1.0;      // pixels per content unit the layout was made at
    double pixelW = 0.0;     // the box: wrap width, or the widest line
    double pixelH = 0.0;     // ascent + descent + line pitch per further line
    bool estimated = false;  // no font could be opened
    // The box in content units, as Text::setMeasuredSize wants it.
    double width() const { return pixelW / scale; }
    double height() const { return pixelH / scale; }
};

// Lays out UTF-8 text at pixel size style.size × scale. A wrap width makes the box that wide,
// lines placed in it by the alignment; without one the box is as wide as the widest line.
TextLayout layoutText(FontLibrary& fonts, const std::string& utf8, const TextStyle& style, double scale);

// UTF-8 to code points; each invalid byte becomes U+FFFD.
std::u32string decodeUtf8(const std::string& s);
void appendUtf8(std::string& out, char32_t cp);

// Han, kana, Hangul and their punctuation: lines may break between two of these.
bool isCjk(char32_t cp);

}  // namespace eng
