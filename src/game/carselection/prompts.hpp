#pragma once
// The two prompts the car selection shows: the star-rating popup and the promotion banner.
// The scene only calls them at their moments; what they show and do is theirs. Until they are
// built, the scene gets NoPrompts, which shows nothing.
#include <memory>

#include "engine/app/engine.hpp"

namespace game {

class CarSelectionPrompts {
  public:
    virtual ~CarSelectionPrompts() = default;
    // `showratingpopup`: opens the star-rating popup in the scene's view.
    virtual void showratingpopup(const eng::GroupRef& view) { (void)view; }
    // `showwerbung`: builds the banner into the scene's view, out of sight: its picture anchored
    // at its bottom-left corner, left of the visible screen on the bottom edge, and its icon at
    // its final place at opacity 0.
    virtual void showwerbung(const eng::GroupRef& view) { (void)view; }
    // `deletewerbung`: releases the banner with its own timers (the scene's destroy).
    virtual void deletewerbung() {}
    // The banner's picture and icon sprite once built, for the slide-in; null without a banner.
    virtual eng::ObjectRef werbeimgbg() const { return nullptr; }
    virtual eng::SpriteRef icons() const { return nullptr; }
};

// Shows nothing.
class NoPrompts : public CarSelectionPrompts {};

}  // namespace game
