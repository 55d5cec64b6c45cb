#pragma once
// The car selection's real prompts: the star-rating popup and the promotion banner, sharing one
// parental gate in front of every link they hand out.
#include <memory>

#include "game/carselection/prompts.hpp"
#include "game/carselection/showratingpopup.hpp"
#include "game/carselection/werbung.hpp"

namespace game {

class GamePrompts : public CarSelectionPrompts {
  public:
    explicit GamePrompts(Game& game);

    void showratingpopup(const eng::GroupRef& view) override;
    void showwerbung(const eng::GroupRef& view) override { werbung_.showwerbung(view); }
    void deletewerbung() override { werbung_.deletewerbung(); }
    eng::ObjectRef werbeimgbg() const override { return werbung_.werbeimgbg(); }
    eng::SpriteRef icons() const override { return werbung_.icons(); }

    BannerGate& gate() { return gate_; }
    ShowRatingPopup& popup() { return popup_; }
    Werbung& werbung() { return werbung_; }

  private:
    Game& game_;
    BannerGate gate_;
    Werbung werbung_;
    ShowRatingPopup popup_;
};

}  // namespace game
