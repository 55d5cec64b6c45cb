#include "engine/scene/scene_manager.hpp"

#include <algorithm>

#include "engine/core/clock.hpp"
#include "engine/core/engine_context.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"
#include "engine/core/owner.hpp"

namespace eng {

ScopeToken Scene::closedToken() {
    static Scope closed;
    closed.close();
    return closed.token();
}

SceneManager::SceneManager(const Clock& clock, GroupRef sceneLayer)
    : clock_(clock), layer_(std::move(sceneLayer)), context_(currentContextRef()) {}

SceneManager::~SceneManager() { destroyAll(); }

void SceneManager::destroyAll() {
    // Tear down in reverse order of loading, each with its destroy, as a removal would.
    pending_.active = false;
    moving_.active = false;
    while (!loaded_.empty()) {
        const std::string name = loaded_.back().name;
        destroyScene(name);
    }
    current_.clear();
}

template <class F>
void SceneManager::call(Scene& s, const char* what, F&& fn) {
    // Scene code reports to this manager's engine, whichever engine is current.
    const ContextScope scope(context_);
    // What the scene registers from here belongs to the scene.
    const OwnerScope owner(s.lifeScope());
    context_->errors.setContext(s.sceneName());
    guarded(what, std::source_location::current(), std::forward<F>(fn));
    context_->errors.setContext(current_);
}

void SceneManager::registerScene(const std::string& name, Factory factory) { factories_[name] = std::move(factory); }

Scene* SceneManager::find(const std::string& name) const {
    for (const auto& l : loaded_)
        if (l.name == name) return l.scene.get();
    return nullptr;
}

Scene* SceneManager::currentScene() const { return find(current_); }

std::vector<std::string> SceneManager::loadedScenes() const {
    std::vector<std::string> out;
    for (const auto& l : loaded_) out.push_back(l.name);
    return out;
}

void SceneManager::goTo(std::string name, MoveOptions options) {
    if (!(options.timeMs >= 0.0)) options.timeMs = options.effect == SceneEffect::Fade ? kDefaultFadeMs : 0.0;
    if (!factories_.count(name)) {
        log("scene: goTo unknown scene '", name, "' ignored");
        return;
    }
    if (moving_.active) {
        log("scene: goTo '", name, "' while a move runs ignored");
        return;
    }
    if (name == current_) {
        log("scene: goTo the current scene '", name, "' ignored");
        return;
    }
    if (pending_.active) log("scene: goTo '", name, "' replaces the waiting move to '", pending_.name, "'");
    if (options.delayMs > 0.0) {
        pending_ = {true, name, options, clock_.now() + options.delayMs};
        return;
    }
    pending_.active = false;
    begin(name, options);
}

std::unique_ptr<Scene> SceneManager::build(const std::string& name) {
    auto it = factories_.find(name);
    if (it == factories_.end()) return nullptr;
    std::unique_ptr<Scene> scene;
    const bool ran = guarded("scene factory", std::source_location::current(), [&] { scene = it->second(); });
    if (!scene)
        log("scene: the factory for '", name, "' ", ran ? "made nothing" : "threw", "; '", current_,
            "' stays current");
    return scene;
}

Scene* SceneManager::adopt(const std::string& name, std::unique_ptr<Scene> scene) {
    scene->name_ = name;
    scene->view_ = make<Group>();
    scene->view_->name = name;
    scene->view_->setVisible(false);
    layer_->insert(scene->view_);
    // create belongs to the first visit: what it binds to the visit scope lives until that
    // visit's hide "will".
    scene->visit_ = std::make_unique<Scope>();
    Scene* raw = scene.get();
    loaded_.push_back({name, std::move(scene)});
    call(*raw, "scene create", [&] { raw->create(); });
    return raw;
}

void SceneManager::begin(const std::string& nameRef, const MoveOptions& options) {
    // A copy: the scenes this move wakes may rewrite whatever string the caller passed.
    const std::string name = nameRef;
    const std::string from = current_;
    if (name == from) {
        log("scene: goTo the current scene '", name, "' ignored");
        return;
    }
    // B is made before A hears anything: a factory that fails leaves A current and live.
    std::unique_ptr<Scene> made;
    if (!find(name)) {
        made = build(name);
        if (!made) return;
    }
    Scene* a = find(from);
    // The move runs from its first event on: a goTo from inside A's hide "will", B's create or
    // B's show "will" is ignored, and neither scene can be removed from there.
    moving_ = {true, from, name, options, clock_.now()};
    if (a) {
        a->view_->setTouchEnabled(false);
        if (hideHook_) hideHook_(*a);
        if (a->visit_) a->visit_->close();
        call(*a, "scene hide", [&] { a->hide(ScenePhase::Will); });
    }
    Scene* b = made ? adopt(name, std::move(made)) : find(name);
    if (!b) {
        moving_.active = false;
        return;
    }
    current_ = name;
    context_->errors.setContext(current_);
    if (!b->visit_ || !b->visit_->isOpen()) b->visit_ = std::make_unique<Scope>();
    b->view_->setTouchEnabled(false);
    b->view_->setVisible(true);
    b->view_->toFront();
    const bool fade = options.effect == SceneEffect::Fade && options.timeMs > 0.0;
    b->view_->setFadeFactor(fade && a ? 0.0 : 1.0);
    if (!fade && a) b->view_->setVisible(false);  // B shows at the end of a bare move
    call(*b, "scene show", [&] { b->show(ScenePhase::Will); });
    if (!a) b->view_->setVisible(true);
}

void SceneManager::finish() {
    const Moving m = moving_;
    // A's hide "did" is still part of the move (A cannot be removed from inside it); B's show
    // "did" is not, so B may start the next move or remove A from there.
    if (Scene* a = find(m.from)) {
        a->view_->setVisible(false);
        a->view_->setFadeFactor(1.0);
        call(*a, "scene hide", [&] { a->hide(ScenePhase::Did); });
    }
    moving_.active = false;
    Scene* b = find(m.to);
    if (b && current_ == m.to) {
        b->view_->setVisible(true);
        b->view_->setFadeFactor(1.0);
        b->view_->setTouchEnabled(true);
        call(*b, "scene show", [&] { b->show(ScenePhase::Did); });
    }
}

void SceneManager::update() {
    const double now = clock_.now() + kTimeEpsilonMs;
    if (pending_.active && !moving_.active && now >= pending_.startMs) {
        pending_.active = false;
        begin(pending_.name, pending_.options);
    }
    if (!moving_.active) return;
    const double t = moving_.options.timeMs;
    const double p = t > 0.0 ? std::clamp((clock_.now() - moving_.startMs) / t, 0.0, 1.0) : 1.0;
    if (moving_.options.effect == SceneEffect::Fade && t > 0.0) {
        Scene* a = find(moving_.from);
        Scene* b = find(moving_.to);
        if (a) a->view_->setFadeFactor(p < 0.5 ? 1.0 - 2.0 * p : 0.0);
        if (b && a) b->view_->setFadeFactor(p < 0.5 ? 0.0 : 2.0 * p - 1.0);
    }
    if (t <= 0.0 || now >= moving_.startMs + t) finish();
}

void SceneManager::destroyScene(const std::string& name) {
    auto it = std::find_if(loaded_.begin(), loaded_.end(), [&](const Loaded& l) { return l.name == name; });
    if (it == loaded_.end()) return;
    std::unique_ptr<Scene> scene = std::move(it->scene);
    loaded_.erase(it);
    if (scene->visit_) scene->visit_->close();
    call(*scene, "scene destroy", [&] { scene->destroy(); });
    scene->view_->removeSelf();
    scene->life_.close();
}

void SceneManager::removeScene(const std::string& name) {
    if (!find(name)) return;
    if (name == current_ || (moving_.active && (name == moving_.from || name == moving_.to))) {
        log("scene: refused to remove '", name, "' (current or moving)");
        return;
    }
    destroyScene(name);
}

void SceneManager::removeHidden() {
    for (const std::string& name : loadedScenes()) {
        if (name == current_ || (moving_.active && (name == moving_.from || name == moving_.to))) continue;
        destroyScene(name);
    }
}

}  // namespace eng
