#pragma once
// The engine: owns every subsystem and runs one frame in a fixed order.
//
//   1 clock   2 input   3 sound   4 timers   5 tweens (and scene moves)
//   6 frame listeners   7 physics   8 advance (emitters, sprites)   9 draw
//
// The input phase delivers touches and keys interleaved in their order of arrival, then alert
// answers. Deferred calls run after each phase. Game code runs only inside step().
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio_backend.hpp"
#include "engine/audio/channel_mixer.hpp"
#include "engine/core/clock.hpp"
#include "engine/core/engine_context.hpp"
#include "engine/core/random.hpp"
#include "engine/core/scheduler.hpp"
#include "engine/display/display_object.hpp"
#include "engine/display/letterbox.hpp"
#include "engine/display/snapshot.hpp"
#include "engine/input/key_dispatcher.hpp"
#include "engine/particles/emitter_node.hpp"
#include "engine/physics/body_binding.hpp"
#include "engine/physics/liquid_node.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/input/touch_dispatcher.hpp"
#include "engine/platform/platform.hpp"
#include "engine/render/picture_cache.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/text_renderer.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/skeleton/skeleton_view.hpp"
#include "engine/tween/tween_manager.hpp"

namespace eng {

struct EngineOptions {
    std::string resourceRoot = ".";
    std::string documentsDir = ".";
    // Fixed frames of exactly 1000/60 ms (the harness).
    bool fixedStep = false;
    // Platform services: headless (recorded links, scripted alerts) unless the app says desktop.
    PlatformOptions platform;
    // Fonts; unset: FontConfig::defaults(resourceRoot).
    std::optional<FontConfig> fonts;
};

class VirtualBackend;

class Engine {
public:
    // The audio backend: SDL_mixer in the app, the virtual mixer on the engine clock headless
    // (null: virtual).
    Engine(EngineOptions options, std::unique_ptr<Renderer> renderer, std::unique_ptr<AudioBackend> audio = nullptr);
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    // A per-frame listener bound to obj: it stops when obj is removed (or scope closes).
    FrameListenerHandle onFrame(const ObjectRef& obj, Scheduler::FrameFn fn,
                                std::source_location where = std::source_location::current());

    // Destroys every loaded scene (with its destroy event) while the engine is still whole.
    // The destructor calls it too; a second call is a no-op.
    void shutdown();

    // Runs one frame; dtMs is ignored in fixed-step mode. Without draw the frame is not drawn
    // (its texts are still measured): a fixed-step run going faster than the screen.
    void step(double dtMs, bool draw = true);

    Clock& clock() { return clock_; }
    Scheduler& timers() { return scheduler_; }
    Random& random() { return random_; }
    PictureCache& pictures() { return pictures_; }
    Renderer& renderer() { return *renderer_; }
    SceneManager& scenes() { return *scenes_; }
    TweenManager& tweens() { return tweens_; }
    TouchDispatcher& touches() { return touches_; }
    KeyDispatcher& keys() { return keys_; }
    AudioSystem& audio() { return *audio_; }
    // The one physics world of the run: 60 units per metre, y down, stepped once a frame.
    PhysicsWorld& physics() { return *physics_; }
    // A body on obj in the world (see body_binding.hpp); removing obj removes it.
    BodyHandle addBody(const ObjectRef& obj, BodyDef def) { return eng::addBody(*physics_, physicsLife_.token(), obj, std::move(def)); }
    // A liquid system whose node sits in parent; its particles live in parent's frame.
    LiquidRef newLiquid(const GroupRef& parent, const LiquidDef& def);
    AudioBackend& audioBackend() { return *audioBackend_; }
    // Text layout and drawing (the SDL renderer draws texts through it).
    TextService& text() { return *text_; }
    // Device, documents folder, links, alerts, system UI, clear colour, error listeners.
    Platform& platform() { return *platform_; }
    // [Backend] A key event for the next input phase.
    void queueKey(KeyEvent e) { keys_.queue(std::move(e)); }
    const EngineOptions& options() const { return options_; }

    // The root group the game sees; the scene layer inside it holds every scene view.
    const StageRef& stage() const { return stage_; }
    const GroupRef& sceneLayer() const { return sceneLayer_; }
    // Above the stage, closed to the game (alerts).
    const GroupRef& topLevel() const { return topLevel_; }

    // Letterbox of the content area in the renderer's drawable.
    const Letterbox& letterbox() const { return letterbox_; }
    // The drawable changed size.
    void resize(int pixelW, int pixelH);

    // Display factories. parent may be null (the object stays unparented).
    ImageRef newImage(const GroupRef& parent, const std::string& path);  // natural size
    ImageRef newImageRect(const GroupRef& parent, const std::string& path, double w, double h);
    ImageRef newImageRect(const GroupRef& parent, const SheetRef& sheet, int frame, double w, double h);
    RectRef newRect(const GroupRef& parent, double x, double y, double w, double h);
    CircleRef newCircle(const GroupRef& parent, double x, double y, double radius);
    GroupRef newGroup(const GroupRef& parent = nullptr);
    ContainerRef newContainer(const GroupRef& parent, double w, double h);
    PolylineRef newLine(const GroupRef& parent);
    SheetRef newImageSheet(const std::string& path, double frameW, double frameH, int frameCount, double contentW,
                           double contentH);
    SpriteRef newSprite(const GroupRef& parent, const SheetRef& sheet, std::vector<Sequence> sequences, double w = 0,
                        double h = 0);
    MaskRef newMask(const std::string& path);
    // A measured text with its anchor at (x, y); wrapWidth 0 = no wrapping.
    TextRef newText(const GroupRef& parent, std::string text, double x, double y, const std::string& font,
                    double size, double wrapWidth = 0.0, TextAlign align = TextAlign::Left);
    // A w × h snapshot with empty group and canvas.
    SnapshotRef newSnapshot(const GroupRef& parent, double w, double h);
    // Renders group now (masks, blends, alpha) into a new unparented image of its content
    // bounds' size, placed at the bounds' centre; 2 px per unit from content scale 1.5.
    ImageRef capture(const GroupRef& group);
    // An emitter from a description file at the resource root; a missing or broken file gives an
    // empty emitter and one log line. Emits from creation (playing).
    EmitterRef newEmitter(const GroupRef& parent, const std::string& file);
    // A skeleton read at a scale, built into a new group inside parent; the factory maps an
    // attachment name to its picture. A missing or broken file gives an empty skeleton.
    SkeletonViewRef newSkeleton(const GroupRef& parent, const std::string& file, double scale,
                                SkeletonView::PictureFactory factory);
    // A whole text file under the resource root; nullopt (and one log line) when unreadable.
    std::optional<std::string> readResourceText(const std::string& path);

    // Frames run so far.
    std::uint64_t frameCount() const { return clock_.frame(); }

    // This engine's error listeners (errorListeners() while it runs).
    ErrorListeners& errors() { return context_->errors; }

private:
    // Objects made here belong to this engine whichever engine is current.
    template <class T, class... Args>
    std::shared_ptr<T> make(Args&&... args) {
        const ContextScope scope(context_);
        return eng::make<T>(std::forward<Args>(args)...);
    }
    void runPhase(void (Engine::*phase)());
    void phaseInput();
    void phaseSound();
    void phaseTimers();
    void phaseTweens();
    void phaseFrameListeners();
    void phasePhysics();
    void phaseAdvance();
    void phaseDraw();
    void onObjectRemoved(DisplayObject& obj);

    // First: every member below may make objects or report errors in it.
    std::shared_ptr<EngineContext> context_ = std::make_shared<EngineContext>();
    ContextScope current_{context_};
    EngineOptions options_;
    Clock clock_;
    Scheduler scheduler_;
    Random random_;
    PictureCache pictures_;
    std::unique_ptr<Renderer> renderer_;
    std::unique_ptr<AudioBackend> audioBackend_;
    std::unique_ptr<AudioSystem> audio_;
    std::unique_ptr<PhysicsWorld> physics_;
    Scope physicsLife_;
    StageRef stage_;
    GroupRef sceneLayer_;
    GroupRef topLevel_;
    std::unique_ptr<SceneManager> scenes_;
    TweenManager tweens_;
    TouchDispatcher touches_;
    KeyDispatcher keys_;
    Letterbox letterbox_;
    std::vector<std::weak_ptr<Sprite>> sprites_;
    std::unique_ptr<TextService> text_;
    std::unique_ptr<Platform> platform_;
    std::vector<std::weak_ptr<EmitterNode>> emitters_;
    bool drawing_ = true;
};

}  // namespace eng
