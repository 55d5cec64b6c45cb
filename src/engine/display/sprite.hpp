#pragma once
// Animated sprites: sheet frames played in named sequences on the engine clock.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/display/box_object.hpp"

namespace eng {

// A named sequence of sheet frames: start + count, or an explicit list.
struct Sequence {
    std::string name;
    int start = 1;
    int count = 1;
    std::vector<int> frames;  // explicit list, used when not empty
    double timeMs = 0.0;      // per pass; 0 = one frame (1/60 s) per entry
    int loopCount = 0;        // 0 = forever
    SheetRef sheet{};         // the sheet it plays from (the sprite's own if empty)
    int entries() const { return frames.empty() ? count : static_cast<int>(frames.size()); }
    int frameAt(int entry) const { return frames.empty() ? start + entry - 1 : frames[entry - 1]; }
};

// Frame events a sprite reports: began, next, loop, ended.
enum class SpritePhase { Began, Next, Loop, Ended };

class Sprite : public BoxObject {
public:
    Sprite(SheetRef sheet, std::vector<Sequence> sequences, double w, double h);

    void setSequence(const std::string& name);
    void play();
    void pause();
    void setFrame(int entry);
    bool isPlaying() const { return playing_; }
    const std::string& sequence() const;
    // The sheet frame shown now.
    int frame() const;
    // The 1-based entry of the current sequence.
    int entry() const { return entry_; }
    const SheetRef& currentSheet() const;
    const std::vector<Sequence>& sequences() const { return sequences_; }

    // Told of each phase as it happens; one that throws is reported and playback goes on.
    using SpriteListener = std::function<void(Sprite&, SpritePhase)>;
    void setSpriteListener(SpriteListener fn, std::source_location where = std::source_location::current()) {
        listener_ = std::move(fn);
        listenerSite_ = where;
    }

    // Advances playback to the clock time nowMs (called in the engine's advance phase).
    void advance(double nowMs);

private:
    const Sequence* current() const;
    void notify(SpritePhase phase);
    SheetRef sheet_;
    std::vector<Sequence> sequences_;
    int seq_ = 0;
    int entry_ = 1;
    bool playing_ = false;
    double startMs_ = 0.0;
    int startEntry_ = 1;
    // A play-once sequence ran out; play() restarts it at entry 1. setSequence and setFrame
    // clear it, so play() after them starts from the entry they set.
    bool finished_ = false;
    SpriteListener listener_;
    std::source_location listenerSite_;
};
using SpriteRef = std::shared_ptr<Sprite>;

}  // namespace eng
