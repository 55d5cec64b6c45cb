#pragma once
// The one table behind every handle the engine hands out: timers, frame listeners, tweens,
// bodies, joints, liquid systems and skeleton track entries.
//
// A handle names a slot and the generation the slot had when the value went in. Erasing a value
// destroys it at once (its callbacks and references go with it) and bumps the slot's generation,
// so every handle to it is dead from then on, also after the slot is reused. Index 0 is never
// used: a default handle is the empty one. Generations start at 1, so a handle with generation 0
// (a cleared cache entry, say) never names a live value.
//
// Addresses are stable: values live in a deque, so a pointer from get() survives later inserts.
// It does not survive the erase of its own slot, and outside code (any game callback) may erase
// anything. The rule for every owner is therefore:
//
//     Fetch the slot again by its handle after every call into outside code.
//
// and never run a callback stored in a slot in place: copy or move it out first, since the call
// may erase its own slot.
#include <cstdint>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "engine/core/handle.hpp"

namespace eng {

template <class T, class H = Handle>
class SlotTable {
public:
    SlotTable() : slots_(1) {}

    // Puts a value in a free slot (the most recently freed first) and returns its handle.
    template <class... Args>
    H emplace(Args&&... args) {
        std::uint32_t index = 0;
        if (!free_.empty()) {
            index = free_.back();
            free_.pop_back();
        } else {
            index = static_cast<std::uint32_t>(slots_.size());
            slots_.emplace_back();
        }
        Slot& s = slots_[index];
        s.value.emplace(std::forward<Args>(args)...);
        ++live_;
        H h{};
        h.index = index;
        h.generation = s.generation;
        return h;
    }

    // The value, or null for an empty, erased or stale handle.
    T* get(H h) {
        if (h.index == 0 || h.index >= slots_.size()) return nullptr;
        Slot& s = slots_[h.index];
        return s.value && s.generation == h.generation ? &*s.value : nullptr;
    }
    const T* get(H h) const { return const_cast<SlotTable*>(this)->get(h); }
    bool contains(H h) const { return get(h) != nullptr; }

    // Destroys the value and frees its slot; false when the handle was already dead.
    bool erase(H h) {
        // Last, as the value's destructor may reach back into this table.
        std::optional<T> gone = take(h);
        return gone.has_value();
    }

    // Like erase, but hands the value over instead of destroying it (for an owner that must
    // destroy it later, say after a physics step); nullopt when the handle was already dead.
    std::optional<T> take(H h) {
        if (!get(h)) return std::nullopt;
        Slot& s = slots_[h.index];
        ++s.generation;
        if (s.generation == 0) s.generation = 1;
        --live_;
        free_.push_back(h.index);
        std::optional<T> gone = std::move(s.value);
        s.value.reset();
        return gone;
    }

    // The live handles in slot order: the snapshot a pass walks when it calls outside code
    // (fetch each again with get(), as any of them may be gone by then).
    std::vector<H> handles() const {
        std::vector<H> out;
        out.reserve(live_);
        forEach([&out](H h, const T&) { out.push_back(h); });
        return out;
    }

    // Live values.
    std::size_t size() const { return live_; }

    // Calls fn(handle, value) for every live value in slot order. fn may erase any value (its
    // own included) but must not call outside code or insert.
    template <class F>
    void forEach(F&& fn) {
        for (std::uint32_t i = 1; i < slots_.size(); ++i) {
            Slot& s = slots_[i];
            if (!s.value) continue;
            H h{};
            h.index = i;
            h.generation = s.generation;
            fn(h, *s.value);
        }
    }
    template <class F>
    void forEach(F&& fn) const {
        for (std::uint32_t i = 1; i < slots_.size(); ++i) {
            const Slot& s = slots_[i];
            if (!s.value) continue;
            H h{};
            h.index = i;
            h.generation = s.generation;
            fn(h, *s.value);
        }
    }

private:
    struct Slot {
        std::uint32_t generation = 1;
        std::optional<T> value;
    };
    std::deque<Slot> slots_;
    std::vector<std::uint32_t> free_;
    std::size_t live_ = 0;
};

}  // namespace eng
