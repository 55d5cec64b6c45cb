#include "engine/app/engine.hpp"

#include <algorithm>
#include <fstream>
#include <sstream>

#include "engine/audio/virtual_backend.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/render/node_drawers.hpp"
#include "engine/render/renderer_internal.hpp"
#include "engine/render/sdl_renderer.hpp"
#include "engine/skeleton/skeleton_data.hpp"

namespace eng {

// The order of construction matters: the audio system takes a reference to the backend, the scene
// manager needs the scene layer, and the platform needs the text service.
Engine::Engine(EngineOptions options, std::unique_ptr<Renderer> renderer, std::unique_ptr<AudioBackend> audio)
    : options_(std::move(options)),
      scheduler_(clock_),
      renderer_(std::move(renderer)),
      audioBackend_(std::move(audio)),
      tweens_(clock_) {
    // Without a renderer or audio backend the engine falls back to ones that need no device, so
    // the rest of the code can use both pointers unchecked.
    if (!renderer_) renderer_ = std::make_unique<NullRenderer>();
    if (!audioBackend_) audioBackend_ = std::make_unique<VirtualBackend>();
    audio_ = std::make_unique<AudioSystem>(clock_, *audioBackend_);
    audio_->setRoot(options_.resourceRoot);
    physics_ = std::make_unique<PhysicsWorld>();
    clock_.setFixedStep(options_.fixedStep);
    setLogFrame(0);
    pictures_.setResourceRoot(options_.resourceRoot);
    stage_ = make<Stage>();
    stage_->name = "stage";
    stage_->setPosition(0, 0);
    sceneLayer_ = make<Group>();
    sceneLayer_->name = "scene layer";
    stage_->insert(sceneLayer_);
    // A second root beside the stage, not a child of it: input and drawing are handed both, and
    // scenes live only under the stage's scene layer.
    topLevel_ = make<Group>();
    topLevel_->name = "top level";
    // Groups have their origin at (0, 0); content coordinates start at the stage's origin.
    stage_->setAnchor(0, 0);
    scenes_ = std::make_unique<SceneManager>(clock_, sceneLayer_);
    touches_.setRoots(stage_, topLevel_);
    // Touches and keys draw their serial numbers from one counter, which lets phaseInput merge the
    // two queues in order of arrival.
    keys_.shareSerials(touches_.serials());
    // A scene that starts hiding loses the touch focus held inside its view.
    scenes_->setHideHook([this](Scene& s) { touches_.dropFocusWithin(*s.view()); });
    // Both hooks capture this, and the context may be reached by objects that outlive the engine,
    // so the destructor clears them.
    context_->timeSource = [this] { return clock_.now(); };
    context_->removalHook = [this](DisplayObject& o) { onObjectRemoved(o); };
    resize(renderer_->pixelWidth(), renderer_->pixelHeight());
    text_ = std::make_unique<TextService>(options_.fonts ? *options_.fonts : FontConfig::defaults(options_.resourceRoot));
    text_->setScaleSource([this] { return letterbox_.scale; });
    if (SdlRenderer* sdl = sdlRendererOf(*renderer_)) text_->installDrawer(*sdl);
    PlatformOptions platform = options_.platform;
    // phaseInput delivers the alert answers itself.
    platform.driveInputPhase = false;
    platform_ = std::make_unique<Platform>(*this, *text_, platform);
    if (SdlRenderer* sdl = sdlRendererOf(*renderer_)) {
        installEmitterDrawer(*sdl);
        installLiquidDrawer(*sdl);
    }
}

// The listener is bound to the object's life token. For a null or already removed object nothing
// is registered and the handle comes back empty.
FrameListenerHandle Engine::onFrame(const ObjectRef& obj, Scheduler::FrameFn fn, std::source_location where) {
    if (!obj || obj->isRemoved()) return {};
    return scheduler_.onFrame(std::move(fn), obj->lifeToken(), where);
}

// The destructor calls this too, so after an explicit shutdown it runs a second time.
void Engine::shutdown() {
    const ContextScope scope(context_);
    scenes_->destroyAll();
}

// Scenes are destroyed first, while the platform, audio, text and physics they may use still
// exist.
Engine::~Engine() {
    shutdown();
    // Its alert panel lives on the top level and its interceptor on the keys.
    platform_.reset();
    scenes_.reset();
    audio_->stopAll();
    context_->errors.clear();
    // Objects that outlive the engine must not reach into the world or the engine.
    physicsLife_.close();
    // Cleared before the two roots are removed below, so those removals no longer call
    // onObjectRemoved.
    context_->removalHook = nullptr;
    context_->timeSource = nullptr;
    stage_->removeSelf();
    topLevel_->removeSelf();
}

// The letterbox and the picture cache's content scale must change together. Text reads the scale
// through its callback and needs no call here.
void Engine::resize(int pixelW, int pixelH) {
    letterbox_ = Letterbox::fit(pixelW, pixelH);
    pictures_.setContentScale(letterbox_.scale);
}

// Reached through the context's removal hook, so a removed object is no longer written by a tween
// or held by the touch queue.
void Engine::onObjectRemoved(DisplayObject& obj) {
    tweens_.cancelObject(obj);
    touches_.objectRemoved(obj);
}

// Work deferred during a phase is done before the next phase starts: what a timer defers, for
// example, is finished when the tweens run.
void Engine::runPhase(void (Engine::*phase)()) {
    (this->*phase)();
    scheduler_.flushDeferred();
}

// The clock moves once, before the phases, so they all see the same time. Timers run before
// tweens, so a tween started by a timer is already there for the same frame's update, and drawing
// comes last to show the frame's final state. With draw false only the renderer call is left out;
// texts are still measured.
void Engine::step(double dtMs, bool draw) {
    const ContextScope scope(context_);
    drawing_ = draw;
    clock_.advance(dtMs);
    setLogFrame(clock_.frame());
    runPhase(&Engine::phaseInput);
    runPhase(&Engine::phaseSound);
    runPhase(&Engine::phaseTimers);
    runPhase(&Engine::phaseTweens);
    runPhase(&Engine::phaseFrameListeners);
    runPhase(&Engine::phasePhysics);
    runPhase(&Engine::phaseAdvance);
    runPhase(&Engine::phaseDraw);
}

void Engine::phaseInput() {
    // Touches and keys in the order they arrived; whatever listeners queue waits a frame.
    // Input goes to the current scene: what its listeners register belongs to it.
    const Scene* current = scenes_->currentScene();
    const OwnerScope owner(current ? current->lifeScope() : ScopeToken{});
    // Fixes the limit before any listener runs. With end at 12, a touch numbered 10 goes before a
    // key numbered 11, and whatever is numbered 12 or higher waits for the next frame. Without the
    // limit, a listener that queues input on each event could keep the loop going forever.
    const std::uint64_t end = touches_.serials()->now();
    for (;;) {
        const std::uint64_t touch = touches_.nextSerial(), key = keys_.nextSerial();
        if (std::min(touch, key) >= end) break;
        const bool delivered = touch < key ? touches_.dispatchNext(clock_.now(), end) : keys_.dispatchNext(end);
        // Nothing was taken from the queue, so trying again could loop without end.
        if (!delivered) break;
    }
    platform_->inputPhase();
}
void Engine::phaseSound() { audio_->advance(clock_.now()); }
void Engine::phaseTimers() { scheduler_.runTimers(); }
// Scenes update after the tweens, so they see the values written in this frame.
void Engine::phaseTweens() {
    tweens_.update();
    scenes_->update();
}
void Engine::phaseFrameListeners() { scheduler_.runFrameListeners(); }
void Engine::phasePhysics() { physics_->step(); }

void Engine::phaseAdvance() {
    const double now = clock_.now();
    std::erase_if(emitters_, [](const std::weak_ptr<EmitterNode>& w) {
        auto e = w.lock();
        return !e || e->isRemoved();
    });
    // Walks a copy, so that an emitter created meanwhile can be added to the list without
    // invalidating the loop; it first advances in the next frame.
    const auto emitters = emitters_;
    for (const auto& w : emitters) {
        auto e = w.lock();
        if (!e) continue;
        // Absolute particles stay in the frame of the scene view holding the emitter (or the stage).
        const DisplayObject* root = stage_.get();
        // Climbs to the ancestor directly under the scene layer, which is the scene's view. An
        // emitter outside any scene, such as one on the top level, keeps the stage.
        for (const Group* p = e->parent(); p; p = p->parent())
            if (p->parent() == sceneLayer_.get()) root = p;
        e->advance(clock_.dt(), root);
    }
    std::erase_if(sprites_, [](const std::weak_ptr<Sprite>& w) {
        auto s = w.lock();
        return !s || s->isRemoved();
    });
    // A copy for the same reason as with the emitters. Sprites are given the current time, whereas
    // emitters get the time passed since the last frame.
    const auto snapshot = sprites_;
    for (const auto& w : snapshot)
        if (auto s = w.lock()) s->advance(now);
}

void Engine::phaseDraw() {
    // Texts changed during the frame are measured here, once: sizes are right between frames
    // (for the next frame's hit tests and for tests), also on the null renderer.
    text_->refresh();
    if (drawing_) renderer_->drawFrame(*stage_, *topLevel_, letterbox_);
}

// [SECTION] Factories

namespace {
// With a null parent the object stays outside the tree, and the returned reference is what the
// caller has to keep it by.
template <class T>
std::shared_ptr<T> adopt(const GroupRef& parent, std::shared_ptr<T> obj) {
    if (parent) parent->insert(obj);
    return obj;
}
}  // namespace

// A picture that did not load still gives an image, 32 by 32 units, so the caller never gets null.
ImageRef Engine::newImage(const GroupRef& parent, const std::string& path) {
    PictureRef pic = pictures_.get(path);
    const double w = pic->loaded ? pic->naturalW() : 32.0;
    const double h = pic->loaded ? pic->naturalH() : 32.0;
    return adopt(parent, make<Image>(pic, w, h));
}

ImageRef Engine::newImageRect(const GroupRef& parent, const std::string& path, double w, double h) {
    return adopt(parent, make<Image>(pictures_.get(path), w, h));
}

ImageRef Engine::newImageRect(const GroupRef& parent, const SheetRef& sheet, int frame, double w, double h) {
    // Frames count from 1 to frameCount. One outside that range is only logged, and the image is
    // still made.
    if (sheet && (frame < 1 || frame > sheet->frameCount))
        log("sheet ", sheet->picture ? sheet->picture->path : "?", ": frame ", frame, " is outside the sheet");
    return adopt(parent, make<Image>(sheet, frame, w, h));
}

RectRef Engine::newRect(const GroupRef& parent, double x, double y, double w, double h) {
    auto r = make<Rect>(w, h);
    r->setPosition(x, y);
    return adopt(parent, r);
}

CircleRef Engine::newCircle(const GroupRef& parent, double x, double y, double radius) {
    auto c = make<Circle>(radius);
    c->setPosition(x, y);
    return adopt(parent, c);
}

GroupRef Engine::newGroup(const GroupRef& parent) { return adopt(parent, make<Group>()); }

ContainerRef Engine::newContainer(const GroupRef& parent, double w, double h) {
    return adopt(parent, make<Container>(w, h));
}

PolylineRef Engine::newLine(const GroupRef& parent) { return adopt(parent, make<Polyline>()); }

SheetRef Engine::newImageSheet(const std::string& path, double frameW, double frameH, int frameCount, double contentW,
                               double contentH) {
    auto s = std::make_shared<ImageSheet>();
    s->picture = pictures_.get(path);
    s->frameW = frameW;
    s->frameH = frameH;
    s->frameCount = frameCount;
    // A size of 0 or less means it was not given: the picture's natural size is used, or a single
    // frame's size if the picture did not load.
    s->contentW = contentW > 0 ? contentW : (s->picture->loaded ? s->picture->naturalW() : frameW);
    s->contentH = contentH > 0 ? contentH : (s->picture->loaded ? s->picture->naturalH() : frameH);
    return s;
}

SpriteRef Engine::newSprite(const GroupRef& parent, const SheetRef& sheet, std::vector<Sequence> sequences, double w,
                            double h) {
    // A width or height of 0 or less takes the frame's size, each on its own; without a sheet it
    // stays as given.
    if (w <= 0 && sheet) w = sheet->frameW;
    if (h <= 0 && sheet) h = sheet->frameH;
    auto s = make<Sprite>(sheet, std::move(sequences), w, h);
    sprites_.push_back(s);
    return adopt(parent, s);
}

SnapshotRef Engine::newSnapshot(const GroupRef& parent, double w, double h) {
    return adopt(parent, make<Snapshot>(w, h));
}

// Draws the group into a picture at the current letterbox scale and returns an image of it that is
// not yet in any group, so the caller inserts it. A null or removed group is captured as an empty
// one.
ImageRef Engine::capture(const GroupRef& group) {
    const ContextScope scope(context_);
    GroupRef source = group;
    if (!source || source->isRemoved()) {
        log("capture: no group to capture");
        source = make<Group>();
    }
    const Bounds b = source->contentBounds();
    PictureRef pic = renderer_->capture(*source, letterbox_.scale);
    if (!pic) {
        // Beyond the largest texture: a transparent stand-in of the same size, so the game's
        // layout holds.
        log("capture: ", b.width(), " x ", b.height(), " units pass the largest texture (",
            renderer_->maxTextureSize(), " px); drawn empty");
        pic = std::make_shared<Picture>();
        pic->path = "capture";
        // A single transparent pixel is enough, since the image below is stretched to the size of
        // the bounds.
        pic->pixelW = pic->pixelH = 1;
        pic->rgba.assign(4, 0);
        pic->loaded = true;
    }
    // The image measures the bounds exactly; the texture is whole pixels covering them.
    const double w = b.empty ? pic->naturalW() : b.width();
    const double h = b.empty ? pic->naturalH() : b.height();
    auto img = make<Image>(pic, w, h);
    // Places the image over what it captured: bounds from 100 to 300 across and 50 to 150 down
    // give a 200 by 100 image at (200, 100).
    img->setPosition((b.xMin + b.xMax) / 2, (b.yMin + b.yMax) / 2);
    return img;
}

TextRef Engine::newText(const GroupRef& parent, std::string text, double x, double y, const std::string& font,
                        double size, double wrapWidth, TextAlign align) {
    const ContextScope scope(context_);
    return text_->newText(parent, std::move(text), x, y, font, size, wrapWidth, align);
}

MaskRef Engine::newMask(const std::string& path) {
    auto m = std::make_shared<Mask>();
    m->picture = pictures_.getExact(path);
    return m;
}

}  // namespace eng

namespace eng {

// Returns the bytes unchanged, as the file is opened in binary mode. An empty file gives an empty
// string, and only one that cannot be opened gives nullopt.
std::optional<std::string> Engine::readResourceText(const std::string& path) {
    std::ifstream in(options_.resourceRoot + "/" + path, std::ios::binary);
    if (!in) {
        log("file missing: ", path);
        return std::nullopt;
    }
    std::ostringstream buf;
    buf << in.rdbuf();
    return buf.str();
}

// A missing or unreadable description still gives a node, holding a default emitter.
EmitterRef Engine::newEmitter(const GroupRef& parent, const std::string& file) {
    Emitter emitter;
    PictureRef texture;
    if (auto text = readResourceText(file)) {
        auto result = loadEmitterConfig(*text, file);
        if (result.ok()) {
            // Copied before the configuration is moved into the emitter on the next line.
            const std::string tex = result.value->textureFileName;
            emitter = Emitter(std::move(*result.value), ++context_->emitterSerial);
            // The texture is named relative to the description file's folder.
            const auto slash = file.rfind('/');
            // For "fx/rain.json" naming "drop.png" this loads "fx/drop.png"; a file without a
            // folder uses the name as it stands.
            if (!tex.empty()) texture = pictures_.get(slash == std::string::npos ? tex : file.substr(0, slash + 1) + tex);
        } else {
            log("emitter ", file, ": ", result.error, "; using an empty emitter");
        }
    }
    if (!texture || !texture->loaded) {
        // Particles without a picture draw as plain white squares.
        static const PictureRef white = [] {
            auto p = std::make_shared<Picture>();
            p->path = "white";
            p->loaded = true;
            p->pixelW = p->pixelH = 1;
            p->rgba = {255, 255, 255, 255};
            return p;
        }();
        texture = white;
    }
    auto node = make<EmitterNode>(std::move(emitter), texture);
    // phaseAdvance finds the emitter through this list, also when it has no parent yet.
    emitters_.push_back(node);
    if (parent) parent->insert(node);
    return node;
}

LiquidRef Engine::newLiquid(const GroupRef& parent, const LiquidDef& def) {
    const LiquidHandle h = physics_->addLiquidSystem(def);
    PictureRef tex = def.texture.empty() ? nullptr : pictures_.get(def.texture);
    // The node refers to the physics world but does not own it. The life token, closed in the
    // destructor, tells a node that outlives the engine that the world is gone.
    auto node = make<LiquidNode>(*physics_, physicsLife_.token(), h, tex);
    if (parent) parent->insert(node);
    return node;
}

SkeletonViewRef Engine::newSkeleton(const GroupRef& parent, const std::string& file, double scale,
                                    SkeletonView::PictureFactory factory) {
    const ContextScope scope(context_);
    std::shared_ptr<const SkeletonData> data;
    if (auto text = readResourceText(file)) {
        auto result = loadSkeletonData(*text, scale, file);
        if (result.ok()) data = result.value;
        else log("skeleton ", file, ": ", result.error, "; using an empty skeleton");
    }
    // The data is still null here if the file was missing or could not be read, and the view is
    // built all the same.
    auto view = std::make_shared<SkeletonView>(std::move(data), std::move(factory));
    // The view is not a display object itself; its group is what enters the tree.
    if (parent) parent->insert(view->group());
    return view;
}

}  // namespace eng
