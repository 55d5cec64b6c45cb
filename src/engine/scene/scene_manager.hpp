#pragma once
// Named scenes made by factories, one fresh instance per visit after a removal, moved between
// with a fade or a bare time, after an optional delay.
//
// A move runs: [delay] → A hide "will" → B create (if not loaded) → B show "will", synchronously;
// then the move itself (fade: A out over the first half, B in over the second; none: A stays until
// the end); then A hide "did" → B show "did". Both views take no touches while a move runs.
// A goTo while a move runs, to the current scene, or to an unknown name is ignored and logged
// (and leaves a move waiting on its delay alone); any other goTo while a move still waits on its
// delay replaces that move. The move runs from A's hide "will" until B's show "did" begins: a
// goTo from inside the events before that is ignored, and neither scene can be removed there.
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/core/scope.hpp"
#include "engine/display/display_object.hpp"

namespace eng {

struct EngineContext;

class Clock;

enum class ScenePhase { Will, Did };

class Scene {
public:
    virtual ~Scene() = default;
    virtual void create() {}
    virtual void show(ScenePhase) {}
    virtual void hide(ScenePhase) {}
    virtual void destroy() {}

    const std::string& sceneName() const { return name_; }
    // The scene's view in the scene layer, made before create.
    const GroupRef& view() const { return view_; }
    // Closed when this visit's hide "will" begins; create already belongs to the first visit.
    ScopeToken visitScope() const { return visit_ ? visit_->token() : closedToken(); }
    // Closed right after destroy.
    ScopeToken lifeScope() const { return life_.token(); }

private:
    friend class SceneManager;
    static ScopeToken closedToken();
    std::string name_;
    GroupRef view_;
    std::unique_ptr<Scope> visit_;
    Scope life_;
};

enum class SceneEffect { None, Fade };

struct MoveOptions {
    SceneEffect effect = SceneEffect::None;
    // Negative: the default, kDefaultFadeMs for a fade and 0 for a bare move.
    double timeMs = -1.0;
    double delayMs = 0.0;
};

class SceneManager {
public:
    using Factory = std::function<std::unique_ptr<Scene>()>;
    static constexpr double kDefaultFadeMs = 500.0;

    SceneManager(const Clock& clock, GroupRef sceneLayer);
    ~SceneManager();

    void registerScene(const std::string& name, Factory factory);
    bool isRegistered(const std::string& name) const { return factories_.count(name) != 0; }

    // Starts a move; see the file comment for what is ignored.
    void goTo(std::string name, MoveOptions options = {});
    // Destroys a loaded scene that is neither current nor in a running move; unknown: no-op.
    void removeScene(const std::string& name);
    // Removes every loaded scene but the current one (and those in a running move).
    void removeHidden();
    // Destroys every loaded scene, the current one included (engine shutdown).
    void destroyAll();

    // The scene shown now (the arriving one once a move started), or empty.
    const std::string& current() const { return current_; }
    Scene* currentScene() const;
    Scene* find(const std::string& name) const;
    bool isLoaded(const std::string& name) const { return find(name) != nullptr; }
    bool isMoving() const { return moving_.active; }
    bool hasPendingMove() const { return pending_.active; }
    std::vector<std::string> loadedScenes() const;

    // Called by the engine in the tween phase.
    void update();
    // Called when the scene starting to hide must release what it holds (touch focus).
    void setHideHook(std::function<void(Scene&)> hook) { hideHook_ = std::move(hook); }

private:
    struct Loaded {
        std::string name;
        std::unique_ptr<Scene> scene;
    };
    struct Pending {
        bool active = false;
        std::string name;
        MoveOptions options;
        double startMs = 0.0;
    };
    struct Moving {
        bool active = false;
        std::string from;
        std::string to;
        MoveOptions options;
        double startMs = 0.0;
    };

    void begin(const std::string& name, const MoveOptions& options);
    void finish();
    // Runs the factory; null (and one log line) when it throws or makes nothing.
    std::unique_ptr<Scene> build(const std::string& name);
    // Gives a made scene its view and visit scope, then runs its create.
    Scene* adopt(const std::string& name, std::unique_ptr<Scene> scene);
    void destroyScene(const std::string& name);
    template <class F>
    void call(Scene& s, const char* what, F&& fn);

    const Clock& clock_;
    GroupRef layer_;
    // The engine this manager belongs to (the current one when it was made).
    std::shared_ptr<EngineContext> context_;
    std::unordered_map<std::string, Factory> factories_;
    std::vector<Loaded> loaded_;
    std::string current_;
    Pending pending_;
    Moving moving_;
    std::function<void(Scene&)> hideHook_;
};

}  // namespace eng
