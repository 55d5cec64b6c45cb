#pragma once
// Shared texture pages for small pictures, so that consecutive draws of different small pictures
// (and untextured shapes between them) go to the driver as one geometry call.
//
// Each page is one RGBA texture of kPageSize² pixels. Its top-left corner holds a block of opaque
// white texels: untextured geometry drawn with the page samples there (white × vertex colour is
// the vertex colour), so it can join a batch of the page's pictures. Pictures are placed on
// shelves, each with a one-pixel border repeating its edge texels, so linear filtering at a
// picture's edge gives what clamp-to-edge gives on a texture of its own.
//
// A page lives while any of its entries does: an entry holds its page, and the atlas holds only
// the page it is filling. Space of dead entries is not reused; a page whose entries are all gone
// is freed. Game thread only.
#include <memory>

#include <SDL.h>

namespace eng {

class TextureAtlas {
public:
    static constexpr int kPageSize = 1024;
    // Pictures up to this size on both sides go into pages.
    static constexpr int kMaxSide = 256;
    // Texture coordinates inside every page's white block.
    static constexpr float kWhiteU = 2.0f / kPageSize;
    static constexpr float kWhiteV = 2.0f / kPageSize;

    struct Page;
    // A placed picture: its page's texture and its texture coordinates there.
    struct Entry {
        std::shared_ptr<Page> page;
        SDL_Texture* texture = nullptr;
        float u0 = 0, v0 = 0, u1 = 1, v1 = 1;
    };

    explicit TextureAtlas(SDL_Renderer* renderer, std::weak_ptr<int> rendererLife)
        : renderer_(renderer), life_(std::move(rendererLife)) {}

    static bool fits(int w, int h) { return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide; }
    // Uploads w × h RGBA32 pixels (row stride w × 4) into a page; an empty entry when SDL refuses.
    Entry place(const void* rgba, int w, int h);
    // Stops filling the current page (device reset: new textures go to new pages).
    void reset() { current_.reset(); }
    // Pages alive now, the one being filled included (tests and benchmarks).
    static int livePages();

private:
    std::shared_ptr<Page> newPage();
    SDL_Renderer* renderer_;
    std::weak_ptr<int> life_;
    std::shared_ptr<Page> current_;
};

}  // namespace eng
