#pragma once
// Touch dispatch: raw touches are queued as they arrive and delivered in the engine's input phase.
//
// Single touch: the first finger down owns the screen until it ends or is cancelled; other ids
// are ignored. At most one "moved" per touch is delivered per frame (the latest point); "began",
// "ended" and "cancelled" are never dropped.
//
// Without focus an event is hit-tested afresh (see hit_test.hpp). The hit list and every
// listener list involved are captured once at the event's start, then the event travels:
// hit object → its ancestors → the next hit object below → its ancestors … Each object's
// listeners run at most once per event, all of them, in registration order; the event stops after
// the first object where a listener returned true. Objects without listeners are passed over.
// Unhandled events then go to the whole-screen listeners, in order, until one returns true.
//
// Re-entry, stated per case:
//   - A listener may remove objects or change visibility: hit entries removed or made ineligible
//     are skipped from then on, and a removed object's remaining listeners do not run.
//   - Objects moved or added by a listener do not change the current event's hit list.
//   - Adding or removing listeners (object or whole-screen) acts from the next event. A listener
//     whose scope closes during dispatch is dropped unrun at once.
//   - setFocus acts from the next event; touches queued by a listener wait for the next frame.
//   - A listener that throws is reported and counts as "not handled".
//
// Focus: setFocus(object, id) sends every later phase of that touch to that object alone, even
// outside its bounds, with no propagation and no whole-screen listeners. It ends with the touch,
// with setFocus(nullptr), when the object is removed, or when the engine drops it for a hiding
// scene (dropFocusIf / dropFocusWithin).
//
// All calls on the game thread.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

#include "engine/core/scope.hpp"
#include "engine/display/display_object.hpp"
#include "engine/input/touch_event.hpp"

namespace eng {

class TouchDispatcher {
  public:
    // Whole-screen listeners see events with a null target.
    using ScreenListener = std::function<bool(TouchEvent&)>;

    TouchDispatcher() = default;
    // root is the stage; top (may be null) is drawn above it and hit first.
    TouchDispatcher(ObjectRef root, ObjectRef top) : root_(std::move(root)), top_(std::move(top)) {}
    void setRoots(ObjectRef root, ObjectRef top);

    // [Backend] Queues one raw touch in content units. Non-finite points are logged and dropped.
    // A "moved" replaces a queued "moved" of the same touch that no other phase of it follows.
    void queue(TouchPhase phase, double x, double y, int id);
    // [Backend] Window focus lost or app suspended: queues a "cancelled" for the touch in
    // progress (at its last point), resolved when delivered; nothing happens if no touch is down.
    void cancelAll();
    // Raw entries waiting for the next dispatch.
    std::size_t pendingCount() const { return queue_.size(); }

    // [Engine, input phase] Delivers everything queued, in arrival order; time is the frame's
    // time in ms. A call from inside a listener is ignored and logged.
    void dispatch(double nowMs);
    // [Engine, input phase] The input serial of the first queued entry (kNoInputSerial if none),
    // and delivery of that one entry when its serial is below end; false when nothing was
    // delivered. The engine interleaves these with the keys' to keep arrival order.
    std::uint64_t nextSerial() const { return queue_.empty() ? kNoInputSerial : queue_.front().serial; }
    bool dispatchNext(double nowMs, std::uint64_t end);
    // The serial counter, shared with the keys by the engine.
    const std::shared_ptr<InputSerials>& serials() const { return serials_; }
    void shareSerials(std::shared_ptr<InputSerials> s) { serials_ = std::move(s); }

    // Sends every later phase of touch touchId to obj alone; nullptr (or a removed object)
    // releases the focus.
    void setFocus(const ObjectRef& obj, int touchId = 0);
    // The focused object, or null (a removed one counts as none).
    ObjectRef focus() const;
    // Drops the focus when pred says so for the focused object (the engine passes "lies inside
    // the view of the scene that starts hiding").
    void dropFocusIf(const std::function<bool(const DisplayObject&)>& pred);
    // Drops the focus when the focused object is subtree or lies inside it.
    void dropFocusWithin(const DisplayObject& subtree);
    // [Engine, removal hook] Drops the focus held by a removed object.
    void objectRemoved(const DisplayObject& obj);

    // Whole-screen listeners under caller-chosen keys: the same key twice registers once; a
    // closed scope drops the listener unrun and frees its key for a new registration. where
    // names the registration in error reports.
    void addScreenListener(const std::string& key, ScreenListener fn, ScopeToken scope = {},
                           std::source_location where = std::source_location::current());
    // Removing an absent key is a no-op.
    void removeScreenListener(const std::string& key);
    bool hasScreenListener(const std::string& key) const;

    // The objects hit at a content point now, topmost first (what an event would start with).
    std::vector<ObjectRef> hitList(double x, double y) const;

    // The touch in progress, if any.
    bool touchActive() const { return touch_.active; }
    int activeTouchId() const { return touch_.id; }

  private:
    struct Raw {
        TouchPhase phase = TouchPhase::Began;
        double x = 0.0, y = 0.0;
        int id = 0;
        bool cancelAll = false;
        std::uint64_t serial = 0;
    };
    struct ActiveTouch {
        bool active = false;
        int id = 0;
        double xStart = 0.0, yStart = 0.0;
        double x = 0.0, y = 0.0;
    };
    struct Screen {
        std::string key;
        ScreenListener fn;
        ScopeToken scope;
        std::source_location where;
    };
    using Listeners = std::vector<DisplayObject::KeyedListener>;

    void deliver(const Raw& raw, double nowMs);
    void route(const TouchEvent& ev);
    // Runs a captured listener list on obj; true when one of them handled the event.
    bool runObject(const ObjectRef& obj, const Listeners& listeners, const TouchEvent& ev);
    bool runScreen(const std::vector<Screen>& listeners, const TouchEvent& ev);
    bool reachesRoot(const DisplayObject& obj) const;
    ObjectRef focusFor(int touchId) const;

    ObjectRef root_;
    ObjectRef top_;
    std::vector<Raw> queue_;
    ActiveTouch touch_;
    std::weak_ptr<DisplayObject> focus_;
    int focusId_ = 0;
    std::vector<Screen> screen_;
    bool dispatching_ = false;
    std::shared_ptr<InputSerials> serials_ = std::make_shared<InputSerials>();
};

}  // namespace eng
