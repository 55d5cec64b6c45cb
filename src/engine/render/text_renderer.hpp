#pragma once
// Text objects: measured by the layout (so bounds and hit tests are right on every renderer,
// the null one included) and drawn as one textured quad per object.
//
// A Text's string, font, size, wrap width and alignment decide its layout; the service measures
// a text when it makes it, when its string is set through setText, and in refresh() for every
// text whose inputs changed since (the engine calls refresh before input and before drawing).
// The box is the layout's: the wrap width wide when there is one, else the widest line; the
// anchor places it like any other box object.
//
// Drawing renders the glyphs white into a picture at the content scale (size × scale pixels,
// cached per text until its inputs or the scale change) and draws it over the box, tinted by the
// Text's fill colour and blended by its blend mode. Empty text draws nothing.
//
// Game thread only. The service must outlive the renderer's use of its drawer.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>

#include "engine/display/display_object.hpp"
#include "engine/display/text_layout.hpp"

namespace eng {

class SdlRenderer;

class TextService {
  public:
    explicit TextService(FontConfig config);
    ~TextService();
    TextService(const TextService&) = delete;
    TextService& operator=(const TextService&) = delete;

    FontLibrary& fonts() { return fonts_; }

    // Pixels per content unit that texts are laid out and rendered at (the letterbox scale);
    // 1 until set.
    void setScaleSource(std::function<double()> scale) { scale_ = std::move(scale); }
    double scale() const;

    // Makes a text with its anchor at (x, y), measures it and inserts it into parent (may be null).
    TextRef newText(const GroupRef& parent, std::string text, double x, double y, const std::string& font,
                    double size, double wrapWidth = 0.0, TextAlign align = TextAlign::Left);
    // Sets the string and measures again at once.
    void setText(Text& text, std::string s);
    // Lays t out and sets its measured size; later refreshes follow its changes. Removed: no-op.
    void measure(Text& t);
    // The layout t has now, at the current scale.
    TextLayout layout(const Text& t);
    // Measures again every known text whose inputs changed, and forgets removed ones.
    void refresh();

    // The glyphs of t rendered white in straight alpha with a margin of kMarginPx pixels on
    // every side, for drawing over the box grown by that margin. Null for empty text.
    static constexpr int kMarginPx = 2;
    PictureRef rasterize(const Text& t, double scale);

    // Draws ObjectKind::Text through the renderer's kind drawer.
    void installDrawer(SdlRenderer& renderer);
    void draw(SdlRenderer& renderer, const Text& t, const Affine& matrix, double alpha);

    // Texts with a rendered picture held (for tests of the cache).
    std::size_t cachedPictures() const;

  private:
    struct Inputs {
        std::uint64_t revision = 0;
        std::string font;
        double size = 0.0, wrapWidth = 0.0;
        TextAlign align = TextAlign::Left;
        double scale = 0.0;
        bool operator==(const Inputs&) const = default;
    };
    struct Entry {
        std::weak_ptr<const DisplayObject> object;
        Inputs measured;
        bool hasMeasure = false;
        Inputs rendered;
        PictureRef picture;
    };
    Inputs inputsOf(const Text& t) const;
    Entry& entryFor(const Text& t);
    void purge();

    FontLibrary fonts_;
    std::function<double()> scale_;
    std::unordered_map<std::uint32_t, Entry> entries_;
    std::size_t drawsSincePurge_ = 0;
};

}  // namespace eng
