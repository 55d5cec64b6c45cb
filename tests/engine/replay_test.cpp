// Input replays: a recording written and read back is the same session to the frame; broken
// files are refused with a reason, never half read; the cursor hands each event out once, in
// the frame whose time reaches its stamp.
#include <gtest/gtest.h>

#include <string>

#include "engine/app/replay.hpp"

namespace {

using Kind = eng::ReplayEvent::Kind;

TEST(Replay, WrittenAndReadBackIsTheSameSession) {
    eng::Replay r;
    r.date = eng::LocalDate{2026, 6, 15, 10, 0, 7};
    // Frame times are thirds of a millisecond: they must come back bit for bit.
    const double f = 1000.0 / 60.0;
    r.events = {{Kind::TouchDown, 0.0, 240.25, 128.0 / 3.0, false},
                {Kind::TouchMove, 7 * f, 241.0, 130.0, false},
                {Kind::TouchUp, 7 * f, 10.0, 20.0, true},
                {Kind::BackDown, 1001 * f},
                {Kind::BackUp, 1002 * f},
                {Kind::FocusLost, 1002 * f},
                {Kind::FocusGained, 2000 * f}};
    std::string error;
    const auto back = eng::parseReplay(eng::writeReplay(r), error);
    ASSERT_TRUE(back) << error;
    ASSERT_TRUE(back->date);
    EXPECT_EQ(back->date->year, 2026);
    EXPECT_EQ(back->date->second, 7);
    ASSERT_EQ(back->events.size(), r.events.size());
    for (std::size_t i = 0; i < r.events.size(); ++i) {
        EXPECT_EQ(back->events[i].kind, r.events[i].kind) << i;
        EXPECT_EQ(back->events[i].atMs, r.events[i].atMs) << i;
        EXPECT_EQ(back->events[i].x, r.events[i].x) << i;
        EXPECT_EQ(back->events[i].y, r.events[i].y) << i;
        EXPECT_EQ(back->events[i].windowPixels, r.events[i].windowPixels) << i;
    }
}

TEST(Replay, BrokenFilesAreRefusedWithAReason) {
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"", "not JSON"},
        {"{\"events\": [", "not JSON"},
        {"[]", "no \"events\" list"},
        {"{\"events\": 3}", "no \"events\" list"},
        {"{\"date\": \"yesterday\", \"events\": []}", "\"date\""},
        {"{\"date\": \"2026-13-01 10:00:00\", \"events\": []}", "\"date\""},
        {"{\"events\": [{\"type\": \"down\", \"x\": 1, \"y\": 2}]}", "event 0: wants a time"},
        {"{\"events\": [{\"t\": 5, \"type\": \"jump\"}]}", "event 0: unknown type 'jump'"},
        {"{\"events\": [{\"t\": 5, \"type\": \"down\", \"x\": 1}]}", "event 0: a touch wants"},
        {"{\"events\": [{\"t\": 5, \"type\": \"up\", \"x\": \"a\", \"y\": 1}]}", "event 0: a touch wants"},
        {"{\"events\": [{\"t\": 5, \"type\": \"down\", \"x\": 1, \"y\": 1, \"in\": \"cm\"}]}", "\"in\""},
        {"{\"events\": [{\"t\": 9, \"type\": \"back_down\"}, {\"t\": 5, \"type\": \"back_up\"}]}",
         "event 1: earlier"},
    };
    for (const auto& c : cases) {
        std::string error;
        EXPECT_FALSE(eng::parseReplay(c.text, error)) << c.text;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << " gave '" << error << "'";
    }
    // The smallest replay: no date, no events.
    std::string error;
    const auto empty = eng::parseReplay("{\"events\": []}", error);
    ASSERT_TRUE(empty) << error;
    EXPECT_FALSE(empty->date);
    EXPECT_TRUE(empty->events.empty());
}

TEST(Replay, TheCursorHandsEachEventOutInTheFrameThatReachesIt) {
    const double f = 1000.0 / 60.0;
    eng::ReplayCursor cursor({{Kind::TouchDown, 0.0, 1, 1, false},
                              {Kind::TouchMove, 3 * f, 2, 2, false},
                              {Kind::TouchUp, 3 * f, 3, 3, false},
                              {Kind::BackDown, 10 * f}});
    EXPECT_EQ(cursor.due(0.0).size(), 1u);
    EXPECT_TRUE(cursor.due(0.0).empty()) << "handed out once";
    EXPECT_TRUE(cursor.due(2 * f).empty());
    // Frame 3's time summed frame by frame may land a hair off the stamp: it still counts.
    const auto three = cursor.due(f + f + f);
    ASSERT_EQ(three.size(), 2u);
    EXPECT_EQ(three[0].kind, Kind::TouchMove);
    EXPECT_EQ(three[1].kind, Kind::TouchUp);
    EXPECT_FALSE(cursor.done());
    EXPECT_EQ(cursor.due(100 * f).size(), 1u);
    EXPECT_TRUE(cursor.done());
}

}  // namespace
