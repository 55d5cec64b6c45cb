/*
 * Plays the title sequence as a chain of steps, each started by the end of an earlier step's
 * tween, sound or delay. build() makes the objects in the "will" phase, then flight() leads
 * through rise, descent, release, jingle and the two pans to tohub(). From descent() on, two
 * strands overlap: the logo's, which carries the sequence forward, and the helicopter's, which
 * ends with flyoff(). The helpers at the end tie tweens, delays and one-shot sounds to the visit
 * and record them, so hide() can cancel what is pending before cleanup() releases the objects.
 */
#include "game/hub/startscreen.hpp"

#include "engine/app/engine.hpp"
#include "game/hub/loadgamescreenstuff.hpp"
#include "game/shell/skeletonfiles.hpp"
#include "engine/core/log.hpp"
#include "game/shell/backgroundtrack.hpp"
#include "game/shell/channelplan.hpp"

namespace game {

using eng::Prop;
namespace ez = eng::easing;

namespace {

constexpr double kBodyW = 164.0, kBodyH = 128.0;
// The body's centre is (240, 160) inside the helicopter group, so the group's own position is an
// offset from there: with the group at x 82 the body stands at 322.
constexpr double kBodyX = 0.5 * W, kBodyY = 0.5 * H;
// The chain hangs from A, a hook on the body: (272.8, 198.4) in the helicopter group.
constexpr double kAx = kBodyX + 0.2 * kBodyW;
constexpr double kAy = kBodyY + 0.3 * kBodyH;
// Link centres lie 17 apart while a link is 22 high, so neighbours overlap by 5 and the chain
// shows no gaps.
constexpr double kLinkStep = 17.0;
constexpr int kLinks = 6;
constexpr double kLinkW = 10.0, kLinkH = 22.0;
constexpr double kLogoW = 222.0, kLogoH = 78.0;
// Collision categories of the chain, used when the links and the logo ignore each other.
constexpr std::uint16_t kLinkCategory = 0x0002;
// With the switch on, the links' mask becomes 0xFFFB and the logo's 0xFFFD: each drops just the
// other's bit and still meets everything else.
constexpr std::uint16_t kLogoCategory = 0x0004;

// Both pans move by this much, so a picture placed at 520 ends at 520 - 360 = 160, the middle of
// the 320 high screen.
constexpr double kPanY = -360.0;
constexpr double kBelowScreenY = 520.0;  // 360 below the screen's centre
// When, after the second pan starts, the hub's pictures go into the picture cache.
constexpr double kPreloadFiledMs = 1600.0;

// Shared by both rotors, whose sheets hold two frames each; 170 ms for the pair is 85 ms a frame.
eng::Sequence rotate() {
    eng::Sequence s;
    s.name = "rotate";
    s.start = 1;
    s.count = 2;
    s.timeMs = 170;
    return s;
}

}  // namespace

startscreen::startscreen(Game& game) : game_(game) {}

startscreen::~startscreen() {
    // Only the worker: the engine may be shutting down around a title that never hid.
    if (preloadJob_) preloadJob_->cancelled = true;
    // Destroying a std::thread that is still joinable terminates the program. Setting the flag
    // first limits the wait to the picture being decoded.
    if (preloadWorker_.joinable()) preloadWorker_.join();
}

eng::ObjectRef startscreen::object(const std::string& key) const { return gfx_.get(key); }

void startscreen::step(const std::string& name) { steps_.emplace_back(name, game_.engine.clock().now()); }

// [SECTION] Build

void startscreen::show(eng::ScenePhase phase) {
    if (phase == eng::ScenePhase::Will) {
        build();
        return;
    }
    eng::Engine& engine = game_.engine;
    // 1. Start: rotors, the helicopter sound fading in, the bird's frames, the stars.
    for (const char* key : {"backrotor", "mainrotor"})
        if (auto s = std::dynamic_pointer_cast<eng::Sprite>(object(key))) {
            s->setSequence("rotate");
            s->play();
        }
    eng::AudioSystem& audio = engine.audio();
    // The channel is silenced before the sound starts, so the 2000 ms fade rises from nothing;
    // cleanup() has to put the volume back.
    audio.setVolume(channelplan::click, 0);
    plays_.push_back(audio.play(sounds_.get("helicopter"), channelplan::click, -1));
    audio.fade(channelplan::click, 2000, 1);
    // The skeleton takes seconds and the event gives milliseconds. The world transform comes last
    // because it is worked out from the pose that apply() has just set.
    frame_ = engine.timers().onFrame(
        [this](const eng::FrameEvent& e) {
            if (bird_) {
                bird_->update(e.dt / 1000.0);
                bird_->apply();
                bird_->updateWorldTransform();
            }
            game_.barstofront();
        },
        visitScope());
    stars_ = std::make_unique<SkyStars>(game_, starlist_, starband(scenenames::startscreen), visitScope());
    stars_->start();
    if (auto heli = object("helicopter")) heli->setAlpha(1);
    flight();
}

// Children added later are drawn over earlier ones, so the order of creation in each group is also
// the picture's depth order. Nothing moves yet; the "did" phase starts the motion.
void startscreen::build() {
    Game& game = game_;
    eng::Engine& engine = game.engine;
    eng::AudioSystem& audio = engine.audio();
    const eng::GroupRef& v = view();
    const double soX = game.soX(), soY = game.soY();

    sounds_["helicopter"] = audio.load("sounds/helicopter1.wav");
    sounds_["chainclick"] = audio.load("sounds/chainclick.wav");
    sounds_["jingle"] = audio.load("sounds/Audiologo.mp3");
    sounds_["birdpiep"] = audio.load("sounds/birdpiep.wav");

    auto start = game.newGroup(v);
    start->name = "start";
    gfx_["start"] = start;
    // Kept under the key "helicopter", because "heli" is the key of the body's picture, although
    // both objects carry the name "heli".
    auto heli = game.newGroup(v);
    heli->name = "heli";
    heli->setAlpha(0);
    // Starts up and to the left, at (-144, -352 + soY), and stays transparent until the sequence
    // begins.
    heli->setPosition(-0.3 * W, -1.1 * H + soY);
    gfx_["helicopter"] = heli;

    starlist_ = makestars(game, start, 7);
    // Makes a picture and files it under its key, which is also its name. Later steps and
    // cleanup() find the object by that key, so a key used twice would lose the first picture.
    auto place = [&](const eng::GroupRef& parent, const std::string& key, const std::string& file, double w, double h,
                     double x, double y) {
        auto img = game.newImage(parent, file, w, h);
        img->setPosition(x, y);
        img->name = key;
        gfx_[key] = img;
        return img;
    };
    place(start, "titlefg", "images/logo_outline.jpg", artworkWidth, artworkHeight, 0.5 * W, kBelowScreenY);
    place(start, "cloudlogotitle", "images/mainmenu/cloudlogotitle.png", artworkWidth, artworkHeight, 0.5 * W,
          kBelowScreenY);
    place(start, "cloud", "images/mainmenu/titlecloud.png", 298, 111, 0.5 * W, 0.55 * H)->setAlpha(0);
    place(start, "cloudoverlay", "images/mainmenu/titlecloud_overlay.png", 298, 111, 0.5 * W, 0.55 * H)->setAlpha(0);

    // The hub's picture waits hidden above the scenes for the second pan.
    auto hubpic = place(nullptr, "carwashmain", "images/carwash_main.jpg", artworkWidth, artworkHeight, 0.5 * W,
                        kBelowScreenY);
    engine.stage()->insert(hubpic);
    hubpic->setVisible(false);

    auto backsheet = engine.newImageSheet("images/heli/backrotor.png", 36, 64, 2, 72, 64);
    auto mainsheet = engine.newImageSheet("images/heli/mainrotor.png", 224, 78, 2, 448, 78);
    auto backrotor = engine.newSprite(heli, backsheet, {rotate()}, 36, 64);
    backrotor->setPosition(kBodyX - 0.42 * kBodyW, kBodyY - 0.28 * kBodyH);
    gfx_["backrotor"] = backrotor;

    auto trail = engine.newEmitter(heli, "particle2.json");
    trail->setPosition(0.47 * W, 0.54 * H);
    trail->emitter().setPositionMode(eng::PositionMode::Absolute);
    emitters_.push_back(trail);
    gfx_["trail"] = trail;

    auto body = place(heli, "heli", "images/heli/mainbody.png", kBodyW, kBodyH, kBodyX, kBodyY);
    eng::BodyDef bodydef;
    // Static, so the weight of the chain cannot pull the helicopter off the path its tweens give
    // it.
    bodydef.type = eng::BodyType::Static;
    bodydef.name = "heli";
    bodydef.shapes = {eng::ShapeDef::rect(kBodyW, kBodyH, {.density = 1, .friction = 0.5})};
    game_.engine.addBody(body, bodydef);

    auto mainrotor = engine.newSprite(heli, mainsheet, {rotate()}, 224, 78);
    mainrotor->setPosition(kBodyX + 0.18 * kBodyW, kBodyY - 0.44 * kBodyH);
    gfx_["mainrotor"] = mainrotor;

    auto glow = engine.newEmitter(v, "glow.json");
    glow->setPosition(0.4 * W, 0.5 * H);
    glow->emitter().pause();
    emitters_.push_back(glow);
    gfx_["glow"] = glow;

    // The chain: six links on pivots, the first hanging from the body.
    const eng::ShapeMaterial linkMaterial{.density = 1,
                                          .friction = 0,
                                          .bounce = 0.2,
                                          .category = kLinksIgnoreLogo ? kLinkCategory : std::uint16_t{0x0001},
                                          .mask = kLinksIgnoreLogo ? std::uint16_t(0xFFFF & ~kLogoCategory)
                                                                   : std::uint16_t{0xFFFF}};
    // Each pass joins a new link to the body before it, so the chain has to be built from the top
    // down.
    eng::BodyHandle previous = eng::bodyOf(body);
    for (int i = 1; i <= kLinks; ++i) {
        auto link = place(heli, "link" + std::to_string(i), "images/heli/chainelement.png", kLinkW, kLinkH, kAx,
                          kAy + kLinkStep * i);
        eng::BodyDef def;
        def.name = "chain link";
        def.shapes = {eng::ShapeDef::rect(kLinkW, kLinkH, linkMaterial)};
        const eng::BodyHandle b = game_.engine.addBody(link, def);
        links_.push_back(link);
        // The pivot sits 4 above the link's centre: for link 1 the centre is at 215.4 and the
        // pivot at 211.4, for link 6 they are at 300.4 and 296.4.
        joints_.push_back(game_.engine.physics().addPivotJoint(previous, b, kAx, kAy - 4 + kLinkStep * i));
        previous = b;
    }
    auto logo = place(heli, "logo", "quillop.png", kLogoW, kLogoH, kAx, kAy - 4 + 6 * kLinkStep);
    // Has the body's exact size and place but is added after the links and the logo, so it lies
    // over the top of the chain.
    place(heli, "kuve", "images/heli/mainbody_kuve.png", kBodyW, kBodyH, kBodyX, kBodyY);

    bird_ = loadskeleton(engine, v, "examples/bird/skeleton.json", 1.0);
    // Waits above and to the left at a tenth of its size until afterfirstpan() sends it across.
    bird_->group()->setPosition(soX - 0.1 * W, soY - 0.2 * H);
    bird_->group()->setScale(0.1, 0.1);
    bird_->state().addAnimation(0, "animation", true, 0);
    gfx_["bird"] = bird_->group();

    eng::BodyDef logodef;
    logodef.name = "quillop";
    logodef.shapes = {eng::ShapeDef::rect(
        kLogoW, kLogoH,
        {.density = 2,
         .friction = 0,
         .bounce = 0.1,
         .category = kLinksIgnoreLogo ? kLogoCategory : std::uint16_t{0x0001},
         .mask = kLinksIgnoreLogo ? std::uint16_t(0xFFFF & ~kLinkCategory) : std::uint16_t{0xFFFF}})};
    game_.engine.addBody(logo, logodef);
    // The seventh pivot is at y 313.4, which is 13 below the last link's centre and 17 below the
    // logo's. It must stay the last joint added, because release() frees the logo by removing the
    // back of the list.
    joints_.push_back(game_.engine.physics().addPivotJoint(previous, eng::bodyOf(logo), kAx, kAy - 4 + 7 * kLinkStep));

    game.barstofront();
}

// [SECTION] The sequence

void startscreen::flight() {
    step("flight");
    auto heli = object("helicopter");
    // Brings the group to (82, 0) in absolute coordinates. The tilt and the cloud's fade run
    // beside it; only this tween leads on to the next step. The cloud needs 4800 ms in all, so it
    // is still fading in when rise() begins.
    tween(heli, {{Prop::X, 0.5 * kBodyW}, {Prop::Y, 0.0}}, 3200, 4, ez::inOutQuad, [this] { rise(); });
    tween(heli, {{Prop::Rotation, 2.0}}, 1200, 800, ez::inOutQuad);
    tween(object("cloud"), {{Prop::Alpha, 1.0}}, 3900, 900, ez::inOutQuad);
}

void startscreen::rise() {
    step("rise");
    auto heli = object("helicopter");
    // The targets are offsets here: x goes from 82 to -36.08 and y from 0 to -256, which takes the
    // body's centre above the screen's top edge.
    tween(heli, {{Prop::X, -0.72 * kBodyW}, {Prop::Y, -2 * kBodyH}}, 3200, 2, ez::inOutQuad, [this] { descent(); },
          true);
    tween(heli, {{Prop::Rotation, -4.0}}, 1000, 100, ez::inOutQuad);
}

void startscreen::descent() {
    step("tiltback");
    auto heli = object("helicopter");
    // The tilt ends after 1060 ms and the descent after 3300 ms, so the logo is let go while the
    // helicopter is still coming down, and it flies off about 2.2 seconds later.
    tween(heli, {{Prop::Rotation, 0.0}}, 1000, 60, ez::inOutQuad, [this] { release(); });
    tween(heli, {{Prop::Y, kBodyW}}, 3200, 100, ez::inOutQuad, [this] { flyoff(); }, true);
}

void startscreen::release() {
    step("release");
    auto start = std::dynamic_pointer_cast<eng::Group>(object("start"));
    auto logo = object("logo");
    tween(object("cloudoverlay"), {{Prop::Alpha, 1.0}}, 800, 2, ez::inOutQuad);
    if (!start || !logo) return;
    // The place on screen and the angle are read before anything is detached. Once the logo has
    // another parent, its old local coordinates mean a different spot.
    const eng::Point onscreen = logo->localToContent(0, 0);
    const double rotation = logo->rotation();
    if (!joints_.empty()) {
        // The back of the list is the logo's joint; the six joints of the links stay, so the empty
        // chain keeps swinging.
        game_.engine.physics().removeJoint(joints_.back());
        joints_.pop_back();
    }
    // Without its body the logo is no longer driven by the physics, which would otherwise compete
    // with the tween below.
    eng::removeBody(logo);
    start->insert(logo);
    const eng::Point local = start->contentToLocal(onscreen.x, onscreen.y);
    logo->setPosition(local.x, local.y);
    logo->setRotation(rotation);
    playonce("chainclick");
    // The logo has just joined this group on top, so the overlay is raised again to cover its
    // lower part.
    if (auto overlay = object("cloudoverlay")) overlay->toFront();
    if (auto glow = object("glow")) glow->toFront();
    tween(logo, {{Prop::X, 0.5 * W}, {Prop::Y, 0.6 * H - 0.5 * kLogoH}}, 580, 2, ez::outQuad, [this] { jingle(); });
}

void startscreen::jingle() {
    step("jingle");
    eng::AudioSystem& audio = game_.engine.audio();
    // The first pan goes on from the jingle's end; a jingle that cannot play has ended at once.
    const eng::PlayHandle play = playonce("jingle", [this] { after(10, [this] { firstpan(); }); });
    // An empty handle means that no sound will report its end, so the same 10 ms delay is started
    // by hand. Without it the sequence would stop here.
    if (!play) after(10, [this] { firstpan(); });
    audio.fadeOut(channelplan::click, 6000);
    if (auto glow = std::dynamic_pointer_cast<eng::EmitterNode>(object("glow"))) glow->emitter().start();
}

void startscreen::flyoff() {
    step("flyoff");
    auto heli = object("helicopter");
    // The target is absolute: x is 808 - 2 * soX and y is 416, past the right and bottom edges.
    // The extra 10 degrees of tilt are an offset from the current angle.
    tween(heli, {{Prop::X, W - 2 * game_.soX() + 2 * kBodyW}, {Prop::Y, 1.3 * H}}, 4980, 2, ez::inOutQuad);
    tween(heli, {{Prop::Rotation, 10.0}}, 2000, 2, ez::inQuad, {}, true);
}

void startscreen::firstpan() {
    step("firstpan");
    auto start = std::dynamic_pointer_cast<eng::Group>(object("start"));
    if (!start) return;
    // As a child of the group the picture moves away with the pan instead of staying behind on the
    // screen.
    if (auto& preload = game_.globals.preloadPicture; preload && !preload->isRemoved()) start->insert(1, preload);
    if (stars_) stars_->setpanned(true);
    tween(start, {{Prop::Y, kPanY}}, 3200, 5, ez::inOutQuad, [this] { afterfirstpan(); });
}

void startscreen::afterfirstpan() {
    step("music");
    backgroundtrack(game_, Track::MenuMusic, 2000);
    // The second pan starts at 3600 ms, while the bird's flight lasts until 5400 ms, so the bird
    // is still crossing when the whole stage begins to move.
    after(3600, [this] { secondpan(); });

    auto bird = object("bird");
    if (bird) bird->toFront();
    game_.barstofront();
    tween(bird, {{Prop::X, 1.4 * W - 3 * game_.soX()}, {Prop::XScale, 0.4}, {Prop::YScale, 0.4}}, 4900, 500,
          ez::inQuad);
    tween(bird, {{Prop::Y, 0.98 * H}}, 4902, 408, ez::inOutQuad);
    after(2500, [this] { playonce("birdpiep"); });

    const eng::StageRef& stage = game_.engine.stage();
    for (const char* key : {"titlefg", "cloudlogotitle"})
        if (auto o = object(key)) {
            // The pan has left both pictures at y 520 - 360 = 160 on the screen. Moving them to
            // the stage at 0.5 H keeps them there, and the second pan then carries them along.
            stage->insert(o);
            o->setPosition(0.5 * W, 0.5 * H);
        }
    if (auto hubpic = object("carwashmain")) {
        stage->insert(hubpic);
        hubpic->setVisible(true);
    }
    // Inserted after the pictures so that the bird flies in front of them; the bars have to be
    // raised once more after that.
    if (bird) stage->insert(bird);
    game_.barstofront();
}

void startscreen::secondpan() {
    step("secondpan");
    const eng::StageRef& stage = game_.engine.stage();
    // The stage is shared with the other scenes. Its position is saved before the tween moves it,
    // and the flag tells cleanup() that there is something to restore.
    stagePosition_ = {stage->x(), stage->y()};
    stageSaved_ = true;
    tween(stage, {{Prop::Y, kPanY}}, 3200, 5, ez::inOutQuad, [this] { tohub(); });
    preloadhub();
}

void startscreen::preloadhub() {
    // The hub's pictures take several frames to decode: a worker reads them during the pan. Half
    // way through it (the worker long done), the game thread files them into the picture cache,
    // then shows one speck a frame, so the hub builds in a frame. Whatever the worker's pace,
    // every run of the title sees the same frames.
    eng::PictureCache& cache = game_.engine.pictures();
    // The worker holds its own reference to the job and copies of the root and scale, so it does
    // not touch the scene, and resetting preloadJob_ cannot free the job under it.
    auto job = std::make_shared<HubPreload>();
    preloadJob_ = job;
    preloadWorker_ = std::thread([job, root = cache.resourceRoot(), scale = cache.contentScale()] {
        for (const std::string& file : loadgamescreenstuff::picturefiles()) {
            if (job->cancelled) return;
            eng::PictureRef picture = eng::PictureCache::decode(root, scale, file);
            const std::lock_guard<std::mutex> lock(job->mutex);
            job->done.emplace_back(file, std::move(picture));
        }
    });
    after(kPreloadFiledMs, [this] {
        // Joining waits for a slow worker and also makes its results visible to this thread, which
        // is why the list is read below without the lock.
        if (preloadWorker_.joinable()) preloadWorker_.join();
        for (auto& [file, picture] : preloadJob_->done)
            hubpictures_.push_back(game_.engine.pictures().adopt(file, std::move(picture)));
        preloadJob_->done.clear();
        // The number of specks is also the index of the next picture. With three pictures, three
        // frames make a speck each and the fourth removes the listener. About 1600 ms of the pan
        // are left for this.
        preload_ = game_.engine.timers().onFrame(
            [this](const eng::FrameEvent&) {
                if (specks_.size() >= hubpictures_.size()) {
                    game_.engine.timers().removeFrameListener(preload_);
                    return;
                }
                // A speck of each, under the hub's opaque picture, has the renderer make its
                // texture now rather than in the hub's first frame.
                auto speck = game_.engine.newImageRect(view(), hubpictures_[specks_.size()]->path, 1, 1);
                // Five units below the top edge of the hub's picture, which is centred on the same
                // point, so the picture hides the speck.
                speck->setPosition(0.5 * W, kBelowScreenY - 0.5 * artworkHeight + 5);
                specks_.push_back(speck);
            },
            visitScope());
    });
}

// Ends the preload at whatever stage it is. The flag comes before the join so that the worker
// gives up after its current picture instead of decoding the rest.
void startscreen::stoppreload() {
    game_.engine.timers().removeFrameListener(preload_);
    if (preloadJob_) preloadJob_->cancelled = true;
    if (preloadWorker_.joinable()) preloadWorker_.join();
    preloadJob_.reset();
}

void startscreen::tohub() {
    step("tohub");
    // Back from the stage into the scene's view, so that the pictures belong to this scene again
    // during the change.
    for (const char* key : {"titlefg", "cloudlogotitle", "carwashmain"})
        if (auto o = object(key)) view()->insert(o);
    game_.gotoScene(scenenames::gamescreen, {eng::SceneEffect::None, 10.0, 0.0});
}

// [SECTION] Clean-up

void startscreen::hide(eng::ScenePhase phase) {
    eng::Engine& engine = game_.engine;
    if (phase == eng::ScenePhase::Will) {
        // From here no step may start another. The tweens and delays were recorded with the game
        // by the helpers, so the two calls below reach them; the objects stay until the "did"
        // phase.
        engine.timers().removeFrameListener(frame_);
        game_.cancelAllTransitions();
        game_.cancelAllTimers();
        return;
    }
    cleanup();
}

void startscreen::cleanup() {
    eng::Engine& engine = game_.engine;
    eng::AudioSystem& audio = engine.audio();
    // Sounds are stopped before they are disposed of, so nothing is playing from a sound that is
    // being released.
    for (const eng::PlayHandle& p : plays_) audio.stop(p);
    plays_.clear();
    for (auto& [key, sound] : sounds_) audio.dispose(sound);
    sounds_.clear();
    // The fades may have left this channel silent, and other scenes play their clicks on it.
    audio.setVolume(channelplan::click, 1);

    // Joints go before the bodies they connect, and from last to first. There are seven, or six
    // once release() has taken the logo's.
    for (auto it = joints_.rbegin(); it != joints_.rend(); ++it) game_.engine.physics().removeJoint(*it);
    joints_.clear();
    for (auto it = links_.rbegin(); it != links_.rend(); ++it) {
        eng::removeBody(*it);
        game_.safeRemoveObject(*it);
    }
    links_.clear();
    for (const auto& e : emitters_) game_.safeRemoveObject(e);
    emitters_.clear();
    for (auto it = starlist_.rbegin(); it != starlist_.rend(); ++it) game_.safeRemoveObject(*it);
    starlist_.clear();
    stars_.reset();
    // The children go before the groups that hold them, which are removed further down.
    for (const char* key : {"titlefg", "cloud", "cloudoverlay", "cloudlogotitle", "carwashmain", "backrotor",
                            "mainrotor", "heli", "kuve", "logo"}) {
        eng::removeBody(object(key));
        game_.safeRemoveObject(object(key));
    }
    game_.safeRemoveObject(object("bird"));
    bird_.reset();
    game_.safeRemoveObject(object("start"));
    game_.safeRemoveObject(object("helicopter"));
    // If the title is left before the second pan, no position was saved and the stage is not
    // touched.
    if (stageSaved_) engine.stage()->setPosition(stagePosition_.x, stagePosition_.y);
    // Must come before the two lists below are cleared, because the frame listener it removes
    // reads both.
    stoppreload();
    for (const auto& speck : specks_) game_.safeRemoveObject(speck);
    specks_.clear();
    hubpictures_.clear();
}

// [SECTION] Helpers

eng::TweenHandle startscreen::tween(const eng::ObjectRef& obj, std::initializer_list<eng::PropValue> props,
                                    double timeMs, double delayMs, eng::Easing easing, std::function<void()> done,
                                    bool delta) {
    // For a missing or removed object nothing is started and done is dropped too, so a step that
    // hangs on this tween does not follow.
    if (!obj || obj->isRemoved()) return {};
    return game_.stashTransition(game_.engine.tweens().to(obj, props,
                                                          {.timeMs = timeMs,
                                                           .delayMs = delayMs,
                                                           .easing = easing,
                                                           .delta = delta,
                                                           .onComplete = std::move(done),
                                                           .scope = visitScope()}));
}

eng::TimerHandle startscreen::after(double ms, std::function<void()> fn) {
    return game_.stashTimer(game_.delay(ms, std::move(fn), 1, visitScope()));
}

// Plays a sound once on a free channel. The flag passed at its end is ignored, so done runs the
// same way for either value. With no free channel the handle is empty and done is not called,
// which jingle() relies on when it starts its own delay.
eng::PlayHandle startscreen::playonce(const std::string& key, std::function<void()> done) {
    eng::AudioSystem& audio = game_.engine.audio();
    const int channel = audio.findFreeChannel(channelplan::firstfreefrom);
    if (channel == 0) return {};
    const eng::PlayHandle p = audio.play(
        sounds_.get(key), channel, 0, eng::AudioSystem::kNoCut, 0.0,
        [done = std::move(done)](bool) {
            if (done) done();
        },
        visitScope());
    // Recorded so that cleanup() can stop a sound that outlasts the scene.
    if (p) plays_.push_back(p);
    return p;
}

}  // namespace game
