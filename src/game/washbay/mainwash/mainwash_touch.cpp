// The main wash's touch routing. The tool sprite and the hose group lie over the car and pass every
// touch on (`tooltouch`); the car's areas and the background handle it (`parttouch`), which acts by
// the step of the moment and hands counted moves to `toolcontact`, the dispatcher to the steps'
// own `toolaction`.
#include "engine/app/engine.hpp"
#include "game/shell/channelplan.hpp"
#include "game/washbay/mainwash/mainwash.hpp"

namespace game {

namespace {

constexpr double kNozzleW = 128.0, kNozzleH = 64.0;
constexpr double kShowerStep = 0.5;
constexpr double kPopMs = 180.0, kPopGoneMs = 550.0;

bool ended(const eng::TouchEvent& e) {
    return e.phase == eng::TouchPhase::Ended || e.phase == eng::TouchPhase::Cancelled;
}

// A step's working emitter and its "it runs" flag.
void startemitter(const eng::EmitterRef& e, bool& active) {
    // The flag belongs to the caller and keeps repeated moves from restarting an emitter that
    // runs; without an emitter it stays as it was.
    if (active || !e) return;
    e->start();
    active = true;
}
void stopemitter(const eng::EmitterRef& e, bool& active) {
    if (!active || !e) return;
    e->stop();
    active = false;
}

}  // namespace

// [SECTION] Holding the hose and the tools

void mainwash::holdhose(const eng::TouchEvent& event, bool jump) {
    if (!L.hose || !L.hose->hoseGroup || L.hose->hoseGroup->isRemoved()) return;
    const eng::GroupRef& hose = L.hose->hoseGroup;
    MainWashState::Offset& off = S.hoseoffset;
    // The offset is the nozzle's distance from the finger in content coordinates. A jump sets it
    // outright; otherwise the first move measures it, so the hose does not leap. Nozzle at (500,
    // 300) and finger at (480, 330) give (20, -30); a finger at (490, 330) then puts the nozzle at
    // (510, 300).
    if (jump) off = {true, 0.0, objectYoffset_};
    if (!off.set) {
        const eng::Point p = hose->localToContent(0.0, 0.0);
        off = {true, p.x - event.x, p.y - event.y};
    }
    const eng::Point at = hose->parent() ? hose->parent()->contentToLocal(event.x + off.dx, event.y + off.dy)
                                         : eng::Point{event.x + off.dx, event.y + off.dy};
    L.hose->holdnozzle(at.x, at.y);
}

void mainwash::holdtool(const eng::TouchEvent& event, bool jump) {
    const eng::SpriteRef& tool = L.toolsprite;
    if (!tool || tool->isRemoved()) return;
    MainWashState::Offset& off = S.tooloffset;
    if (jump) off = {true, 0.0, 0.0};
    if (!off.set) {
        const eng::Point p = tool->localToContent(0.0, 0.0);
        off = {true, p.x - event.x, p.y - event.y};
    }
    // The body type is switched before the sprite is placed, otherwise physics would work against
    // the finger.
    setbodytype(tool, false);
    const eng::Point at = tool->parent() ? tool->parent()->contentToLocal(event.x + off.dx, event.y + off.dy)
                                         : eng::Point{event.x + off.dx, event.y + off.dy};
    tool->setPosition(at.x, at.y);
}

void mainwash::jetpoints() {
    if (!L.hose || !L.hose->hoseGroup) return;
    const eng::Point p = L.hose->hoseGroup->localToContent(0.0, 0.0);
    auto place = [this](const eng::ObjectRef& o, double x, double y) {
        if (!o || o->isRemoved() || !o->parent()) return;
        const eng::Point local = o->parent()->contentToLocal(x, y);
        o->setPosition(local.x, local.y);
    };
    // This lies 76.8 left of the nozzle and 19.2 below it, the next one 12.8 left and 1.6 below.
    // poschecker takes `strahlemitter` as the origin of its hit test.
    place(L.strahlemitter, p.x - 0.6 * kNozzleW, p.y + 0.3 * kNozzleH);
    place(L.strahleremitter, p.x - 0.1 * kNozzleW, p.y + 0.025 * kNozzleH);
}

void mainwash::wateroff() {
    if (L.hose) L.hose->wateroff();
    if (L.strahleremitter) L.strahleremitter->stop();
}

// [SECTION] parttouch

bool mainwash::parttouch(eng::TouchEvent& event) {
    if (game_.globals.machinedragged || !event.target) return true;
    const std::string id = event.target->name;
    const bool oncar = iscarpart(id);
    const int s = step();
    const eng::SpriteRef& tool = L.toolsprite;

    if (s == 1) {
        // The place is judged before the phase: a finger lifted over the car first turns the water
        // on here and then off in the release branch, so the two blocks must keep their order.
        if (oncar) {
            if (L.hose) L.hose->wateron();
            jetpoints();
            if (L.strahleremitter) L.strahleremitter->start();
            setbodytype(L.hose ? L.hose->hoseGroup : nullptr, false);
        } else {
            wateroff();
            toolcontact(id, false);
        }
        if (event.phase == eng::TouchPhase::Began) {
            holdhose(event, true);
            jetpoints();
        } else if (event.phase == eng::TouchPhase::Moved) {
            holdhose(event, false);
            // toolcontact has no case for step 1, so this arms the contact and stamps the time;
            // the dirt itself is worked by poschecker.
            toolcontact(id, true);
            game_.stamptimewithoutpush();
        } else {
            wateroff();
            toolcontact(id, false);
            S.hoseoffset = {};
        }
        return true;
    }

    if (s == 5) {
        if (oncar) {
            setbodytype(L.hose ? L.hose->hoseGroup : nullptr, false);
        } else {
            toolcontact(id, false);
            if (L.hose) L.hose->watertimer.cancelrunning();
        }
        if (event.phase == eng::TouchPhase::Began) {
            holdhose(event, true);
            if (L.showeremitter) L.showeremitter->start();
        } else if (event.phase == eng::TouchPhase::Moved) {
            // The hose moves first, because the ring fill below reads the nozzle's position. A
            // finger that rests fills nothing.
            holdhose(event, false);
            dobuttonfillwhileshowering();
            toolcontact(id, true);
            game_.stamptimewithoutpush();
        } else {
            if (L.showeremitter) L.showeremitter->stop();
            toolcontact(id, false);
            wateroff();
            S.hoseoffset = {};
        }
        return true;
    }

    // Step 6 takes no work by hand, so its touches end here.
    if (s == 6) return true;

    // Steps 2 to 4, 7 and 8: the shown tool under the finger.
    const bool tools = s <= 4;
    if (toolshown()) setbodytype(tool, false);
    if (event.phase == eng::TouchPhase::Began) {
        // A floating sponge does not jump to the finger. The first move measures the offset and
        // picks it up where it floats, and a counted move after that calls spongeleaves.
        if (tools && L.spongebarrierActive) {
            // While the sponge floats, the splash is put away for the rest of the visit.
            if (L.eimersplashemitter) L.eimersplashemitter->setVisible(false);
        } else if (toolshown()) {
            holdtool(event, true);
        }
    } else if (event.phase == eng::TouchPhase::Moved) {
        if (toolshown()) {
            holdtool(event, false);
            toolcontact(id, true);
        }
        game_.stamptimewithoutpush();
    } else if (ended(event)) {
        // On release the tool may fall, its animation goes back to the resting sequence, and the
        // next hold starts with a fresh offset.
        setbodytype(tool, true);
        setToolSequence("off");
        if (tool) tool->pause();
        S.tooloffset = {};
        if (s == 7) stopemitter(L.foenemitter, L.foenActive);
        if (s == 8) stopemitter(L.sternwerferemitter, L.sternwerferActive);
    }
    return true;
}

// [SECTION] tooltouch

bool mainwash::tooltouch(eng::TouchEvent& event) {
    if (!event.target) return false;
    const std::string id = event.target->name;
    // The hose ("Tool 1") and "Tool 2" are moved here; under other names the touch passes through
    // and parttouch does the moving.
    const bool tool1 = id == "Tool 1", tool2 = id == "Tool 2";
    if (event.phase == eng::TouchPhase::Began) {
        // The back button is deaf while a finger holds something, so a drag across it does not
        // leave the scene; the release gives it back.
        removesomelisteners();
        if (toolshown()) setbodytype(L.toolsprite, false);
        if (tool1) holdhose(event, true);
        if (tool2) holdtool(event, true);
    } else if (event.phase == eng::TouchPhase::Moved) {
        if (toolshown()) setbodytype(L.toolsprite, false);
        if (tool1) holdhose(event, false);
        if (tool2) holdtool(event, false);
    } else {
        addsomelisteners();
        if (tool1) {
            wateroff();
            if (L.showeremitter) L.showeremitter->stop();
            // The hose falls 1 ms later (HoseRope holds the nozzle weakly, bound to the visit).
            if (L.hose) L.hose->letgonozzle();
            S.hoseoffset = {};
        }
        if (tool2) {
            // The timer holds the sprite weakly, so a sprite dropped within that 1 ms is not kept
            // alive by it.
            std::weak_ptr<eng::Sprite> weak = L.toolsprite;
            game_.delay(
                1.0,
                [this, weak] {
                    if (auto t = weak.lock()) setbodytype(t, true);
                },
                1, visitScope());
            S.tooloffset = {};
        }
    }
    return false;
}

// [SECTION] toolcontact

void mainwash::toolcontact(const std::string& id, bool moving) {
    // The first move arms and the following ones work: of moves 1, 2 and 3 the step sees 2 and 3.
    // A call with `moving` false disarms, after which one more move is spent on arming.
    if (!moving) {
        S.contactarmed = false;
        return;
    }
    if (!S.contactarmed) {
        S.contactarmed = true;
        return;
    }
    game_.stamptimewithoutpush();
    const eng::SpriteRef& tool = L.toolsprite;
    auto idle = [this, &tool] {
        setToolSequence("off");
        if (tool) tool->pause();
    };
    const bool oncar = iscarpart(id);
    switch (step()) {
        case 2:
            if (id == carpart::tire1 || id == carpart::tire2) toolaction(2, id);
            else idle();
            break;
        case 3:
            // This comes before the car test, so the first counted move sends the bucket away
            // wherever the finger is. spongeleaves clears the flag, so the next move skips it.
            if (L.spongebarrierActive) spongeleaves();
            if (oncar) toolaction(3, id);
            else idle();
            break;
        case 7:
            if (oncar) {
                // toolaction comes first, since dryer() puts the emitter at the tool before it
                // starts blowing.
                toolaction(7, id);
                startemitter(L.foenemitter, L.foenActive);
            } else {
                stopemitter(L.foenemitter, L.foenActive);
                idle();
            }
            break;
        case 8:
            if (id == carpart::body || id == carpart::window) {
                toolaction(8, id);
                // The finish stops the stars for good: they never start again on a finished car.
                if (!S.carfinished) startemitter(L.sternwerferemitter, L.sternwerferActive);
            } else {
                stopemitter(L.sternwerferemitter, L.sternwerferActive);
                idle();
            }
            break;
        default:
            break;
    }
}

// [SECTION] The shower ring

void mainwash::dobuttonfillwhileshowering() {
    if (!L.hose || !L.hose->hoseGroup || L.buttons[4].complete) return;
    const eng::Point p = L.hose->hoseGroup->localToContent(0.0, 0.0);
    // With W = 1000 and H = 700 the nozzle counts from x 100 to 900 and down to y 490.
    if (!(p.y <= 0.7 * H && p.x >= 0.1 * W && p.x <= 0.9 * W)) return;
    advancering(5, kShowerStep);
    // The shower wets the car.
    if (const eng::ObjectRef curtain = L.gfx.get("watercurtain"); curtain && !curtain->isRemoved() &&
                                                                   curtain->y() <= 0.7 * H) {
        // Each move lowers the curtain by 0.5 and stretches it by 0.002, so 100 moves make 50 and
        // 0.2. The wet layers gain 0.0045 and go from 0 to full in 223 moves. Both effects stop
        // once the curtain has sunk past 0.7 H.
        curtain->setYScale(curtain->yScale() + 0.002);
        curtain->setY(curtain->y() + 0.5);
        for (const char* k : {"tirewater_left", "tirewater_right", "waterlayer"})
            if (const eng::ObjectRef wet = L.gfx.get(k); wet && !wet->isRemoved())
                wet->setAlpha(std::min(1.0, wet->alpha() + 0.0045));
    }
    // Tested after the advance, so the move that fills the ring also completes it.
    if (ringfull(5)) completering(5);
}

// [SECTION] Bubble pop

bool mainwash::plopbubbles(eng::TouchEvent& event, const eng::ObjectRef& bubble) {
    if (event.phase != eng::TouchPhase::Began || !bubble || bubble->isRemoved() || !poplatch_) return true;
    // The latch lets one pop run at a time, and without its sound no bubble pops.
    if (game_.globals.machinedragged || poplatch_->busy() || !L.sounds.get("plopsound")) return true;
    if (!poplatch_->play("plopsound", channelplan::plopsound)) return true;
    // Four frames in 180 ms are 45 ms each, played once; the sprite is removed 550 ms after the
    // touch, well after the last frame.
    eng::Sequence plop{.name = "plop", .frames = {1, 2, 3, 4}, .timeMs = kPopMs, .loopCount = 1, .sheet = nullptr};
    eng::SpriteRef pop = game_.engine.newSprite(view(), L.sheets.get("bubbleplop"), {plop}, 64, 64);
    pop->name = "plop";
    pop->setScale(bubble->xScale(), bubble->yScale());
    const eng::Point at = bubble->localToContent(0.0, 0.0);
    pop->setPosition(at.x, at.y);
    pop->play();
    // The bubble is made transparent, not removed, so its slot in the foam list stays filled.
    bubble->setAlpha(0.0);
    later(kPopGoneMs, [this, pop] { game_.safeRemoveObject(pop); });
    return true;
}

}  // namespace game
