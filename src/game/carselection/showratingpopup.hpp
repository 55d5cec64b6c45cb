#pragma once
// The star-rating popup the car selection lays over itself on a few visits of a run: a black
// overlay, a gold-edged band with the question and five stars. A star lights the row up to it and
// asks, in a two-button alert, for a mail with feedback (1 to 3 stars) or a rating in the store
// (4 or 5). Either button closes the popup 1500 ms later; the yes-button's link goes to the
// parental gate 300 ms after the answer, and only a right answer there opens it.
//
// One popup at most. Nothing is saved, counted or played.
#include <array>
#include <functional>
#include <string>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

// The popup's texts in one language.
struct RatingTexts {
    const char* key;  // "" for the English row that every other code takes
    const char* question;
    const char* feedbacktitle;
    const char* feedbackmessage;
    const char* ratingtitle;
    const char* ratingmessage;
    const char* nobutton;
    const char* yesbutton;
};

// The row of a language code (compared exactly); any code without a row gives the English one.
const RatingTexts& ratingtexts(const std::string& language);

class ShowRatingPopup {
  public:
    // gate: hands a link to the parental gate, which opens it on a right answer only.
    using GateFn = std::function<void(const std::string& link)>;
    ShowRatingPopup(Game& game, GateFn gate);

    // Closes an open popup, then builds a new one into group. Its delayed calls end with scope
    // (the car selection's visit).
    void showratingpopup(const eng::GroupRef& group, eng::ScopeToken scope);
    // Removes every object of the popup and forgets them; nothing when no popup is open.
    void closeratingpopup();

    bool isopen() const { return static_cast<bool>(overlay_); }
    // The objects of the open popup (null when closed).
    const eng::RectRef& overlay() const { return overlay_; }
    const eng::TextRef& ratetext() const { return ratetext_; }
    const eng::GroupRef& star(int n) const { return stars_[static_cast<std::size_t>(n - 1)].group; }
    const eng::ImageRef& staroff(int n) const { return stars_[static_cast<std::size_t>(n - 1)].off; }
    const eng::ImageRef& staron(int n) const { return stars_[static_cast<std::size_t>(n - 1)].on; }

  private:
    struct Star {
        eng::GroupRef group;
        eng::ImageRef off, on;
        bool isFocus = false;
    };
    void openstars();
    bool startouch(int n, eng::TouchEvent& e);
    void light(int n);
    void ask(int n);
    void answered(int button, const std::string& link);

    Game& game_;
    GateFn gate_;
    eng::ScopeToken scope_;
    // Closed with the popup it belongs to, so nothing of an old popup reaches a new one.
    std::unique_ptr<eng::Scope> generation_;
    eng::RectRef overlay_, popupBG_back_, popupBG_;
    eng::TextRef ratetext_;
    std::array<Star, 5> stars_{};
};

}  // namespace game
