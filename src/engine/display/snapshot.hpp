#pragma once
// A snapshot: a w × h picture the game paints once and then treats as an ordinary object.
//
// It holds two groups that are not part of the display tree, both with their origin at the
// snapshot's centre:
//   - group:  invalidate() clears the picture and draws this group into it;
//   - canvas: invalidateCanvas() draws what the canvas holds onto the picture as it is (each
//             object with its own blend; BlendMode::Erase clears under opaque source pixels) and
//             then empties the canvas. The marks stay until the next invalidate().
// The render work is done when the renderer next draws the snapshot; until then the calls only
// leave flags. Every canvas draw since the last invalidate() is kept in order, so a renderer
// that lost its target contents repaints the group and replays them all.
//
// Otherwise it is a BoxObject: alpha, tint, blend, tweens and visibility as usual, a w × h touch
// area about its anchor, and width/height writable (a new size repaints from the history).
// Removing it removes its groups and history and frees its texture. On the null renderer
// nothing is drawn but all of the above holds.
#include <cstddef>
#include <memory>
#include <vector>

#include "engine/display/display_object.hpp"

namespace eng {

class Snapshot : public BoxObject {
public:
    Snapshot(double w, double h);

    const GroupRef& group() const { return group_; }
    const GroupRef& canvas() const { return canvas_; }

    // Clear and repaint from the group on the next draw; forgets the canvas history.
    void invalidate();
    // Draw the canvas's objects onto the picture on the next draw and take them out of the
    // canvas. They move into the history (with the canvas's transform and alpha of this moment)
    // and stay alive there until the next invalidate(); inserting one elsewhere takes it out of
    // the history.
    void invalidateCanvas();

    // One invalidateCanvas(): the objects it drew, under a copy of the canvas's transform.
    const std::vector<GroupRef>& history() const { return history_; }

    // What the renderer keeps on the snapshot between frames. Mutable because drawing (a const
    // walk of the tree) is where the pending work is done.
    struct RenderState {
        std::shared_ptr<void> texture;  // the renderer's target (opaque here), freed on removal
        int pixelW = 0, pixelH = 0;     // its size
        double density = 0.0;           // pixels per unit it was made for
        bool repaint = true;            // clear + group + whole history pending
        std::size_t drawnBatches = 0;   // history entries already on the texture
    };
    RenderState& renderState() const { return render_; }
    // Whether the next draw has work to do (a repaint or undrawn canvas batches).
    bool workPending() const { return render_.repaint || render_.drawnBatches < history_.size(); }

    // Pixel size of the texture at a density (pixels per unit, at most 2).
    static int pixelsFor(double units, double density);

protected:
    void onRemove() override;

private:
    GroupRef group_;
    GroupRef canvas_;
    std::vector<GroupRef> history_;
    mutable RenderState render_;
};
using SnapshotRef = std::shared_ptr<Snapshot>;

}  // namespace eng
