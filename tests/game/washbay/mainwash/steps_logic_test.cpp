// The step rules on their own: jet targets, foam slots, the dryer's push, the polisher's count,
// the nozzle schedule, the mist's dab spacing and the plop bubbles' draws.
#include "game/washbay/mainwash/steps_logic.hpp"

#include <gtest/gtest.h>

#include <deque>
#include <string>

namespace ws = game::washsteps;

namespace {

// Hands out scripted values in order; once they run out it returns the low end of the range.
struct Script {
    std::deque<int> values;
    std::vector<std::pair<int, int>> asked;
    ws::Draw draw() {
        return [this](int a, int b) {
            asked.emplace_back(a, b);
            if (values.empty()) return a;
            const int v = values.front();
            values.pop_front();
            return v;
        };
    }
};

std::array<ws::Spot, 5> fivespots() {
    return {{{100, 100, 1.0}, {200, 100, 1.0}, {220, 100, 1.0}, {300, 200, 0.0}, {400, 200, 0.5}}};
}

}  // namespace

TEST(MainWashStepRules, JetPointsAgainstTheSpots) {
    const auto spots = fivespots();
    struct Case {
        double x, y;
        int hit;
        const char* what;
    };
    const Case cases[] = {
        {100, 100, 1, "centre"},
        {125.6, 100, 1, "on the boundary"},
        {100, 74.4, 1, "on the boundary above"},
        {125.7, 100, 0, "just outside"},
        {210, 100, 2, "inside two overlapping spots: the lower number"},
        {240, 100, 3, "only in the third"},
        {300, 200, 0, "a hidden spot"},
        {410, 210, 5, "a half-faded spot still counts"},
        {0, 0, 0, "nowhere"},
    };
    for (const Case& c : cases) EXPECT_EQ(ws::jettarget(c.x, c.y, spots), c.hit) << c.what;
}

TEST(MainWashStepRules, DirtColoursByFrame) {
    EXPECT_NEAR(ws::dirtcolour(1)[0], 162 / 255.0, 1e-12);
    EXPECT_NEAR(ws::dirtcolour(16)[2], 224 / 255.0, 1e-12);
    EXPECT_NEAR(ws::dirtcolour(7)[1], 247 / 255.0, 1e-12);
    // A frame outside the table falls back to the first row.
    EXPECT_EQ(ws::dirtcolour(0), ws::dirtcolour(1));
    EXPECT_EQ(ws::dirtcolour(17), ws::dirtcolour(1));
}

TEST(MainWashStepRules, FoamSlotsWrapAndAreReusedInOrder) {
    int counter = 1, slot = 0;
    bool wrapped = false;
    Script s;
    // Every draw a hit: 249 new bubbles in slots 1..249.
    for (int i = 1; i <= 249; ++i) {
        s.values.push_back(2);
        ASSERT_EQ(ws::foammove(counter, wrapped, s.draw(), slot), ws::FoamMove::make);
        ASSERT_EQ(slot, i);
    }
    EXPECT_EQ(counter, 250);
    // The move at 250 makes nothing, without a draw, and starts again at 1.
    const std::size_t asked = s.asked.size();
    EXPECT_EQ(ws::foammove(counter, wrapped, s.draw(), slot), ws::FoamMove::none);
    EXPECT_EQ(s.asked.size(), asked);
    EXPECT_EQ(counter, 1);
    EXPECT_TRUE(wrapped);
    // A miss keeps the counter; hits reuse slots 1, 2, ...
    s.values = {1, 2, 3, 2};
    EXPECT_EQ(ws::foammove(counter, wrapped, s.draw(), slot), ws::FoamMove::none);
    EXPECT_EQ(ws::foammove(counter, wrapped, s.draw(), slot), ws::FoamMove::reuse);
    EXPECT_EQ(slot, 1);
    EXPECT_EQ(ws::foammove(counter, wrapped, s.draw(), slot), ws::FoamMove::none);
    EXPECT_EQ(ws::foammove(counter, wrapped, s.draw(), slot), ws::FoamMove::reuse);
    EXPECT_EQ(slot, 2);
    EXPECT_EQ(s.asked.back(), (std::pair{1, 3}));
}

TEST(MainWashStepRules, DryerPushesClouds) {
    // Left of the tool and above it: thins, drifts left, comes down.
    ws::Cloud a{100, 50, 1.0};
    ws::pushcloud(a, 200, 150);
    EXPECT_DOUBLE_EQ(a.x, 99);
    EXPECT_DOUBLE_EQ(a.y, 51);
    EXPECT_NEAR(a.alpha, 0.999, 1e-12);
    // Right of the tool and below it: only moves up.
    ws::Cloud b{300, 250, 1.0};
    ws::pushcloud(b, 200, 150);
    EXPECT_DOUBLE_EQ(b.x, 300);
    EXPECT_DOUBLE_EQ(b.y, 249);
    EXPECT_DOUBLE_EQ(b.alpha, 1.0);
    // Exactly at the tool's x and height: counts as left, moves down.
    ws::Cloud c{200, 150, 0.0005};
    ws::pushcloud(c, 200, 150);
    EXPECT_DOUBLE_EQ(c.x, 199);
    EXPECT_DOUBLE_EQ(c.y, 151);
    EXPECT_DOUBLE_EQ(c.alpha, 0.0);
}

TEST(MainWashStepRules, ThirtiethStarDoesNotFinishTheNextMoveDoesOnce) {
    int stars = 1;
    bool finished = false;
    Script s;
    for (int i = 1; i <= 29; ++i) {
        s.values.push_back(i % 3 == 0 ? 7 : (i % 3 == 1 ? 18 : 29));
        ASSERT_EQ(ws::polishmove(stars, finished, s.draw()), ws::PolishMove::star);
    }
    s.values = {1, 56, 29};
    EXPECT_EQ(ws::polishmove(stars, finished, s.draw()), ws::PolishMove::polish);
    EXPECT_EQ(ws::polishmove(stars, finished, s.draw()), ws::PolishMove::polish);
    // The 30th star.
    EXPECT_EQ(ws::polishmove(stars, finished, s.draw()), ws::PolishMove::star);
    EXPECT_EQ(stars, 31);
    EXPECT_FALSE(finished);
    // The next move finishes whatever the draw, without drawing; later moves do nothing.
    const std::size_t asked = s.asked.size();
    s.values = {7};
    EXPECT_EQ(ws::polishmove(stars, finished, s.draw()), ws::PolishMove::finish);
    EXPECT_TRUE(finished);
    EXPECT_EQ(ws::polishmove(stars, finished, s.draw()), ws::PolishMove::none);
    EXPECT_EQ(s.asked.size(), asked);
    EXPECT_EQ(stars, 31);
}

TEST(MainWashStepRules, NozzleScheduleAtSampleTimes) {
    EXPECT_EQ(ws::steamschedule().size(), 24u);  // 23 times, one holding two cues
    struct Case {
        double ms;
        std::array<bool, 5> running;
    };
    const Case cases[] = {
        {0, {false, false, false, false, false}},   {549, {false, false, false, false, false}},
        {550, {true, false, false, false, false}},  {1150, {true, true, true, false, false}},
        {8250, {false, false, false, false, false}}, {8950, {false, false, false, true, true}},
        {13750, {false, false, false, false, false}}, {15000, {false, true, false, false, false}},
        {16000, {true, true, true, false, false}},
    };
    for (const Case& c : cases) EXPECT_EQ(ws::steamstateat(c.ms).running, c.running) << c.ms;

    const ws::SteamState at5 = ws::steamstateat(5000);
    for (int n = 0; n < 3; ++n) {
        EXPECT_STREQ(at5.nozzles[n].sequence, "turnoff");
        EXPECT_TRUE(at5.nozzles[n].held);
    }
    const ws::SteamState at13 = ws::steamstateat(13000);
    for (int n = 0; n < 3; ++n) {
        EXPECT_STREQ(at13.nozzles[n].sequence, "on") << n;
        EXPECT_TRUE(at13.nozzles[n].held) << n;
    }
    EXPECT_FALSE(at13.nozzles[3].held);  // nozzle 4 played "on" at 8000
    const ws::SteamState at14 = ws::steamstateat(13800);
    EXPECT_STREQ(at14.nozzles[4].sequence, "turnoff");
    EXPECT_FALSE(at14.nozzles[4].held);
}

TEST(MainWashStepRules, MistDabsOnlyPastTheSpacing) {
    ws::MistWiper w;
    EXPECT_FALSE(w.moved(0, 0));  // no point remembered yet
    EXPECT_TRUE(w.began(0, 0));
    EXPECT_FALSE(w.moved(8, 0));  // exactly 8 units: not past
    EXPECT_FALSE(w.moved(5, 6));  // 61
    EXPECT_TRUE(w.moved(8.01, 0));
    EXPECT_FALSE(w.moved(14, 0));  // measured from the last dab
    EXPECT_TRUE(w.moved(14, 6));
}

TEST(MainWashStepRules, PlopBubbleDrawsAndEndPoint) {
    Script s;
    s.values = {3000, 13000, 5000};
    EXPECT_EQ(ws::plopdelay(s.draw()), 5000);
    ASSERT_EQ(s.asked.size(), 3u);
    EXPECT_EQ(s.asked[0], (std::pair{2666, 3333}));
    EXPECT_EQ(s.asked[1], (std::pair{12567, 13564}));
    EXPECT_EQ(s.asked[2], (std::pair{3000, 13000}));
    // The end lies above the visible top by the drawn distance, also with a letterbox margin.
    for (double soY : {0.0, -20.0, -40.0}) {
        Script e;
        e.values = {64};
        const double y = ws::plopendy(soY, e.draw());
        EXPECT_DOUBLE_EQ(y, soY - 64.0);
        EXPECT_LE(y + 32.0, soY) << "a full-size bubble is out of sight at " << soY;
        EXPECT_EQ(e.asked[0], (std::pair{64, 128}));
    }
}
