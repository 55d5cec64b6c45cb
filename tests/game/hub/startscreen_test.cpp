// The title sequence on the engine clock: its steps and their start times, the logo's release,
// channel 5's ramp and fade-out, and what the clean-up leaves behind.
#include <chrono>
#include <cmath>
#include <thread>

#include "game/hub/startscreen.hpp"
#include "hub_fixture.hpp"

namespace {

using hubtest::HubFixture;
using hubtest::kJingleMs;

class Title : public HubFixture {
protected:
    game::startscreen* title() { return dynamic_cast<game::startscreen*>(scenes().find("startscreen")); }
    bool reached(const std::string& step) {
        auto* t = title();
        return t && t->reached(step);
    }
    double at(const std::string& step) {
        for (const auto& s : title()->steps())
            if (s.first == step) return s.second;
        return -1;
    }
    void waitFor(const std::string& step, double maxMs) {
        ASSERT_TRUE(h_->advanceUntil([&] { return reached(step); }, maxMs)) << step;
    }
};

TEST_F(Title, EachStepFollowsTheOneThatStartsItOnTime) {
    boot({}, true);
    waitFor("tohub", 40000);
    struct Step {
        const char* name;
        const char* after;  // the step whose tween or call starts it
        double gap;         // delays and lengths between them, ms
    };
    const Step steps[] = {{"rise", "flight", 4 + 3200},
                          {"tiltback", "rise", 2 + 3200},
                          {"release", "tiltback", 60 + 1000},
                          {"jingle", "release", 2 + 580},
                          {"flyoff", "tiltback", 100 + 3200},
                          {"firstpan", "jingle", hubtest::kJingleMs + 10},
                          {"music", "firstpan", 5 + 3200},
                          {"secondpan", "music", 3600},
                          {"tohub", "secondpan", 5 + 3200}};
    for (const Step& s : steps) {
        // A tween ends on the first frame at or after its end, and a call after it on the next.
        const double gap = at(s.name) - at(s.after);
        EXPECT_GE(gap, s.gap - 1e-6) << s.name;
        EXPECT_LE(gap, s.gap + 2 * eng::kFrameMs) << s.name;
    }
    const double tohub = at("tohub");
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 1000));
    EXPECT_LE(engine().clock().now() - tohub, 10 + 2 * eng::kFrameMs);
}

TEST_F(Title, TheMenuMusicFadesInAndTheBirdChirpsOnItsWayAcross) {
    boot({}, true);
    waitFor("music", 30000);
    const double music = at("music");
    ASSERT_FALSE(plays(1).empty());
    const eng::PlayRecord* track = plays(1).back();
    EXPECT_EQ(track->path, "sounds/MenuMusic.mp3");
    EXPECT_EQ(track->loops, -1);
    EXPECT_DOUBLE_EQ(track->fadeInMs, 2000);
    EXPECT_NEAR(track->startMs, music, 1e-6);
    ASSERT_TRUE(h_->advanceUntil([&] { return playsOf("sounds/birdpiep.wav") == 1; }, 4000));
    for (int ch = 4; ch <= 32; ++ch)
        for (const auto* p : plays(ch))
            if (p->path == "sounds/birdpiep.wav") {
                EXPECT_GE(p->startMs - music, 2500 - 1e-6);
                EXPECT_LE(p->startMs - music, 2500 + eng::kFrameMs);
            }
}

TEST_F(Title, TheHelicopterGroupComesIntoViewCarryingTheLogo) {
    boot({}, true);
    waitFor("flight", 3000);
    eng::ObjectRef group = title()->object("helicopter");
    ASSERT_TRUE(group);
    EXPECT_EQ(group->alpha(), 1.0);  // made with alpha 0, shown when the sequence starts
    h_->advance(3300);                // the flight in has ended at (82, 0), tilted 2 degrees
    const eng::Bounds body = title()->object("heli")->contentBounds();
    EXPECT_GT(body.xMin, 0);
    EXPECT_LT(body.xMax, 480);
    EXPECT_GT(body.yMin, 0);
    EXPECT_LT(body.yMax, 320);
    // The logo hangs below the body, its top edge on screen.
    const eng::Bounds logo = title()->object("logo")->contentBounds();
    EXPECT_GT(logo.yMin, body.yMax - 20);
    EXPECT_LT(logo.yMin, 320);
}

TEST_F(Title, ReleaseKeepsTheLogoWhereItHangsAndTheChainOnTheHelicopter) {
    boot({}, true);
    waitFor("tiltback", 10000);
    eng::ObjectRef logo = title()->object("logo");
    eng::ObjectRef heli = title()->object("helicopter");
    eng::Point before;
    double rot = 0;
    ASSERT_TRUE(h_->advanceUntil(
        [&] {
            if (reached("release")) return true;
            before = logo->localToContent(0, 0);
            rot = logo->rotation();
            return false;
        },
        3000));
    EXPECT_EQ(logo->parent(), title()->object("start").get());
    EXPECT_FALSE(eng::bodyOf(logo));
    // The logo has not started its flight to the cloud in the frame of its release; the last
    // leg of the tilt back (a hundredth of a degree) is all that moved it since the last frame.
    const eng::Point now = logo->localToContent(0, 0);
    EXPECT_NEAR(now.x, before.x, 0.05);
    EXPECT_NEAR(now.y, before.y, 0.05);
    EXPECT_DOUBLE_EQ(logo->rotation(), rot);
    EXPECT_EQ(title()->joints().size(), 6u);
    for (const auto& link : title()->links()) {
        EXPECT_EQ(link->parent(), heli.get());
        EXPECT_TRUE(eng::bodyOf(link));
    }
    // The logo lands on the cloud.
    waitFor("jingle", 1000);
    EXPECT_NEAR(logo->x(), 240, 1e-9);
    EXPECT_NEAR(logo->y(), 0.6 * 320 - 39, 1e-9);
}

TEST_F(Title, ChannelFiveRampsInFadesOutAndIsResetByTheCleanUp) {
    boot({}, true);
    waitFor("flight", 3000);
    const double t0 = at("flight");
    EXPECT_NEAR(audio().volume(5), 0.0, 0.02);
    h_->advance(1000);
    EXPECT_NEAR(audio().volume(5), 0.5, 0.02);
    h_->advance(1100);
    EXPECT_DOUBLE_EQ(audio().volume(5), 1.0);
    EXPECT_EQ(plays(5).back()->path, "sounds/helicopter1.wav");
    waitFor("jingle", 10000);
    const double j = at("jingle");
    h_->advanceUntil([&] { return engine().clock().now() >= j + 5900; }, 7000);
    EXPECT_TRUE(audio().isPlaying(5));
    h_->advance(200);
    EXPECT_FALSE(audio().isPlaying(5));
    (void)t0;
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 15000));
    h_->frames(1);
    EXPECT_DOUBLE_EQ(audio().volume(5), 1.0);
    EXPECT_FALSE(audio().isPlaying(5));
    EXPECT_DOUBLE_EQ(engine().stage()->y(), 0.0);
    EXPECT_DOUBLE_EQ(engine().stage()->x(), 0.0);
    // The title's pictures went with it; the menu music it started plays on into the hub.
    EXPECT_EQ(h_->findByName("carwashmain"), nullptr);
    EXPECT_EQ(h_->findByName("titlefg"), nullptr);
    EXPECT_TRUE(game().globals.preloadPicture == nullptr || game().globals.preloadPicture->isRemoved());
    EXPECT_TRUE(audio().isPlaying(1));
}

TEST_F(Title, TheHubFindsItsPicturesReadDuringTheSecondPan) {
    boot({}, true);
    waitFor("secondpan", 30000);
    // The pictures are read off the game thread; the harness's frames outrun it, so wait for it
    // in real time before the pan ends.
    const std::size_t all = game::loadgamescreenstuff::picturefiles().size();
    EXPECT_EQ(all, 33u);
    for (int i = 0; i < 500 && title()->hubpicturesready() < all; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        h_->frames(1);
    }
    ASSERT_EQ(title()->hubpicturesready(), all);
    waitFor("tohub", 4000);
    const std::size_t cached = engine().pictures().size();
    ASSERT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 1000));
    EXPECT_EQ(engine().pictures().size(), cached) << "the hub's build read a picture of its own";
    EXPECT_EQ(L().gfx.get("sky").get() != nullptr, true);
}

TEST_F(Title, StarsShiftTheirBandWithTheFirstPan) {
    boot({}, true);
    waitFor("flight", 3000);
    ASSERT_TRUE(title()->stars());
    EXPECT_DOUBLE_EQ(title()->stars()->k(), 0.0);
    waitFor("firstpan", 15000);
    EXPECT_DOUBLE_EQ(title()->stars()->k(), 320 - 2 * game().soY());
}

TEST_F(Title, AJingleThatCannotPlayDoesNotHangTheTitle) {
    boot({.jingle = false}, true);
    ASSERT_TRUE(h_->advanceUntil([&] { return reached("jingle"); }, 12000));
    const double j = at("jingle");
    waitFor("firstpan", 100);
    EXPECT_NEAR(at("firstpan") - j, 10, 17);
    EXPECT_TRUE(h_->advanceUntil([&] { return settled("gamescreen"); }, 12000));
}

TEST_F(Title, BarsStayInFront) {
    boot({}, true);
    waitFor("music", 20000);
    const auto& kids = engine().stage()->children();
    ASSERT_GE(kids.size(), 2u);
    const eng::DisplayObject* top2[2] = {kids[kids.size() - 2].get(), kids.back().get()};
    for (const auto* bar : {game().globals.blackborder_left.get(), game().globals.blackborder_right.get()})
        EXPECT_TRUE(bar == top2[0] || bar == top2[1]);
    // The bird comes after the title pictures and the hub's picture.
    const auto idx = [&](const eng::ObjectRef& o) { return engine().stage()->indexOf(o.get()); };
    EXPECT_GT(idx(title()->object("bird")), idx(title()->object("carwashmain")));
    EXPECT_GT(idx(title()->object("carwashmain")), idx(title()->object("cloudlogotitle")));
    EXPECT_DOUBLE_EQ(title()->object("carwashmain")->y(), 520);
    EXPECT_DOUBLE_EQ(title()->object("titlefg")->y(), 160);
}

}  // namespace
