/*
 * Turns finger drags into rotations of the car groups and, on release, into tweens that bring a
 * car to the front and fade the number badges to match. build fills the list that the other
 * methods index by a 1-based car number, so it comes before listen, jumptocar and any touch.
 * carouseltouch rotates groups directly while the finger moves, then hands the net travel to
 * releaserule and runs a step or a settle. A step starts its tweens from currentcar_, then changes
 * it and calls initImage, in that order.
 */
#include "game/carselection/carousel.hpp"

#include <cmath>

#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;

namespace {

constexpr double kCarTweenMs = 500.0;
constexpr double kBadgeTweenMs = 350.0;
constexpr double kButtonTweenMs = 300.0;
constexpr double kJumpButtonDelayMs = 250.0;
constexpr double kBefore = -90.0;
constexpr double kAfter = 90.0;

}  // namespace

Carousel::Carousel(Game& game, loadcarselectionstuff& loader, eng::ScopeToken scope)
    : game_(game), L(loader), scope_(std::move(scope)) {}

// The row's ends are checked here as well as the travel: -41 at car 3 gives Next, but Settle at
// the last car, and exactly -40 gives Settle. A travel of 2 gives Choose when buttonsactive is 1
// and Settle when it is 0.
Carousel::Release Carousel::releaserule(double travel, int currentcar, int buttonsactive) {
    if (travel < -kStepTravel) return currentcar < cardata::carcount ? Release::Next : Release::Settle;
    if (travel > kStepTravel) return currentcar > 1 ? Release::Previous : Release::Settle;
    if (travel > -kTapTravel && travel < kTapTravel && buttonsactive == 1) return Release::Choose;
    return Release::Settle;
}

// [SECTION] Build and poses

void Carousel::build(const eng::GroupRef& view) {
    carousel_.clear();
    int index = 0;
    for (const eng::ObjectRef& picture : L.vehicleimages()) {
        ++index;
        auto group = game_.newGroup(view);
        // carouseltouch reads this number back to find the touched car's neighbours.
        group->tag = static_cast<std::uint64_t>(index);
        // The arm reaches from the hub (the group's origin) up to 2 H above it; it only gives the
        // group its length and takes no touches.
        auto arm = game_.engine.newRect(group, 0.0, 0.0, kArmWidth, kArmLength);
        arm->setAnchor(0.5, 1.0);
        arm->setAlpha(0.0);
        group->insert(picture);
        // At rotation 0 this puts the picture at 2.5 H - 2.1 H = 0.4 H in the view's coordinates.
        picture->setPosition(0.0, -kCarRadius);
        picture->setAlpha(1.0);
        group->setPosition(0.5 * W, kPivotY);
        group->setRotation(index == 1 ? 0.0 : kAfter);
        carousel_.push_back(group);
    }
    currentcar_ = 1;
    badge(1, 1.0, false);
}

void Carousel::listen() {
    for (const eng::GroupRef& g : carousel_) {
        eng::GroupRef self = g;
        g->addTouchListener(
            "carouseltouch", [this, self](eng::TouchEvent& e) { return carouseltouch(self, e); }, scope_);
    }
}

eng::GroupRef Carousel::group(int k) const {
    // Null past either end lets callers ask for k - 1 and k + 1 without a check of their own.
    if (k < 1 || k > count()) return nullptr;
    return carousel_[static_cast<std::size_t>(k - 1)];
}

// Writes at once but cancels nothing: a tween still running on the group overwrites the pose at
// its next update.
void Carousel::pose(int k, double rotation) {
    if (auto g = group(k)) {
        g->setRotation(rotation);
        g->setAlpha(1.0);
    }
}

void Carousel::badge(int k, double alpha, bool animated) {
    const auto& badges = L.carnumber();
    // The badges are a list of their own, so its length is checked apart from the number of car
    // groups.
    if (k < 1 || k > static_cast<int>(badges.size())) return;
    const eng::ObjectRef& b = badges[static_cast<std::size_t>(k - 1)];
    if (!b) return;
    if (!animated) {
        b->setAlpha(alpha);
        return;
    }
    game_.stashTransition(game_.engine.tweens().to(
        b, {{Prop::Alpha, alpha}}, {.timeMs = kBadgeTweenMs, .easing = ez::outExpo, .scope = scope_}));
}

eng::TweenHandle Carousel::turn(int k, double rotation) {
    auto g = group(k);
    if (!g) return {};
    return game_.engine.tweens().to(g, {{Prop::Rotation, rotation}, {Prop::Alpha, 1.0}},
                                    {.timeMs = kCarTweenMs, .easing = ez::outExpo, .scope = scope_});
}

void Carousel::raisebutton(double delayMs) {
    const eng::ObjectRef button = L.gfx.get("btn_startwash");
    if (!button) return;
    game_.stashTransition(game_.engine.tweens().to(
        button, {{Prop::Y, L.goalpos}},
        {.timeMs = kButtonTweenMs, .delayMs = delayMs, .easing = ez::outExpo, .scope = scope_}));
}

void Carousel::initImage(int n) {
    if (n < count()) {
        pose(n + 1, kAfter);
        badge(n + 1, 0.0, false);
    }
    if (n > 1) {
        pose(n - 1, kBefore);
        badge(n - 1, 0.0, false);
    }
}

void Carousel::jumptocar(int n) {
    if (n < 1 || n > count()) return;
    for (int k = 1; k <= count(); ++k) {
        // For n = 3, cars 1 and 2 go to -90, car 3 to 0 and the rest to +90.
        pose(k, k < n ? kBefore : (k > n ? kAfter : 0.0));
        badge(k, k == n ? 1.0 : 0.0, false);
    }
    raisebutton(kJumpButtonDelayMs);
    currentcar_ = n;
    initImage(n);
}

void Carousel::storeselection() {
    game_.state.storeselectedcar(currentcar_ >= 1 && currentcar_ <= cardata::carcount ? currentcar_ : 1);
}

// An empty or finished handle is a no-op, so a drag may call this on every move. The car stays at
// the angle it had reached and the drag turns it on from there.
void Carousel::cancellastcartween() { game_.engine.tweens().cancel(lastcartween_); }

void Carousel::remove() {
    for (auto it = carousel_.rbegin(); it != carousel_.rend(); ++it) game_.safeRemoveObject(*it);
    carousel_.clear();
}

// [SECTION] Steps

void Carousel::playswipe(int fromchannel) {
    eng::AudioSystem& audio = game_.engine.audio();
    const int channel = audio.findFreeChannel(fromchannel);
    // Channel 0 means none was free: the step then goes on without a sound.
    if (channel == 0) return;
    if (eng::PlayHandle p = audio.play(L.sounds.get("swipe"), channel)) L.soundplay["swipe"] = p;
}

void Carousel::steptonext() {
    const int n = currentcar_;
    if (n >= count()) return;
    turn(n, kBefore);
    // The handle kept is the incoming car's; the outgoing car's is dropped.
    lastcartween_ = turn(n + 1, 0.0);
    badge(n, 0.0, true);
    badge(n + 1, 1.0, true);
    raisebutton(0.0);
    playswipe(channelplan::swipeforward);
    currentcar_ = n + 1;
    // Must follow the turn and badge calls, which have already read their start values. Called
    // first, it would put car n at -90 and the outgoing tween would run from -90 to -90, with no
    // swing to see.
    initImage(n + 1);
}

void Carousel::steptoprevious() {
    const int n = currentcar_;
    if (n <= 1) return;
    turn(n, kAfter);
    lastcartween_ = turn(n - 1, 0.0);
    badge(n, 0.0, true);
    badge(n - 1, 1.0, true);
    raisebutton(0.0);
    playswipe(channelplan::swipeback);
    currentcar_ = n - 1;
    initImage(n - 1);
}

void Carousel::settlecarousel() {
    const int n = currentcar_;
    lastcartween_ = turn(n, 0.0);
    badge(n, 1.0, true);
    raisebutton(0.0);
    if (n > 1) {
        // Each assignment replaces the one before, so the handle left is the next car's, or the
        // previous car's when the last car is in front.
        lastcartween_ = turn(n - 1, kBefore);
        badge(n - 1, 0.0, true);
    }
    if (n < count()) {
        lastcartween_ = turn(n + 1, kAfter);
        badge(n + 1, 0.0, true);
    }
}

// [SECTION] Touch

bool Carousel::carouseltouch(const eng::GroupRef& group, const eng::TouchEvent& event) {
    eng::TouchDispatcher& touches = game_.engine.touches();
    if (event.phase == eng::TouchPhase::Began) {
        touches.setFocus(group, event.id);
        xStart_ = xLast_ = event.x;
        return true;
    }
    // A touch that did not begin on this group is swallowed without moving anything.
    if (touches.focus() != group) return true;
    if (event.phase == eng::TouchPhase::Moved) {
        cancellastcartween();
        // Rotation follows the change since the last move, while the release rule uses the whole
        // travel from xStart_. A move from x = 300 to 280 turns the three groups by -2 degrees.
        const double d = event.x - xLast_;
        xLast_ = event.x;
        // The drag centres on the touched car, which need not be currentcar_.
        const int k = static_cast<int>(group->tag);
        for (int i : {k - 1, k, k + 1})
            if (auto g = this->group(i)) g->setRotation(g->rotation() + kDegreesPerUnit * d);
        return true;
    }
    const double travel = event.x - xStart_;
    game_.stamptimewithoutpush();
    switch (releaserule(travel, currentcar_, game_.state.buttonsactive)) {
        case Release::Next:
            steptonext();
            break;
        case Release::Previous:
            steptoprevious();
            break;
        case Release::Choose:
            settlecarousel();
            if (onchoose) onchoose();
            break;
        case Release::Settle:
            settlecarousel();
            break;
    }
    // currentcar_ may have changed by now: a cancelled touch with travel -50 at car 4 steps to car
    // 5, and this settles around car 5.
    if (event.phase == eng::TouchPhase::Cancelled) settlecarousel();
    touches.setFocus(nullptr);
    return true;
}

}  // namespace game
