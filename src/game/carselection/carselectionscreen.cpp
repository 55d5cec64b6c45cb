#include "game/carselection/carselectionscreen.hpp"

#include <algorithm>
#include <array>

#include "game/shell/backgroundtrack.hpp"
#include "game/shell/channelplan.hpp"
#include "game/shell/startup.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace sn = scenenames;

namespace {

// The visits (by sessioncounter after its rise) on which the rating popup opens.
constexpr std::array<int, 4> kPopupVisits = {4, 9, 16, 22};
constexpr double kChooseMoveDelayMs = 10.0;

}  // namespace

carselectionscreen::carselectionscreen(Game& game, std::shared_ptr<CarSelectionPrompts> prompts)
    : game_(game),
      L(game.loader<loadcarselectionstuff>(loadcarselectionstuff::kName)),
      kit_(game, *this, sn::carselectionscreen, &L),
      prompts_(prompts ? std::move(prompts) : std::make_shared<NoPrompts>()) {}

carselectionscreen::~carselectionscreen() = default;

// [SECTION] Scene events

void carselectionscreen::create() { game_.collectgarbage(); }

void carselectionscreen::show(eng::ScenePhase phase) {
    Globals& g = game_.globals;
    if (phase == eng::ScenePhase::Will) {
        kit_.setreturnto();
        startphysicsworld(game_);
        game_.stashTimer(game_.delay(1, [game = &game_] { game->collectgarbage(); }, 1, visitScope()));
        ++g.sessioncounter;
        game_.stamptimewithoutpush();

        L.loadstuff(game_, view());
        carousel_ = std::make_unique<Carousel>(game_, L, visitScope());
        carousel_->build(view());
        carousel_->onchoose = [this] { choose(); };
        // The start-wash button stands above the cars, the gui above it, the hand above all.
        if (auto button = obj("btn_startwash")) view()->insert(button);
        if (auto gui = L.groups.get("gui")) gui->toFront();
        if (auto hand = obj("hand")) hand->toFront();
        game_.collectgarbage();

        ++g.werbecounter;
        prompts_->showwerbung(view());
        if (g.werbecounter >= 2 && g.werbungon == 1) slidewerbung();
        return;
    }

    // A black cover a wash scene's iris exit left over the transit would hide this scene (and
    // the hub after it) when the back key brought the player here during that exit.
    game_.removeblackrect();

    const int chosen = game_.state.selectedcar;
    if (chosen >= 2 && chosen <= carousel_->count())
        carousel_->jumptocar(chosen);
    else
        carousel_->raisebutton(250.0);

    if (auto sky = obj("sky")) {
        sky->addTouchListener(
            "skytouch",
            [this](eng::TouchEvent& e) {
                if (e.phase == eng::TouchPhase::Began) game_.stamptimewithoutpush();
                return true;
            },
            visitScope());
    }
    carousel_->listen();
    kit_.adderrorlistener();

    // The ambient track from its beginning, whatever the hub's speaker chose.
    backgroundtrack(game_, Track::NatureNoise);

    kit_.opengaragedoor([this] { activateselection(); });
    kit_.purgescenes();

    if (std::find(kPopupVisits.begin(), kPopupVisits.end(), g.sessioncounter) != kPopupVisits.end())
        prompts_->showratingpopup(view());
}

void carselectionscreen::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    kit_.hidecleanup({}, [this] {
        if (carousel_) carousel_->cancellastcartween();
    });
}

void carselectionscreen::destroy() {
    kit_.destroycleanup([this] {
        prompts_->deletewerbung();
        if (carousel_) carousel_->remove();
    });
}

// [SECTION] Start of play

void carselectionscreen::activateselection() {
    // The kit has set the curtain's alpha to 0, activeScreen and the gate.
    active_ = true;
    startselection();
    attachbuttons();
}

void carselectionscreen::startselection() {
    showswipehint();
    kit_.idlecheck(kIdlePeriodMs, [this] { showswipehint(); });
    stars_ = std::make_unique<SkyStars>(game_, L.stars(), starband(sn::carselectionscreen), visitScope());
    stars_->start();
}

void carselectionscreen::attachbuttons() {
    auto handler = [this](eng::TouchEvent& e) {
        return kit_.buttongate(e, [this](const std::string& name) { return action(name); });
    };
    for (const char* key : {"btn_back", "btn_startwash", "btn_info"})
        if (auto control = obj(key)) control->addTouchListener("buttongate", handler, visitScope());
}

ButtonAction carselectionscreen::action(const std::string& name) {
    // Without a click sound an accepted press only reopens the gate.
    if (!game_.engine.audio().isLoaded(L.sounds.get("clicksound"))) return ButtonAction::unhandled();
    std::string target;
    if (name == "backtomenu") target = sn::gamescreen;
    if (name == "startwash") target = sn::prewash;
    if (name == "info") target = sn::infoscreen;
    if (target.empty()) return ButtonAction::unhandled();
    ButtonAction a = ButtonAction::move(target);
    // The curtain starts to drop with the click, and the car in front is stored with it.
    a.waitforclick = false;
    a.run = [this] { carousel_->storeselection(); };
    return a;
}

void carselectionscreen::choose() {
    game_.state.buttonsactive = 0;
    eng::AudioSystem& audio = game_.engine.audio();
    const eng::PlayHandle click = audio.play(
        L.sounds.get("clicksound"), channelplan::click, 0, eng::AudioSystem::kNoCut, 0.0,
        [this](bool) {
            game_.stashTimer(game_.delay(
                kChooseMoveDelayMs,
                [this] {
                    // The car in front now is the one washed (a swipe after the tap still counts).
                    carousel_->storeselection();
                    kit_.closegaragedoor(sn::prewash);
                },
                1, visitScope()));
        },
        visitScope());
    if (!click) {
        // Nothing would ever start the move: drop the choice so the buttons stay alive.
        game_.state.buttonsactive = 1;
        return;
    }
    L.soundplay["click"] = click;
}

// [SECTION] Hint and banner

void carselectionscreen::showswipehint() {
    if (hintbusy_) return;
    const eng::ObjectRef hand = obj("hand");
    if (!hand || hand->isRemoved()) return;
    hintbusy_ = true;
    auto step = [this, hand](std::initializer_list<eng::PropValue> props, double timeMs, double delayMs,
                             std::function<void()> done) {
        game_.stashTransition(game_.engine.tweens().to(hand, props,
                                        {.timeMs = timeMs,
                                         .delayMs = delayMs,
                                         .easing = ez::inOutQuad,
                                         .onComplete = std::move(done),
                                         .scope = visitScope()}));
    };
    step({{Prop::Alpha, 1.0}}, 400, 20, [this, step, hand] {
        step({{Prop::X, 0.35 * W}}, 1000, 300, [this, step, hand] {
            step({{Prop::Alpha, 0.0}}, 400, 20, [this, hand] {
                hintbusy_ = false;
                hand->setX(carselectionlayout::kHandX);
            });
        });
    });
}

void carselectionscreen::slidewerbung() {
    const eng::ObjectRef banner = prompts_->werbeimgbg();
    const eng::RectRef& edge = game_.globals.blackborder_left;
    if (!banner || banner->isRemoved() || !edge) return;
    eng::TweenManager& tweens = game_.engine.tweens();
    auto landed = [this] {
        const eng::SpriteRef icon = prompts_->icons();
        if (!icon || icon->isRemoved()) return;
        game_.stashTransition(game_.engine.tweens().to(icon, {{Prop::Alpha, 1.0}},
                                                       {.timeMs = 800,
                                                        .delayMs = 1,
                                                        .easing = ez::inQuad,
                                                        .onComplete = [icon] { icon->play(); },
                                                        .scope = visitScope()}));
    };
    game_.stashTransition(tweens.to(
        banner, {{Prop::X, edge->x()}},
        {.timeMs = 2000, .delayMs = 1500, .easing = ez::inQuad, .onComplete = landed, .scope = visitScope()}));
}

// [SECTION] Registration

void registerCarSelectionScenes(Game& game, std::shared_ptr<CarSelectionPrompts> prompts) {
    Game* g = &game;
    game.engine.scenes().registerScene(sn::carselectionscreen, [g, prompts] {
        return std::make_unique<carselectionscreen>(*g, prompts);
    });
}

}  // namespace game
