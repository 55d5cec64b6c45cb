#include "engine/tween/tween_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"

namespace eng {

// [SECTION] Creation

std::uint32_t TweenManager::allocate(TweenOptions& opts) {
    std::uint32_t index = 0;
    if (!free_.empty()) {
        index = free_.back();
        free_.pop_back();
    } else {
        index = static_cast<std::uint32_t>(tweens_.size());
        tweens_.emplace_back();
    }
    Tween& t = tweens_[index];
    t.live = true;
    t.reverse = false;
    t.captured = false;
    t.begun = false;
    t.paused = false;
    t.delta = opts.delta;
    t.internal = opts.internal;
    t.originMs = clock_.now();
    t.pausedAtMs = 0.0;
    t.delayMs = opts.delayMs > 0.0 ? opts.delayMs : 0.0;  // negative and NaN count as 0
    t.timeMs = std::isnan(opts.timeMs) ? 0.0 : opts.timeMs;
    t.easing = opts.easing ? opts.easing : easing::linear;
    t.tag = std::move(opts.tag);
    t.onComplete = std::move(opts.onComplete);
    t.onStart = std::move(opts.onStart);
    t.scope = std::move(opts.scope);
    t.where = opts.where;
    t.tracks.clear();
    return index;
}

TweenHandle TweenManager::finish(std::uint32_t index) {
    Tween& t = tweens_[index];
    order_.push_back({index, t.generation});
    // With no delay the start values belong to the moment of creation, so later writes by game
    // code in this frame do not move them.
    if (t.delayMs == 0.0) {
        capture(t);
        // A from() tween shows its start at once rather than its end for one drawn frame.
        if (t.reverse) write(t, 0.0);
    }
    TweenHandle h;
    h.index = index;
    h.generation = tweens_[index].generation;
    return h;
}

TweenHandle TweenManager::makeObjectTween(ObjectRef target, const PropValue* props, std::size_t n, TweenOptions& opts,
                                          bool reverse) {
    if (!target) {
        log("tween: no target object (", describeSite(opts.where), ")");
        return {};
    }
    // A removed object takes no writes; its handle is dead from the start, without a fuss.
    if (target->isRemoved()) return {};
    const std::uint32_t index = allocate(opts);
    Tween& t = tweens_[index];
    t.reverse = reverse;
    t.object = std::move(target);
    t.tracks.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const auto [prop, value] = props[i];
        double probe = 0.0;
        if (!t.object->getProp(prop, probe)) continue;  // a prop the target lacks is ignored
        if (!std::isfinite(value)) {
            log("tween: non-finite value for property ", static_cast<int>(prop), " left out (",
                describeSite(t.where), ")");
            continue;
        }
        t.tracks.push_back({prop, value, 0.0, 0.0});
    }
    return finish(index);
}

TweenHandle TweenManager::makeChannelTween(TweenChannel channel, double value, TweenOptions& opts, bool reverse) {
    if (!channel.get || !channel.set) {
        log("tween: channel without getter or setter (", describeSite(opts.where), ")");
        return {};
    }
    if (!channel.alive.isOpen()) return {};
    const std::uint32_t index = allocate(opts);
    Tween& t = tweens_[index];
    t.reverse = reverse;
    t.object = nullptr;
    t.channel = std::move(channel);
    if (std::isfinite(value)) {
        t.tracks.push_back({Prop::X, value, 0.0, 0.0});
    } else {
        log("tween: non-finite channel value left out (", describeSite(t.where), ")");
    }
    return finish(index);
}

TweenHandle TweenManager::to(ObjectRef target, std::initializer_list<PropValue> props, TweenOptions opts) {
    return makeObjectTween(std::move(target), props.begin(), props.size(), opts, false);
}
TweenHandle TweenManager::to(ObjectRef target, const std::vector<PropValue>& props, TweenOptions opts) {
    return makeObjectTween(std::move(target), props.data(), props.size(), opts, false);
}
TweenHandle TweenManager::from(ObjectRef target, std::initializer_list<PropValue> props, TweenOptions opts) {
    return makeObjectTween(std::move(target), props.begin(), props.size(), opts, true);
}
TweenHandle TweenManager::from(ObjectRef target, const std::vector<PropValue>& props, TweenOptions opts) {
    return makeObjectTween(std::move(target), props.data(), props.size(), opts, true);
}
TweenHandle TweenManager::to(TweenChannel channel, double value, TweenOptions opts) {
    return makeChannelTween(std::move(channel), value, opts, false);
}
TweenHandle TweenManager::from(TweenChannel channel, double value, TweenOptions opts) {
    return makeChannelTween(std::move(channel), value, opts, true);
}

// [SECTION] Values

void TweenManager::capture(Tween& t) {
    t.captured = true;
    for (Track& k : t.tracks) {
        double current = 0.0;
        if (t.object) {
            t.object->getProp(k.prop, current);
        } else {
            // A throwing getter leaves the start at 0 rather than losing the frame.
            const TweenChannel::Getter get = t.channel.get;
            guarded("tween getter", t.where, [&] { current = get(); });
        }
        const double given = t.delta ? current + k.value : k.value;
        k.start = t.reverse ? given : current;
        k.end = t.reverse ? current : given;
    }
}

void TweenManager::write(Tween& t, double eased) {
    if (t.object) {
        for (const Track& k : t.tracks) t.object->setProp(k.prop, k.start + (k.end - k.start) * eased);
        return;
    }
    if (t.tracks.empty()) return;
    const Track& k = t.tracks.front();
    const double v = eased == 1.0 ? k.end : k.start + (k.end - k.start) * eased;
    // The setter may end this very tween, which clears its slot, so call a copy.
    const TweenChannel::Setter set = t.channel.set;
    guarded("tween setter", t.where, [&] { set(v); });
}

void TweenManager::writeEnd(Tween& t) {
    if (t.object) {
        for (const Track& k : t.tracks) t.object->setProp(k.prop, k.end);
        return;
    }
    write(t, 1.0);
}

// [SECTION] Lookup and release

TweenManager::Tween* TweenManager::find(TweenHandle h) {
    if (h.index == 0 || h.index >= tweens_.size()) return nullptr;
    Tween& t = tweens_[h.index];
    return (t.live && t.generation == h.generation) ? &t : nullptr;
}

const TweenManager::Tween* TweenManager::find(TweenHandle h) const {
    return const_cast<TweenManager*>(this)->find(h);
}

bool TweenManager::targetGone(const Tween& t) {
    return t.object ? t.object->isRemoved() : !t.channel.alive.isOpen();
}

void TweenManager::release(std::uint32_t index) {
    Tween& t = tweens_[index];
    t.live = false;
    ++t.generation;
    t.object = nullptr;
    t.channel = {};
    t.onComplete = nullptr;
    t.onStart = nullptr;
    t.scope = {};
    t.tag.clear();
    free_.push_back(index);
}

bool TweenManager::isLive(TweenHandle h) const {
    const Tween* t = find(h);
    return t && !targetGone(*t);
}

bool TweenManager::isPaused(TweenHandle h) const {
    const Tween* t = find(h);
    return t && !targetGone(*t) && t->paused;
}

std::size_t TweenManager::liveCount() const {
    std::size_t n = 0;
    for (std::size_t i = 1; i < tweens_.size(); ++i)
        if (tweens_[i].live && !targetGone(tweens_[i])) ++n;
    return n;
}

// [SECTION] Cancel, pause

bool TweenManager::cancel(TweenHandle h) {
    if (!find(h)) return false;
    release(h.index);
    return true;
}

template <class Pred>
std::size_t TweenManager::cancelWhere(Pred pred) {
    std::size_t n = 0;
    for (std::uint32_t i = 1; i < tweens_.size(); ++i) {
        Tween& t = tweens_[i];
        if (t.live && !t.internal && pred(t)) {
            release(i);
            ++n;
        }
    }
    return n;
}

std::size_t TweenManager::cancelTag(std::string_view tag) {
    if (tag.empty()) return 0;
    return cancelWhere([tag](const Tween& t) { return t.tag == tag; });
}

std::size_t TweenManager::cancelObject(const DisplayObject& target) {
    return cancelWhere([&target](const Tween& t) { return t.object.get() == &target; });
}

std::size_t TweenManager::cancelAll() {
    return cancelWhere([](const Tween&) { return true; });
}

void TweenManager::setPaused(Tween& t, bool paused) {
    const double now = clock_.now();
    if (paused) {
        t.pausedAtMs = now;
    } else {
        // Shifting the origin moves start and end together, so the elapsed time (delay
        // included) carries on from where it stood.
        t.originMs += now - t.pausedAtMs;
    }
    t.paused = paused;
}

bool TweenManager::pause(TweenHandle h) {
    Tween* t = find(h);
    if (!t || t->paused) return false;
    setPaused(*t, true);
    return true;
}

bool TweenManager::resume(TweenHandle h) {
    Tween* t = find(h);
    if (!t || !t->paused) return false;
    setPaused(*t, false);
    return true;
}

std::size_t TweenManager::pauseTag(std::string_view tag) {
    if (tag.empty()) return 0;
    std::size_t n = 0;
    for (Tween& t : tweens_)
        if (t.live && !t.internal && !t.paused && t.tag == tag) setPaused(t, true), ++n;
    return n;
}

std::size_t TweenManager::resumeTag(std::string_view tag) {
    if (tag.empty()) return 0;
    std::size_t n = 0;
    for (Tween& t : tweens_)
        if (t.live && !t.internal && t.paused && t.tag == tag) setPaused(t, false), ++n;
    return n;
}

std::size_t TweenManager::pauseAll() {
    std::size_t n = 0;
    for (Tween& t : tweens_)
        if (t.live && !t.internal && !t.paused) setPaused(t, true), ++n;
    return n;
}

std::size_t TweenManager::resumeAll() {
    std::size_t n = 0;
    for (Tween& t : tweens_)
        if (t.live && !t.internal && t.paused) setPaused(t, false), ++n;
    return n;
}

// [SECTION] The tween phase

void TweenManager::update() {
    if (updating_) return;
    updating_ = true;

    std::erase_if(order_, [this](const Entry& e) {
        const Tween& t = tweens_[e.index];
        return !t.live || t.generation != e.generation;
    });
    // Tweens made by the callbacks below are appended to order_ and wait for the next phase.
    snapshot_ = order_;

    const double now = clock_.now();
    const double reached = now + kTimeEpsilonMs;
    for (const Entry& e : snapshot_) {
        // Callbacks may add tweens (moving the slots) or end any, so look the slot up afresh
        // after every call out.
        Tween* t = &tweens_[e.index];
        if (!t->live || t->generation != e.generation) continue;
        if (targetGone(*t)) {
            release(e.index);
            continue;
        }
        if (t->paused) continue;

        double startMs = t->originMs + t->delayMs;
        if (!t->begun) {
            if (reached < startMs) continue;
            if (!t->captured) capture(*t);
            t->begun = true;
            if (t->onStart && t->scope.isOpen()) {
                const std::function<void()> fn = std::move(t->onStart);
                t->onStart = nullptr;
                guarded("tween start", t->where, fn);
                t = &tweens_[e.index];
                if (!t->live || t->generation != e.generation) continue;
                if (targetGone(*t)) {
                    release(e.index);
                    continue;
                }
                // A pause from inside onStart holds the tween before its first write.
                if (t->paused) continue;
                startMs = t->originMs + t->delayMs;
            }
        }

        if (t->timeMs <= 0.0 || reached >= startMs + t->timeMs) {
            writeEnd(*t);
            t = &tweens_[e.index];
            if (!t->live || t->generation != e.generation) continue;
            std::function<void()> done = std::move(t->onComplete);
            const bool call = done && t->scope.isOpen();
            const std::source_location where = t->where;
            // Released first, so the handle is dead by the time onComplete runs and a chain may
            // reuse the slot.
            release(e.index);
            if (call) guarded("tween completion", where, done);
            continue;
        }

        const double p = std::clamp((now - startMs) / t->timeMs, 0.0, 1.0);
        write(*t, t->easing(p));
    }

    updating_ = false;
}

}  // namespace eng
