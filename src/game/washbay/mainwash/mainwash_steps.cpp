// The main wash's step machine: the confirming tap on a lit step button (`actionlistener`) and
// `startaction`, which recolours the rings, enlarges the confirmed button and sets up the next
// step. The hand-tool set-ups (rim brush, sponge with its bucket, dryer, star polisher) are here;
// the automatic steps are called through their hooks (mainwash.hpp, "Step hooks").
#include "engine/app/engine.hpp"
#include "engine/physics/body_binding.hpp"
#include "game/shell/channelplan.hpp"
#include "game/washbay/mainwash/mainwash.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;
namespace look = mainwashlook;

namespace {

constexpr double kButtonTweenMs = 350.0;
constexpr double kToolFadeMs = 150.0;
constexpr double kBucketSlideMs = 800.0, kBucketSoundCutMs = 799.0;
constexpr double kBobMs = 1200.0, kBobDelayMs = 10.0, kBob = 10.0;
constexpr double kSplashTestMs = 760.0, kSplashStopMs = 1600.0, kToolBackMs = 1200.0;

void tint(const StepButton& b, const eng::Color& c) {
    if (b.top) b.top->setFillColor(c);
    if (b.below) b.below->setFillColor(c);
}

}  // namespace

// The step is not stored but read from the `finished` flags, where the first gap wins: with
// buttons 1 and 2 finished it is 3, with all seven it is 8. Setting a flag therefore moves the
// touch routing on at once, before startaction has run.
int mainwash::step() const {
    for (int n = 1; n <= 7; ++n)
        if (!L.buttons[n - 1].finished) return n;
    return 8;
}

// [SECTION] The confirming tap

bool mainwash::actionlistener(int n, eng::TouchEvent& event) {
    // `n` runs from 1 to 7 and is used as index n - 1 without a check. Began puts the tool and the
    // hose out of sight; the step is confirmed on release.
    const eng::SpriteRef& tool = L.toolsprite;
    auto hidegroups = [this] {
        if (!L.hose) return;
        L.hose->toolGroup->setVisible(false);
        L.hose->hoseGroup->setVisible(false);
    };
    switch (event.phase) {
        case eng::TouchPhase::Began:
            setbodytype(tool, true);
            hidegroups();
            if (tool) tool->setAlpha(0.0);
            return false;
        case eng::TouchPhase::Moved:
            setbodytype(tool, true);
            return false;
        case eng::TouchPhase::Ended:
        case eng::TouchPhase::Cancelled:
            // A cancelled touch confirms the step just like a lifted finger.
            break;
    }
    hidegroups();
    if (tool) tool->setAlpha(0.0);
    StepButton& b = L.buttons[n - 1];
    // The flag lets one release through. It is set before the click sound, so for the current step
    // step() already answers n + 1 while startaction(n) waits for the sound to end.
    if (!b.finished) {
        b.finished = true;
        b.group->removeTouchListener("actionlistener");
        switch (n) {
            case 4:
                if (tool) tool->setY(-2.0 * H);
                break;
            case 5:
                if (L.hose) L.hose->hoseGroup->removeTouchListener("tooltouch");
                if (tool) tool->setVisible(false);
                break;
            case 6:
                if (L.hose) L.hose->hoseGroup->removeTouchListener("tooltouch");
                // Button 6 also puts the tool back at its rest place, because button 4 had parked
                // it at y = -2H.
                [[fallthrough]];
            case 7:
                if (tool) {
                    tool->setVisible(true);
                    tool->setPosition(look::toolX, look::toolY);
                }
                break;
            default:
                break;
        }
        // The next step is set up when the click has played; a click that cannot play never
        // holds the wash up.
        const eng::PlayHandle click = play("clicksound", channelplan::click, 0, -1.0, [this, n](bool) { startaction(n); });
        if (!click) startaction(n);
    }
    setbodytype(tool, true);
    return false;
}

// [SECTION] startaction

void mainwash::startaction(int n) {
    // Button n is the one just confirmed, so this prepares step n + 1: startaction(1) brings out
    // the rim brush that step 2 uses. Cases 1 to 4 finish their set-up when the button has grown,
    // 5 to 7 do theirs at once.
    if (n < 1 || n > 7) return;
    tint(L.buttons[n - 1], look::orange);
    if (n >= 2) tint(L.buttons[n - 2], look::violet);
    const double s0 = look::buttonscale, s1 = look::buttonscalelast;
    if (n >= 2) tween(L.buttons[n - 2].group, {{Prop::XScale, s0}, {Prop::YScale, s0}}, kButtonTweenMs, 0.0, ez::inQuad);
    auto enlarge = [this, n, s1](std::function<void()> done) {
        return tween(L.buttons[n - 1].group, {{Prop::XScale, s1}, {Prop::YScale, s1}}, kButtonTweenMs, 0.0, ez::inQuad,
                     std::move(done));
    };
    const eng::SpriteRef& tool = L.toolsprite;
    auto hidegroups = [this] {
        if (!L.hose) return;
        L.hose->toolGroup->setVisible(false);
        L.hose->hoseGroup->setVisible(false);
        L.hose->toolGroup->setAlpha(0.0);
    };

    switch (n) {
        case 1:  // rim brush
            enlarge([this, tool, hidegroups] {
                if (L.hose) L.hose->hoseGroup->removeTouchListener("tooltouch");
                hidegroups();
                // The lambda holds its own reference, so the sprite object lasts through the 350
                // ms tween, but it may have been removed from the display meanwhile.
                if (!tool || tool->isRemoved()) return;
                // Transparent before visible, so the brush fades in without a flash. The back
                // button listens again after 350 + 150 = 500 ms.
                tool->setAlpha(0.0);
                tool->setPosition(look::toolX, look::toolY);
                tool->setVisible(true);
                setbodytype(tool, true);
                tween(tool, {{Prop::Alpha, 1.0}}, kToolFadeMs, 0.0, ez::inOutQuad, [this] { bereitetool(); });
            });
            break;
        case 2:  // sponge and bucket
            if (tool) {
                tool->setAlpha(0.0);
                tool->removeTouchListener("tooltouch");
                // soundlistener picks the sound by this name: "Tool 3" selects the `wisch` row.
                // tooltouch does not drag that name, which leaves moving the sponge to parttouch.
                tool->name = "Tool 3";
            }
            enlarge([this, tool] {
                if (!tool || tool->isRemoved()) return;
                // The sponge is held still at its rest place until the bucket stands below;
                // bucketarrived then lets it fall.
                setbodytype(tool, false);
                tool->setPosition(look::toolX, look::toolY);
                if (S.eimercheck == 0) bringbucket();
                // The number in the sequence is not the one in the name: Tool 3 shows tool_2, Tool
                // 6 tool_3 and Tool 7 tool_4.
                tool->setSequence("tool_2_off");
                tool->setVisible(true);
                tween(tool, {{Prop::Alpha, 1.0}}, kToolFadeMs, 0.0, ez::inOutQuad, [this] { addsomelisteners(); });
            });
            break;
        case 3:  // washing machine
            if (tool) tool->name = "Tool 4";
            beginMachineStep();
            enlarge([this] { beginMachineRing(); });
            break;
        case 4:  // shower
            beginShowerStep();
            enlarge([this] {
                if (L.hose)
                    L.hose->hoseGroup->addTouchListener("tooltouch", [this](eng::TouchEvent& e) { return tooltouch(e); },
                                                        visitScope());
            });
            break;
        case 5:  // steam
            enlarge({});
            endShowerBeginSteam();
            break;
        case 6:  // dryer
            enlarge({});
            if (tool) {
                tool->name = "Tool 6";
                tool->setSequence("tool_3_off");
                tool->setPosition(look::toolX, look::toolY);
            }
            endSteamStep();
            if (tool) {
                tool->addTouchListener("tooltouch", [this](eng::TouchEvent& e) { return tooltouch(e); }, visitScope());
                // actionlistener left the tool at alpha 0, so making it visible would not be
                // enough.
                tool->setAlpha(1.0);
                tool->setVisible(true);
            }
            hidegroups();
            break;
        case 7:  // star polisher
            enlarge({});
            if (tool) {
                tool->name = "Tool 7";
                tool->setSequence("tool_4_off");
                tool->setPosition(look::toolX, look::toolY);
            }
            if (L.foenemitter) {
                // step() is already 8 here, so parttouch no longer stops this emitter on release.
                // It is stopped before it is removed, and the null reference makes later start and
                // stop calls return early.
                L.foenemitter->stop();
                game_.safeRemoveObject(L.foenemitter);
                L.foenemitter = nullptr;
                L.foenActive = false;
            }
            if (tool) {
                tool->setAlpha(1.0);
                tool->setVisible(true);
            }
            hidegroups();
            break;
    }
}

void mainwash::bereitetool() { addsomelisteners(); }

// [SECTION] The sponge's bucket

void mainwash::bringbucket() {
    // Set before the check, so the bucket is sent for once even when its picture is gone.
    S.eimercheck = 1;
    if (!L.eimer || L.eimer->isRemoved()) return;
    L.eimer->setVisible(true);
    play("eimer", channelplan::eimer, 0, kBucketSoundCutMs);
    tween(L.eimer, {{Prop::X, 0.5 * W}}, kBucketSlideMs, 0.0, ez::inQuad, [this] { bucketarrived(); });
}

void mainwash::bucketarrived() {
    // The water surface and the front wall come out over the sponge, where they stand now.
    for (int i : {2, 3}) {
        const eng::ImageRef& pic = L.eimerpics[i];
        if (!pic || pic->isRemoved()) continue;
        // The position is taken in content coordinates before the insert, since under a new parent
        // the same local numbers mean another place.
        const eng::Point at = pic->localToContent(0.0, 0.0);
        view()->insert(pic);
        const eng::Point local = view()->contentToLocal(at.x, at.y);
        pic->setPosition(local.x, local.y);
        pic->toFront();
    }
    // The sponge lands on the water and bobs with it.
    L.spongebarrierActive = true;
    eng::PhysicsWorld& world = game_.engine.physics();
    if (L.toolsprite) {
        const eng::BodyHandle tb = eng::bodyOf(L.toolsprite);
        // A body at rest could fall asleep and stay behind when the tween moves the barrier under
        // it.
        if (world.isAlive(tb)) world.setSleepingAllowed(tb, false);
    }
    if (L.spongebarrier && !L.spongebarrier->isRemoved()) {
        eng::BodyDef def;
        def.type = eng::BodyType::Static;
        def.name = "spongebarrier";
        eng::ShapeMaterial m;
        m.density = 10.0;
        m.friction = 1.0;
        m.bounce = 0.0;
        def.shapes = {eng::ShapeDef::rect(L.spongebarrier->width(), L.spongebarrier->height(), m)};
        game_.engine.addBody(L.spongebarrier, def);
    }
    startspongeswimanim(true);
    // The sponge is released after the barrier has its body; the other way round it could fall
    // through.
    setbodytype(L.toolsprite, true);
    later(kSplashTestMs, [this] {
        const eng::SpriteRef& tool = L.toolsprite;
        if (!tool || tool->isRemoved()) return;
        // The x comparison below is exact, so a sponge shifted sideways by a fraction fails it.
        // With H = 600 the y range is 300 to 480, both ends excluded.
        const eng::Point p = tool->localToContent(0.0, 0.0);
        // Only a sponge that fell straight down splashes.
        if (p.x == 0.5 * W && p.y > 0.5 * H && p.y < 0.8 * H && L.eimersplashemitter) {
            L.eimersplashemitter->toFront();
            L.eimersplashemitter->start();
        }
    });
    later(kSplashStopMs, [this] {
        if (L.eimersplashemitter) L.eimersplashemitter->stop();
    });
    later(kToolBackMs, [this] {
        if (L.toolsprite)
            L.toolsprite->addTouchListener("tooltouch", [this](eng::TouchEvent& e) { return tooltouch(e); },
                                           visitScope());
    });
}

void mainwash::startspongeswimanim(bool down) {
    if (!L.spongebarrierActive || !L.spongebarrier || L.spongebarrier->isRemoved()) return;
    // Each leg starts from the present y and swaps direction: 400, 410, 400 and so on, one leg
    // every 1210 ms with the delay. The handles are kept so that spongeleaves can cancel the
    // running leg.
    const double y = L.spongebarrier->y() + (down ? kBob : -kBob);
    S.spongetrans.push_back(tween(L.spongebarrier, {{Prop::Y, y}}, kBobMs, kBobDelayMs, ez::inOutQuad,
                                  [this, down] { startspongeswimanim(!down); }));
}

void mainwash::spongeleaves() {
    // Cleared first, so the end of a leg cannot start another while the handles are being
    // cancelled.
    L.spongebarrierActive = false;
    eng::PhysicsWorld& world = game_.engine.physics();
    if (L.toolsprite) {
        const eng::BodyHandle tb = eng::bodyOf(L.toolsprite);
        if (world.isAlive(tb)) world.setSleepingAllowed(tb, false);
    }
    eng::TweenManager& tweens = game_.engine.tweens();
    for (auto it = S.spongetrans.rbegin(); it != S.spongetrans.rend(); ++it) {
        tweens.cancel(*it);
        *it = {};
    }
    if (L.spongebarrier) eng::removeBody(L.spongebarrier);
    if (!L.eimer || L.eimer->isRemoved()) return;
    // This undoes bucketarrived: both pictures go back into the bucket and slide out with it,
    // picture 3 in front again.
    for (int i : {2, 3}) {
        const eng::ImageRef& pic = L.eimerpics[i];
        if (!pic || pic->isRemoved()) continue;
        L.eimer->insert(pic);
        pic->setPosition(0.0, 0.0);
        pic->toFront();
    }
    play("eimer", channelplan::eimer, 0, 800.0);
    // The target lies one picture width left of soX(): with soX() at 0 and a width of 128 it is x
    // = -128. A null picture reference also gives 128.
    const double w = L.eimerpics[0] ? L.eimerpics[0]->width() : 128.0;
    tween(L.eimer, {{Prop::X, 0.0 + game_.soX() - w}}, 700.0, 0.0, ez::inQuad, [this] {
        if (L.eimer) L.eimer->setVisible(false);
    });
}

}  // namespace game
