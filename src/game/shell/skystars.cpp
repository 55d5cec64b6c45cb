/*
 * Runs one endless chain per star: start delays each star's first animatestar, whose tween ends in
 * finishtheanim, whose tween in turn calls animatestar. A chain stops when its star is removed or
 * the scope closes. The chains draw from the engine's one random generator, so the order of draws
 * matters. starband and makestars supply the band and the invisible pictures the chains work on.
 */
#include "game/shell/skystars.hpp"

#include <cmath>

#include "engine/core/log.hpp"

namespace game {

StarBand starband(const std::string& scenename) {
    if (scenename == scenenames::startscreen) return {7, 1.0, true};
    if (scenename == scenenames::gamescreen) return {7, 0.65, false};
    if (scenename == scenenames::carselectionscreen) return {7, 0.4, false};
    if (scenename == scenenames::prewash || scenename == scenenames::mainwash) return {12, 0.5, false};
    eng::log("sky stars: scene '", scenename, "' has no band; using the hub's");
    return {7, 0.65, false};
}

std::vector<eng::ObjectRef> makestars(Game& game, const eng::GroupRef& parent, int count) {
    std::vector<eng::ObjectRef> out;
    for (int i = 0; i < count; ++i) {
        eng::ImageRef star = game.newImage(parent, "images/particles/p_star.png", 64, 64);
        star->setBlendMode(eng::BlendMode::Add);
        star->setAlpha(0.0);
        star->setScale(0.05, 0.05);
        out.push_back(star);
    }
    return out;
}

// cycles_ is sized from the member stars_, already filled because it is declared first; the
// parameter has been moved from by then.
SkyStars::SkyStars(Game& game, std::vector<eng::ObjectRef> stars, StarBand band, eng::ScopeToken scope)
    : game_(game),
      stars_(std::move(stars)),
      cycles_(stars_.size(), 0),
      band_(band),
      scope_(std::move(scope)) {}

// The shift is read when a place is drawn, so a star in mid-cycle stays put until its next cycle.
double SkyStars::k() const { return band_.title && panned_ ? H - 2.0 * game_.soY() : 0.0; }

SkyStars::Range SkyStars::range() const {
    // The generator draws whole numbers between the floors of its bounds.
    const double soX = game_.soX(), soY = game_.soY();
    // Only the drawn offset is floored: if W - 2 soX is 361.5, xMax is soX + 361.
    return {soX, soX + std::floor(W - 2.0 * soX), soY + k(),
            soY + k() + std::floor(band_.fraction * H - 2.0 * soY)};
}

int SkyStars::cycles(int i) const {
    return i >= 1 && i <= static_cast<int>(cycles_.size()) ? cycles_[i - 1] : 0;
}

void SkyStars::start() {
    eng::Random& random = game_.engine.random();
    for (int i = 1; i <= static_cast<int>(stars_.size()); ++i)
        game_.stashTimer(game_.delay(
            random.random(3, 1200), [this, i] { animatestar(i); }, 1, scope_));
}

void SkyStars::animatestar(int i) {
    if (i < 1 || i > static_cast<int>(stars_.size())) return;
    const eng::ObjectRef& star = stars_[i - 1];
    // Returning here schedules nothing more, which ends this star's chain.
    if (!star || star->isRemoved()) return;
    ++cycles_[i - 1];
    eng::Random& random = game_.engine.random();
    const double soX = game_.soX(), soY = game_.soY();
    const double duration = random.random(766, 6455);
    const double x = soX + random.random(0, W - 2.0 * soX);
    const double y = soY + k() + random.random(0, band_.fraction * H - 2.0 * soY);
    // The jump is unseen, since alpha is 0 from makestars or from the fade-out just finished.
    star->setPosition(x, y);
    // Every cycle re-seeds from the clock, so cycles that begin within one second draw alike
    // after it; the fade-in delay is the first draw that the re-seed decides.
    random.seed(static_cast<double>(game_.wholeseconds()));
    // With a duration of 3000, each half tweens for 1500 ms; the two delays add 41 to 210 ms, so a
    // cycle takes about 3041 to 3210 ms.
    game_.stashTransition(game_.engine.tweens().to(
        star, {{eng::Prop::Alpha, 1.0}, {eng::Prop::XScale, 0.1}, {eng::Prop::YScale, 0.1}},
        {.timeMs = duration / 2.0,
         .delayMs = random.random(1, 20),
         .easing = eng::easing::inOutQuad,
         .onComplete = [this, i, duration] { finishtheanim(i, duration); },
         .scope = scope_}));
}

void SkyStars::finishtheanim(int i, double durationMs) {
    if (i < 1 || i > static_cast<int>(stars_.size())) return;
    const eng::ObjectRef& star = stars_[i - 1];
    if (!star || star->isRemoved()) return;
    game_.stashTransition(game_.engine.tweens().to(
        star, {{eng::Prop::Alpha, 0.0}, {eng::Prop::XScale, 0.05}, {eng::Prop::YScale, 0.05}},
        {.timeMs = durationMs / 2.0,
         .delayMs = game_.engine.random().random(40, 190),
         .easing = eng::easing::inOutQuad,
         .onComplete = [this, i] { animatestar(i); },
         .scope = scope_}));
}

}  // namespace game
