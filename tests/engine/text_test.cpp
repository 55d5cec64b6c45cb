// Text: fonts by name with fallbacks per glyph, wrapping, alignment, measured boxes that bounds
// and hit tests see on the null renderer, and one picture of wrapped text with a fallback glyph.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/log.hpp"
#include "engine/display/text_layout.hpp"
#include "engine/render/offscreen.hpp"
#include "engine/render/text_renderer.hpp"
#include "support/harness.hpp"
#include "support/picture_compare.hpp"

namespace {

using namespace eng;

const std::string kComfortaa = "/usr/share/fonts/truetype/comfortaa/Comfortaa-Bold.ttf";
const std::string kNoto = "/usr/share/fonts/truetype/noto/NotoSans-Regular.ttf";
const std::string kThai = "/usr/share/fonts/truetype/noto/NotoSansThai-Regular.ttf";
const std::string kDroid = "/usr/share/fonts/truetype/droid/DroidSansFallbackFull.ttf";

bool haveFonts() {
    for (const auto& f : {kComfortaa, kNoto, kThai, kDroid})
        if (!std::filesystem::exists(f)) return false;
    return true;
}

// The fonts pinned, so results do not depend on what the resources build has shipped.
FontConfig pinnedFonts() {
    // The order of the fallbacks is part of what the tests check: the Thai font stands before
    // Droid, so a lone baht sign comes from it although Droid has one too. The missing root keeps
    // shipped fonts out.
    FontConfig c;
    c.resourceRoot = "/nonexistent-resources";
    c.names["Arciform"] = {kComfortaa};
    c.fallbacks = {kNoto, kThai, kDroid};
    return c;
}

// GTEST_SKIP returns from the function it stands in, so this is a macro for use in the test body
// itself; in a helper function it would leave just the helper. Put it before the first measurement
// that needs the real fonts.
#define FONTS_OR_SKIP() \
    if (!haveFonts())   \
    GTEST_SKIP() << "the Debian fonts (comfortaa, noto-core, droid-fallback) are not installed"

std::string fileName(const std::string& path) { return std::filesystem::path(path).filename().string(); }

// Joins the runs of a line, so wrapping can be compared whatever fonts the line uses. An empty
// line is kept as an empty string.
std::vector<std::string> lineTexts(const TextLayout& l) {
    std::vector<std::string> out;
    for (const TextLine& line : l.lines) {
        std::string s;
        for (const TextRun& r : line.runs) s += r.utf8;
        out.push_back(s);
    }
    return out;
}

class TextLayoutTest : public ::testing::Test {
  protected:
    // Built before a test body can skip, so construction has to work without the fonts too. gtest
    // makes a new fixture for each test, so a name already logged in one test is new again in the
    // next.
    FontLibrary fonts{pinnedFonts()};
    TextLayout lay(const std::string& s, double wrap = 0, TextAlign align = TextAlign::Left, double size = 18,
                   double scale = 1.0) {
        return layoutText(fonts, s, {"Arciform", size, wrap, align}, scale);
    }
    // The tests derive their wrap widths from this measurement instead of fixed numbers, so they
    // do not depend on the font's exact letter widths.
    double widthOf(const std::string& s) { return lay(s).width(); }
};

// [SECTION] Runs by font

TEST_F(TextLayoutTest, GlyphsThePrimaryFontLacksComeFromTheFirstFallbackThatHasThem) {
    FONTS_OR_SKIP();
    struct Case {
        const char* text;
        std::vector<std::pair<std::string, std::string>> runs;  // text, font file name
    };
    // A glyph the primary has goes back to it, so "!" after 你好 is Comfortaa again, yet a space
    // between two fallback glyphs stays with them. A glyph the primary lacks stays with the
    // current fallback if that has it: after 价 the baht sign is Droid's, alone it is the Thai
    // font's.
    const Case cases[] = {
        {"Hi 你好!",
         {{"Hi ", "Comfortaa-Bold.ttf"}, {"你好", "DroidSansFallbackFull.ttf"}, {"!", "Comfortaa-Bold.ttf"}}},
        // Cyrillic and Latin diacritics are the primary's own: one run.
        {"Сколько звёзд? ¿Cuántas? Hvězdy", {{"Сколько звёзд? ¿Cuántas? Hvězdy", "Comfortaa-Bold.ttf"}}},
        // Thai with its marks stays in the Thai font; kana and full-width punctuation in Droid.
        {"ดาว", {{"ดาว", "NotoSansThai-Regular.ttf"}}},
        {"いくつ？", {{"いくつ？", "DroidSansFallbackFull.ttf"}}},
        // A space between two fallback glyphs stays in their run.
        {"你 好", {{"你 好", "DroidSansFallbackFull.ttf"}}},
        // The baht sign is in the Thai font first, but a fallback run keeps it when it can.
        {"฿", {{"฿", "NotoSansThai-Regular.ttf"}}},
        {"价฿", {{"价฿", "DroidSansFallbackFull.ttf"}}},
        // Nobody has a private-use glyph: the primary draws its box.
        {"a\xEE\x80\x80", {{"a\xEE\x80\x80", "Comfortaa-Bold.ttf"}}},
    };
    for (const Case& c : cases) {
        const TextLayout l = lay(c.text);
        ASSERT_EQ(l.lines.size(), 1u) << c.text;
        const auto& runs = l.lines[0].runs;
        ASSERT_EQ(runs.size(), c.runs.size()) << c.text;
        // Adds up the widths from the left, so a gap or an overlap between two runs shows as a
        // wrong x.
        double x = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].utf8, c.runs[i].first) << c.text;
            EXPECT_EQ(fileName(runs[i].file), c.runs[i].second) << c.text << " run " << i;
            EXPECT_DOUBLE_EQ(runs[i].x, x) << "runs follow each other";
            EXPECT_GT(runs[i].width, 0.0);
            x += runs[i].width;
        }
        EXPECT_DOUBLE_EQ(l.lines[0].width, x);
    }
}

TEST_F(TextLayoutTest, BrokenUtf8BecomesReplacementCharactersNotACrash) {
    struct Case {
        std::string bytes;
        std::u32string cps;
    };
    // Where no valid sequence starts, each byte is replaced by itself: the overlong C0 AF gives
    // two marks, the surrogate ED A0 80 three. A lead byte cut off by the end of the text gives
    // one.
    const Case cases[] = {
        {"ok", U"ok"},
        {"\xC3\xA9", U"\u00E9"},
        {"\xFF", U"\uFFFD"},
        {"a\xC3", U"a\uFFFD"},                    // truncated
        {"\xC0\xAF", U"\uFFFD\uFFFD"},            // overlong
        {"\xED\xA0\x80", U"\uFFFD\uFFFD\uFFFD"},  // surrogate
        {"\xF0\x9F\x98\x80", U"\U0001F600"},
    };
    for (const Case& c : cases) EXPECT_EQ(decodeUtf8(c.bytes), c.cps) << c.bytes;
    // The way back encodes the expected code points, not the input bytes. A bad byte has become
    // U+FFFD and cannot be recovered, but decoding a second time must change nothing more.
    for (const Case& c : cases) {
        std::string back;
        for (char32_t cp : c.cps) appendUtf8(back, cp);
        EXPECT_EQ(decodeUtf8(back), c.cps);
    }
    // This test has no font check: with fonts the glyphs are measured, without them the size is
    // estimated, and both must be wider than zero.
    const TextLayout l = lay("\xFF\xFE broken");
    EXPECT_GT(l.width(), 0.0);
}

TEST_F(TextLayoutTest, UnknownFontNamesFallBackAndAreLoggedOnce) {
    FONTS_OR_SKIP();
    std::vector<std::string> lines;
    // The sink refers to the local vector, so it has to be reset before the test returns. Each
    // view is copied into a string, since its text need not outlive the call.
    setLogSink([&](std::uint64_t, std::string_view l) { lines.emplace_back(l); });
    EXPECT_EQ(fileName(fonts.fileFor("NoSuchFont")), "NotoSans-Regular.ttf");
    EXPECT_EQ(fileName(fonts.fileFor("NoSuchFont")), "NotoSans-Regular.ttf");
    EXPECT_EQ(fileName(fonts.fileFor(kSystemFontName)), "NotoSans-Regular.ttf");
    setLogSink(nullptr);
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& l) { return l.find("NoSuchFont") != std::string::npos; }),
              1);
    EXPECT_GT(layoutText(fonts, "Hello", {"NoSuchFont", 18, 0, TextAlign::Left}, 1.0).width(), 0.0);
}

TEST(TextFonts, WithNoUsableFontTheSizeIsEstimatedFromTheFontSize) {
    FontConfig none;
    none.resourceRoot = "/nonexistent";
    none.fallbacks = {"/nonexistent/a.ttf"};
    setLogSink([](std::uint64_t, std::string_view) {});
    FontLibrary fonts(none);
    const TextLayout l = layoutText(fonts, "abcd\nef", {"Nope", 20, 0, TextAlign::Left}, 1.0);
    setLogSink(nullptr);
    EXPECT_TRUE(l.estimated);
    ASSERT_EQ(l.lines.size(), 2u);
    // The longer line sets the width: "abcd" at 0.55 of the font size per character gives 4 * 0.55
    // * 20 = 44.
    EXPECT_NEAR(l.width(), 4 * 0.55 * 20, 1e-9);
    EXPECT_GT(l.height(), 20.0);
}

// [SECTION] Wrapping

TEST_F(TextLayoutTest, LinesBreakAtNewlinesAndWrapAtSpacesToTheWrapWidth) {
    FONTS_OR_SKIP();
    const double oneTwo = widthOf("one two");
    struct Case {
        std::string text;
        double wrap;
        std::vector<std::string> lines;
    };
    // Half a unit to either side of the measured width decides whether "two" stays on the first
    // line. An empty string still gives one line and a blank line is kept, so a caller can rely on
    // there being at least one.
    const Case cases[] = {
        {"one two three", 0, {"one two three"}},
        {"one two three", oneTwo + 0.5, {"one two", "three"}},
        {"one two three", oneTwo - 0.5, {"one", "two", "three"}},
        // Exactly the wrap width still fits.
        {"one two three", oneTwo, {"one two", "three"}},
        {"a\nb", 0, {"a", "b"}},
        {"a\n\nb", 0, {"a", "", "b"}},
        {"a\r\nb", 0, {"a", "b"}},
        {"", 0, {""}},
        // Spaces at a break go with the line they end and are not drawn.
        {"one   two", oneTwo + 0.5, {"one", "two"}},
        {"one two\nthree four", oneTwo + 0.5, {"one two", "three", "four"}},
    };
    for (const Case& c : cases) {
        const TextLayout l = lay(c.text, c.wrap);
        EXPECT_EQ(lineTexts(l), c.lines) << "'" << c.text << "' wrapped at " << c.wrap;
        if (c.wrap <= 0) continue;
        for (const TextLine& line : l.lines) EXPECT_LE(line.width, c.wrap + 1e-6) << c.text;
        EXPECT_DOUBLE_EQ(l.width(), c.wrap) << "a wrapped box is the wrap width wide";
    }
}

TEST_F(TextLayoutTest, TrailingSpacesDoNotCountAndAWordWiderThanTheLineIsCut) {
    FONTS_OR_SKIP();
    EXPECT_DOUBLE_EQ(widthOf("abc   "), widthOf("abc"));
    EXPECT_GT(widthOf("   abc"), widthOf("abc")) << "leading spaces are the writer's";

    // The half unit gives four letters room despite rounding. Ten letters then need at least three
    // lines; where the later cuts fall depends on the letters' widths and is left open.
    const double wrap = widthOf("abcd") + 0.5;
    const TextLayout l = lay("abcdefghij", wrap);
    ASSERT_GE(l.lines.size(), 3u);
    std::string joined;
    for (const std::string& s : lineTexts(l)) joined += s;
    EXPECT_EQ(joined, "abcdefghij") << "nothing is lost when a word is cut";
    EXPECT_EQ(lineTexts(l)[0], "abcd");
    // A wrap narrower than one character still gives one character per line.
    EXPECT_EQ(lay("abc", 1).lines.size(), 3u);
}

TEST_F(TextLayoutTest, CjkWrapsBetweenCharactersButNeverBeforeClosingPunctuation) {
    FONTS_OR_SKIP();
    const double three = widthOf("你好星");
    EXPECT_EQ(lineTexts(lay("你好星你好星你好", three + 0.5)),
              (std::vector<std::string>{"你好星", "你好星", "你好"}));
    // "！" may not start a line, so the character before it moves down with it.
    const double two = widthOf("你好");
    EXPECT_EQ(lineTexts(lay("你好！", two + 0.5)), (std::vector<std::string>{"你", "好！"}));
    // Latin words inside CJK text stay whole; the break falls beside the CJK characters.
    EXPECT_EQ(lineTexts(lay("星star星", widthOf("星star") + 0.5)),
              (std::vector<std::string>{"星star", "星"}));
    // There is room for "star" but not with a 星 beside it, so the word takes a line of its own
    // uncut.
    EXPECT_EQ(lineTexts(lay("星star星", widthOf("star") + 0.5)),
              (std::vector<std::string>{"星", "star", "星"}));
}

// [SECTION] Alignment and metrics

TEST_F(TextLayoutTest, AlignmentPlacesEachLineInTheBox) {
    FONTS_OR_SKIP();
    const std::string text = "a short line\nlong line here, longer";
    // At 0 the box is as wide as its longer line, which therefore sits at x 0 in all three
    // alignments. At 300 the box is fixed, and the check for two lines also shows that neither was
    // wrapped.
    for (double wrap : {0.0, 300.0}) {
        for (TextAlign align : {TextAlign::Left, TextAlign::Center, TextAlign::Right}) {
            const TextLayout l = lay(text, wrap, align);
            ASSERT_EQ(l.lines.size(), 2u);
            const double boxW = l.pixelW;
            EXPECT_DOUBLE_EQ(boxW, wrap > 0 ? 300.0 : std::max(l.lines[0].width, l.lines[1].width));
            for (const TextLine& line : l.lines) {
                const double want = align == TextAlign::Left     ? 0.0
                                    : align == TextAlign::Center ? (boxW - line.width) / 2
                                                                 : boxW - line.width;
                EXPECT_DOUBLE_EQ(line.x, want) << "wrap " << wrap << " align " << static_cast<int>(align);
            }
        }
    }
}

TEST_F(TextLayoutTest, MeasuresInContentUnitsWhateverTheScale) {
    FONTS_OR_SKIP();
    // The same text at size 18 with scales 1 and 2, and at size 36 with scale 1. The second must
    // match the first in content units and the third in pixels. The tolerances are there because
    // glyph widths need not double exactly with the pixel size.
    const TextLayout one = lay("Wie viele Sterne?", 0, TextAlign::Left, 18, 1.0);
    const TextLayout two = lay("Wie viele Sterne?", 0, TextAlign::Left, 18, 2.0);
    const TextLayout big = lay("Wie viele Sterne?", 0, TextAlign::Left, 36, 1.0);
    EXPECT_NEAR(two.width(), one.width(), one.width() * 0.04) << "pixels are divided by the scale";
    EXPECT_NEAR(two.pixelW, big.pixelW, big.pixelW * 0.02) << "size 18 at scale 2 renders as 36 pixels";
    EXPECT_NEAR(two.height(), one.height(), 2.0);
    // More lines make the box taller by whole line pitches.
    const double h1 = lay("x").height(), h3 = lay("x\nx\nx").height();
    EXPECT_GT(h3, 2.5 * h1);
}

// [SECTION] Text objects headless

class TextObjects : public ::testing::Test {
  protected:
    support::Harness h;
    TextRef add(const std::string& s, double size = 18, double wrap = 0) {
        return h.text().newText(h.engine().stage(), s, 240, 160, "Arciform", size, wrap, TextAlign::Center);
    }
};

TEST_F(TextObjects, MeasuredBoxDrivesBoundsAnchorsAndHitsOnTheNullRenderer) {
    FONTS_OR_SKIP();
    auto t = add("Hello there");
    ASSERT_GT(t->width(), 40.0);
    ASSERT_GT(t->height(), 10.0);
    const Bounds b = t->contentBounds();
    EXPECT_NEAR((b.xMin + b.xMax) / 2, 240, 1e-9);
    EXPECT_NEAR((b.yMin + b.yMax) / 2, 160, 1e-9);

    auto hits = [&](double x, double y) {
        const auto list = h.hitList(x, y);
        return std::find(list.begin(), list.end(), t) != list.end();
    };
    EXPECT_TRUE(hits(240, 160));
    // A corner of the box counts as a hit whether or not a glyph covers it: hits go by the
    // measured box, not by drawn pixels.
    EXPECT_TRUE(hits(b.xMin + 1, b.yMin + 1));
    EXPECT_FALSE(hits(b.xMax + 1, 160));

    // Top-left anchor: (x, y) is the box's corner, as with images.
    t->setAnchor(0, 0);
    // The box has moved right and down by half its size. It is more than 40 wide, so x 239 was
    // inside it before and is now just outside.
    const Bounds c = t->contentBounds();
    EXPECT_NEAR(c.xMin, 240, 1e-9);
    EXPECT_NEAR(c.yMin, 160, 1e-9);
    EXPECT_FALSE(hits(239, 161));
    EXPECT_TRUE(hits(241, 161));
}

TEST_F(TextObjects, ChangesAreMeasuredBySetTextAtOnceAndByTheFrameOtherwise) {
    FONTS_OR_SKIP();
    auto t = add("ab");
    const double w2 = t->width();
    h.text().setText(*t, "abab");
    EXPECT_NEAR(t->width(), 2 * w2, 3.0) << "setText measures at once";

    // Fields written directly are measured again by the next frame.
    t->fontSize = 36;
    // The string is now "abab" and the size has doubled from 18 to 36, so the width should be
    // about 2 * 2 * w2.
    h.frames(1);
    EXPECT_NEAR(t->width(), 4 * w2, 6.0);
    t->wrapWidth = 100;
    h.frames(1);
    EXPECT_DOUBLE_EQ(t->width(), 100.0);

    // An anchorChildren group follows its text's new size.
    auto g = h.engine().newGroup(h.engine().stage());
    g->setAnchorChildren(true);
    auto inner = h.text().newText(g, "x", 0, 0, "Arciform", 18);
    const double before = g->width();
    // No frame runs before the check, so the new size has to reach the parent group within this
    // call. Eight letters should be about eight times as wide as one; a factor of four leaves a
    // margin.
    h.text().setText(*inner, "xxxxxxxx");
    EXPECT_GT(g->width(), before * 4);
}

TEST_F(TextObjects, LetterboxScaleKeepsContentSizes) {
    FONTS_OR_SKIP();
    auto t = add("Sterne");
    support::HarnessOptions big;
    big.pixelW = 960;
    big.pixelH = 640;
    // A second engine beside the fixture's. 960 by 640 is twice the 480 by 320 content area, hence
    // the scale of 2; the text gets more pixels but must measure the same.
    support::Harness h2(big);
    ASSERT_DOUBLE_EQ(h2.engine().letterbox().scale, 2.0);
    auto t2 = h2.text().newText(h2.engine().stage(), "Sterne", 240, 160, "Arciform", 18);
    EXPECT_NEAR(t2->width(), t->width(), t->width() * 0.04);
    EXPECT_NEAR(t2->height(), t->height(), 2.0);
}

// [SECTION] Pictures

TEST(TextPicture, WrappedTextWithAFallbackGlyphIsDrawnTintedInItsBox) {
    FONTS_OR_SKIP();
    // At scale 2 the glyphs must be rendered at twice the size, not stretched.
    auto view = OffscreenRenderer::create(960, 640);
    if (!view) GTEST_SKIP() << "no offscreen OpenGL renderer; SDL's reason is in the log";
    const Letterbox box2 = Letterbox::fit(960, 640);
    TextService text(pinnedFonts());
    // Has to equal the scale of box2, because the service is not given the letterbox. It is set
    // before newText, so the text is measured at this scale from the start.
    text.setScaleSource([] { return 2.0; });
    text.installDrawer(view->renderer());
    auto stage = make<Stage>();
    stage->setAnchor(0, 0);
    auto top = make<Group>();
    // Fills the content area, so a pixel that differs from it was drawn by the text. Its fill of
    // 0.1, 0.2, 0.4 becomes 26, 51, 102 in bytes, the numbers compared below.
    auto bg = make<Rect>(480, 320);
    bg->setPosition(240, 160);
    bg->setFillColor(0.1, 0.2, 0.4);
    stage->insert(bg);
    auto t = text.newText(stage, "Wie viele Sterne gibst du 你好 uns? Danke!", 240, 160, "Arciform", 18, 200,
                          TextAlign::Center);
    t->setFillColor(1.0, 0.8, 0.1);
    ASSERT_GE(text.layout(*t).lines.size(), 2u);
    view->renderer().drawFrame(*stage, *top, box2);
    RgbaImage frame;
    ASSERT_TRUE(view->renderer().readPixels(frame));

    // Glyph pixels are the tint; nothing is drawn outside the box.
    const Bounds box = t->contentBounds();
    int inside = 0, outside = 0, tinted = 0;
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            const support::Rgba8 p = support::pixelAt(frame, x, y);
            const bool background =
                std::abs(p.r - 26) <= 2 && std::abs(p.g - 51) <= 2 && std::abs(p.b - 102) <= 2;
            if (background) continue;
            // Takes the pixel's centre back to content units at scale 2: pixel 479 lies at 239.75,
            // just left of the middle.
            const double cx = (x + 0.5) / 2, cy = (y + 0.5) / 2;
            const bool in = cx >= box.xMin && cx <= box.xMax && cy >= box.yMin && cy <= box.yMax;
            (in ? inside : outside)++;
            // The fill 1.0, 0.8, 0.1 becomes about 255, 204, 26 in bytes. Pixels at glyph edges
            // are mixed with the background and fail this check, so fewer are asked for here than
            // inside the box.
            if (p.r >= 250 && std::abs(p.g - 204) <= 3 && p.b <= 30) ++tinted;
        }
    EXPECT_GT(inside, 1200);
    EXPECT_EQ(outside, 0);
    EXPECT_GT(tinted, 400) << "fully covered glyph pixels show the fill colour";
    EXPECT_EQ(text.cachedPictures(), 1u);
    EXPECT_TRUE(support::matchesGolden(frame, "text_wrapped_fallback"));

    // A second frame reuses the picture; an emptied string draws nothing.
    view->renderer().drawFrame(*stage, *top, box2);
    EXPECT_EQ(text.cachedPictures(), 1u);
    text.setText(*t, "");
    view->renderer().drawFrame(*stage, *top, box2);
    ASSERT_TRUE(view->renderer().readPixels(frame));
    // Counts whatever is not background over the whole frame, so a leftover of the earlier picture
    // would show wherever it was drawn.
    int drawn = 0;
    for (int y = 0; y < frame.h; ++y)
        for (int x = 0; x < frame.w; ++x) {
            const support::Rgba8 p = support::pixelAt(frame, x, y);
            if (std::abs(p.r - 26) > 2 || std::abs(p.g - 51) > 2 || std::abs(p.b - 102) > 2) ++drawn;
        }
    EXPECT_EQ(drawn, 0);
}

}  // namespace
