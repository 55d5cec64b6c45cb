/*
 * Hides and reveals a scene with a masked cover picture by tweening the mask's offset and scale.
 * build places the cover unseen. irisoutto shrinks the window onto the goal, puts up a black
 * rectangle and goes to the loading scene; irisin opens the window again if it finds that
 * rectangle. The rectangle is kept in the game's globals, which is how the covered state passes
 * from one scene to the next. build must run before either animation.
 */
#include "game/washbay/iriscover.hpp"

#include "engine/core/log.hpp"
#include "game/shell/loadnextscene.hpp"

namespace game {

eng::Point irisgoal(const cardata::CarSpec& car) { return {car.workerpos.x, car.workerpos.y - 0.34 * H}; }

eng::Point podiumirisgoal() { return {0.5 * W, 0.4 * H}; }

eng::ObjectRef makeblackrect(Game& game) {
    // A reference, so the assignment below stores the new rectangle in the globals. A live one is
    // reused, so repeated calls do not stack rectangles.
    eng::ObjectRef& rect = game.globals.blackrect;
    if (rect && !rect->isRemoved()) return rect;
    auto r = game.engine.newRect(game.engine.stage(), 0.5 * W, 0.5 * H, W - 2.0 * game.soX(), H - 2.0 * game.soY());
    r->setFillColor(0.0, 0.0, 0.0, 1.0);
    r->name = "blackrect";
    rect = r;
    return rect;
}

void IrisCover::build(Game& game, SceneLoader& loader, const eng::GroupRef& parent, IrisPlace where,
                      eng::Point goal) {
    game_ = &game;
    place = where;
    closing_ = false;
    blackscenebg = game.newImage(parent, iris::kCoverPicture, artworkWidth, artworkHeight);
    blackscenebg->name = "blackscenebg";
    blackscenebg->setPosition(0.5 * W, 0.5 * H);
    blackscenebg->setVisible(false);
    eng::MaskRef mask = game.engine.newMask(iris::kMaskPicture);
    blackscenebg->setMask(mask);
    // Mask offsets count from the cover's own position: the cover stands at the screen centre, so
    // offset 0 puts the window there. windowcentre adds the two.
    blackscenebg->setMaskX(0.0);
    blackscenebg->setMaskY(0.0);
    blackscenebg->setMaskScaleX(1.0);
    blackscenebg->setMaskScaleY(1.0);
    maskPosX = 0.5 * W;
    maskPosY = 0.5 * H;
    goalX = goal.x;
    goalY = goal.y;
    loader.gfx["blackscenebg"] = blackscenebg;
    loader.masks["scenemask"] = mask;
    // The stage keeps its global objects above the scene layer; the letterbox bars stay on top.
    if (parent == game.engine.stage()) game.barstofront();
}

eng::Point IrisCover::goaloffset() const {
    // The pre-wash puts the window on the goal itself; the main wash and the podium measure the
    // offset from 0.58 W, so their window lands 0.08 W left of the goal.
    const double base = place == IrisPlace::prewash ? 0.5 * W : 0.58 * W;
    // A goal at x = 0.7 W gives 0.2 W in the pre-wash and 0.12 W elsewhere; added to the cover's
    // 0.5 W, the window ends at 0.7 W or 0.62 W.
    return {goalX - base, goalY - 0.5 * H};
}

eng::Point IrisCover::windowcentre() const {
    if (!blackscenebg) return {0.0, 0.0};
    return {blackscenebg->x() + blackscenebg->maskX(), blackscenebg->y() + blackscenebg->maskY()};
}

void IrisCover::irisoutto(const std::string& target, eng::ScopeToken visit) {
    // Without a live cover no scene change is requested and state.nextscene keeps its value.
    if (!game_ || !blackscenebg || blackscenebg->isRemoved()) {
        eng::log("irisoutto('", target, "') without a cover");
        return;
    }
    Game& game = *game_;
    game.state.nextscene = target;
    if (place == IrisPlace::mainwash) {
        if (gui) gui->toBack();
        blackscenebg->toFront();
    }
    blackscenebg->setVisible(true);
    // Stays set until the close has finished, so dropunfinishedclose can tell a close that was cut
    // short.
    closing_ = true;
    const eng::Point goal = goaloffset();
    eng::TweenManager& tweens = game.engine.tweens();
    game.stashTransition(tweens.to(blackscenebg, {{eng::Prop::MaskX, goal.x}, {eng::Prop::MaskY, goal.y}},
                                   {.timeMs = iris::kCloseMoveMs,
                                    .delayMs = 1.0,
                                    .easing = eng::easing::inOutQuad,
                                    .scope = visit}));
    const bool tofront = place == IrisPlace::mainwash;
    // Runs when the window has shrunk. The black rectangle must be up before gotoScene, so that
    // the screen stays covered during the change. Both the tween and this delay are bound to the
    // visit.
    auto shut = [this, &game, visit, tofront] {
        game.stashTimer(game.delay(
            1.0,
            [this, &game, tofront] {
                closing_ = false;
                eng::ObjectRef rect = makeblackrect(game);
                if (tofront) rect->toFront();
                game.gotoScene(scenenames::loadnextscene, {eng::SceneEffect::Fade, transitFadeMs, transitDelayMs});
            },
            1, visit));
    };
    // The scale tween, not the move, carries the completion, so the scene change waits for the
    // pinhole.
    game.stashTransition(tweens.to(blackscenebg,
                                   {{eng::Prop::MaskScaleX, iris::kPinhole}, {eng::Prop::MaskScaleY, iris::kPinhole}},
                                   {.timeMs = iris::kCloseScaleMs,
                                    .delayMs = 1.0,
                                    .easing = eng::easing::inOutQuad,
                                    .onComplete = shut,
                                    .scope = visit}));
}

void IrisCover::irisin(eng::ScopeToken visit, std::function<void()> then) {
    if (!game_ || !blackscenebg || blackscenebg->isRemoved()) {
        eng::log("irisin without a cover");
        // The callback still runs, so whatever waits for the opening is not held up by a missing
        // cover.
        if (then) then();
        return;
    }
    Game& game = *game_;
    const eng::ObjectRef& rect = game.globals.blackrect;
    // No black rectangle means there is nothing to open from: the cover is set to its open state,
    // hidden, and the callback runs at once instead of after a tween.
    if (!rect || rect->isRemoved()) {
        game.globals.blackrect.reset();
        blackscenebg->setMaskX(maskPosX);
        blackscenebg->setMaskY(maskPosY);
        blackscenebg->setMaskScaleX(iris::kOpen);
        blackscenebg->setMaskScaleY(iris::kOpen);
        blackscenebg->setVisible(false);
        if (then) then();
        return;
    }
    const eng::Point goal = goaloffset();
    // The cover must be shut and visible before removeblackrect, or the scene would show for a
    // moment between the two.
    blackscenebg->setMaskX(goal.x);
    blackscenebg->setMaskY(goal.y);
    blackscenebg->setMaskScaleX(iris::kPinhole);
    blackscenebg->setMaskScaleY(iris::kPinhole);
    blackscenebg->setVisible(true);
    game.removeblackrect();
    eng::TweenManager& tweens = game.engine.tweens();
    game.stashTransition(tweens.to(blackscenebg, {{eng::Prop::MaskScaleX, iris::kOpen}, {eng::Prop::MaskScaleY, iris::kOpen}},
                                   {.timeMs = iris::kOpenScaleMs,
                                    .delayMs = 2.0,
                                    .easing = eng::easing::inOutQuad,
                                    .scope = visit}));
    // A copy for the callback, which therefore keeps the picture alive and does not depend on this
    // object.
    eng::ImageRef cover = blackscenebg;
    // The mask is already at the goal, so this tween moves nothing. It serves as a clock: after
    // kOpenHoldMs it hides the cover and runs the callback.
    game.stashTransition(tweens.to(blackscenebg, {{eng::Prop::MaskX, goal.x}, {eng::Prop::MaskY, goal.y}},
                                   {.timeMs = iris::kOpenHoldMs,
                                    .delayMs = 2.0,
                                    .easing = eng::easing::inOutQuad,
                                    .onComplete =
                                        [cover, then = std::move(then)] {
                                            cover->setVisible(false);
                                            if (then) then();
                                        },
                                    .scope = visit}));
}

void IrisCover::dropunfinishedclose() {
    // Hides a cover whose close never completed. After a finished close closing_ is false and the
    // cover stays as it is.
    if (closing_ && blackscenebg) blackscenebg->setVisible(false);
    closing_ = false;
}

}  // namespace game
