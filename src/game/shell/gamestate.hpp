#pragma once
// The game's shared state: the Game object that owns everything that outlives a scene.
//
// Game holds the shared scene state `state` (its keys are members), the globals that start-up
// sets, the registries `timerStash` and `transitionStash`, the safe wrappers, the loaders (which
// live for the whole run, so their tables are the same objects on every visit), the logging
// stub `analytics` and the link settings. Scenes reach it through a reference; a test makes a
// fresh Game for every case. One thread: the engine's game thread.
//
// Index of this file:
//   [SECTION] KeyedTable (the loaders' tables)
//   [SECTION] State and globals
//   [SECTION] Registries
//   [SECTION] Loaders
//   [SECTION] Game
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/config.hpp"
#include "game/shell/scenenames.hpp"

namespace eng {
class Skeleton;
class AnimationState;
}  // namespace eng

namespace game {

// [SECTION] KeyedTable

// A keyed table that keeps its keys in insertion order, so "remove every object in gfx" runs in
// the order the loader built them and a test's gfx.at("btn_back") reads naturally. Setting a
// key that exists keeps its place. References to values stay valid while keys are added; erase
// invalidates them.
template <class T>
class KeyedTable {
  public:
    using Entry = std::pair<std::string, T>;

    // The value under key, inserted (default-constructed, at the end) when absent.
    T& operator[](const std::string& key) {
        if (auto it = index_.find(key); it != index_.end()) return entries_[it->second].second;
        index_.emplace(key, entries_.size());
        entries_.emplace_back(key, T{});
        return entries_.back().second;
    }
    void set(const std::string& key, T value) { (*this)[key] = std::move(value); }
    // The value under key; a missing key throws std::out_of_range naming it (a test's typo).
    const T& at(const std::string& key) const {
        if (auto it = index_.find(key); it != index_.end()) return entries_[it->second].second;
        throw std::out_of_range("no entry '" + key + "'");
    }
    T& at(const std::string& key) { return const_cast<T&>(std::as_const(*this).at(key)); }
    // The value under key, or null.
    T* find(const std::string& key) {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    const T* find(const std::string& key) const {
        auto it = index_.find(key);
        return it == index_.end() ? nullptr : &entries_[it->second].second;
    }
    // A copy of the value under key, or T{} when absent.
    T get(const std::string& key) const {
        const T* v = find(key);
        return v ? *v : T{};
    }
    bool contains(const std::string& key) const { return index_.count(key) != 0; }
    bool erase(const std::string& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(it->second));
        reindex();
        return true;
    }
    void clear() {
        entries_.clear();
        index_.clear();
    }
    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    auto begin() { return entries_.begin(); }
    auto end() { return entries_.end(); }
    auto begin() const { return entries_.begin(); }
    auto end() const { return entries_.end(); }
    auto rbegin() { return entries_.rbegin(); }
    auto rend() { return entries_.rend(); }

  private:
    void reindex() {
        index_.clear();
        for (std::size_t i = 0; i < entries_.size(); ++i) index_.emplace(entries_[i].first, i);
    }
    std::deque<Entry> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

// [SECTION] State and globals

// The shared scene state `state`: one table for the whole run, every scene reads and writes it by
// key. Nothing of it is saved (the washed-car count has its own file).
struct State {
    // The chosen car, 1 to 21 (the index into the car catalogue). Write it with storeselectedcar.
    int selectedcar = 1;
    // Cars washed; replaced from the count file when a wash scene shows.
    int completedcars = 0;
    // The wash-liquid colour, each channel 0 to 1; written only by the laboratory.
    double color_R = 22.0 / 255.0;
    double color_G = 119.0 / 255.0;
    double color_B = 228.0 / 255.0;
    // Palette positions 1 to 21 of the laboratory's two mixing colours.
    int colorindex1 = 2;
    int colorindex2 = 16;
    // Speed factor: 0.4 on seven old phone models, else 1 (see addless()).
    double addless = 1.0;
    // The hub's background track: 1 the menu music, 0 the ambient track.
    int musicon = 1;
    // The button gate: 1 while controls accept a release.
    int buttonsactive = 1;
    // The scene the transit scene moves on to; empty until the first move sets it.
    std::string nextscene;
    // The scene the back key goes to, or "nil" to leave the key to the system.
    std::string returnTo = scenenames::nil;

    // Stores the car the car selection leaves with; a number outside 1..21 is stored as 1, so
    // the wash scenes always find a car in the catalogue.
    void storeselectedcar(int car);
};

// The globals start-up sets; each lives for the whole run.
struct Globals {
    std::string gameurl;               // the game's store page (a build setting)
    std::string globallanguage;        // the device locale's language, a short lower-case code
    int sessioncounter = 1;            // the car selection adds 1 on each show
    int werbecounter = 0;              // the car selection adds 1 on each show; the banner slides in from 2
    int werbungon = 1;                 // the promotion banner's switch; never changed
    bool activeScreen = true;          // the hub car takes touches only while true
    std::int64_t timewithoutpush = 0;  // wall time in whole seconds of the last counted touch
    bool sireneOn = false;             // the hub car should flash with the siren
    bool shower = false;               // the main wash's shower step runs
    bool machinedragged = false;       // the pre-wash's washing machine is being dragged
    int charaface = 1;                 // the driver's frames, set by the pre-wash loader
    int characloth = 1;
    int charahair = 1;

    // The preload picture "images/bg_preload.jpg" (the game's global `background`). The title
    // takes it into its own group; removal is dead-safe, so a later "remove it if still there"
    // is harmless.
    eng::ImageRef preloadPicture;
    // The garage-door curtain.
    eng::ImageRef loading_top;
    // The letterbox bars beside the 570-wide artwork.
    eng::RectRef blackborder_left;
    eng::RectRef blackborder_right;
    // The iris cover's bridge over the transit, when one stands.
    eng::ObjectRef blackrect;

    // The two background tracks, loaded once, and the plays that started them (empty: stopped).
    eng::SoundHandle backgroundMusic;
    eng::SoundHandle naturenoiseSound;
    eng::PlayHandle backgroundMusicChannel;
    eng::PlayHandle natureSoundChannel;

    // Skeleton globals of the wash bay and the hub car; cleared by the scenes that end them.
    std::shared_ptr<eng::Skeleton> washingman;
    std::shared_ptr<eng::AnimationState> characterstate;
    std::shared_ptr<eng::Skeleton> machine;
    std::shared_ptr<eng::AnimationState> machinestate;
    std::shared_ptr<eng::Skeleton> carskeleton;
    std::shared_ptr<eng::AnimationState> carstate;
};

// The logging stub `analytics`: logEvent takes a text and discards it. The sink exists only so
// a test can read what would have been logged; the game never sets it.
struct Analytics {
    std::function<void(const std::string&)> sink;
    void logEvent(const std::string& text) const {
        if (sink) sink(text);
    }
};

// The links of the build (see linksettings.hpp).
struct Links {
    std::string gameurl;
    std::string feedbackmail;
    std::string developerpage;
    std::string socialpage;
    std::string microblog;
    std::string website;
    std::string othergame1;
    std::string othergame2;

    // The values this build was configured with.
    static Links fromBuild();
};

// [SECTION] Registries

// A list of the current scene's timer or tween handles. Handles of timers and tweens that have
// ended are dropped as the list grows (every star cycle and cloud pass adds two), so a long stay
// in one scene keeps it at about twice the live count; cancelling a dropped handle would have
// done nothing anyway.
template <class H>
class Stash {
  public:
    using Live = std::function<bool(H)>;
    explicit Stash(Live live) : live_(std::move(live)) {}

    // Appends a handle (empty handles are not kept).
    void add(H h) {
        if (h.empty()) return;
        if (handles_.size() >= pruneAt_) {
            std::erase_if(handles_, [this](H x) { return !live_(x); });
            pruneAt_ = std::max<std::size_t>(kMinPrune, 2 * handles_.size());
        }
        handles_.push_back(h);
    }
    const std::vector<H>& handles() const { return handles_; }
    std::size_t size() const { return handles_.size(); }
    bool empty() const { return handles_.empty(); }
    // Takes the whole list out, leaving a new empty one.
    std::vector<H> take() {
        std::vector<H> out;
        out.swap(handles_);
        pruneAt_ = kMinPrune;
        return out;
    }

  private:
    static constexpr std::size_t kMinPrune = 64;
    Live live_;
    std::vector<H> handles_;
    std::size_t pruneAt_ = kMinPrune;
};

// [SECTION] Loaders

// The module beside a scene that builds its objects (`sceneloader`). Each loader derives from this
// and adds its own loadstuff(view, ...) and its typed lfct / var structs. It lives for the whole
// run; destroycleanup empties its tables (so nothing of a left scene is read before the next
// loadstuff fills them), but they stay the same table objects.
struct SceneLoader {
    virtual ~SceneLoader() = default;

    KeyedTable<eng::ObjectRef> gfx;       // display objects by key
    KeyedTable<eng::GroupRef> groups;     // display groups by key ("gui": the buttons on top)
    KeyedTable<eng::SheetRef> sheets;     // image sheets by key
    KeyedTable<eng::SoundHandle> sounds;  // loaded sounds by key
    // The play each sound last started ("click", "garagedoor", ...): a play handle, so stopping
    // it never cuts a later play on the same channel.
    KeyedTable<eng::PlayHandle> soundplay;
    // Object lists (stars, badges, bubbles): removed from the last to the first on destroy.
    KeyedTable<std::vector<eng::ObjectRef>> lists;
    // The masks the loader keeps in its var.
    KeyedTable<eng::MaskRef> masks;

    // Empties every table (a loadstuff starts with this).
    void cleartables() {
        gfx.clear();
        groups.clear();
        sheets.clear();
        sounds.clear();
        soundplay.clear();
        lists.clear();
        masks.clear();
    }
};

// [SECTION] Game

class Game {
  public:
    explicit Game(eng::Engine& engine, Links links = Links::fromBuild());
    ~Game();
    Game(const Game&) = delete;
    Game& operator=(const Game&) = delete;

    eng::Engine& engine;
    State state;
    Globals globals;
    Analytics analytics;
    Links links;
    Stash<eng::TimerHandle> timerStash;
    Stash<eng::TweenHandle> transitionStash;

    // --- Layout ------------------------------------------------------------------------------
    // The visible screen's top-left corner in content units, 0 or negative (read from the
    // letterbox now, so a resized window is followed by the next scene built).
    double soX() const { return engine.letterbox().soX; }
    double soY() const { return engine.letterbox().soY; }

    // `newImage`: a picture of the given size (file, or sheet and frame), centred on its
    // position. A missing picture draws as a box of that size.
    eng::ImageRef newImage(const eng::GroupRef& parent, const std::string& file, double w, double h);
    eng::ImageRef newImage(const eng::GroupRef& parent, const eng::SheetRef& sheet, int frame, double w,
                           double h);
    // The delayed-call shorthand: fn after delayMs, `iterations` times (0 = forever).
    eng::TimerHandle delay(double delayMs, std::function<void()> fn, int iterations = 1,
                           eng::ScopeToken scope = {});
    // The group shorthand.
    eng::GroupRef newGroup(const eng::GroupRef& parent = nullptr);

    // --- Safe wrappers ---------------------------------------------------------------------
    // Cancels a timer; an empty, finished or cancelled handle does nothing.
    void safeCancelTimer(eng::TimerHandle h);
    // Removes a display object with its children, first unregistering it as a per-frame
    // listener; a null or already removed object does nothing. The table entry that holds it
    // keeps a dead handle, which is harmless.
    void safeRemoveObject(const eng::ObjectRef& obj);
    // Registers fn as obj's per-frame listener (one per object: a second call replaces the
    // first). It stops when obj is removed, or by removeRuntimeListener.
    eng::FrameListenerHandle addRuntimeListener(const eng::ObjectRef& obj, eng::Scheduler::FrameFn fn,
                                                eng::ScopeToken scope = {});
    void removeRuntimeListener(const eng::DisplayObject& obj);
    bool hasRuntimeListener(const eng::DisplayObject& obj) const;

    // --- Registries --------------------------------------------------------------------------
    // Cancels every handle of timerStash from the last to the first through safeCancelTimer and
    // leaves a new empty list. Returns true.
    bool cancelAllTimers();
    // Cancels every tween of transitionStash from the last to the first, leaves a new empty list
    // and runs a garbage collection 1 ms later (an unregistered call). Returns true.
    bool cancelAllTransitions();
    // A timer or tween that must end with the scene.
    eng::TimerHandle stashTimer(eng::TimerHandle h) {
        timerStash.add(h);
        return h;
    }
    eng::TweenHandle stashTransition(eng::TweenHandle h) {
        transitionStash.add(h);
        return h;
    }
    // The full garbage collection: frees the textures and pixels no live object holds.
    void collectgarbage();
    int garbagecollections() const { return collections_; }

    // --- Clock ------------------------------------------------------------------------------
    // The wall time in whole seconds (the idle clock's unit).
    std::int64_t wholeseconds() const { return engine.clock().wholeSeconds(); }
    // Stamps timewithoutpush with the current time.
    void stamptimewithoutpush() { globals.timewithoutpush = wholeseconds(); }

    // --- Scene moves -----------------------------------------------------------------------
    // Every move of the game goes through here. A move asked for while another is pending wins:
    // it cancels the transit's delayed move, replaces a move still waiting on its delay, and a
    // move asked for while a fade runs is held and started as soon as that fade ends. The name is
    // taken by value: the arriving scene may rewrite the state it came from (returnTo).
    void gotoScene(std::string name, eng::MoveOptions options);
    // A fade of the default length.
    static eng::MoveOptions defaultfade() { return {eng::SceneEffect::Fade, config::defaultFadeMs, 0.0}; }
    // The transit's own delayed move: after delayMs, goes to `name` unless a scene other than
    // `from` is current by then or another move was asked for meanwhile.
    void delayedmove(double delayMs, const std::string& from, const std::string& name,
                     eng::MoveOptions options);
    bool hasHeldMove() const { return held_.active; }
    // A token that closes when the Game goes, for run-long callbacks.
    eng::ScopeToken lifetoken() const { return alive_.token(); }

    // --- Curtain and bars ------------------------------------------------------------------
    // Brings the two letterbox bars to the front of the stage again (after a scene put objects
    // directly on the stage).
    void barstofront();
    // Removes a blackrect left standing and forgets it.
    void removeblackrect();

    // --- Loaders -----------------------------------------------------------------------------
    // The loader called `name`, made on first use; it lives as long as the Game.
    template <class T>
    T& loader(const std::string& name) {
        auto& slot = loaders_[name];
        if (!slot) slot = std::make_unique<T>();
        T* typed = dynamic_cast<T*>(slot.get());
        if (!typed) throw std::logic_error("loader '" + name + "' has another type");
        return *typed;
    }

  private:
    struct HeldMove {
        bool active = false;
        std::string name;
        eng::MoveOptions options;
    };
    void startHeldMove();

    std::unordered_map<std::string, std::unique_ptr<SceneLoader>> loaders_;
    std::unordered_map<std::uint32_t, eng::FrameListenerHandle> runtimeListeners_;
    eng::TimerHandle transitMove_;
    HeldMove held_;
    int collections_ = 0;
    std::size_t runtimePruneAt_ = 64;
    // Closed when the Game goes: the run-long listener and the garbage-collection calls it made
    // stop then, so the Game never has to reach an engine that may already be gone.
    eng::Scope alive_;
};

// The speed factor for a device model identifier: 0.4 on the seven old phone models
// "iPhone1,1", "iPhone1,2", "iPhone2,1", "iPhone3,1", "iPhone3,2", "iPhone3,3" and "iPhone4,1",
// 1 for every other identifier (later models of the same family and "" included).
double addless(const std::string& model);

}  // namespace game
