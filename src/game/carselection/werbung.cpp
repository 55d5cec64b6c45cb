/*
 * Places a promotion picture and its icon beyond the left screen edge and turns a tap on it into a
 * squeak, an addition question and, on the right answer, an opened link. showwerbung draws the
 * variant and link and arms the touch listener after a delay; tap marks the banner busy and has
 * bannergate called once the squeak ends, and the alert's answer frees the banner again. Each
 * build has its own Banner state and Scope, whose token the timers, the listener and the squeak's
 * callback carry, so closing the scope cuts them off together. deletewerbung takes a build down
 * and belongs before the next showwerbung, which does not remove the earlier picture and icon.
 */
#include "game/carselection/werbung.hpp"

#include <algorithm>

namespace game {

namespace {

// Every row as it stands; "en" first, for every code without a row.
constexpr GateTexts kGateTexts[] = {
    {"en", "Please solve this to enter the parent area", "Exit"},
    {"de", "Bitte lösen Sie diese Aufgabe, für den Elternbereich", "Verlassen"},
    {"fr", "contrôle parental", "quitter"},
    {"it", "controllo parentale", "uscire"},
    {"es", "control parental", "salida"},
    {"pt", "controlo parental", "sair"},
    {"da", "forældrekontrol", "afslutte"},
    {"nl", "ouderlijke controle", "uitgang"},
    {"fi", "lapsilukko", "poistua"},
    {"el", "γονικού ελέγχου", "έξοδος"},
    {"id", "kontrol orangtua", "keluar"},
    {"ja", "ペアレンタルコントロール", "終了する"},
    {"ko", "부모의 통제", "출구"},
    {"ms", "kawalan ibu bapa", "keluar"},
    {"no", "foreldrekontroll", "avslutter"},
    {"ru", "Родительский контроль", "выход"},
    {"zh", "家长控制", "出口"},
    {"sv", "föräldrakontroll", "avsluta"},
    {"th", "การควบคุมผู้ปกครอง", "ทางออก"},
    {"tr", "ebeveyn kontrolü", "çıkmak"},
    {"vi", "kiểm soát của cha mẹ", "ra"},
};

constexpr double kArmMs = 600.0;
constexpr double kNewGameMs = 2600.0;  // after the arming: 3200 ms after the build
// The pause between the end of the squeak and the alert.
constexpr double kGateMs = 50.0;

// The two kinds of banner: all games (variants 1 and 5), one game (2, 3 and 4).
struct Look {
    // w and h are the size before scale is applied: the one-game artwork of 214 x 194 at 0.6 is
    // drawn about 128 x 116.
    const char* picture;
    const char* picture_de;
    double w, h, scale;
    double iconx, icony;  // the icon's centre from the artwork's left edge and the screen bottom
};
constexpr Look kAllGames{"werbung/werbeimg.png", "werbung/werbeimg_de.png", 73, 86, 1.0, 29, 29};
constexpr Look kOneGame{"werbung/werbeimg2.png", "werbung/werbeimg2_de.png", 214, 194, 0.6, 84, 40};

bool onegame(int variant) { return variant >= 2 && variant <= 4; }

const char* sequencefor(int variant) {
    switch (variant) {
        case 2: return "fernlark";
        case 3: return "wobblestone";
        case 4: return "pipkin";
        default: return "iconanim";
    }
}

// Variants 1, 4 and 5 share the developer page; variant 4 differs from the other two in its
// artwork and icon, not in its link.
std::string linkfor(int variant, const Links& links) {
    if (variant == 2) return links.othergame1;
    if (variant == 3) return links.othergame2;
    return links.developerpage;
}

// The names must match what sequencefor returns. The three one-game icons are single-frame
// sequences, so each shows one fixed frame of the sheet, while "iconanim" runs through 27 entries,
// with frame 24 in it three times.
std::vector<eng::Sequence> iconsequences() {
    auto still = [](const char* name, int frame) {
        return eng::Sequence{.name = name, .frames = {frame}, .timeMs = 60000, .loopCount = 0, .sheet = nullptr};
    };
    return {eng::Sequence{.name = "iconanim",
                          .frames = {6, 7, 8, 17, 19, 24, 20, 22, 1, 24, 25, 2, 3, 4,
                                     5, 9, 10, 11, 12, 13, 14, 15, 16, 18, 21, 23, 24},
                          .timeMs = 60000,
                          .loopCount = 0,
                          .sheet = nullptr},
            still("fernlark", 5), still("wobblestone", 1), still("pipkin", 8)};
}

}  // namespace

// [SECTION] Gate

const GateTexts& gatetexts(const std::string& code) {
    // The compare is exact, so callers normalise the code first. A code such as "pl", which has no
    // row, runs through the loop and gets row 0; that is why the English row must stay at the
    // front.
    for (const GateTexts& t : kGateTexts)
        if (code == t.code) return t;
    return kGateTexts[0];
}

const std::string& BannerGate::gatelanguage() {
    if (!fixed_) {
        // What is kept is the key of the row found, not the locale itself: a locale "pl" is stored
        // as "en". Later changes of the system language no longer matter.
        fixed_ = true;
        gatelanguage_ = gatetexts(eng::normaliseLanguage(game_.engine.platform().language())).code;
    }
    return gatelanguage_;
}

int BannerGate::bannergate(std::string link, std::function<void()> onbutton) {
    eng::Random& rng = game_.engine.random();
    // This is the engine's shared generator, so the seed also decides what other users draw
    // afterwards. Two gates within the same whole second ask the same question.
    rng.seed(static_cast<double>(game_.wholeseconds()));
    rng.random();
    // The number drawn is both the question and the position of its right button: 1 asks 20 + 30
    // and is answered by button 1 (50), 2 asks 40 + 30 and is answered by button 2 (70).
    // Reordering the buttons below would break the comparison in the callback.
    const int question = static_cast<int>(rng.random(1, 2));
    const GateQuestion& q = kGateQuestions[question - 1];
    const GateTexts& t = gatetexts(gatelanguage());
    std::string title = std::string(t.title) + " " + std::to_string(q.a) + " + " + std::to_string(q.b) + " = ?";
    // The callback captures the game, not this gate, and is tied to the game's life token for the
    // same reason: it may run long after the call.
    Game* game = &game_;
    game_.engine.platform().showAlert(
        std::move(title), "",
        {std::to_string(kGateQuestions[0].sum()), std::to_string(kGateQuestions[1].sum()), t.exit},
        [game, link = std::move(link), question, onbutton = std::move(onbutton)](int button) {
            if (button < 1 || button > 3) return;  // closed without a button: nothing changes
            // Runs for a wrong sum and for exit too, and before the link opens, so the banner
            // takes taps again whatever the answer was.
            if (onbutton) onbutton();
            if (button == question) game->engine.platform().openUrl(link);
        },
        game_.lifetoken());
    return question;
}

// [SECTION] Banner

Werbung::~Werbung() {
    // Timers, listener and squeak callback capture this, so their scope must end before the
    // members go. It is null when no banner was ever built.
    if (generation_) generation_->close();
}

// Needs an open generation_, so it may be called only once showwerbung has made one. The handle is
// kept so that deletewerbung can cancel the call.
void Werbung::later(double ms, std::function<void()> fn) {
    bannertimers_.push_back(game_.delay(ms, std::move(fn), 1, generation_->token()));
}

// Handles of calls that already ran stay in the list until the next build or deletion, so the live
// ones are counted instead of taking the list's size.
std::size_t Werbung::pendingtimers() const {
    return static_cast<std::size_t>(std::count_if(bannertimers_.begin(), bannertimers_.end(), [this](eng::TimerHandle h) {
        return game_.engine.timers().isLive(h);
    }));
}

void Werbung::showwerbung(const eng::GroupRef& group) {
    eng::Engine& engine = game_.engine;
    // The old scope closes before any member is replaced; otherwise a late call of the earlier
    // build would act on the new picture and state through this.
    if (generation_) generation_->close();
    generation_ = std::make_unique<eng::Scope>();
    banner_ = std::make_shared<Banner>();
    bannertimers_.clear();
    iconsheet_ = nullptr;
    // The gate's language is the locale's as the first banner of the run finds it.
    gate_.gatelanguage();

    squeezeSound_ = engine.audio().load("werbung/squeeze-toy-1.wav");
    newgameavailable_ = engine.audio().load("werbung/Sounds_NewGameAvailable.wav");

    bannervariant_ = static_cast<int>(engine.random().random(1, 5));
    const bool german = eng::normaliseLanguage(engine.platform().interfaceLanguage()) == "de";
    const Look& look = onegame(bannervariant_) ? kOneGame : kAllGames;
    bannerlink_ = linkfor(bannervariant_, game_.links);

    const double bottom = H - game_.soY();
    werbeimgbg_ = game_.newImage(group, german ? look.picture_de : look.picture, look.w, look.h);
    werbeimgbg_->name = "werbeimgbg";
    werbeimgbg_->setScale(look.scale, look.scale);
    werbeimgbg_->setAnchor(0.0, 1.0);
    // The anchor is the lower left corner, so the full unscaled width is taken off. The all-games
    // picture ends exactly at the screen edge; the one-game picture starts 214 to the left, is
    // 128.4 wide and ends 85.6 short of it.
    werbeimgbg_->setPosition(game_.soX() - look.w, bottom);

    const eng::RectRef& border = game_.globals.blackborder_left;
    // Without a left border object, the edge is worked out from an artwork centred on the screen.
    // The icon is placed from this edge, at its final spot and not beside the hidden picture, so
    // alpha 0 is what hides it.
    const double edge = border ? border->x() : W / 2.0 - artworkHalfWidth;
    iconsheet_ = engine.newImageSheet("werbung/werbeiconsheet.png", 48, 48, 25, 240, 240);
    icons_ = engine.newSprite(group, iconsheet_, iconsequences(), 48, 48);
    icons_->name = "icons";
    icons_->setSequence(sequencefor(bannervariant_));
    icons_->setPosition(edge + look.iconx, bottom - look.icony);
    icons_->setAlpha(0.0);
    // A touch on the icon is a touch on the picture below it.
    icons_->setTouchEnabled(false);

    const std::shared_ptr<Banner> banner = banner_;
    // Decided at build time: a change of the counter during the delays has no effect on this
    // banner's announcement.
    const bool newgame = onegame(bannervariant_) && game_.globals.werbecounter >= 2;
    later(kArmMs, [this, banner, newgame] {
        banner->armed = true;
        // The listener is added only now, so touches before the arming never reach tap.
        werbeimgbg_->addTouchListener(
            "werbung", [this](eng::TouchEvent& e) { return tap(e); }, generation_->token());
        if (newgame)
            later(kNewGameMs, [this] { newgameplay_ = game_.engine.audio().play(newgameavailable_, 0); });
    });
}

bool Werbung::tap(eng::TouchEvent& e) {
    // Every touch ends here, so the sky below never stamps the idle clock for it.
    const std::shared_ptr<Banner> banner = banner_;
    // From the release of one tap until the gate's answer, further touches are swallowed without a
    // second squeak or alert.
    if (banner->active) return true;
    eng::TouchDispatcher& touches = game_.engine.touches();
    if (e.phase == eng::TouchPhase::Began) {
        // Focus sends the rest of this touch here even if the finger slides off the picture, so
        // the release is not lost.
        touches.setFocus(werbeimgbg_, e.id);
        banner->isFocus = true;
        return true;
    }
    const bool release = e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled;
    // Moves end here, and so does a release whose start this banner did not see. A cancelled touch
    // counts as a release, and where the finger lifts is not checked.
    if (!release || !banner->isFocus) return true;
    banner->active = true;
    touches.setFocus(nullptr);
    banner->isFocus = false;

    // Link and state are copied into the callbacks, so the question that follows belongs to the
    // banner tapped, whatever the members hold by then.
    const std::string link = bannerlink_;
    auto asklater = [this, banner, link] {
        later(kGateMs, [this, banner, link] { gate_.bannergate(link, [banner] { banner->active = false; }); });
    };
    squeezeplay_ = game_.engine.audio().play(squeezeSound_, 0, 0, eng::AudioSystem::kNoCut, 0.0,
                                             [asklater](bool) { asklater(); }, generation_->token());
    // A squeak that cannot play would never end: ask at once rather than leave the banner dead.
    if (!squeezeplay_) asklater();
    return true;
}

void Werbung::deletewerbung() {
    eng::AudioSystem& audio = game_.engine.audio();
    // Only the banner's own plays; a channel another sound took meanwhile plays on.
    audio.stop(squeezeplay_);
    audio.stop(newgameplay_);
    squeezeplay_ = newgameplay_ = {};
    // Newest first; handles of calls that already ran are in the list as well.
    for (auto it = bannertimers_.rbegin(); it != bannertimers_.rend(); ++it) game_.safeCancelTimer(*it);
    bannertimers_.clear();
    // An end of the squeak reported after this brings no gate.
    if (generation_) generation_->close();
    // Disposal comes after both plays were stopped. The handles are emptied so that the accessors
    // do not hand out a disposed sound.
    for (eng::SoundHandle* s : {&squeezeSound_, &newgameavailable_}) {
        if (audio.isLoaded(*s)) audio.dispose(*s);
        *s = {};
    }
    game_.safeRemoveObject(werbeimgbg_);
    game_.safeRemoveObject(icons_);
}

}  // namespace game
