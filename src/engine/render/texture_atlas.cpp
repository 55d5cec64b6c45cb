/*
 * Packs small pictures into shared pages, left to right on shelves that stack downward. place
 * copies the picture into a bordered cell, uploads it at the current shelf position and only then
 * advances that position. When a page is full the atlas drops its own reference and starts
 * another, while entries keep the old page alive.
 */
#include "engine/render/texture_atlas.hpp"

#include <cstdint>
#include <cstring>
#include <vector>

namespace eng {
namespace {
int pagesAlive = 0;
// The white block's side; the first shelf starts below it.
constexpr int kWhiteSide = 4;
}  // namespace

struct TextureAtlas::Page {
    std::weak_ptr<int> life;
    SDL_Texture* texture = nullptr;
    // Shelf packing: the shelf being filled starts at shelfY, is shelfH high, filled to x.
    int x = kWhiteSide, shelfY = 0, shelfH = kWhiteSide;
    Page() { ++pagesAlive; }
    ~Page() {
        --pagesAlive;
        // Destroying the renderer destroyed its textures already.
        if (texture && !life.expired()) SDL_DestroyTexture(texture);
    }
};

int TextureAtlas::livePages() { return pagesAlive; }

std::shared_ptr<TextureAtlas::Page> TextureAtlas::newPage() {
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
    if (!tex) return nullptr;
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    // The white sampling point lies at (2, 2), so linear filtering reads texels 1 and 2, inside
    // this 4 × 4 block.
    std::vector<std::uint8_t> white(kWhiteSide * kWhiteSide * 4, 255);
    const SDL_Rect block{0, 0, kWhiteSide, kWhiteSide};
    SDL_UpdateTexture(tex, &block, white.data(), kWhiteSide * 4);
    auto page = std::make_shared<Page>();
    page->life = life_;
    page->texture = tex;
    return page;
}

TextureAtlas::Entry TextureAtlas::place(const void* rgba, int w, int h) {
    if (!fits(w, h)) return {};
    const int cw = w + 2, ch = h + 2;  // with the border
    // A second attempt is enough: the largest cell is 258 pixels a side, which fits on a new page.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!current_) current_ = newPage();
        if (!current_) return {};
        Page& p = *current_;
        if (p.x + cw > kPageSize) {  // next shelf
            p.shelfY += p.shelfH;
            p.x = 0;
            p.shelfH = 0;
        }
        if (p.shelfY + ch > kPageSize) {  // page full
            current_.reset();
            continue;
        }
        // The picture with its edge texels repeated one pixel outward.
        std::vector<std::uint8_t> cell(static_cast<std::size_t>(cw) * ch * 4);
        const auto* src = static_cast<const std::uint8_t*>(rgba);
        for (int y = 0; y < ch; ++y) {
            // Maps cell rows to source rows: with h = 3, rows 0 to 4 read 0, 0, 1, 2, 2. Columns
            // work the same way.
            const int sy = y == 0 ? 0 : (y == ch - 1 ? h - 1 : y - 1);
            for (int x = 0; x < cw; ++x) {
                const int sx = x == 0 ? 0 : (x == cw - 1 ? w - 1 : x - 1);
                std::memcpy(&cell[(static_cast<std::size_t>(y) * cw + x) * 4],
                            src + (static_cast<std::size_t>(sy) * w + sx) * 4, 4);
            }
        }
        const SDL_Rect at{p.x, p.shelfY, cw, ch};
        // On failure the shelf position has not moved, so the next picture may use this place.
        if (SDL_UpdateTexture(p.texture, &at, cell.data(), cw * 4) != 0) return {};
        Entry e;
        e.page = current_;
        e.texture = p.texture;
        // Coordinates leave the border out: a 30 pixel wide picture in a cell at x 4 spans 5/1024
        // to 35/1024.
        e.u0 = static_cast<float>(at.x + 1) / kPageSize;
        e.v0 = static_cast<float>(at.y + 1) / kPageSize;
        e.u1 = static_cast<float>(at.x + 1 + w) / kPageSize;
        e.v1 = static_cast<float>(at.y + 1 + h) / kPageSize;
        p.x += cw;
        // A taller picture may still raise the open shelf, since nothing has been placed below it
        // yet.
        if (ch > p.shelfH) p.shelfH = ch;
        return e;
    }
    return {};
}

}  // namespace eng
