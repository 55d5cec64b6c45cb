#include "engine/tween/tween_manager.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/clock.hpp"
#include "engine/core/errors.hpp"
#include "engine/core/log.hpp"

namespace eng {

// [SECTION] Creation

TweenHandle TweenManager::allocate(TweenOptions& opts) {
    const TweenHandle h = tweens_.emplace();
    Tween& t = *tweens_.get(h);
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
    // The engine's own animations belong to nobody.
    if (!opts.internal) t.owner = OwnerScope::current();
    t.where = opts.where;
    return h;
}

TweenHandle TweenManager::finish(TweenHandle h) {
    order_.push_back(h);
    // With no delay the start values belong to the moment of creation, so later writes by game
    // code in this frame do not move them.
    if (tweens_.get(h)->delayMs == 0.0) {
        capture(h);
        // A from() tween shows its start at once rather than its end for one drawn frame.
        if (Tween* t = tweens_.get(h); t && t->reverse) write(*t, 0.0);
    }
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
    const TweenHandle h = allocate(opts);
    Tween& t = *tweens_.get(h);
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
    return finish(h);
}

TweenHandle TweenManager::makeChannelTween(TweenChannel channel, double value, TweenOptions& opts, bool reverse) {
    if (!channel.get || !channel.set) {
        log("tween: channel without getter or setter (", describeSite(opts.where), ")");
        return {};
    }
    if (!channel.alive.isOpen()) return {};
    const TweenHandle h = allocate(opts);
    Tween& t = *tweens_.get(h);
    t.reverse = reverse;
    t.object = nullptr;
    t.channel = std::move(channel);
    if (std::isfinite(value)) {
        t.tracks.push_back({Prop::X, value, 0.0, 0.0});
    } else {
        log("tween: non-finite channel value left out (", describeSite(t.where), ")");
    }
    return finish(h);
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

void TweenManager::capture(TweenHandle h) {
    Tween* t = tweens_.get(h);
    if (!t) return;
    double channelValue = 0.0;
    if (!t->object) {
        // A throwing getter leaves the start at 0 rather than losing the frame. The getter may
        // end this very tween, so it runs on copies and the slot is fetched again after it.
        const TweenChannel::Getter get = t->channel.get;
        const std::source_location where = t->where;
        guarded("tween getter", where, [&] { channelValue = get(); });
        t = tweens_.get(h);
        if (!t) return;
    }
    t->captured = true;
    for (Track& k : t->tracks) {
        double current = channelValue;
        if (t->object) t->object->getProp(k.prop, current);
        const double given = t->delta ? current + k.value : k.value;
        k.start = t->reverse ? given : current;
        k.end = t->reverse ? current : given;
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
    // The setter may end this very tween, which destroys its slot, so call a copy and touch t
    // no more.
    const TweenChannel::Setter set = t.channel.set;
    const std::source_location where = t.where;
    guarded("tween setter", where, [&] { set(v); });
}

void TweenManager::writeEnd(Tween& t) {
    if (t.object) {
        for (const Track& k : t.tracks) t.object->setProp(k.prop, k.end);
        return;
    }
    write(t, 1.0);
}

// [SECTION] Lookup and release

TweenManager::Tween* TweenManager::find(TweenHandle h) { return tweens_.get(h); }

const TweenManager::Tween* TweenManager::find(TweenHandle h) const { return tweens_.get(h); }

bool TweenManager::targetGone(const Tween& t) {
    return t.object ? t.object->isRemoved() : !t.channel.alive.isOpen();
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
    tweens_.forEach([&n](TweenHandle, const Tween& t) { n += !targetGone(t); });
    return n;
}

// [SECTION] Cancel, pause

bool TweenManager::cancel(TweenHandle h) { return tweens_.erase(h); }

template <class Pred>
std::size_t TweenManager::cancelWhere(Pred pred) {
    std::size_t n = 0;
    tweens_.forEach([&](TweenHandle h, const Tween& t) {
        if (!t.internal && pred(t)) n += tweens_.erase(h);
    });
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
    return setPausedWhere(true, [tag](const Tween& t) { return t.tag == tag; });
}

std::size_t TweenManager::resumeTag(std::string_view tag) {
    if (tag.empty()) return 0;
    return setPausedWhere(false, [tag](const Tween& t) { return t.tag == tag; });
}

std::size_t TweenManager::pauseAll() {
    return setPausedWhere(true, [](const Tween&) { return true; });
}

std::size_t TweenManager::resumeAll() {
    return setPausedWhere(false, [](const Tween&) { return true; });
}

template <class Pred>
std::size_t TweenManager::setPausedWhere(bool paused, Pred pred) {
    std::size_t n = 0;
    tweens_.forEach([&](TweenHandle, Tween& t) {
        if (t.internal || t.paused == paused || !pred(t)) return;
        setPaused(t, paused);
        ++n;
    });
    return n;
}

// [SECTION] The tween phase

void TweenManager::update() {
    if (updating_) return;
    updating_ = true;

    std::erase_if(order_, [this](TweenHandle h) { return !tweens_.contains(h); });
    // Tweens made by the callbacks below are appended to order_ and wait for the next phase.
    snapshot_ = order_;

    const double now = clock_.now();
    const double reached = now + kTimeEpsilonMs;
    for (const TweenHandle h : snapshot_) {
        // Callbacks may end any tween, so look the slot up afresh after every call out.
        Tween* t = tweens_.get(h);
        if (!t) continue;
        if (targetGone(*t)) {
            tweens_.erase(h);
            continue;
        }
        if (t->paused) continue;

        double startMs = t->originMs + t->delayMs;
        if (!t->begun) {
            if (reached < startMs) continue;
            if (!t->captured) {
                capture(h);
                t = tweens_.get(h);
                if (!t) continue;
            }
            t->begun = true;
            if (t->onStart && t->scope.isOpen()) {
                const std::function<void()> fn = std::move(t->onStart);
                t->onStart = nullptr;
                const std::source_location where = t->where;
                const ScopeToken owner = t->owner;
                isStray(owner, "tween start", where);
                {
                    const OwnerScope as(owner);
                    guarded("tween start", where, fn);
                }
                t = tweens_.get(h);
                if (!t) continue;
                if (targetGone(*t)) {
                    tweens_.erase(h);
                    continue;
                }
                // A pause from inside onStart holds the tween before its first write.
                if (t->paused) continue;
                startMs = t->originMs + t->delayMs;
            }
        }

        if (t->timeMs <= 0.0 || reached >= startMs + t->timeMs) {
            writeEnd(*t);
            t = tweens_.get(h);
            if (!t) continue;
            std::function<void()> done = std::move(t->onComplete);
            const bool call = done && t->scope.isOpen();
            const std::source_location where = t->where;
            const ScopeToken owner = t->owner;
            // Released first, so the handle is dead by the time onComplete runs and a chain may
            // reuse the slot.
            tweens_.erase(h);
            if (call) {
                isStray(owner, "tween completion", where);
                const OwnerScope as(owner);
                guarded("tween completion", where, done);
            }
            continue;
        }

        const double p = std::clamp((now - startMs) / t->timeMs, 0.0, 1.0);
        write(*t, t->easing(p));
    }

    updating_ = false;
}

}  // namespace eng
