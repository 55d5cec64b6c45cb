#pragma once
// The promotion banner in the car selection's bottom-left corner and its parental gate.
//
// Every visit builds one of five variants out of sight, left of the screen; from the second visit
// of a run the car selection slides it in. A tap plays a squeak, and when the squeak has ended the
// gate asks an addition question in a three-button alert: the sum of question 1, the sum of
// question 2, exit. Only the button of the drawn question hands the variant's link to the system.
// The gate is also what stands in front of the rating popup's links.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/engine.hpp"
#include "game/shell/gamestate.hpp"

namespace game {

// The gate's title and exit label in one language.
struct GateTexts {
    const char* code;
    const char* title;
    const char* exit;
};
// The row of a code; any code without one gives the "en" row.
const GateTexts& gatetexts(const std::string& code);

// The two questions: two two-digit multiples of ten each, with different sums.
struct GateQuestion {
    int a, b;
    int sum() const { return a + b; }
};
inline constexpr GateQuestion kGateQuestions[2] = {{20, 30}, {40, 30}};

// The parental gate (`bannergate`).
class BannerGate {
  public:
    explicit BannerGate(Game& game) : game_(game) {}
    // The row key of the gate texts: the locale's language on the first call of the run, kept.
    const std::string& gatelanguage();
    // Re-seeds the random generator from the clock's whole seconds, discards one draw, draws the
    // question and shows the alert. Any button runs onbutton; the drawn question's button opens
    // link. The alert's answer holds its own link and question, so it still works after the
    // banner that asked is gone. Returns the question drawn (1 or 2).
    int bannergate(std::string link, std::function<void()> onbutton = {});

  private:
    Game& game_;
    bool fixed_ = false;
    std::string gatelanguage_;
};

class Werbung {
  public:
    Werbung(Game& game, BannerGate& gate) : game_(game), gate_(gate) {}
    ~Werbung();

    // Builds the banner into group, above all it holds, out of sight; arms it 600 ms later.
    void showwerbung(const eng::GroupRef& group);
    // Stops the banner's own sounds, cancels its calls, disposes its sounds, removes its objects.
    void deletewerbung();

    const eng::ImageRef& werbeimgbg() const { return werbeimgbg_; }
    const eng::SpriteRef& icons() const { return icons_; }
    int bannervariant() const { return bannervariant_; }
    const std::string& bannerlink() const { return bannerlink_; }
    // `active`: true from a tap until the gate's answer (the banner then takes no tap).
    bool active() const { return banner_ && banner_->active; }
    bool armed() const { return banner_ && banner_->armed; }
    eng::SoundHandle squeezeSound() const { return squeezeSound_; }
    eng::SoundHandle newgameavailable() const { return newgameavailable_; }
    std::size_t pendingtimers() const;

  private:
    struct Banner {
        bool active = false;
        bool isFocus = false;
        bool armed = false;
    };
    bool tap(eng::TouchEvent& e);
    void later(double ms, std::function<void()> fn);

    Game& game_;
    BannerGate& gate_;
    eng::ImageRef werbeimgbg_;
    eng::SpriteRef icons_;
    eng::SheetRef iconsheet_;
    eng::SoundHandle squeezeSound_, newgameavailable_;
    eng::PlayHandle squeezeplay_, newgameplay_;
    std::vector<eng::TimerHandle> bannertimers_;
    // One per build: a squeak's end or a call of an old banner never reaches a new one.
    std::shared_ptr<Banner> banner_;
    std::unique_ptr<eng::Scope> generation_;
    int bannervariant_ = 0;
    std::string bannerlink_;
};

}  // namespace game
