#include "engine/render/sdl_renderer.hpp"

#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "engine/core/log.hpp"

namespace eng {
namespace {

// Below half a step of 8-bit alpha nothing shows; skipping also keeps multiply from brightening
// where a zero-alpha vertex would still scale the destination.
constexpr double kInvisibleAlpha = 0.5 / 255.0;
constexpr int kVariants = 8;

// What a picture's texture slot holds for this renderer: up to one texture per variant.
struct PictureTextures {
    std::weak_ptr<int> owner;  // the renderer's life token
    int generation = 0;        // the device generation the textures belong to
    SDL_Texture* textures[kVariants] = {};
    bool failed[kVariants] = {};
    bool opaque[kVariants] = {};
    // The plain variant's place when it lives in an atlas page (then textures[0] is the page's).
    TextureAtlas::Entry shared;
    // Clear and opaque cells of a large picture with textures of its own (every variant but
    // coverage has the same alpha).
    AlphaCells cells;
    bool cellsKnown = false;
};

// Pictures from this many texels on are worth splitting into their clear and opaque parts.
constexpr int kCellsMinTexels = 128 * 128;

// Recognised with std::get_deleter, so a slot filled by another renderer is never misread.
struct PictureTexturesDeleter {
    void operator()(void* p) const {
        auto* t = static_cast<PictureTextures*>(p);
        // Destroying the renderer destroyed its textures already.
        if (!t->owner.expired())
            for (SDL_Texture* tex : t->textures)
                if (tex && tex != t->shared.texture) SDL_DestroyTexture(tex);
        delete t;
    }
};

std::uint8_t toByte(double v) {
    if (!(v > 0.0)) return 0;
    if (v >= 1.0) return 255;
    return static_cast<std::uint8_t>(std::lround(v * 255.0));
}

// Pixels per local unit along the more stretched axis of m.
double pixelScale(const Affine& m) {
    return std::sqrt(std::max(m.a * m.a + m.b * m.b, m.c * m.c + m.d * m.d));
}

bool usable(const Picture* p) {
    return p && p->loaded && p->pixelW > 0 && p->pixelH > 0 &&
           (p->hasPixels() || p->alpha.size() == static_cast<std::size_t>(p->pixelW) * p->pixelH);
}

// A snapshot's target texture, owned by the snapshot's render state.
struct SnapshotTexture {
    std::weak_ptr<int> owner;
    int generation = 0;
    int epoch = 0;  // the targets epoch its contents belong to
    SDL_Texture* texture = nullptr;
};

struct SnapshotTextureDeleter {
    void operator()(void* p) const {
        auto* t = static_cast<SnapshotTexture*>(p);
        if (t->texture && !t->owner.expired()) SDL_DestroyTexture(t->texture);
        delete t;
    }
};

// Kinds drawn without bounds: a masked subtree holding one covers its whole target.
bool holdsUnbounded(const DisplayObject& obj) {
    if (obj.kind() == ObjectKind::Emitter || obj.kind() == ObjectKind::Liquid) return true;
    if (const auto* g = dynamic_cast<const Group*>(&obj))
        for (const ObjectRef& c : g->children())
            if (c->isVisible() && holdsUnbounded(*c)) return true;
    return false;
}

// The quad appendQuad lays out (corners 0 and 2 span it), or null.
const MeshVertex* plainQuad(const Mesh& mesh) {
    if (mesh.vertices.size() != 4 || mesh.indices.size() != 6) return nullptr;
    static constexpr int kQuad[6] = {0, 1, 2, 0, 2, 3};
    if (!std::equal(mesh.indices.begin(), mesh.indices.end(), kQuad)) return nullptr;
    const MeshVertex* v = mesh.vertices.data();
    if (v[0].x != v[1].x || v[2].x != v[3].x || v[0].y != v[3].y || v[1].y != v[2].y || v[0].u != v[1].u ||
        v[2].u != v[3].u || v[0].v != v[3].v || v[1].v != v[2].v || !(v[0].x < v[2].x) || !(v[0].y < v[2].y))
        return nullptr;
    return v;
}

// Whether m puts the texels of quad q (of a w × h texture) one to a pixel, their centres on
// pixel centres: linear filtering then reads each texel alone, as nearest sampling does.
bool texelForPixel(const MeshVertex* q, const Affine& m, int w, int h) {
    if (!q || w <= 0 || h <= 0 || m.b != 0.0 || m.c != 0.0 || !(m.a > 0.0) || !(m.d > 0.0)) return false;
    constexpr double kExact = 1e-4;
    const Point p0 = m.apply(q[0].x, q[0].y), p2 = m.apply(q[2].x, q[2].y);
    const double t0x = double(q[0].u) * w, t0y = double(q[0].v) * h;
    const double t2x = double(q[2].u) * w, t2y = double(q[2].v) * h;
    const auto whole = [](double v) { return std::abs(v - std::round(v)) <= kExact; };
    return std::abs((p2.x - p0.x) - (t2x - t0x)) <= kExact && std::abs((p2.y - p0.y) - (t2y - t0y)) <= kExact &&
           whole(p0.x - t0x) && whole(p0.y - t0y);
}

SDL_Color premulColour(double a) {
    const std::uint8_t v = toByte(a);
    return {v, v, v, v};
}

// One-time log lines keyed by an object address (bad sheet frames, failed uploads).
std::unordered_set<const void*>& loggedOnce() {
    static std::unordered_set<const void*> seen;
    return seen;
}
bool firstTime(const void* key) { return loggedOnce().insert(key).second; }

}  // namespace

// [SECTION] Creation

std::unique_ptr<SdlRenderer> SdlRenderer::create(SDL_Window* window, const SdlRendererOptions& options) {
    if (!window) {
        log("render: no window to draw on");
        return nullptr;
    }
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, options.driver.c_str());
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
    Uint32 flags = SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE;
    if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
    SDL_Renderer* r = SDL_CreateRenderer(window, -1, flags);
    if (!r) {
        log("render: cannot create the ", options.driver, " renderer: ", SDL_GetError());
        return nullptr;
    }
    std::unique_ptr<SdlRenderer> out(new SdlRenderer(window, r));
    if (options.finishFrames && out->driverName_.rfind("opengl", 0) == 0)
        out->finish_ = reinterpret_cast<void (*)()>(SDL_GL_GetProcAddress("glFinish"));
    if (out->driverName_ != options.driver)
        log("render: asked for the ", options.driver, " driver, SDL gave ", out->driverName_);
    return out;
}

SdlRenderer::SdlRenderer(SDL_Window* window, SDL_Renderer* renderer)
    : window_(window), renderer_(renderer), life_(std::make_shared<int>(0)) {
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer_, &info) == 0 && info.name) driverName_ = info.name;
    if (info.max_texture_width > 0 && info.max_texture_height > 0)
        maxTexture_ = std::min(info.max_texture_width, info.max_texture_height);
    pool_.setRenderer(renderer_);
    probeBlendModes();
    SDL_AddEventWatch(&SdlRenderer::watchEvents, this);
}

SdlRenderer::~SdlRenderer() {
    SDL_DelEventWatch(&SdlRenderer::watchEvents, this);
    pool_.clear();
    // Textures die with the renderer; pictures that outlive it must not touch them again.
    life_.reset();
    if (renderer_) SDL_DestroyRenderer(renderer_);
}

int SDLCALL SdlRenderer::watchEvents(void* self, SDL_Event* event) {
    auto* r = static_cast<SdlRenderer*>(self);
    if (event->type == SDL_RENDER_TARGETS_RESET) r->pendingReset_.fetch_or(1);
    if (event->type == SDL_RENDER_DEVICE_RESET) r->pendingReset_.fetch_or(2);
    return 0;
}

void SdlRenderer::handleReset(bool deviceLost) {
    ++targetsEpoch_;
    if (!deviceLost) return;
    // Every texture is gone: pictures upload again on their next draw, snapshots are remade.
    ++generation_;
    pool_.clear();
    if (atlas_) atlas_->reset();
}

void SdlRenderer::probeBlendModes() {
    premulNormal_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA,
                                               SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ONE,
                                               SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    premulAdd_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD,
                                            SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE, SDL_BLENDOPERATION_ADD);
    screen_ = SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ONE_MINUS_DST_COLOR, SDL_BLENDFACTOR_ONE,
                                         SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE,
                                         SDL_BLENDOPERATION_ADD);
    // Erase clears under opaque source pixels; mask apply multiplies the target by the source
    // alpha (the mask's coverage). Erasing only works with equal colour and alpha factors.
    const SDL_BlendMode erase = SDL_ComposeCustomBlendMode(
        SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD, SDL_BLENDFACTOR_ZERO,
        SDL_BLENDFACTOR_ONE_MINUS_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    const SDL_BlendMode maskApply =
        SDL_ComposeCustomBlendMode(SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD,
                                   SDL_BLENDFACTOR_ZERO, SDL_BLENDFACTOR_SRC_ALPHA, SDL_BLENDOPERATION_ADD);
    erase_ = erase;
    maskApply_ = maskApply;

    customBlend_ = false;
    SDL_Texture* probe = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 1, 1);
    if (probe) {
        customBlend_ = true;
        for (SDL_BlendMode m : {premulNormal_, premulAdd_, screen_, erase, maskApply}) {
            if (SDL_SetTextureBlendMode(probe, m) != 0 || SDL_SetRenderDrawBlendMode(renderer_, m) != 0) {
                customBlend_ = false;
                break;
            }
        }
        SDL_DestroyTexture(probe);
    }
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_BLEND);
    if (!customBlend_) {
        log("render: the ", driverName_, " driver refuses custom blend modes; masks draw unmasked, ",
            "erase does nothing, screen becomes add");
        premulNormal_ = SDL_BLENDMODE_BLEND;
        premulAdd_ = SDL_BLENDMODE_ADD;
        screen_ = SDL_BLENDMODE_ADD;
    }
}

int SdlRenderer::pixelWidth() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return w;
}

int SdlRenderer::pixelHeight() const {
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    return h;
}

void SdlRenderer::setKindDrawer(ObjectKind kind, KindDrawer drawer) {
    if (drawer)
        kindDrawers_[static_cast<int>(kind)] = std::move(drawer);
    else
        kindDrawers_.erase(static_cast<int>(kind));
}

// [SECTION] Textures

TextureView SdlRenderer::textureFor(Picture& pic, unsigned variant) {
    if (!usable(&pic)) return {};
    variant &= kVariants - 1;
    // Coverage is a copy of its own; a picture stored premultiplied is its own premultiplied copy.
    if (variant & kTextureCoverage) variant = kTextureCoverage;
    if (pic.premultiplied) variant &= ~static_cast<unsigned>(kTexturePremultiplied);

    auto* slot = pic.texture ? std::get_deleter<PictureTexturesDeleter>(pic.texture) : nullptr;
    auto* set = slot ? static_cast<PictureTextures*>(pic.texture.get()) : nullptr;
    if (!set || set->owner.lock() != life_ || set->generation != generation_) {
        auto* fresh = new PictureTextures;
        fresh->owner = life_;
        fresh->generation = generation_;
        pic.texture = std::shared_ptr<void>(fresh, PictureTexturesDeleter{});
        set = fresh;
    }
    if (set->textures[variant]) {
        if (set->textures[variant] == set->shared.texture) {
            const TextureAtlas::Entry& e = set->shared;
            return {e.texture, e.u0, e.v0, e.u1, e.v1, true};
        }
        return {set->textures[variant], 0, 0, 1, 1, false, set->opaque[variant],
                variant != kTextureCoverage && set->cells.worthSplitting() ? &set->cells : nullptr, pic.pixelW,
                pic.pixelH};
    }
    if (set->failed[variant]) return {};
    // A variant asked for after the colour was dropped reads the file again, then drops it.
    if (!pic.restorePixels()) return {};
    struct DropAfter {
        Picture& pic;
        ~DropAfter() { pic.dropPixels(); }
    } dropAfter{pic};
    if (variant == kTexturePlain && TextureAtlas::fits(pic.pixelW, pic.pixelH)) {
        if (!atlas_) atlas_ = std::make_unique<TextureAtlas>(renderer_, life_);
        set->shared = atlas_->place(pic.rgba.data(), pic.pixelW, pic.pixelH);
        if (set->shared.texture) {
            set->textures[variant] = set->shared.texture;
            const TextureAtlas::Entry& e = set->shared;
            return {e.texture, e.u0, e.v0, e.u1, e.v1, true};
        }
        // No room the driver would give: a texture of its own.
    }

    const std::uint8_t* pixels = pic.rgba.data();
    std::vector<std::uint8_t> copy;
    if (variant != kTexturePlain) {
        copy = pic.rgba;
        for (std::size_t i = 0; i < copy.size(); i += 4) {
            std::uint8_t* p = &copy[i];
            if (variant & kTextureCoverage) {
                // Mask pictures are greyscale: white shows, black hides, alpha scales both.
                // A premultiplied picture already carries its alpha in the colour.
                const double lum = 0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2];
                const double cover = pic.premultiplied ? lum : lum * p[3] / 255.0;
                p[0] = p[1] = p[2] = 255;
                p[3] = static_cast<std::uint8_t>(std::clamp(std::lround(cover), 0L, 255L));
                continue;
            }
            if (variant & kTextureGrayscale) {
                const auto lum = static_cast<std::uint8_t>(std::lround(0.299 * p[0] + 0.587 * p[1] + 0.114 * p[2]));
                p[0] = p[1] = p[2] = lum;
            }
            if (variant & kTexturePremultiplied) {
                for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>((p[c] * p[3] + 127) / 255);
            }
        }
        pixels = copy.data();
    }
    SDL_Texture* tex =
        SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGBA32, SDL_TEXTUREACCESS_STATIC, pic.pixelW, pic.pixelH);
    if (tex && SDL_UpdateTexture(tex, nullptr, pixels, pic.pixelW * 4) != 0) {
        SDL_DestroyTexture(tex);
        tex = nullptr;
    }
    if (!tex) {
        set->failed[variant] = true;
        log("render: cannot upload '", pic.path, "' (", pic.pixelW, " x ", pic.pixelH, "): ", SDL_GetError());
        return {};
    }
    SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
    set->textures[variant] = tex;
    // Opaque pictures (backgrounds, photographs) may overwrite instead of blending.
    bool opaque = variant != kTextureCoverage;
    const std::size_t n = static_cast<std::size_t>(pic.pixelW) * pic.pixelH * 4;
    for (std::size_t i = 3; opaque && i < n; i += 4) opaque = pixels[i] == 255;
    set->opaque[variant] = opaque;
    if (variant == kTextureCoverage) return {tex, 0, 0, 1, 1, false, opaque, nullptr, pic.pixelW, pic.pixelH};
    if (!set->cellsKnown) {
        set->cellsKnown = true;
        if (pic.pixelW * pic.pixelH >= kCellsMinTexels)
            set->cells = AlphaCells(pic.rgba.data(), pic.pixelW, pic.pixelH, pic.premultiplied);
    }
    return {tex, 0, 0, 1, 1, false, opaque, set->cells.worthSplitting() ? &set->cells : nullptr, pic.pixelW,
            pic.pixelH};
}

// [SECTION] Meshes and blending

bool SdlRenderer::drawMesh(const Mesh& mesh, const Affine& m, Picture* pic, unsigned variant, const Color& colour,
                           double alpha, BlendMode mode) {
    if (mesh.empty()) return true;
    if (pic && !usable(pic)) return false;
    // Screen needs colour × alpha from the source, so straight pictures use their copy.
    if (mode == BlendMode::Screen && customBlend_) variant |= kTexturePremultiplied;
    const bool premulSource = pic && (pic->premultiplied || (variant & kTexturePremultiplied));
    const TextureView tex = pic ? textureFor(*pic, variant) : TextureView{};
    if (pic && !tex) return false;
    drawTextureMesh(mesh, m, tex, premulSource, colour, alpha, mode);
    return true;
}

void SdlRenderer::drawTextureMesh(const Mesh& mesh, const Affine& m, const TextureView& tex, bool premulSource,
                                  const Color& colour, double alpha, BlendMode mode) {
    if (mesh.empty()) return;
    SDL_BlendMode sdlMode = SDL_BLENDMODE_BLEND;
    // Premultiplied and screen draws carry the alpha in the colour as well.
    bool fold = false;
    switch (mode) {
        case BlendMode::Normal:
            sdlMode = premulSource ? premulNormal_ : SDL_BLENDMODE_BLEND;
            fold = premulSource && customBlend_;
            // Opaque texels at full alpha blend to themselves: writing them is the same result
            // without reading the target.
            if (tex.opaque && colour.a * alpha >= 1.0) sdlMode = SDL_BLENDMODE_NONE;
            break;
        case BlendMode::Add:
            sdlMode = premulSource ? premulAdd_ : SDL_BLENDMODE_ADD;
            fold = premulSource && customBlend_;
            break;
        case BlendMode::Multiply:
            sdlMode = SDL_BLENDMODE_MUL;
            fold = premulSource;
            break;
        case BlendMode::Screen:
            if (customBlend_) {
                sdlMode = screen_;
                fold = true;
            } else {
                sdlMode = SDL_BLENDMODE_ADD;
            }
            break;
        case BlendMode::Erase:
            // The window may have no alpha to clear, and a driver without custom modes cannot.
            if (onWindow() || !customBlend_) return;
            sdlMode = erase_;
            break;
    }
    const double a = std::clamp(colour.a * alpha, 0.0, 1.0);
    const double k = fold ? a : 1.0;
    const SDL_Color c{toByte(colour.r * k), toByte(colour.g * k), toByte(colour.b * k), toByte(a)};
    // Clear texels leave the target as it is under normal and additive blending; opaque ones at
    // full alpha replace it.
    const MeshVertex* quad = tex.shared ? nullptr : plainQuad(mesh);
    // Nearest sampling where it reads what linear filtering would: the rasteriser's cheaper path.
    if (tex.texture && !tex.shared && tex.w > 0) {
        const SDL_ScaleMode want = texelForPixel(quad, m, tex.w, tex.h) ? SDL_ScaleModeNearest : SDL_ScaleModeLinear;
        SDL_ScaleMode now = SDL_ScaleModeLinear;
        if (SDL_GetTextureScaleMode(tex.texture, &now) == 0 && now != want) {
            if (batch_.texture == tex.texture) flush();
            SDL_SetTextureScaleMode(tex.texture, want);
        }
    }
    if (quad && tex.cells && !tex.opaque && (mode == BlendMode::Normal || mode == BlendMode::Add) &&
        submitCells(quad, m, tex, c, sdlMode, mode == BlendMode::Normal && a >= 1.0))
        return;
    submit(mesh, m, tex, c, sdlMode);
}

bool SdlRenderer::submitCells(const MeshVertex* v, const Affine& m, const TextureView& tex, SDL_Color colour,
                              SDL_BlendMode mode, bool overwriteOpaque) {
    // Only exactly unturned matrices: the parts' shared edges then lie on one pixel line each
    // (T-junctions included), so every pixel is drawn once, as by the whole quad.
    if (!((m.b == 0.0 && m.c == 0.0) || (m.a == 0.0 && m.d == 0.0))) return false;
    opaqueCells_.clear();
    mixedCells_.clear();
    if (!tex.cells->split(Bounds{v[0].x, v[0].y, v[2].x, v[2].y, false}, UvRect{v[0].u, v[0].v, v[2].u, v[2].v},
                          !overwriteOpaque, opaqueCells_, mixedCells_))
        return false;
    submit(opaqueCells_, m, tex, colour, SDL_BLENDMODE_NONE);
    submit(mixedCells_, m, tex, colour, mode);
    return true;
}

bool SdlRenderer::joinBatch(const TextureView& tex, SDL_BlendMode mode) {
    if (batch_.indices.empty() || batch_.mode != mode) return false;
    if (tex.texture == batch_.texture) return true;
    // Untextured draws sample an atlas page's white block, so they share its batch either way.
    if (!tex.texture) return batch_.shared;
    if (!batch_.texture && tex.shared) {
        batch_.texture = tex.texture;
        batch_.shared = true;
        return true;
    }
    return false;
}

void SdlRenderer::openBatch(const TextureView& tex, SDL_BlendMode mode) {
    if (joinBatch(tex, mode)) return;
    flush();
    batch_.texture = tex.texture;
    batch_.shared = tex.shared;
    batch_.mode = mode;
}

void SdlRenderer::submit(const Mesh& mesh, const Affine& m, const TextureView& tex, SDL_Color c, SDL_BlendMode mode) {
    if (mesh.empty()) return;
    openBatch(tex, mode);
    const int base = static_cast<int>(batch_.vertices.size());
    for (const MeshVertex& v : mesh.vertices) {
        const Point p = m.apply(v.x, v.y);
        const SDL_FPoint uv = tex.texture ? SDL_FPoint{tex.u(v.u), tex.v(v.v)}
                                          : SDL_FPoint{TextureAtlas::kWhiteU, TextureAtlas::kWhiteV};
        batch_.vertices.push_back({{static_cast<float>(p.x), static_cast<float>(p.y)}, c, uv});
    }
    for (const int i : mesh.indices) batch_.indices.push_back(base + i);
}

void SdlRenderer::submitVertices(const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                                 const TextureView& tex, SDL_BlendMode mode) {
    if (indexCount <= 0 || vertexCount <= 0) return;
    openBatch(tex, mode);
    const int base = static_cast<int>(batch_.vertices.size());
    batch_.vertices.insert(batch_.vertices.end(), vertices, vertices + vertexCount);
    if (!tex.texture)
        for (auto it = batch_.vertices.begin() + base; it != batch_.vertices.end(); ++it)
            it->tex_coord = {TextureAtlas::kWhiteU, TextureAtlas::kWhiteV};
    for (int k = 0; k < indexCount; ++k) batch_.indices.push_back(base + indices[k]);
}

void SdlRenderer::flush() {
    if (batch_.indices.empty()) return;
    if (batch_.texture)
        SDL_SetTextureBlendMode(batch_.texture, batch_.mode);
    else
        SDL_SetRenderDrawBlendMode(renderer_, batch_.mode);
    ++geometryCalls_;
    if (SDL_RenderGeometry(renderer_, batch_.texture, batch_.vertices.data(),
                           static_cast<int>(batch_.vertices.size()), batch_.indices.data(),
                           static_cast<int>(batch_.indices.size())) != 0) {
        static bool logged = false;
        if (!logged) log("render: geometry refused: ", SDL_GetError());
        logged = true;
    }
    batch_.vertices.clear();
    batch_.indices.clear();
    batch_.texture = nullptr;
    batch_.shared = false;
}

// [SECTION] Targets

SdlRenderer::TargetState SdlRenderer::enterTarget(SDL_Texture* texture, int w, int h) {
    flush();
    TargetState saved = target_;
    saved.clip = clip_;
    SDL_SetRenderTarget(renderer_, texture);
    target_ = {texture, w, h, std::nullopt};
    setClip(std::nullopt);
    return saved;
}

void SdlRenderer::leaveTarget(const TargetState& saved) {
    flush();
    SDL_SetRenderTarget(renderer_, saved.texture);
    target_ = {saved.texture, saved.w, saved.h, std::nullopt};
    // SDL forgets a texture target's clip when switching away, so set it again.
    setClip(saved.clip);
}

PixelRect SdlRenderer::drawLimit() const {
    PixelRect r{0, 0, target_.w, target_.h};
    if (clip_) r = intersect(r, {clip_->x, clip_->y, clip_->w, clip_->h});
    return r;
}

// [SECTION] The tree

void SdlRenderer::drawFrame(const Group& stage, const Group& topLevel, const Letterbox& box) {
    if (const int reset = pendingReset_.exchange(0)) handleReset((reset & 2) != 0);
    contentScale_ = box.scale;
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_RenderSetViewport(renderer_, nullptr);
    target_ = {nullptr, pixelWidth(), pixelHeight(), std::nullopt};
    setClip(std::nullopt);
    SDL_SetRenderDrawColor(renderer_, toByte(clear_.r), toByte(clear_.g), toByte(clear_.b), 255);
    SDL_RenderClear(renderer_);

    // Content to drawable pixels; the viewport stays whole so art reaching into the margins shows.
    const Affine root{box.scale, 0.0, 0.0, box.scale, -box.soX * box.scale, -box.soY * box.scale};
    drawSubtree(stage, root, 1.0);
    drawSubtree(topLevel, root, 1.0);
    flush();

    if (keepFrames_) {
        const int w = pixelWidth(), h = pixelHeight();
        lastFrame_.w = w;
        lastFrame_.h = h;
        lastFrame_.pixels.resize(static_cast<std::size_t>(w) * h * 4);
        hasLastFrame_ =
            SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, lastFrame_.pixels.data(), w * 4) == 0;
    }
    SDL_RenderPresent(renderer_);
    if (finish_) finish_();
    pool_.endFrame();
}

bool SdlRenderer::readPixels(RgbaImage& out) {
    if (keepFrames_) {
        if (!hasLastFrame_) return false;
        out = lastFrame_;
        return true;
    }
    out.w = pixelWidth();
    out.h = pixelHeight();
    out.pixels.resize(static_cast<std::size_t>(out.w) * out.h * 4);
    return SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, out.pixels.data(), out.w * 4) == 0;
}

void SdlRenderer::drawSubtree(const DisplayObject& obj, const Affine& parentMatrix, double parentAlpha) {
    if (!obj.isVisible() || obj.isRemoved()) return;
    const double alpha = parentAlpha * obj.drawAlpha();
    if (!(alpha >= kInvisibleAlpha)) return;
    const Affine m = parentMatrix * obj.localMatrix();
    // A zero scale anywhere above collapses the subtree to nothing.
    if (!(std::abs(m.determinant()) > 1e-12)) return;

    // A mask that failed to load covers everything, as it does for hits.
    if (customBlend_ && obj.mask() && usable(obj.mask()->picture.get())) {
        drawMasked(obj, m, alpha);
        return;
    }
    drawBody(obj, m, alpha);
}

void SdlRenderer::drawBody(const DisplayObject& obj, const Affine& m, double alpha) {
    if (!kindDrawers_.empty()) {
        if (auto it = kindDrawers_.find(static_cast<int>(obj.kind())); it != kindDrawers_.end()) {
            it->second(*this, obj, m, alpha);
            return;
        }
    }
    switch (obj.kind()) {
        case ObjectKind::Group:
        case ObjectKind::Stage: drawChildren(static_cast<const Group&>(obj), m, alpha); break;
        case ObjectKind::Container: drawContainer(static_cast<const Container&>(obj), m, alpha); break;
        case ObjectKind::Image: drawImage(static_cast<const Image&>(obj), m, alpha); break;
        case ObjectKind::Sprite: drawSprite(static_cast<const Sprite&>(obj), m, alpha); break;
        case ObjectKind::Rect: drawRect(static_cast<const Rect&>(obj), m, alpha); break;
        case ObjectKind::Circle: drawCircle(static_cast<const Circle&>(obj), m, alpha); break;
        case ObjectKind::Polyline: drawPolyline(static_cast<const Polyline&>(obj), m, alpha); break;
        case ObjectKind::Snapshot:
            if (const auto* snap = dynamic_cast<const Snapshot*>(&obj)) drawSnapshot(*snap, m, alpha);
            break;
        // Text, emitters and liquid nodes draw through their modules' kind drawers.
        default: break;
    }
}

void SdlRenderer::drawMasked(const DisplayObject& obj, const Affine& m, double alpha) {
    Picture& pic = *obj.mask()->picture;
    // The pixels the subtree can touch in the current target; a little margin for filtering.
    const PixelRect limit = drawLimit();
    const bool unbounded = holdsUnbounded(obj);
    const Bounds local = unbounded ? Bounds{} : obj.localBounds();
    if (!unbounded && local.empty) return;
    const PixelRect region = unbounded ? limit : coverPixels(local.transformed(m), 2, limit);
    if (region.empty()) return;
    SDL_Texture* coverage = textureFor(pic, kTextureCoverage).texture;
    TargetPool::Target* t = coverage ? pool_.acquire(region.w, region.h) : nullptr;
    if (!t) {
        drawBody(obj, m, alpha);
        return;
    }
    const Affine shift = Affine::translate(-region.x, -region.y) * m;
    const TargetState saved = enterTarget(t->texture, t->w, t->h);
    // Only the region's corner of the pooled texture is used; clear it and keep drawing inside.
    setClip(SDL_Rect{0, 0, region.w, region.h});
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    const SDL_Rect whole{0, 0, region.w, region.h};
    SDL_RenderFillRect(renderer_, &whole);

    // 1. The subtree at full alpha; its alpha applies when compositing.
    drawBody(obj, shift, 1.0);

    // 2. Multiply by the coverage: the mask picture where it lies, its edge texels beyond.
    Bounds reach;
    const Affine back = shift.inverse();
    for (const Point corner : {Point{0, 0}, Point{double(region.w), 0}, Point{0, double(region.h)},
                               Point{double(region.w), double(region.h)}})
        reach.add(back.apply(corner));
    mesh_.clear();
    appendClampedMask(mesh_, maskRectLocal(obj, pic.pixelW, pic.pixelH), reach, pic.pixelW, pic.pixelH);
    submit(mesh_, shift, coverage, SDL_Color{255, 255, 255, 255}, maskApply_);
    leaveTarget(saved);

    // 3. Composite the premultiplied result.
    mesh_.clear();
    appendQuad(mesh_, region.bounds(), {0.0, 0.0, double(region.w) / t->w, double(region.h) / t->h});
    submit(mesh_, Affine::identity(), t->texture, premulColour(alpha), premulNormal_);
    pool_.release(t);
}

void SdlRenderer::drawChildren(const Group& group, const Affine& m, double alpha) {
    const Affine cm = m * group.childMatrix();
    for (const ObjectRef& child : group.children()) drawSubtree(*child, cm, alpha);
}

void SdlRenderer::setClip(const std::optional<SDL_Rect>& clip) {
    flush();
    clip_ = clip;
    SDL_RenderSetClipRect(renderer_, clip_ ? &*clip_ : nullptr);
}

void SdlRenderer::drawContainer(const Container& box, const Affine& m, double alpha) {
    // A scissor is exact while the container stays axis-aligned on screen (quarter turns and
    // mirrors included); a turned one goes through a target cut to its rectangle.
    if (!isAxisAligned(m) && customBlend_) {
        drawTurnedContainer(box, m, alpha);
        return;
    }
    const Bounds px = box.clipRect().transformed(m);
    SDL_Rect r{static_cast<int>(std::lround(px.xMin)), static_cast<int>(std::lround(px.yMin)), 0, 0};
    r.w = static_cast<int>(std::lround(px.xMax)) - r.x;
    r.h = static_cast<int>(std::lround(px.yMax)) - r.y;
    if (clip_) {
        SDL_Rect both{};
        if (!SDL_IntersectRect(&*clip_, &r, &both)) return;
        r = both;
    }
    if (r.w <= 0 || r.h <= 0) return;
    const std::optional<SDL_Rect> saved = clip_;
    setClip(r);
    drawChildren(box, m, alpha);
    setClip(saved);
}

void SdlRenderer::drawTurnedContainer(const Container& box, const Affine& m, double alpha) {
    const Bounds local = box.clipRect();
    std::vector<Point> outline = {m.apply(local.xMin, local.yMin), m.apply(local.xMax, local.yMin),
                                  m.apply(local.xMax, local.yMax), m.apply(local.xMin, local.yMax)};
    Bounds px;
    for (const Point& p : outline) px.add(p);
    const PixelRect region = coverPixels(px, 1, drawLimit());
    if (region.empty()) return;
    TargetPool::Target* t = pool_.acquire(region.w, region.h);
    if (!t) {
        drawChildren(box, m, alpha);
        return;
    }
    const TargetState saved = enterTarget(t->texture, t->w, t->h);
    setClip(SDL_Rect{0, 0, region.w, region.h});
    SDL_SetRenderDrawBlendMode(renderer_, SDL_BLENDMODE_NONE);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    const SDL_Rect whole{0, 0, region.w, region.h};
    SDL_RenderFillRect(renderer_, &whole);
    // Children carry their alpha as they would on the window, so the result is the same as a
    // scissored draw, only cut along the turned edges.
    drawChildren(box, Affine::translate(-region.x, -region.y) * m, alpha);
    leaveTarget(saved);

    // The turned rectangle, cut to the region, textured with what lies under it in the target.
    clipConvexToBox(outline, region.bounds());
    if (outline.size() < 3) {
        pool_.release(t);
        return;
    }
    mesh_.clear();
    for (const Point& p : outline)
        mesh_.vertices.push_back({static_cast<float>(p.x), static_cast<float>(p.y),
                                  static_cast<float>(std::clamp((p.x - region.x) / t->w, 0.0, 1.0)),
                                  static_cast<float>(std::clamp((p.y - region.y) / t->h, 0.0, 1.0))});
    for (int i = 1; i + 1 < static_cast<int>(outline.size()); ++i) {
        mesh_.indices.push_back(0);
        mesh_.indices.push_back(i);
        mesh_.indices.push_back(i + 1);
    }
    submit(mesh_, Affine::identity(), t->texture, premulColour(1.0), premulNormal_);
    pool_.release(t);
}

void SdlRenderer::drawImage(const Image& img, const Affine& m, double alpha) {
    drawPictureBox(img, img.picture(), img.sheet(), img.sheetFrame(), img.corners().any() ? &img.corners() : nullptr,
                   img.grayscale(), m, alpha);
}

void SdlRenderer::drawSprite(const Sprite& spr, const Affine& m, double alpha) {
    const SheetRef& sheet = spr.currentSheet();
    const PictureRef pic = sheet ? sheet->picture : nullptr;
    drawPictureBox(spr, pic, sheet, spr.frame(), nullptr, false, m, alpha);
}

namespace {
void appendBox(Mesh& mesh, const Bounds& box, const CornerOffsets* corners, const UvRect& uv) {
    if (!corners) {
        appendQuad(mesh, box, uv);
        return;
    }
    const CornerOffsets& c = *corners;
    appendBilinearGrid(mesh, {box.xMin + c.x1, box.yMin + c.y1}, {box.xMin + c.x2, box.yMax + c.y2},
                       {box.xMax + c.x3, box.yMax + c.y3}, {box.xMax + c.x4, box.yMin + c.y4}, uv, 8, 8);
}
}  // namespace

void SdlRenderer::drawPictureBox(const BoxObject& obj, const PictureRef& pic, const SheetRef& sheet, int frame,
                                 const CornerOffsets* corners, bool gray, const Affine& m, double alpha) {
    const Bounds box = obj.box();
    Picture* p = pic.get();
    bool ok = usable(p);
    UvRect uv;
    if (ok && sheet) {
        double fx = 0, fy = 0, fw = 0, fh = 0;
        if (sheet->frameRect(frame, fx, fy, fw, fh)) {
            uv = {fx / p->pixelW, fy / p->pixelH, (fx + fw) / p->pixelW, (fy + fh) / p->pixelH};
        } else {
            if (firstTime(sheet.get()))
                log("render: frame ", frame, " is outside the sheet of '", p->path, "' (", sheet->frameCount,
                    " frames)");
            ok = false;
        }
    }
    mesh_.clear();
    appendBox(mesh_, box, corners, uv);
    if (ok && drawMesh(mesh_, m, p, gray ? kTextureGrayscale : kTexturePlain, obj.fillColor(), alpha, obj.blendMode()))
        return;
    drawMissingBox(box, corners, m, alpha * obj.fillColor().a, obj.blendMode());
}

void SdlRenderer::drawMissingBox(const Bounds& box, const CornerOffsets* corners, const Affine& m, double alpha,
                                 BlendMode mode) {
    mesh_.clear();
    appendBox(mesh_, box, corners, {});
    drawMesh(mesh_, m, nullptr, kTexturePlain, Color{0.5, 0.5, 0.5, 1.0}, alpha, mode);
}

void SdlRenderer::drawRect(const Rect& rect, const Affine& m, double alpha) {
    const Bounds box = rect.box();
    if (const auto& fill = rect.textureFill()) {
        Picture* p = fill->picture.get();
        if (usable(p)) {
            mesh_.clear();
            // A zero tile size has nothing to show.
            if (!appendTextureFill(mesh_, box, *fill, DisplayObject::timeNow() / 1000.0)) return;
            const unsigned variant = fill->effect == FillEffect::Grayscale ? kTextureGrayscale : kTexturePlain;
            if (drawMesh(mesh_, m, p, variant, Color{}, alpha, rect.blendMode())) return;
        }
        drawMissingBox(box, nullptr, m, alpha, rect.blendMode());
        return;
    }
    mesh_.clear();
    appendQuad(mesh_, box, {});
    drawMesh(mesh_, m, nullptr, kTexturePlain, rect.fillColor(), alpha, rect.blendMode());
}

void SdlRenderer::drawCircle(const Circle& circle, const Affine& m, double alpha) {
    if (!(circle.radius() > 0)) return;
    mesh_.clear();
    appendDisc(mesh_, circle.radius(), discSegments(circle.radius() * pixelScale(m)));
    drawMesh(mesh_, m, nullptr, kTexturePlain, circle.fillColor(), alpha, circle.blendMode());
}

void SdlRenderer::drawPolyline(const Polyline& line, const Affine& m, double alpha) {
    mesh_.clear();
    appendStroke(mesh_, line.points, line.strokeWidth);
    drawMesh(mesh_, m, nullptr, kTexturePlain, line.strokeColor, alpha, line.blendMode());
}

// [SECTION] Snapshots

SDL_Texture* SdlRenderer::updateSnapshot(const Snapshot& snap) {
    Snapshot::RenderState& rs = snap.renderState();
    const double density = targetDensity(contentScale_);
    const int pw = Snapshot::pixelsFor(snap.width(), density), ph = Snapshot::pixelsFor(snap.height(), density);
    auto* slot = rs.texture ? static_cast<SnapshotTexture*>(
                                  std::get_deleter<SnapshotTextureDeleter>(rs.texture) ? rs.texture.get() : nullptr)
                            : nullptr;
    if (!slot || slot->owner.lock() != life_ || slot->generation != generation_ || rs.pixelW != pw ||
        rs.pixelH != ph || rs.density != density) {
        rs.texture.reset();
        SDL_Texture* tex = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, pw, ph);
        if (!tex) {
            if (firstTime(&snap)) log("render: cannot make a ", pw, " x ", ph, " snapshot texture: ", SDL_GetError());
            return nullptr;
        }
        SDL_SetTextureScaleMode(tex, SDL_ScaleModeLinear);
        slot = new SnapshotTexture{life_, generation_, targetsEpoch_, tex};
        rs.texture = std::shared_ptr<void>(slot, SnapshotTextureDeleter{});
        rs.pixelW = pw;
        rs.pixelH = ph;
        rs.density = density;
        rs.repaint = true;
    }
    if (slot->epoch != targetsEpoch_) {
        slot->epoch = targetsEpoch_;
        rs.repaint = true;
    }
    if (!snap.workPending()) return slot->texture;

    const TargetState saved = enterTarget(slot->texture, pw, ph);
    // The group's and canvas's origin is the snapshot's centre.
    const Affine toTexture = Affine::scale(density, density) * Affine::translate(snap.width() / 2, snap.height() / 2);
    if (rs.repaint) {
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
        SDL_RenderClear(renderer_);
        drawSubtree(*snap.group(), toTexture, 1.0);
        rs.drawnBatches = 0;
        rs.repaint = false;
    }
    const auto& history = snap.history();
    for (std::size_t i = rs.drawnBatches; i < history.size(); ++i) drawSubtree(*history[i], toTexture, 1.0);
    rs.drawnBatches = history.size();
    leaveTarget(saved);
    return slot->texture;
}

void SdlRenderer::drawSnapshot(const Snapshot& snap, const Affine& m, double alpha) {
    SDL_Texture* tex = updateSnapshot(snap);
    if (!tex) return;
    const Snapshot::RenderState& rs = snap.renderState();
    mesh_.clear();
    appendQuad(mesh_, snap.box(),
               {0.0, 0.0, std::min(1.0, snap.width() * rs.density / rs.pixelW),
                std::min(1.0, snap.height() * rs.density / rs.pixelH)});
    drawTextureMesh(mesh_, m, tex, true, snap.fillColor(), alpha, snap.blendMode());
}

// [SECTION] Captures

PictureRef SdlRenderer::capture(const Group& group, double contentScale) {
    // Same size rule as every renderer, so headless and drawn runs agree on picture sizes.
    PictureRef pic = Renderer::capture(group, contentScale);
    if (!pic) return pic;
    const Bounds b = group.contentBounds();
    if (b.empty || !(b.width() > 0) || !(b.height() > 0)) return pic;
    const double density = targetDensity(contentScale);
    const int w = pic->pixelW, h = pic->pixelH;

    SDL_Texture* target = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
    if (!target) {
        log("render: cannot make a ", w, " x ", h, " capture target: ", SDL_GetError());
        return pic;
    }
    const TargetState saved = enterTarget(target, w, h);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 0);
    SDL_RenderClear(renderer_);

    const Affine toTarget = Affine::scale(density, density) * Affine::translate(-b.xMin, -b.yMin);
    const Group* parent = group.parent();
    const Affine parentMatrix = parent ? parent->contentMatrix() * parent->childMatrix() : Affine::identity();
    drawSubtree(group, toTarget * parentMatrix, 1.0);
    flush();

    const bool read = SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_RGBA32, pic->rgba.data(), w * 4) == 0;
    if (!read) log("render: cannot read the capture back: ", SDL_GetError());
    leaveTarget(saved);
    SDL_DestroyTexture(target);
    if (!read) {
        std::fill(pic->rgba.begin(), pic->rgba.end(), 0);
        return pic;
    }
    // Straight content blended into a clear target comes out premultiplied; the CPU copy is
    // straight like every loaded picture, so masks, outlines and uploads treat it alike.
    for (std::size_t i = 0; i < pic->rgba.size(); i += 4) {
        std::uint8_t* p = &pic->rgba[i];
        const int a = p[3];
        if (a == 0) {
            p[0] = p[1] = p[2] = 0;
        } else if (a < 255) {
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::min(255, (p[c] * 255 + a / 2) / a));
        }
    }
    pic->premultiplied = false;
    return pic;
}

}  // namespace eng
