#pragma once
// The SDL renderer: draws the display list as textured triangles through SDL_RenderGeometry.
//
// Features:
//   - composed affine transforms (non-uniform scale under rotation shears), content → pixels
//     through the letterbox, vertex colour = tint × effective alpha;
//   - images, sheet frames, sprites, rects (colour or image fill with wrap modes and wobble),
//   circles, polylines, corner distortion on an 8 × 8 grid;
//   - containers clip with a scissor while axis-aligned on screen, and through a target cut to
//     their turned rectangle otherwise;
//   - blend modes normal, add, multiply and screen for straight and premultiplied sources, and
//     erase inside render targets (never on the window);
//   - masked subtrees: drawn into a pooled transparent ARGB8888 target over their pixels (clipped
//     to the current target), multiplied by the mask's coverage (luminance × alpha, its edge
//     texels extended outward), composited premultiplied at the effective alpha; nested masks
//     recurse;
//   - snapshots: a target texture per snapshot at 1 or 2 px per unit, repainted or drawn onto in
//     the draw phase when the snapshot has work pending, repainted from its history after a
//     target or device reset (SDL's reset events are watched);
//   - textures uploaded lazily from Picture::rgba, with premultiplied, grayscale and coverage
//     copies on demand; readback of the last frame; captures of a group into a new picture.
// Where the driver refuses the custom blend modes (probed at start, one log line) masks draw
// unmasked, erase does nothing and screen becomes add. Text, emitters and liquid nodes draw
// through the drawer registered for their kind (setKindDrawer).
//
// Game thread only. The renderer does not own the window.
#include <atomic>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/display/snapshot.hpp"
#include "engine/render/alpha_cells.hpp"
#include "engine/render/mask_renderer.hpp"
#include "engine/render/mesh.hpp"
#include "engine/render/texture_atlas.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

struct SdlRendererOptions {
    // SDL render driver name: "opengl" on desktop, "opengles2" on phones.
    std::string driver = "opengl";
    bool vsync = true;
    // Waits after each present until the driver has drawn the frame. A window with nothing to
    // swap (the offscreen driver's pbuffer) otherwise lets frames queue up in the driver.
    bool finishFrames = false;
};

// Which texture of a picture a draw needs: the picture as stored, or a derived copy.
enum TextureVariant : unsigned {
    kTexturePlain = 0,
    kTexturePremultiplied = 1,  // colour × alpha (the plain one when the picture already is)
    kTextureGrayscale = 2,      // luminance copy
    kTextureCoverage = 4,       // white with alpha = luminance × alpha (masks); used alone
};

// Where a picture's pixels are: a texture of its own (coordinates 0..1) or a place in a shared
// atlas page.
struct TextureView {
    SDL_Texture* texture = nullptr;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    bool shared = false;  // an atlas page
    bool opaque = false;  // every texel has alpha 1
    // Where a large picture of its own is clear or opaque (null: not known, or all partial).
    const AlphaCells* cells = nullptr;
    int w = 0, h = 0;  // texels of a texture of its own
    explicit operator bool() const { return texture != nullptr; }
    float u(float t) const { return u0 + (u1 - u0) * t; }
    float v(float t) const { return v0 + (v1 - v0) * t; }
};

class SdlRenderer final : public Renderer {
public:
    // Creates a renderer on an existing window: the options' driver, accelerated, target
    // textures, linear filtering (MSAA is the window's business: create it without). Returns
    // null and logs SDL's error when no renderer can be made; logs and carries on with whatever
    // driver SDL falls back to when the wanted one is refused.
    static std::unique_ptr<SdlRenderer> create(SDL_Window* window, const SdlRendererOptions& options = {});
    ~SdlRenderer() override;
    SdlRenderer(const SdlRenderer&) = delete;
    SdlRenderer& operator=(const SdlRenderer&) = delete;

    // Clears with the clear colour, draws the stage then the top level, presents.
    void drawFrame(const Group& stage, const Group& topLevel, const Letterbox& box) override;
    int pixelWidth() const override;
    int pixelHeight() const override;
    // The last frame drawn. With keepFrames on, the copy taken just before presenting (exact on
    // every driver); otherwise the back buffer is read, which some drivers leave undefined
    // after presenting.
    bool readPixels(RgbaImage& out) override;
    // Renders group alone (masks, blends, alpha) into a target of its content bounds' size at
    // 2 px per unit when contentScale ≥ 1.5 (the picture is then isDouble, so its natural size is
    // the bounds' size), else 1, and returns a new picture whose CPU copy holds the result in
    // straight alpha (the texture is made again from it on first draw, so it survives resets).
    PictureRef capture(const Group& group, double contentScale) override;

    // Target contents were lost (SDL_RENDER_TARGETS_RESET) or, with deviceLost, every texture
    // (SDL_RENDER_DEVICE_RESET): snapshots repaint and replay their canvas history on their next
    // draw, pictures upload again. Called by the renderer's own SDL event watch at the next
    // frame; callable directly (tests).
    void handleReset(bool deviceLost);
    // Mask targets currently pooled (for tests and benchmarks).
    std::size_t pooledTargets() const { return pool_.size(); }
    // Pixels per unit of snapshots and captures at a content scale: 2 from 1.5 on, else 1.
    static double targetDensity(double contentScale) { return contentScale >= 1.5 ? 2.0 : 1.0; }

    // Picture tests read every frame back before presenting.
    void setKeepFrames(bool on) { keepFrames_ = on; }
    // False when the driver refused the custom blend modes: screen then draws as add, and
    // premultiplied sources use plain blending.
    bool customBlendModes() const { return customBlend_; }
    const std::string& driverName() const { return driverName_; }
    SDL_Renderer* sdl() const { return renderer_; }
    SdlRenderer* asSdl() override { return this; }

    // Draws obj and its subtree into the current target, through a mask target when obj has a
    // usable mask. parentMatrix maps obj's parent frame to the target's pixels; parentAlpha is
    // the alpha of the ancestors. Invisible subtrees, alpha 0 and singular transforms draw nothing.
    void drawSubtree(const DisplayObject& obj, const Affine& parentMatrix, double parentAlpha);

    // Drawing for kinds other modules own (emitters, liquid nodes, text). matrix maps the
    // object's local frame to the current target's pixels (a mask target inside a masked
    // subtree, a snapshot's texture, a capture); alpha is its effective alpha there.
    using KindDrawer = std::function<void(SdlRenderer&, const DisplayObject&, const Affine& matrix, double alpha)>;
    void setKindDrawer(ObjectKind kind, KindDrawer drawer);

    // Draws a mesh given in local units through matrix in one geometry call. pic == nullptr draws
    // untextured; colour is straight (r, g, b, a), alpha multiplies a. The blend table picks the
    // premultiplied copy and folds alpha into the colour where the mode needs it. Returns false
    // (drawing nothing) when the picture has no usable pixels.
    bool drawMesh(const Mesh& mesh, const Affine& matrix, Picture* pic, unsigned variant, const Color& colour,
                  double alpha, BlendMode mode);

    // The picture's texture in the given variant, uploaded on first use; empty when the picture
    // has no pixels or the upload fails (logged once per picture). Small pictures' plain
    // variants share atlas pages: map texture coordinates through the view.
    TextureView textureFor(Picture& pic, unsigned variant);

    // Triangles already in target pixels, each vertex with its own colour, drawn with one texture
    // (null: untextured) and SDL blend mode. They join the pending batch when it has the same
    // texture and mode, so consecutive draws become one geometry call in the order given.
    // Their texture coordinates are the view's already; untextured ones may be anything.
    void submitVertices(const SDL_Vertex* vertices, int vertexCount, const int* indices, int indexCount,
                        const TextureView& tex, SDL_BlendMode mode);
    // Sends the pending batch to SDL (before anything that changes the target, the clip or reads
    // pixels; the renderer does this itself).
    void flush();
    // Geometry calls made so far (for tests and benchmarks).
    std::uint64_t geometryCalls() const { return geometryCalls_; }

private:
    SdlRenderer(SDL_Window* window, SDL_Renderer* renderer);
    void probeBlendModes();
    // The object itself (its kind's drawing, children included), without its mask.
    void drawBody(const DisplayObject& obj, const Affine& matrix, double alpha);
    void drawMasked(const DisplayObject& obj, const Affine& matrix, double alpha);
    void drawChildren(const Group& group, const Affine& matrix, double alpha);
    void drawContainer(const Container& box, const Affine& matrix, double alpha);
    void drawTurnedContainer(const Container& box, const Affine& matrix, double alpha);
    void drawImage(const Image& img, const Affine& matrix, double alpha);
    void drawSprite(const Sprite& spr, const Affine& matrix, double alpha);
    void drawRect(const Rect& rect, const Affine& matrix, double alpha);
    void drawCircle(const Circle& circle, const Affine& matrix, double alpha);
    void drawPolyline(const Polyline& line, const Affine& matrix, double alpha);
    void drawSnapshot(const Snapshot& snap, const Affine& matrix, double alpha);
    // Does the snapshot's pending work on its texture; the texture, or null when it has none.
    SDL_Texture* updateSnapshot(const Snapshot& snap);
    // A picture or sheet frame over box; a missing picture or frame is the grey box.
    void drawPictureBox(const BoxObject& obj, const PictureRef& pic, const SheetRef& sheet, int frame,
                        const CornerOffsets* corners, bool gray, const Affine& matrix, double alpha);
    void drawMissingBox(const Bounds& box, const CornerOffsets* corners, const Affine& matrix, double alpha,
                        BlendMode mode);
    // drawMesh's blend table for an SDL texture (null: untextured).
    void drawTextureMesh(const Mesh& mesh, const Affine& matrix, const TextureView& tex, bool premulSource,
                         const Color& colour, double alpha, BlendMode mode);
    void drawTextureMesh(const Mesh& mesh, const Affine& matrix, SDL_Texture* tex, bool premulSource,
                         const Color& colour, double alpha, BlendMode mode) {
        drawTextureMesh(mesh, matrix, TextureView{tex}, premulSource, colour, alpha, mode);
    }
    // The mesh in one colour and SDL blend mode, into the batch.
    void submit(const Mesh& mesh, const Affine& matrix, const TextureView& tex, SDL_Color colour, SDL_BlendMode mode);
    void submit(const Mesh& mesh, const Affine& matrix, SDL_Texture* tex, SDL_Color colour, SDL_BlendMode mode) {
        submit(mesh, matrix, TextureView{tex}, colour, mode);
    }
    // A plain quad (its four vertices) of a picture with known cells, on an unturned matrix, as
    // its opaque parts overwriting (with overwriteOpaque, else in mode too) and the rest in
    // mode, clear parts left out. False when the matrix turns it (nothing submitted).
    bool submitCells(const MeshVertex* quad, const Affine& matrix, const TextureView& tex, SDL_Color colour,
                     SDL_BlendMode mode, bool overwriteOpaque);
    // Whether draws with tex and mode can join the pending batch; makes it the batch's if so.
    bool joinBatch(const TextureView& tex, SDL_BlendMode mode);
    // Joins the pending batch, or sends it and starts a new one for tex and mode.
    void openBatch(const TextureView& tex, SDL_BlendMode mode);
    void setClip(const std::optional<SDL_Rect>& clip);

    // The current render target, so nested targets (masks in snapshots in captures) come back
    // to where they were.
    struct TargetState {
        SDL_Texture* texture = nullptr;  // null: the window
        int w = 0, h = 0;
        std::optional<SDL_Rect> clip;
    };
    // Switches to a texture target with no clip; returns what to restore.
    TargetState enterTarget(SDL_Texture* texture, int w, int h);
    void leaveTarget(const TargetState& saved);
    bool onWindow() const { return target_.texture == nullptr; }
    // The current target's pixels that drawing may touch (its size cut by the clip).
    PixelRect drawLimit() const;
    static int SDLCALL watchEvents(void* self, SDL_Event* event);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    // glFinish when the options ask each frame to be waited for.
    void (*finish_)() = nullptr;
    std::string driverName_;
    // Alive while the renderer is: texture deleters skip SDL once it (and its textures) are gone.
    std::shared_ptr<int> life_;
    // Bumped when the device lost its textures: older picture and snapshot textures are remade.
    int generation_ = 0;
    // Bumped when target contents were lost: snapshots repaint.
    int targetsEpoch_ = 0;
    // Reset events seen by the event watch, handled at the next frame (1 targets, 2 device).
    std::atomic<int> pendingReset_{0};
    bool customBlend_ = false;
    SDL_BlendMode premulNormal_ = SDL_BLENDMODE_BLEND;
    SDL_BlendMode premulAdd_ = SDL_BLENDMODE_ADD;
    SDL_BlendMode screen_ = SDL_BLENDMODE_ADD;
    SDL_BlendMode erase_ = SDL_BLENDMODE_BLEND;
    SDL_BlendMode maskApply_ = SDL_BLENDMODE_BLEND;
    bool keepFrames_ = false;
    RgbaImage lastFrame_;
    bool hasLastFrame_ = false;
    // The letterbox scale of the frame being drawn (decides snapshot density).
    double contentScale_ = 1.0;
    TargetState target_;
    // The clip of the current target in its pixels (nested containers intersect).
    std::optional<SDL_Rect> clip_;
    std::unordered_map<int, KindDrawer> kindDrawers_;
    TargetPool pool_;
    std::unique_ptr<TextureAtlas> atlas_;
    // Scratch kept between draws so per-frame meshes do not allocate.
    Mesh mesh_;
    Mesh opaqueCells_, mixedCells_;
    // The batch being gathered: consecutive draws with one texture and blend mode. Its buffers
    // keep their capacity between frames.
    struct Batch {
        SDL_Texture* texture = nullptr;
        bool shared = false;  // texture is an atlas page: untextured draws may join
        SDL_BlendMode mode = SDL_BLENDMODE_NONE;
        std::vector<SDL_Vertex> vertices;
        std::vector<int> indices;
    };
    Batch batch_;
    std::uint64_t geometryCalls_ = 0;
};

}  // namespace eng
