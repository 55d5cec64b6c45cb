/*
 * Keeps one entry per text id, holding the inputs of its last measurement and of its last
 * rendering beside the picture. Measuring lays the string out and gives the text its size; drawing
 * measures again when the inputs moved, rasterizes when the picture is stale and passes one quad
 * to the renderer. Both checks compare against the same set of inputs, so box and glyphs follow
 * the same values. Entries hold their text weakly, and purge drops the dead ones at each refresh
 * and on every 512th draw.
 */
#include "engine/render/text_renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/log.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/sdl_renderer.hpp"

namespace eng {

TextService::TextService(FontConfig config) : fonts_(std::move(config)) {}

TextService::~TextService() = default;

// A missing source, and a zero, negative or non-finite scale, all give 1, because draw divides by
// this value.
double TextService::scale() const {
    const double s = scale_ ? scale_() : 1.0;
    return std::isfinite(s) && s > 0.0 ? s : 1.0;
}

TextService::Inputs TextService::inputsOf(const Text& t) const {
    return {t.revision(), t.font, t.fontSize, t.wrapWidth, t.align, scale()};
}

// Creates the entry on first use. References into the map survive later insertions, but not a
// purge that erases the entry.
TextService::Entry& TextService::entryFor(const Text& t) {
    Entry& e = entries_[t.id()];
    if (e.object.expired()) e.object = t.weak_from_this();
    return e;
}

TextRef TextService::newText(const GroupRef& parent, std::string text, double x, double y,
                             const std::string& font, double size, double wrapWidth, TextAlign align) {
    auto t = make<Text>();
    t->setText(std::move(text));
    t->font = font;
    t->fontSize = size;
    t->wrapWidth = wrapWidth;
    t->align = align;
    t->setPosition(x, y);
    // The size is set before the text joins its parent, so the parent never holds an unmeasured
    // one. The service's entry is weak: with no parent, the returned reference is what keeps the
    // text alive.
    measure(*t);
    if (parent) parent->insert(t);
    return t;
}

void TextService::setText(Text& text, std::string s) {
    text.setText(std::move(s));
    measure(text);
}

TextLayout TextService::layout(const Text& t) {
    return layoutText(fonts_, t.text(), {t.font, t.fontSize, t.wrapWidth, t.align}, scale());
}

void TextService::measure(Text& t) {
    if (t.isRemoved()) return;
    const TextLayout l = layout(t);
    t.setMeasuredSize(l.width(), l.height());
    // Group bounds (anchorChildren included) are computed on demand, so they see the new size.
    Entry& e = entryFor(t);
    e.measured = inputsOf(t);
    e.hasMeasure = true;
}

void TextService::purge() {
    // Erasing an entry also lets go of its picture.
    std::erase_if(entries_, [](const auto& kv) {
        const auto obj = kv.second.object.lock();
        return !obj || obj->isRemoved();
    });
}

void TextService::refresh() {
    // Purging first means lock() below cannot come back null. measure then finds the existing
    // entry for the id, so nothing is inserted into the map while it is being iterated.
    purge();
    for (auto& [id, e] : entries_) {
        const auto obj = e.object.lock();
        // The display list hands out non-const handles; the const view is only how it is stored.
        auto* t = const_cast<Text*>(static_cast<const Text*>(obj.get()));
        if (!e.hasMeasure || !(e.measured == inputsOf(*t))) measure(*t);
    }
}

std::size_t TextService::cachedPictures() const {
    return static_cast<std::size_t>(std::count_if(
        entries_.begin(), entries_.end(), [](const auto& kv) { return kv.second.picture != nullptr; }));
}

// [SECTION] Rendering

PictureRef TextService::rasterize(const Text& t, double scale) {
    if (t.text().empty()) return nullptr;
    const TextLayout l = layoutText(fonts_, t.text(), {t.font, t.fontSize, t.wrapWidth, t.align}, scale);
    // An estimated layout gives sizes but no picture.
    if (l.estimated) return nullptr;
    // Rounds up before adding both margins: a layout 100.2 pixels wide gives 101 + 4 = 105. The
    // 8192 limit below therefore includes the margins.
    const int w = static_cast<int>(std::ceil(l.pixelW)) + 2 * kMarginPx;
    const int h = static_cast<int>(std::ceil(l.pixelH)) + 2 * kMarginPx;
    // Texture sizes beyond this are refused by drivers; such text would be a layout mistake.
    if (w <= 2 * kMarginPx || h <= 2 * kMarginPx || w > 8192 || h > 8192) {
        if (w > 8192 || h > 8192)
            log("text: '", t.text().substr(0, 24), "…' is too big to draw (", w, " x ", h, ")");
        return nullptr;
    }
    auto pic = std::make_shared<Picture>();
    pic->path = "text";
    pic->loaded = true;
    pic->pixelW = w;
    pic->pixelH = h;
    pic->rgba.assign(static_cast<std::size_t>(w) * h * 4, 0);
    // White everywhere, so linear filtering never pulls a dark fringe in from transparent pixels.
    for (std::size_t i = 0; i < pic->rgba.size(); i += 4)
        pic->rgba[i] = pic->rgba[i + 1] = pic->rgba[i + 2] = 255;

    const SDL_Color white{255, 255, 255, 255};
    for (const TextLine& line : l.lines) {
        for (const TextRun& run : line.runs) {
            if (!run.font || run.utf8.empty()) continue;
            // Shaped as it was measured: with the run's script.
            TTF_SetFontScriptName(run.font, run.script);
            SDL_Surface* s = TTF_RenderUTF8_Blended(run.font, run.utf8.c_str(), white);
            if (!s) continue;
            SDL_Surface* argb = s->format->format == SDL_PIXELFORMAT_ARGB8888
                                    ? s
                                    : SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_ARGB8888, 0);
            if (argb && SDL_LockSurface(argb) == 0) {
                // The line and run offsets are summed before rounding, so they add one rounding
                // error, not two. The surface's top row lies one ascent above the baseline, hence
                // the subtraction below.
                const int ox = kMarginPx + static_cast<int>(std::lround(line.x + run.x));
                const int oy =
                    kMarginPx + static_cast<int>(std::lround(line.baseline)) - TTF_FontAscent(run.font);
                for (int y = 0; y < argb->h; ++y) {
                    const int dy = oy + y;
                    // Glyph pixels reaching past the margin are cut off, not written outside the
                    // buffer.
                    if (dy < 0 || dy >= h) continue;
                    const auto* row = reinterpret_cast<const Uint32*>(
                        static_cast<const Uint8*>(argb->pixels) + y * argb->pitch);
                    for (int x = 0; x < argb->w; ++x) {
                        const int dx = ox + x;
                        if (dx < 0 || dx >= w) continue;
                        const unsigned a = row[x] >> 24;
                        if (a == 0) continue;
                        // Only the alpha byte is written; the colour stays white for the tint.
                        std::uint8_t& d = pic->rgba[(static_cast<std::size_t>(dy) * w + dx) * 4 + 3];
                        // Over: where runs touch, coverage adds up as paint would.
                        d = static_cast<std::uint8_t>(a + (d * (255u - a) + 127u) / 255u);
                    }
                }
                SDL_UnlockSurface(argb);
            }
            // The converted surface is a second allocation; without a conversion both pointers are
            // the same surface, which must be freed once. A failed conversion skips the run but
            // still frees the original.
            if (argb && argb != s) SDL_FreeSurface(argb);
            SDL_FreeSurface(s);
        }
    }
    return pic;
}

void TextService::installDrawer(SdlRenderer& renderer) {
    renderer.setKindDrawer(ObjectKind::Text,
                           [this](SdlRenderer& r, const DisplayObject& obj, const Affine& m, double alpha) {
                               draw(r, static_cast<const Text&>(obj), m, alpha);
                           });
}

void TextService::draw(SdlRenderer& renderer, const Text& t, const Affine& matrix, double alpha) {
    // Purges before an entry is looked up, so the pointer below is not left dangling.
    if (++drawsSincePurge_ >= 512) {
        drawsSincePurge_ = 0;
        purge();
    }
    const Inputs now = inputsOf(t);
    Entry* e = &entryFor(t);
    if (!e->hasMeasure || !(e->measured == now)) {
        // Changed behind the service's back (fields written directly): measure before drawing so
        // the box and the picture agree.
        measure(const_cast<Text&>(t));
        e = &entryFor(t);
    }
    // A null picture counts as stale too, so rasterize is tried again on the next draw even when
    // the inputs are equal.
    if (!e->picture || !(e->rendered == now)) {
        e->picture = rasterize(t, now.scale);
        e->rendered = now;
    }
    if (!e->picture) return;
    const double s = now.scale;
    const Bounds box = t.box();
    Bounds quad;
    quad.add(Point{box.xMin - kMarginPx / s, box.yMin - kMarginPx / s});
    // The quad's size comes from the picture, not the box, so rounding up to whole pixels does not
    // squeeze the glyphs. At scale 2 the margin is 1 unit and a 105 pixel picture spans 52.5
    // units, one texel per content pixel.
    quad.add(Point{box.xMin - kMarginPx / s + e->picture->pixelW / s,
                   box.yMin - kMarginPx / s + e->picture->pixelH / s});
    Mesh mesh;
    appendQuad(mesh, quad, {});
    renderer.drawMesh(mesh, matrix, e->picture.get(), kTexturePlain, t.fillColor(), alpha, t.blendMode());
}

}  // namespace eng
