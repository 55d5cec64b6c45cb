#include "engine/display/text_layout.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <set>

#include "engine/core/log.hpp"

namespace eng {

// [SECTION] Font configuration

FontConfig FontConfig::defaults(std::string resourceRoot) {
    FontConfig c;
    c.resourceRoot = std::move(resourceRoot);
    // The shipped file is found under the resource root by name (fonts/arciform.ttf or
    // Arciform.ttf); the system copy keeps a developer build without resources readable.
    c.names["Arciform"] = {
        "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf",
        "/usr/share/fonts/truetype/comfortaa/Comfortaa-Regular.ttf",
    };
    // Noto Sans has Latin, Cyrillic, Greek and Vietnamese; Thai needs its own file; Droid Sans
    // Fallback is far smaller than Noto CJK and has Japanese and Chinese. DejaVu catches symbols
    // the others lack.
    // Debian's Droid Sans Fallback has almost no Hangul, so Korean needs a font of its own
    // (fonts-nanum); after Droid, so Chinese and Japanese never take its Hanja and kana.
    c.fallbacks = {
        "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf",
        "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf",
        "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf",
        "/usr/share/fonts/truetype/nanum/NanumGothic.ttf",
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    };
    return c;
}

// [SECTION] Font library

FontLibrary::FontLibrary(FontConfig config) : config_(std::move(config)) {
    ttfReady_ = TTF_Init() == 0;
    if (!ttfReady_) log("text: SDL_ttf cannot start (", TTF_GetError(), "); text sizes are estimated");
}

FontLibrary::~FontLibrary() {
    for (auto& [key, font] : fonts_)
        if (font) TTF_CloseFont(font);
    fonts_.clear();
    if (ttfReady_) TTF_Quit();
}

std::string FontLibrary::resolve(const std::string& path) const {
    if (!path.empty() && path.front() == '/') return path;
    return config_.resourceRoot + "/" + path;
}

bool FontLibrary::readable(const std::string& file) {
    if (auto it = readableCache_.find(file); it != readableCache_.end()) return it->second;
    std::error_code ec;
    const bool ok = ttfReady_ && std::filesystem::is_regular_file(file, ec) && open(file, 12.0) != nullptr;
    readableCache_[file] = ok;
    return ok;
}

const std::vector<std::string>& FontLibrary::fallbackFiles() {
    if (!fallbacksChecked_) {
        fallbacksChecked_ = true;
        for (const std::string& f : config_.fallbacks) {
            const std::string file = resolve(f);
            if (readable(file)) {
                fallbackFiles_.push_back(file);
            } else {
                // Once per run, not per library: every engine in a test run makes one.
                static std::set<std::string> told;
                if (told.insert(file).second)
                    log("text: fallback font '", file, "' is missing; scripts it covers may show boxes");
            }
        }
    }
    return fallbackFiles_;
}

std::string FontLibrary::fileFor(const std::string& name) {
    if (auto it = nameCache_.find(name); it != nameCache_.end()) return it->second;
    std::string found;
    if (!name.empty() && name != kSystemFontName) {
        // Resource-root files first: the name as given, then the usual places for a shipped font.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        std::vector<std::string> candidates;
        if (name.front() != '/')
            candidates = {name, name + ".ttf", "fonts/" + name + ".ttf", "fonts/" + lower + ".ttf"};
        else
            candidates = {name};
        if (auto it = config_.names.find(name); it != config_.names.end())
            candidates.insert(candidates.end(), it->second.begin(), it->second.end());
        for (const std::string& c : candidates) {
            const std::string file = resolve(c);
            if (readable(file)) {
                found = file;
                break;
            }
        }
    }
    if (found.empty()) {
        const auto& fb = fallbackFiles();
        if (!fb.empty()) found = fb.front();
        if (!name.empty() && name != kSystemFontName)
            log("text: font '", name, "' not found; using ", found.empty() ? "estimated sizes" : found);
    }
    nameCache_[name] = found;
    return found;
}

TTF_Font* FontLibrary::open(const std::string& file, double pixelSize) {
    if (!ttfReady_ || file.empty()) return nullptr;
    // Quarter pixels: at 18 dpi a point is a quarter pixel, so fractional sizes (size × scale)
    // keep their measure instead of jumping by whole pixels.
    const int quarters = std::max(4, static_cast<int>(std::lround(pixelSize * 4.0)));
    const auto key = std::make_pair(file, quarters);
    if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
    TTF_Font* font = TTF_OpenFontDPI(file.c_str(), quarters, 18, 18);
    if (!font && !readableCache_.count(file)) log("text: cannot read font '", file, "': ", TTF_GetError());
    fonts_[key] = font;
    return font;
}

// [SECTION] UTF-8

std::u32string decodeUtf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    const auto* p = reinterpret_cast<const unsigned char*>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    while (i < n) {
        const unsigned char c = p[i];
        int len = 0;
        char32_t cp = 0;
        if (c < 0x80) {
            len = 1;
            cp = c;
        } else if ((c & 0xE0) == 0xC0) {
            len = 2;
            cp = c & 0x1F;
        } else if ((c & 0xF0) == 0xE0) {
            len = 3;
            cp = c & 0x0F;
        } else if ((c & 0xF8) == 0xF0) {
            len = 4;
            cp = c & 0x07;
        }
        bool ok = len > 0 && i + len <= n;
        for (int k = 1; ok && k < len; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (p[i + k] & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are as broken as a bad byte.
        static constexpr char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && (cp < kMin[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

void appendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// [SECTION] Character classes

bool isCjk(char32_t c) {
    return (c >= 0x1100 && c <= 0x11FF) ||  // Hangul Jamo
           (c >= 0x2E80 && c <= 0x2FDF) ||  // radicals
           (c >= 0x3000 && c <= 0x303F) ||  // CJK symbols and punctuation
           (c >= 0x3040 && c <= 0x30FF) ||  // kana
           (c >= 0x3130 && c <= 0x318F) ||  // Hangul compatibility Jamo
           (c >= 0x31F0 && c <= 0x31FF) ||  // kana extensions
           (c >= 0x3400 && c <= 0x4DBF) ||  // Han extension A
           (c >= 0x4E00 && c <= 0x9FFF) ||  // Han
           (c >= 0xAC00 && c <= 0xD7AF) ||  // Hangul syllables
           (c >= 0xF900 && c <= 0xFAFF) ||  // Han compatibility
           (c >= 0xFF00 && c <= 0xFFEF) ||  // full-width forms
           (c >= 0x20000 && c <= 0x2FFFF);  // Han extensions B..
}

namespace {

bool isSpace(char32_t c) { return c == U' ' || c == 0x3000 || c == 0x00A0; }

// Marks that belong to the glyph before them: they stay in that glyph's font when it has them.
bool attaches(char32_t c) {
    return (c >= 0x0300 && c <= 0x036F) || (c >= 0x1AB0 && c <= 0x1AFF) || (c >= 0x1DC0 && c <= 0x1DFF) ||
           (c >= 0x20D0 && c <= 0x20FF) || (c >= 0xFE20 && c <= 0xFE2F) || (c >= 0xFE00 && c <= 0xFE0F) ||
           c == 0x0E31 || (c >= 0x0E34 && c <= 0x0E3A) || (c >= 0x0E47 && c <= 0x0E4E) || c == 0x200C ||
           c == 0x200D;
}

// Closing punctuation never starts a line; opening punctuation never ends one.
bool noLineStart(char32_t c) {
    static const std::u32string set =
        U"、。，．！？）」』】〕〉》〟～ー・：；!?),.:;%ぁぃぅぇぉっゃゅょゎァィゥェォッャュョヮ";
    return set.find(c) != std::u32string::npos;
}
bool noLineEnd(char32_t c) {
    static const std::u32string set = U"（「『【〔〈《〝([¿¡";
    return set.find(c) != std::u32string::npos;
}

bool canBreakBefore(const std::u32string& cps, std::size_t i) {
    const char32_t a = cps[i - 1], b = cps[i];
    if (isSpace(a) && a != 0x00A0) return !isSpace(b);
    if (isSpace(b) || a == 0x00A0) return false;
    if (!isCjk(a) && !isCjk(b)) return false;
    return !noLineStart(b) && !noLineEnd(a);
}

// The script tag HarfBuzz shapes a run with.
const char* scriptOf(const std::u32string& cps, std::size_t a, std::size_t b) {
    for (std::size_t i = a; i < b; ++i) {
        const char32_t c = cps[i];
        if (c >= 0x0E00 && c <= 0x0E7F) return "Thai";
        if ((c >= 0xAC00 && c <= 0xD7AF) || (c >= 0x1100 && c <= 0x11FF) || (c >= 0x3130 && c <= 0x318F))
            return "Hang";
        if (c >= 0x3040 && c <= 0x30FF) return "Kana";
        if (isCjk(c)) return "Hani";
        if (c >= 0x0400 && c <= 0x052F) return "Cyrl";
        if (c >= 0x0370 && c <= 0x03FF) return "Grek";
        if ((c >= U'A' && c <= U'Z') || (c >= U'a' && c <= U'z') || (c >= 0xC0 && c <= 0x24F)) return "Latn";
    }
    return "Latn";
}

// [SECTION] Layout

struct Paragraph {
    std::u32string cps;
    std::vector<int> font;  // index into the layout's fonts, per code point
};

class Layouter {
  public:
    Layouter(std::vector<std::string> files, std::vector<TTF_Font*> fonts, double px)
        : files_(std::move(files)), fonts_(std::move(fonts)), px_(px) {}

    bool estimated() const {
        return std::none_of(fonts_.begin(), fonts_.end(), [](TTF_Font* f) { return f != nullptr; });
    }

    // Picks the font of every code point: the primary when it has the glyph, else the first
    // fallback that has it (marks and spaces stay with the glyph before them).
    Paragraph assign(std::u32string cps) {
        Paragraph p;
        p.cps = std::move(cps);
        p.font.resize(p.cps.size(), 0);
        for (std::size_t i = 0; i < p.cps.size(); ++i) {
            const char32_t c = p.cps[i];
            const int prev = i > 0 ? p.font[i - 1] : -1;
            int pick = -1;
            if ((attaches(c) || isSpace(c)) && prev >= 0 && provides(prev, c)) pick = prev;
            // Inside a fallback run, stay in that font while it has the glyphs: a font with a few
            // stray glyphs of a script earlier in the list must not cut a word of it apart.
            if (pick < 0 && prev > 0 && provides(prev, c) && !provides(0, c)) pick = prev;
            for (int f = 0; pick < 0 && f < static_cast<int>(fonts_.size()); ++f)
                if (provides(f, c)) pick = f;
            if (pick < 0) pick = isSpace(c) && prev >= 0 ? prev : firstOpen();
            p.font[i] = pick;
            if (pick >= 0) used_.insert(pick);
        }
        return p;
    }

    // Pixel width of cps[a, b) without its trailing spaces.
    double width(const Paragraph& p, std::size_t a, std::size_t b) {
        while (b > a && isSpace(p.cps[b - 1])) --b;
        double w = 0.0;
        for (std::size_t s = a; s < b;) {
            std::size_t e = s + 1;
            while (e < b && p.font[e] == p.font[s]) ++e;
            w += runWidth(p, s, e);
            s = e;
        }
        return w;
    }

    // Line ranges of a paragraph wrapped to maxPx (0 = no wrapping).
    std::vector<std::pair<std::size_t, std::size_t>> wrap(const Paragraph& p, double maxPx) {
        const std::size_t n = p.cps.size();
        std::vector<std::pair<std::size_t, std::size_t>> lines;
        if (maxPx <= 0.0 || n == 0) {
            lines.emplace_back(0, n);
            return lines;
        }
        std::vector<std::size_t> starts{0};
        for (std::size_t i = 1; i < n; ++i)
            if (canBreakBefore(p.cps, i)) starts.push_back(i);
        std::size_t ls = 0, le = 0;
        // A little slack so a line that measures exactly the wrap width is not pushed down by
        // rounding in the scale.
        const double limit = maxPx + 1e-6;
        for (std::size_t k = 0; k < starts.size(); ++k) {
            const std::size_t s = starts[k], e = k + 1 < starts.size() ? starts[k + 1] : n;
            if (le > ls && width(p, ls, e) <= limit) {
                le = e;
                continue;
            }
            if (le > ls) {
                lines.emplace_back(ls, le);
                ls = le = s;
            }
            if (width(p, s, e) <= limit) {
                le = e;
                continue;
            }
            // A word wider than the line is cut where it must, keeping at least one character.
            std::size_t j = s;
            while (j < e) {
                std::size_t m = j + 1;
                while (m < e && width(p, j, m + 1) <= limit) ++m;
                if (m == e) break;
                lines.emplace_back(j, m);
                j = m;
            }
            ls = j;
            le = e;
        }
        lines.emplace_back(ls, le);
        return lines;
    }

    TextLine makeLine(const Paragraph& p, std::size_t a, std::size_t b) {
        TextLine line;
        while (b > a && isSpace(p.cps[b - 1])) --b;
        double x = 0.0;
        for (std::size_t s = a; s < b;) {
            std::size_t e = s + 1;
            while (e < b && p.font[e] == p.font[s]) ++e;
            TextRun run;
            for (std::size_t i = s; i < e; ++i) appendUtf8(run.utf8, p.cps[i]);
            const int f = p.font[s];
            run.file = f >= 0 ? files_[f] : std::string();
            run.font = f >= 0 ? fonts_[f] : nullptr;
            run.script = scriptOf(p.cps, s, e);
            run.x = x;
            run.width = runWidth(p, s, e);
            x += run.width;
            line.runs.push_back(std::move(run));
            s = e;
        }
        line.width = x;
        return line;
    }

    // Ascent, descent and line pitch over the fonts the text uses (the primary always counts).
    void metrics(double& ascent, double& descent, double& pitch) const {
        ascent = descent = pitch = 0.0;
        std::set<int> fonts = used_;
        if (firstOpen() >= 0) fonts.insert(firstOpen());
        for (int f : fonts) {
            if (f < 0 || !fonts_[f]) continue;
            ascent = std::max(ascent, static_cast<double>(TTF_FontAscent(fonts_[f])));
            descent = std::max(descent, static_cast<double>(-TTF_FontDescent(fonts_[f])));
            pitch = std::max(pitch, static_cast<double>(TTF_FontLineSkip(fonts_[f])));
        }
        if (ascent + descent <= 0.0) {
            ascent = 0.8 * px_;
            descent = 0.2 * px_;
        }
        pitch = std::max(pitch, ascent + descent);
    }

  private:
    bool provides(int f, char32_t c) const {
        return fonts_[f] && TTF_GlyphIsProvided32(fonts_[f], static_cast<Uint32>(c)) != 0;
    }
    int firstOpen() const {
        for (int f = 0; f < static_cast<int>(fonts_.size()); ++f)
            if (fonts_[f]) return f;
        return -1;
    }
    double runWidth(const Paragraph& p, std::size_t a, std::size_t b) {
        const int f = p.font[a];
        if (f < 0 || !fonts_[f]) {
            // No font at all: an estimate that keeps bounds and wrapping sane.
            double w = 0.0;
            for (std::size_t i = a; i < b; ++i) w += (isCjk(p.cps[i]) ? 1.0 : 0.55) * px_;
            return w;
        }
        std::string utf8;
        for (std::size_t i = a; i < b; ++i) appendUtf8(utf8, p.cps[i]);
        TTF_SetFontScriptName(fonts_[f], scriptOf(p.cps, a, b));
        int w = 0, h = 0;
        if (TTF_SizeUTF8(fonts_[f], utf8.c_str(), &w, &h) != 0) return 0.0;
        return static_cast<double>(w);
    }

    std::vector<std::string> files_;
    std::vector<TTF_Font*> fonts_;
    double px_;
    std::set<int> used_;
};

}  // namespace

TextLayout layoutText(FontLibrary& fonts, const std::string& utf8, const TextStyle& style, double scale) {
    TextLayout out;
    out.scale = std::isfinite(scale) && scale > 0.0 ? scale : 1.0;
    const double size = std::isfinite(style.size) && style.size > 0.0 ? style.size : 1.0;
    const double px = std::max(1.0, size * out.scale);

    // The primary font, then every fallback it does not duplicate.
    std::vector<std::string> files;
    const std::string primary = fonts.fileFor(style.font);
    if (!primary.empty()) files.push_back(primary);
    for (const std::string& f : fonts.fallbackFiles())
        if (std::find(files.begin(), files.end(), f) == files.end()) files.push_back(f);
    std::vector<TTF_Font*> handles;
    for (const std::string& f : files) handles.push_back(fonts.open(f, px));
    Layouter lay(files, handles, px);
    out.estimated = lay.estimated();

    // Paragraphs at "\n"; carriage returns go, tabs count as spaces.
    std::vector<Paragraph> paragraphs;
    std::u32string current;
    for (char32_t c : decodeUtf8(utf8)) {
        if (c == U'\n') {
            paragraphs.push_back(lay.assign(std::move(current)));
            current.clear();
        } else if (c == U'\t') {
            current.push_back(U' ');
        } else if (c != U'\r') {
            current.push_back(c);
        }
    }
    paragraphs.push_back(lay.assign(std::move(current)));

    const double wrapPx =
        std::isfinite(style.wrapWidth) && style.wrapWidth > 0.0 ? style.wrapWidth * out.scale : 0.0;
    double widest = 0.0;
    for (const Paragraph& p : paragraphs)
        for (const auto& [a, b] : lay.wrap(p, wrapPx)) {
            out.lines.push_back(lay.makeLine(p, a, b));
            widest = std::max(widest, out.lines.back().width);
        }

    double ascent = 0.0, descent = 0.0, pitch = 0.0;
    lay.metrics(ascent, descent, pitch);
    out.pixelW = wrapPx > 0.0 ? wrapPx : widest;
    out.pixelH = ascent + descent + pitch * static_cast<double>(out.lines.size() - 1);
    for (std::size_t i = 0; i < out.lines.size(); ++i) {
        TextLine& line = out.lines[i];
        line.baseline = ascent + pitch * static_cast<double>(i);
        switch (style.align) {
            case TextAlign::Left:
                line.x = 0.0;
                break;
            case TextAlign::Center:
                line.x = (out.pixelW - line.width) / 2.0;
                break;
            case TextAlign::Right:
                line.x = out.pixelW - line.width;
                break;
        }
    }
    return out;
}

}  // namespace eng
