#pragma once
// The SDL renderer: draws the display list as textured triangles through SDL_RenderGeometry.
//
// Features:
//   - composed affine transforms (non-uniform scale under rotation shears), content → pixels
//     through the letterbox, vertex colour = tint × effective alpha;
//   - images, sheet frames, sprites, rects (colour or image fill with wrap modes and wobble),
//   circles, polylines, axis-aligned container clipping, corner distortion on an 8 × 8 grid;
//   - blend modes normal, add, multiply and screen for straight and premultiplied sources;
//   - textures uploaded lazily from Picture::rgba, with premultiplied and grayscale copies on
//     demand; readback of the last frame; captures of a group into a new picture.
// Not drawn yet: text, masks (masked subtrees draw unmasked), snapshots, emitters and liquid
// nodes unless a drawer is registered for their kind (setKindDrawer).
//
// Game thread only. The renderer does not own the window.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include <SDL.h>

#include "engine/render/mesh.hpp"
#include "engine/render/renderer.hpp"

namespace eng {

struct SdlRendererOptions {
    // SDL render driver name: "opengl" on desktop, "opengles2" on phones.
    std::string driver = "opengl";
    bool vsync = true;
};

// Which texture of a picture a draw needs: the picture as stored, or a derived copy.
enum TextureVariant : unsigned {
    kTexturePlain = 0,
    kTexturePremultiplied = 1,  // colour × alpha (the plain one when the picture already is)
    kTextureGrayscale = 2,      // luminance copy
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
    // Renders group alone into a target of its content bounds' size × clamp(contentScale, 1, 2)
    // and returns a new picture whose CPU copy holds the result in straight alpha (the texture
    // is made again from it on first draw, so it survives device resets).
    PictureRef capture(const Group& group, double contentScale) override;

    // Picture tests read every frame back before presenting.
    void setKeepFrames(bool on) { keepFrames_ = on; }
    // False when the driver refused the custom blend modes: screen then draws as add, and
    // premultiplied sources use plain blending.
    bool customBlendModes() const { return customBlend_; }
    const std::string& driverName() const { return driverName_; }
    SDL_Renderer* sdl() const { return renderer_; }
    SdlRenderer* asSdl() override { return this; }

    // Draws obj and its subtree into the current target. parentMatrix maps obj's parent frame to
    // the target's pixels; parentAlpha is the alpha of the ancestors. Invisible subtrees, alpha 0
    // and singular transforms draw nothing.
    void drawSubtree(const DisplayObject& obj, const Affine& parentMatrix, double parentAlpha);

    // Drawing for kinds other modules own (emitters, liquid nodes, snapshots, text). matrix maps
    // the object's local frame to pixels; alpha is its effective alpha.
    using KindDrawer = std::function<void(SdlRenderer&, const DisplayObject&, const Affine& matrix, double alpha)>;
    void setKindDrawer(ObjectKind kind, KindDrawer drawer);

    // Draws a mesh given in local units through matrix in one geometry call. pic == nullptr draws
    // untextured; colour is straight (r, g, b, a), alpha multiplies a. The blend table picks the
    // premultiplied copy and folds alpha into the colour where the mode needs it. Returns false
    // (drawing nothing) when the picture has no usable pixels.
    bool drawMesh(const Mesh& mesh, const Affine& matrix, Picture* pic, unsigned variant, const Color& colour,
                  double alpha, BlendMode mode);

    // The picture's texture in the given variant, uploaded on first use; null when the picture
    // has no pixels or the upload fails (logged once per picture).
    SDL_Texture* textureFor(Picture& pic, unsigned variant);

private:
    SdlRenderer(SDL_Window* window, SDL_Renderer* renderer);
    void probeBlendModes();
    void drawChildren(const Group& group, const Affine& matrix, double alpha);
    void drawContainer(const Container& box, const Affine& matrix, double alpha);
    void drawImage(const Image& img, const Affine& matrix, double alpha);
    void drawSprite(const Sprite& spr, const Affine& matrix, double alpha);
    void drawRect(const Rect& rect, const Affine& matrix, double alpha);
    void drawCircle(const Circle& circle, const Affine& matrix, double alpha);
    void drawPolyline(const Polyline& line, const Affine& matrix, double alpha);
    // A picture or sheet frame over box; a missing picture or frame is the grey box.
    void drawPictureBox(const BoxObject& obj, const PictureRef& pic, const SheetRef& sheet, int frame,
                        const CornerOffsets* corners, bool gray, const Affine& matrix, double alpha);
    void drawMissingBox(const Bounds& box, const CornerOffsets* corners, const Affine& matrix, double alpha,
                        BlendMode mode);
    void setClip(const std::optional<SDL_Rect>& clip);

    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    std::string driverName_;
    // Alive while the renderer is: texture deleters skip SDL once it (and its textures) are gone.
    std::shared_ptr<int> life_;
    bool customBlend_ = false;
    SDL_BlendMode premulNormal_ = SDL_BLENDMODE_BLEND;
    SDL_BlendMode premulAdd_ = SDL_BLENDMODE_ADD;
    SDL_BlendMode screen_ = SDL_BLENDMODE_ADD;
    bool keepFrames_ = false;
    RgbaImage lastFrame_;
    bool hasLastFrame_ = false;
    // The clip of the current target in its pixels (nested containers intersect).
    std::optional<SDL_Rect> clip_;
    std::unordered_map<int, KindDrawer> kindDrawers_;
    // Scratch kept between draws so per-frame meshes do not allocate.
    Mesh mesh_;
    std::vector<SDL_Vertex> vertices_;
};

}  // namespace eng
