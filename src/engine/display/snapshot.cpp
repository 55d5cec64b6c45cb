/*
 * Keeps the paint history of a snapshot and the flags that tell the renderer what is pending.
 * Canvas draws move objects into batches appended to history_, and drawnBatches marks how many are
 * already on the texture.
 */
#include "engine/display/snapshot.hpp"

#include <algorithm>
#include <cmath>

#include "engine/core/numbers.hpp"

namespace eng {

Snapshot::Snapshot(double w, double h)
    : BoxObject(ObjectKind::Snapshot), group_(make<Group>()), canvas_(make<Group>()) {
    width_ = w;
    height_ = h;
    group_->name = "snapshot group";
    canvas_->name = "snapshot canvas";
}

void Snapshot::invalidate() {
    if (!writable()) return;
    for (const GroupRef& batch : history_) batch->removeSelf();
    history_.clear();
    render_.repaint = true;
    // A stale count of 3 would hide the next three batches from workPending() once repaint is
    // cleared.
    render_.drawnBatches = 0;
}

void Snapshot::invalidateCanvas() {
    // An empty canvas adds no batch, so it causes no render work.
    if (!writable() || canvas_->numChildren() == 0) return;
    auto batch = make<Group>();
    batch->name = "canvas draw";
    // The canvas may be moved between draws; each batch keeps where it was when drawn.
    batch->setMatrix(canvas_->localMatrix() * canvas_->childMatrix());
    batch->setAlpha(canvas_->alpha());
    batch->setVisible(canvas_->isVisible());
    // Inserting moves each object out of the canvas; copy the list first.
    const std::vector<ObjectRef> drawn = canvas_->children();
    for (const ObjectRef& obj : drawn) batch->insert(obj);
    history_.push_back(std::move(batch));
}

int Snapshot::pixelsFor(double units, double density) {
    // Written as negations so that NaN also ends up as 1 pixel.
    if (!(units > 0) || !(density > 0)) return 1;
    // 100.5 units at density 3 are capped to density 2 and give 201; the 1e-9 stops rounding noise
    // from making it 202.
    return std::max(1, clampToInt<int>(std::ceil(units * std::min(density, 2.0) - 1e-9)));
}

void Snapshot::onRemove() {
    group_->removeSelf();
    canvas_->removeSelf();
    for (const GroupRef& batch : history_) batch->removeSelf();
    history_.clear();
    render_.texture.reset();
    render_.repaint = true;
    render_.drawnBatches = 0;
}

}  // namespace eng
