/*
 * Runs the garage screen: it builds the view, opens the garage door, then keeps a set of small
 * random animations going and answers the play, shop, laboratory and music controls. show fills
 * the view before the transition and starts listeners and the door after it; scenestart follows
 * once the door is open, records rest positions, starts the loops and attaches the controls last.
 * Each loop is a chain in which the end of one tween starts the next step, and it stops by itself
 * when its object is gone. state.musicon governs the speaker pulse and the notes, and generation
 * counters retire chains left over from before a toggle.
 */
#include "game/hub/gamescreen.hpp"

#include "engine/app/engine.hpp"
#include "engine/core/log.hpp"
#include "game/shell/backgroundtrack.hpp"
#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;

namespace {

// The glints differ in their peak alpha (a factor of random(2, 4)) and their end scale.
struct GlintSpec {
    // Multiplied by a draw from 2 to 4, so 0.01 gives a peak alpha of 0.02 to 0.04 and 0.015 one
    // of 0.03 to 0.06.
    double peakFactor;
    double endScale;
};
constexpr std::array<GlintSpec, 5> kGlints = {{{0.01, 2}, {0.01, 4}, {0.01, 3}, {0.015, 2}, {0.012, 2}}};

// A swing's duration: `factor` x random(lo, hi) ms.
struct SwingTime {
    double factor, lo, hi;
};
// toMinus is the time of the swing to -45 degrees, toPlus that of the swing to 45; firstToMinus
// picks the one the cloud starts with.
struct CloudSwing {
    SwingTime toMinus, toPlus;
    bool firstToMinus;
};
constexpr SwingTime kShort{1, 22000, 32000};
constexpr SwingTime kTwice{2, 16000, 32000};
constexpr SwingTime kThrice{3, 16000, 32000};
// One row per cloud, in order of its number. The first cloud takes 22 to 32 s to reach -45 degrees
// and then 2 x 16 to 2 x 32, that is 32 to 64 s, to reach 45.
constexpr std::array<CloudSwing, 8> kCloudSwings = {{
    {kShort, kTwice, true},
    {kTwice, kThrice, false},
    {kThrice, kTwice, true},
    {kTwice, kThrice, false},
    {kThrice, kTwice, true},
    {kTwice, kThrice, false},
    {kThrice, kTwice, false},
    {kTwice, kShort, true},
}};

constexpr double kNoteSize = 64.0;

// Whether the picture of o shows at a content point: its pixel there is at least half opaque.
// Anything that is not a picture, and a picture without pixels, counts its whole rectangle.
bool showsat(const eng::DisplayObject& o, double x, double y) {
    // Finds which picture, and which rectangle of it, the object currently draws: a sprite's
    // current sheet frame, an image's sheet frame, or an image's whole picture.
    eng::SheetRef sheet;
    eng::PictureRef picture;
    int frame = 1;
    if (const auto* sprite = dynamic_cast<const eng::Sprite*>(&o)) {
        sheet = sprite->currentSheet();
        frame = sprite->frame();
    } else if (const auto* image = dynamic_cast<const eng::Image*>(&o)) {
        sheet = image->sheet();
        picture = image->picture();
        frame = image->sheetFrame();
    } else {
        return true;
    }
    double px = 0, py = 0, pw = 0, ph = 0;
    if (sheet) {
        picture = sheet->picture;
        // When the frame cannot be found the object counts as showing, so a control stays
        // touchable instead of going dead.
        if (!picture || !sheet->frameRect(frame, px, py, pw, ph)) return true;
    } else if (picture) {
        pw = picture->pixelW;
        ph = picture->pixelH;
    }
    if (!picture || !picture->loaded || (!picture->hasPixels() && picture->alpha.empty()) || pw <= 0 || ph <= 0)
        return true;
    const eng::Bounds b = o.localBounds();
    // An object without area has nothing to hit, and the check also keeps the divisions below from
    // dividing by zero.
    if (b.width() <= 0 || b.height() <= 0) return false;
    // Working in local coordinates makes the test follow the object's current position, rotation
    // and scale.
    const eng::Point local = o.contentToLocal(x, y);
    const double u = (local.x - b.xMin) / b.width(), v = (local.y - b.yMin) / b.height();
    // The upper bound is excluded because 1 would land on the first pixel past the rectangle,
    // which on a sheet may belong to the next frame. With px 48 and pw 48, u = 0.5 reads column 72
    // and u just under 1 reads column 95.
    if (u < 0 || u >= 1 || v < 0 || v >= 1) return false;
    return picture->alphaAt(static_cast<int>(px + u * pw), static_cast<int>(py + v * ph)) >= 128;
}

// The object itself counts as inside; a null start gives false.
bool inside(const eng::DisplayObject* o, const eng::DisplayObject& ancestor) {
    for (; o; o = o->parent())
        if (o == &ancestor) return true;
    return false;
}
constexpr double kStartButtonDip = 0.2;

}  // namespace

// L is a reference to the loader the game keeps under this name; kit_ gets its address, so both
// work on the same display objects and sounds.
gamescreen::gamescreen(Game& game)
    : game_(game),
      L(game.loader<loadgamescreenstuff>(loadgamescreenstuff::kName)),
      kit_(game, *this, scenenames::gamescreen, &L) {}

gamescreen::~gamescreen() = default;

// [SECTION] Scene events

void gamescreen::create() { game_.stashTimer(game_.delay(1, [g = &game_] { g->collectgarbage(); })); }

// Called twice per visit. The first phase builds the view and picks the sprite sequences, so that
// all is in place before anything moves; the second sets it in motion.
void gamescreen::show(eng::ScenePhase phase) {
    if (phase == eng::ScenePhase::Will) {
        kit_.setreturnto();
        game_.stamptimewithoutpush();
        game_.globals.sireneOn = false;
        const State& s = game_.state;
        L.loadstuff(game_, view(), s.color_R, s.color_G, s.color_B, s.colorindex1, s.colorindex2);
        auto setseq = [this](const char* key, const char* sequence) {
            // A key that is missing or is not a sprite is passed over.
            if (auto sprite = std::dynamic_pointer_cast<eng::Sprite>(obj(key))) sprite->setSequence(sequence);
        };
        setseq("lab_tube1", "container");
        setseq("lab_tube2", "container");
        setseq("lab_tube1_liquid", "liquid");
        setseq("lab_tube2_liquid", "liquid");
        setseq("labgenerator", "generator");
        setseq("shopcharacter", "chara_standing");
        return;
    }

    for (const char* key : {"lab_tube1", "lab_tube2", "lab_tube1_liquid", "lab_tube2_liquid", "labgenerator",
                            "shopcharacter"})
        if (auto sprite = std::dynamic_pointer_cast<eng::Sprite>(obj(key))) sprite->play();
    applytrackrule();
    kit_.adderrorlistener();
    // The handle is kept because hide removes this listener explicitly.
    carFrame_ = game_.engine.timers().onFrame(
        [this](const eng::FrameEvent& e) {
            L.animcarfunc(e);
        },
        visitScope());
    game_.engine.touches().addScreenListener(
        "touchcarfunc", [this](eng::TouchEvent& e) { return L.touchcarfunc(e); }, visitScope());
    // The loops and the button listeners wait for the door: until the callback runs, the controls
    // of this screen have no touch listener.
    kit_.opengaragedoor([this] { scenestart(); });
    game_.safeRemoveObject(game_.globals.preloadPicture);
    kit_.purgescenes();
}

void gamescreen::hide(eng::ScenePhase phase) {
    if (phase != eng::ScenePhase::Will) return;
    // The first function drops the frame and touch listeners. The second cancels what the scene
    // holds itself: the two play-button tweens and the start timer of the notes are not stashed
    // with the game as those made through tween() are.
    kit_.hidecleanup(
        [this] {
            game_.engine.timers().removeFrameListener(carFrame_);
            game_.engine.timers().removeFrameListener(pressWatch_);
            game_.engine.touches().removeScreenListener("touchcarfunc");
        },
        [this] {
            game_.engine.tweens().cancel(pulseUp_);
            game_.engine.tweens().cancel(pulseDown_);
            game_.safeCancelTimer(noteStart_);
        });
}

void gamescreen::destroy() { kit_.destroycleanup(); }

// [SECTION] Arrival and start of play

void gamescreen::applytrackrule() {
    // The track the speaker chose goes on without a break when it already plays.
    const Track chosen = game_.state.musicon == 1 ? Track::MenuMusic : Track::NatureNoise;
    if (!backgroundtrackplaying(game_, chosen)) backgroundtrack(game_, chosen);
}

void gamescreen::scenestart() {
    eng::AudioSystem& audio = game_.engine.audio();
    L.soundplay["carsound"] = audio.play(L.sounds.get("carsound"), channelplan::carsound, -1);

    // Seeding from whole seconds means that two arrivals in the same second draw the same values
    // from here on.
    reseed();
    for (int i = 0; i < 8; ++i) cloudswing(i, kCloudSwings[i].firstToMinus);

    stars_ = std::make_unique<SkyStars>(game_, L.stars(), starband(scenenames::gamescreen), visitScope());
    stars_->start();

    if (auto chimney = group("chimney")) {
        // The rest values are read once, before the loops below move anything. Each step aims from
        // them and not from the current position, so repeated steps do not add up to a drift.
        chimneyY_ = chimney->y();
        // The squash measures the pictures only (the smoke node has no size of its own).
        eng::Bounds b;
        for (const char* key : {"lab_chimneyhat", "lab_chimney"})
            if (auto o = obj(key)) b.add(o->parentBounds());
        chimneyH_ = b.height();
    }
    if (auto s = obj("sunbeam")) sunbeamX_ = s->x();
    // The middle of the swing lies 8 degrees below the rotation found here. With a draw of 10, the
    // duck goes from 2 degrees above its starting rotation to 18 below it.
    if (auto d = obj("duck")) duckBase_ = d->rotation() - 8.0;
    for (int i = 0; i < 2; ++i)
        if (auto t = group("labtube" + std::to_string(i + 1))) tubeBase_[i] = {t->x(), t->y()};

    // From here on the loops run side by side; each calls itself again through its tweens.
    chimneydown();
    chimneyclose();
    startpulse();
    note1big();
    note2big();
    note3big();
    duckswing(true);
    sunbeamstep();
    for (int n = 0; n < 5; ++n) glint(n);
    tubejiggle(0);
    tubejiggle(1);
    btnpulse();
    rainbowstep();
    speechbubble();

    // The callback holds the game and not the scene, since all it changes is a global flag.
    kit_.idlecheck(kIdlePeriodMs, [g = &game_] { g->globals.sireneOn = true; });
    // Comes last, so a press cannot arrive while the rest positions are still being read.
    attachbuttons();
}

bool gamescreen::seenat(const eng::DisplayObject& control, double x, double y) const {
    // The topmost picture that shows at the point decides: the garage stands in front of both
    // buildings, and the car in front of everything.
    for (const eng::ObjectRef& hit : game_.engine.touches().hitList(x, y))
        if (showsat(*hit, x, y)) return inside(hit.get(), control);
    // No picture shows at the point, only transparent pixels or nothing at all, so the touch is
    // not the control's.
    return false;
}

void gamescreen::attachbuttons() {
    auto handler = [this](eng::TouchEvent& e) {
        return kit_.buttongate(e, [this](const std::string& name) { return action(name); });
    };
    // The buildings take a touch only where the player sees them, so a tap on the garage's
    // walls (drawn over both) never opens the laboratory or the shop, and reaches the car.
    auto building = [this, handler](eng::TouchEvent& e) {
        // Only the start of a touch is tested. Later phases go straight to the gate, so a press
        // that began on the building still gets its release when the finger slides off. Returning
        // false lets the touch go on to what lies below.
        if (e.phase == eng::TouchPhase::Began && e.target && !seenat(*e.target, e.x, e.y)) return false;
        return handler(e);
    };
    // The controls take touches only where something of them shows: a hit-testable shop group
    // would let its speech bubble, at alpha 0 between cycles, catch taps on the sky and the roof.
    for (const eng::ObjectRef& control : {obj("btn_play"), obj("garage_speaker")})
        if (alive(control)) control->addTouchListener("buttongate", handler, visitScope());
    for (const eng::ObjectRef& control : {eng::ObjectRef(group("shop")), eng::ObjectRef(group("laboratory"))})
        if (alive(control)) control->addTouchListener("buttongate", building, visitScope());
}

// [SECTION] Controls

ButtonAction gamescreen::action(const std::string& name) {
    // Without a click sound an accepted press only reopens the gate: no move, no toggle.
    if (!game_.engine.audio().isLoaded(L.sounds.get("clicksound"))) return ButtonAction::unhandled();
    // Play stays on the scene as far as the gate is concerned: the button animation must run
    // first, and startbuttonpress then closes the door towards the car selection itself.
    if (name == "play") return ButtonAction::stay([this] { startpressafterclick(); });
    if (name == "shop") return ButtonAction::move(scenenames::infoscreen);
    if (name == "enterlab") return ButtonAction::move(scenenames::laboratory);
    if (name == "music") return ButtonAction::stay([this] { togglemusic(); });
    return ButtonAction::unhandled();
}

void gamescreen::startpressafterclick() {
    // The press waits for the click. The gate reopens in the sound phase that ends the click; this
    // watch runs later in that same frame and shuts it again, so no touch gets in between.
    const eng::PlayHandle click = L.soundplay.get("click");
    // The handle is copied into the callback, so the watch follows this one click. If the click is
    // not playing at all, the press starts on the watch's first frame.
    pressWatch_ = game_.engine.timers().onFrame(
        [this, click](const eng::FrameEvent&) {
            if (game_.engine.audio().isPlaying(click)) return;
            // Removed before the press starts, or each later frame would start it again.
            game_.engine.timers().removeFrameListener(pressWatch_);
            startbuttonpress();
        },
        visitScope());
}

void gamescreen::startbuttonpress() {
    // Shuts the controls for the whole animation, so a second press cannot ask for another scene
    // while the door is about to close.
    game_.state.buttonsactive = 0;
    game_.globals.activeScreen = false;
    // Keeps btnpulse from starting another round, which would work against the press on the same
    // scale.
    pressing_ = true;
    // Either half of the pulse may be running, so both handles are cancelled.
    game_.engine.tweens().cancel(pulseUp_);
    game_.engine.tweens().cancel(pulseDown_);
    auto button = obj("btn_play");
    // Without a button there is nothing to animate, but the player must still get to the next
    // screen.
    if (!alive(button)) {
        kit_.closegaragedoor(scenenames::carselectionscreen);
        return;
    }
    // The dip is taken from the scale the pulse left behind: a button caught at 1.05 goes down to
    // 0.85, then back to exactly 1.0.
    const double s = button->xScale() - kStartButtonDip;
    tween(button, {{Prop::XScale, s}, {Prop::YScale, s}}, 160, 1, ez::inQuad, [this, button] {
        // The door starts only when the button is back, 1 + 160 + 3 + 160 = 324 ms of tween time
        // after the press.
        tween(button, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, 160, 3, ez::outQuad,
              [this] { kit_.closegaragedoor(scenenames::carselectionscreen); });
    });
}

void gamescreen::togglemusic() {
    eng::TweenManager& tweens = game_.engine.tweens();
    if (game_.state.musicon == 1) {
        backgroundtrack(game_, Track::NatureNoise);
        // No tween is cancelled here: pulse and notes finish the step in hand, see this value at
        // their next one and stop.
        game_.state.musicon = 0;
        tween(obj("garage_speaker"), {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, 200, 1, ez::inOutQuad);
        (void)tweens;
        return;
    }
    // Must be set before startpulse, which gives up at once while musicon is not 1.
    game_.state.musicon = 1;
    startpulse();
    armnotes();
    backgroundtrack(game_, Track::MenuMusic);
}

void gamescreen::armnotes() {
    // Drops a start still waiting from an earlier toggle, so quick taps on the speaker begin the
    // notes once.
    game_.safeCancelTimer(noteStart_);
    // Flights from before the toggle stop at their next step; the new ones begin with the start.
    for (int& g : noteGeneration_) ++g;
    noteStart_ = game_.delay(
        kNoteStartDelayMs,
        [this] {
            noteStart_ = {};
            note1big();
            note2big();
            note3big();
        },
        1, visitScope());
}

// [SECTION] Speaker pulse and notes

void gamescreen::startpulse() {
    // The new number retires a chain still in flight. Without it, switching music off and on
    // within one pulse would leave two chains scaling the same speaker.
    ++pulseGeneration_;
    pulsespeaker();
}

void gamescreen::pulsespeaker() {
    // Remembered for this step and compared after each of its two tweens, so an outdated chain
    // ends there.
    const int generation = pulseGeneration_;
    auto speaker = obj("garage_speaker");
    if (game_.state.musicon != 1 || !alive(speaker)) return;
    ++pulseSteps_;
    // The axes are drawn apart: 1.05 to 1.22 across and 1.06 to 1.24 up, so the speaker wobbles
    // instead of just growing.
    const double sx = 1 + 0.01 * rnd(5, 22);
    const double sy = 1 + 0.01 * rnd(6, 24);
    const double t1 = rnd(50, 180), d1 = rnd(1, 20);
    tween(speaker, {{Prop::XScale, sx}, {Prop::YScale, sy}}, t1, d1, ez::inQuad, [this, speaker, generation] {
        if (generation != pulseGeneration_) return;
        tween(speaker, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, rnd(150, 460), 1, ez::outQuad,
              [this, generation] {
                  if (generation == pulseGeneration_) pulsespeaker();
              });
    });
}

void gamescreen::notebig(int note) {
    // note counts from 0 while the objects are named from 1. The counter is per note, and armnotes
    // raises all of them together.
    const int generation = noteGeneration_[note];
    auto n = obj("note" + std::to_string(note + 1));
    auto speaker = obj("garage_speaker");
    if (!alive(n) || !alive(speaker)) return;
    if (note == 2) game_.safeCancelTimer(noteStart_), noteStart_ = {};
    const double rx = rnd(2, 6), ry = rnd(2, 6);
    // A draw of 2 to 6 less 4 gives -2 to 2, times half a note: the target lies up to 64 to either
    // side of the speaker. For the third note the next lines shift that by 64 to the right and 64
    // up.
    double gx = speaker->x() + (rx - 4) * kNoteSize / 2;
    double gy = speaker->y() + (ry - 4) * kNoteSize / 2;
    if (note == 2) gx += kNoteSize, gy -= kNoteSize;
    n->setPosition(speaker->x(), speaker->y());
    n->setScale(0.1, 0.1);
    const double T = rnd(1300, 2100), d = rnd(50, 405), r = rnd(0, 26);
    n->toFront();
    // Checked only after the reset above, so with music off the note is left at the speaker at a
    // tenth of its size and no new flight begins.
    if (game_.state.musicon != 1) return;
    ++noteFlights_[note];
    // This tween is the longest of the flight and the one that starts the next, provided no toggle
    // has raised the counter meanwhile.
    tween(n, {{Prop::X, gx}, {Prop::Y, gy}}, T, d, ez::inOutQuad, [this, note, generation] {
        if (generation == noteGeneration_[note]) notebig(note);
    });
    // Rise and fade take 0.5 T and 0.4 T after the same delay. With T = 2000 the fade ends at 1800
    // ms, before the move ends at 2000, so the note is faint and small when it jumps back to the
    // speaker.
    tween(n, {{Prop::Alpha, 1.0}, {Prop::Rotation, r}, {Prop::XScale, 0.5}, {Prop::YScale, 0.5}}, T / 2, d,
          ez::outQuad, [this, n, T, r] {
              tween(n, {{Prop::Alpha, 0.05}, {Prop::Rotation, -r}, {Prop::XScale, 0.2}, {Prop::YScale, 0.2}},
                    0.4 * T, 0, ez::inQuad);
          });
}

// [SECTION] Ambient loops

void gamescreen::cloudswing(int cloud, bool toMinus) {
    auto g = group("cloud" + std::to_string(cloud + 1));
    if (!alive(g)) return;
    const CloudSwing& spec = kCloudSwings[cloud];
    // Clouds 3 and 7 re-seed before one of their two swings.
    if ((cloud == 2 && toMinus) || (cloud == 6 && !toMinus)) reseed();
    const SwingTime& st = toMinus ? spec.toMinus : spec.toPlus;
    const double time = st.factor * rnd(st.lo, st.hi);
    // Each swing starts the opposite one when it ends, so after the first swing the cloud moves
    // between -45 and 45 degrees.
    tween(g, {{Prop::Rotation, toMinus ? -45.0 : 45.0}}, time, 10, ez::linear,
          [this, cloud, toMinus] { cloudswing(cloud, !toMinus); });
}

void gamescreen::chimneydown() {
    auto c = group("chimney");
    if (!alive(c)) return;
    const double s = 0.1 * rnd(8, 9);
    const double t = rnd(300, 600), d = rnd(2, 300);
    // The group moves down by the height it loses: at a height of 100 and a scale of 0.8, y grows
    // by 20. Both run in one tween, so squash and shift stay in step.
    tween(c, {{Prop::YScale, s}, {Prop::Y, chimneyY_ + chimneyH_ * (1 - s)}}, t, d, ez::inOutQuad,
          [this] { chimneyup(); });
}

void gamescreen::chimneyup() {
    auto c = group("chimney");
    if (!alive(c)) return;
    const double t = rnd(1600, 2500), d = rnd(180, 760);
    // Returns to the recorded y and to scale 1, whatever the squash was, so each round starts from
    // the same place.
    tween(c, {{Prop::YScale, 1.0}, {Prop::Y, chimneyY_}}, t, d, ez::inOutQuad, [this] { chimneydown(); });
}

void gamescreen::chimneyclose() {
    auto hat = obj("lab_chimneyhat");
    if (!alive(hat)) return;
    const double a = rnd(0, 42);
    const double t = rnd(300, 600), d = rnd(2, 300);
    // The hat tilts to a and then to -a, so both tilts of a round are equally wide; the object is
    // looked up again in between because it may have gone.
    tween(hat, {{Prop::Rotation, a}}, t, d, ez::inOutQuad, [this, a] {
        auto h = obj("lab_chimneyhat");
        if (!alive(h)) return;
        const double t2 = rnd(300, 600), d2 = rnd(2, 300);
        tween(h, {{Prop::Rotation, -a}}, t2, d2, ez::inOutQuad, [this] { chimneyopen(); });
    });
}

// Closes the circle: the next round draws a new angle.
void gamescreen::chimneyopen() { chimneyclose(); }

void gamescreen::duckswing(bool plus) {
    auto duck = obj("duck");
    if (!alive(duck)) return;
    const double a = rnd(5, 14);
    // One round lasts 2 + 612 + 2 + 612 = 1228 ms and keeps one angle for both sides.
    tween(duck, {{Prop::Rotation, duckBase_ + a}}, 612, 2, ez::inOutQuad, [this, a, plus] {
        auto d = obj("duck");
        if (!alive(d)) return;
        tween(d, {{Prop::Rotation, duckBase_ - a}}, 612, 2, ez::inOutQuad, [this, plus] { duckswing(plus); });
    });
}

void gamescreen::sunbeamstep() {
    auto beam = obj("sunbeam");
    if (!alive(beam)) return;
    const double o = rnd(5, 20);
    // From the second round on the beam is at alpha 0 here, so the sideways jump is not seen. It
    // is measured from the recorded x, at most 20 either way.
    beam->setX(rnd(1, 2) == 1 ? sunbeamX_ - o : sunbeamX_ + o);
    // Gives a peak alpha between 0.06 and 0.12.
    const double peak = 0.03 * rnd(2, 4);
    const double t = rnd(2200, 2900), d = rnd(5, 66);
    tween(beam, {{Prop::Alpha, peak}}, t, d, ez::inOutQuad, [this, beam] {
        const double t2 = rnd(1900, 2300), d2 = rnd(50, 350);
        tween(beam, {{Prop::Alpha, 0.0}}, t2, d2, ez::inOutQuad, [this] { sunbeamstep(); });
    });
}

void gamescreen::glint(int n) {
    auto point = obj("sunpoint" + std::to_string(n + 1));
    auto beam = obj("sunbeam");
    if (!alive(point) || !alive(beam)) return;
    // Across, the glint lands within a tenth of W on either side of the beam's current x; down, in
    // the top 38 percent of H.
    point->setPosition(beam->x() + rnd(5, 0.2 * W) - 0.1 * W, rnd(5, 0.38 * H));
    point->setScale(0.7, 0.7);
    const double peak = kGlints[n].peakFactor * rnd(2, 4);
    const double end = kGlints[n].endScale;
    // Brightens while growing from 0.7 to full size; the second tween goes on growing to the
    // glint's own end scale while fading out, after which a new place is drawn.
    tween(point, {{Prop::Alpha, peak}, {Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, rnd(2000, 2800), 0, ez::inOutQuad,
          [this, point, end, n] {
              tween(point, {{Prop::Alpha, 0.0}, {Prop::XScale, end}, {Prop::YScale, end}}, rnd(2000, 2800), 0,
                    ez::inOutQuad, [this, n] { glint(n); });
          });
}

void gamescreen::tubejiggle(int tube) {
    auto t = group("labtube" + std::to_string(tube + 1));
    if (!alive(t)) return;
    const eng::Point base = tubeBase_[tube];
    // With a draw of 2 the tube shifts by a tenth of its width and a fifth of its height.
    const double f = 0.1 * rnd(1, 4);
    const double time = rnd(500, 800), d = rnd(3400, 9600);
    // The long random delay of 3.4 to 9.6 s is the rest between jiggles. The way back aims at the
    // recorded base, so no error builds up.
    tween(t, {{Prop::X, base.x + 0.5 * f * t->width()}, {Prop::Y, base.y + f * t->height()}}, time, d, ez::inOutQuad,
          [this, t, base, tube] {
              tween(t, {{Prop::X, base.x}, {Prop::Y, base.y}}, rnd(500, 800), 40, ez::inOutQuad,
                    [this, tube] { tubejiggle(tube); });
          });
}

void gamescreen::btnpulse() {
    auto button = obj("btn_play");
    // A press in progress ends the loop here, even if a finished half of the pulse calls it once
    // more.
    if (!alive(button) || pressing_) return;
    // Held by the scene, not the registry, so the press can cancel exactly these two.
    eng::TweenManager& tweens = game_.engine.tweens();
    // One round takes 280 + 1100 + 80 + 800 = 2260 ms. The handle of the second half is set only
    // when the first has ended.
    pulseUp_ = tweens.to(button, {{Prop::XScale, 1.05}, {Prop::YScale, 1.05}},
                         {.timeMs = 1100,
                          .delayMs = 280,
                          .easing = ez::inOutQuad,
                          .onComplete =
                              [this, button] {
                                  pulseDown_ = game_.engine.tweens().to(
                                      button, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}},
                                      {.timeMs = 800,
                                       .delayMs = 80,
                                       .easing = ez::inOutQuad,
                                       .onComplete = [this] { btnpulse(); },
                                       .scope = visitScope()});
                              },
                          .scope = visitScope()});
}

void gamescreen::rainbowstep() {
    auto rainbow = obj("rainbow");
    if (!alive(rainbow)) return;
    // The random delays are the waiting times: 5.4 to 22 s before the rainbow fades in, 5.5 to 18
    // s at full strength before it fades out.
    tween(rainbow, {{Prop::Alpha, 1.0}}, 6345, rnd(5400, 22000), ez::inOutQuad, [this, rainbow] {
        tween(rainbow, {{Prop::Alpha, 0.0}}, 6345, rnd(5500, 18000), ez::inOutQuad, [this] { rainbowstep(); });
    });
}

void gamescreen::speechbubble() {
    auto bubble = group("speechbubble");
    auto& icons = L.emoicons();
    if (!alive(bubble) || icons.empty()) return;
    // Drawn from 1 to the number of icons, hence the - 1 below; the empty list was turned away
    // above, since it has no valid draw.
    const int i = static_cast<int>(rnd(1, static_cast<double>(icons.size())));
    eng::ObjectRef icon = icons[i - 1];
    if (!alive(icon)) return;
    // Bubble and icon are set back to small at the start of each round, as the opening tweens
    // below grow both from 0.2.
    bubble->setScale(0.2, 0.2);
    icon->setScale(0.2, 0.2);
    icon->setAlpha(0);
    // One wait shared by the four tweens below, so bubble and icon appear together; the icon's
    // growth starts 50 ms later.
    const double w = rnd(5000, 10000);
    reseed();
    tween(bubble, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, 660, w, ez::outElastic);
    tween(bubble, {{Prop::Alpha, 1.0}}, 160, w, ez::outQuad);
    tween(icon, {{Prop::Alpha, 1.0}}, 350, w, ez::outQuad);
    // Carries the follow-up because it ends last, at w + 800 against w + 660 for the bubble. Only
    // when all four are done does the closing part start.
    tween(icon, {{Prop::XScale, 1.0}, {Prop::YScale, 1.0}}, 750, w + 50, ez::outElastic, [this, bubble, icon] {
        tween(bubble, {{Prop::XScale, 0.2}, {Prop::YScale, 0.2}}, 600, 3234, ez::inBack);
        // Shrinking and fading end together, 600 + 3234 and 300 + 3534 both being 3834 ms. The
        // icon is hidden only then, and the next round may pick another one.
        tween(bubble, {{Prop::Alpha, 0.0}}, 300, 3534, ez::inQuad, [this, icon] {
            icon->setAlpha(0);
            speechbubble();
        });
    });
}

// [SECTION] Helpers

eng::TweenHandle gamescreen::tween(const eng::ObjectRef& o, std::initializer_list<eng::PropValue> props, double timeMs,
                                   double delayMs, eng::Easing easing, std::function<void()> done) {
    // On a missing or removed object done is never called, which quietly ends the chain that
    // wanted this step.
    if (!alive(o)) return {};
    // Stashed with the game and bound to the visit's scope, so a chain does not need a handle of
    // its own to be stopped when the scene is left.
    return game_.stashTransition(game_.engine.tweens().to(
        o, props,
        {.timeMs = timeMs, .delayMs = delayMs, .easing = easing, .onComplete = std::move(done), .scope = visitScope()}));
}

eng::ObjectRef gamescreen::obj(const std::string& key) const { return L.gfx.get(key); }

eng::GroupRef gamescreen::group(const std::string& key) const { return L.groups.get(key); }

// Draws from the engine's shared generator, so the order of the calls decides the values each loop
// gets.
double gamescreen::rnd(double a, double b) { return game_.engine.random().random(a, b); }

void gamescreen::reseed() { game_.engine.random().seed(static_cast<double>(game_.wholeseconds())); }

}  // namespace game
