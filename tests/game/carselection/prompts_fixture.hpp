#pragma once
// The car selection with its real prompts: the rating popup's stars and the banner's pictures
// copied from the built tree, the squeak and the fanfare as silent sounds of known lengths, and
// links of their own so a test can tell which one opened.
#include <filesystem>
#include <string>

#include "carselection_fixture.hpp"
#include "game/carselection/carselectionprompts.hpp"

namespace promptstest {

inline constexpr double kSqueakMs = 400.0;
inline constexpr double kFanfareMs = 1500.0;
inline const std::string kGameUrl = "https://store.example/glimmerbay";
inline const std::string kMail = "mailto:help@glimmerbay.example";
inline const std::string kDeveloper = "https://store.example/maker";
inline const std::string kOther1 = "https://store.example/fernlark";
inline const std::string kOther2 = "https://store.example/wobblestone";

struct PromptOptions {
    bool squeak = true;
};

class PromptsFixture : public carseltest::CarSelFixture {
  protected:
    void bootprompts(PromptOptions po = {}, support::HarnessOptions o = {}) {
        boot({}, o);
        copyBuilt("images/ratingpopup");
        copyBuilt("werbung");
        namespace fs = std::filesystem;
        const fs::path root = res_->root();
        fs::remove(root / "werbung/squeeze-toy-1.wav");
        if (po.squeak) support::writeSilentWav(root / "werbung/squeeze-toy-1.wav", kSqueakMs);
        support::writeSilentWav(root / "werbung/Sounds_NewGameAvailable.wav", kFanfareMs);
        game::Links& l = game().links;
        l.gameurl = kGameUrl;
        l.feedbackmail = kMail;
        l.developerpage = kDeveloper;
        l.othergame1 = kOther1;
        l.othergame2 = kOther2;
        real_ = std::make_shared<game::GamePrompts>(game());
        game::registerCarSelectionScenes(game(), real_);
    }

    game::ShowRatingPopup& popup() { return real_->popup(); }
    game::Werbung& werbung() { return real_->werbung(); }
    // The popup is up in the scene now (its objects are in the current view).
    bool popupshown() { return popup().isopen() && !popup().overlay()->isRemoved(); }

    // The visit on which the rating popup is due (the third of the run).
    void arrivewithpopup() {
        game().globals.sessioncounter = 3;
        arrive();
    }
    // A visit from the second of the run on: the banner slides in and lands 3500 ms after the
    // build; the advance waits for that.
    void arrivewithbanner() {
        game().globals.werbecounter = 1;
        arrive();
        ASSERT_TRUE(h_->advanceUntil([&] { return werbung().werbeimgbg()->x() > -60.0; }, 5000));
        h_->advance(50);
    }
    // A touch on the banner, began and ended one frame apart at its middle.
    void tapbanner() { tapObject(werbung().werbeimgbg()); }
    // A touch on star n, began and ended in consecutive frames.
    void tapstar(int n) { tapObject(popup().star(n)); }

    // Alerts shown so far.
    std::size_t alerts() { return h_->alertsShown().size(); }
    const eng::AlertRecord& lastalert() { return h_->alertsShown().back(); }
    std::size_t links() { return h_->linksOpened().size(); }
    bool alertopen() { return h_->platform().alerts().isOpen(); }

    std::shared_ptr<game::GamePrompts> real_;
};

}  // namespace promptstest
