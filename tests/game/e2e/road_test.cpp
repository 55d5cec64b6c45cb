// The whole road by a scripted child with the real scenes and assets: the title, the hub, three
// washes in a row with three different cars (car selection, pre-wash, the eight steps of the main
// wash, the podium), starting from a count file of 23.
#include <gtest/gtest.h>

#include <set>

#include "road_support.hpp"

namespace roadtest {
namespace {

TEST(Road, ThreeWashesInARowWithThreeCarsCountUpAndChangeTheWorker) {
    support::HarnessOptions o;
    o.echoLog = std::getenv("ROAD_ECHO") != nullptr;
    Child c(o, 23);
    ASSERT_TRUE(c.title()) << c.why();
    std::set<int> cars;
    std::vector<std::string> workers;
    std::vector<double> fills;
    for (int wash = 0; wash < 3; ++wash) {
        ASSERT_TRUE(c.choosecar(wash == 0 ? 0 : 1)) << "wash " << wash << ": " << c.why();
        cars.insert(c.game().state.selectedcar);
        ASSERT_TRUE(c.prewash()) << "wash " << wash << ": " << c.why();
        workers.push_back(c.prewashworker);
        ASSERT_TRUE(c.mainwash()) << "wash " << wash << ": " << c.why();
        EXPECT_EQ(c.countfile(), std::to_string(24 + wash) + "\n");
        ASSERT_TRUE(c.podium()) << "wash " << wash << ": " << c.why();
        fills.push_back(c.podiumfill);
    }
    EXPECT_EQ(cars.size(), 3u) << "three different cars";
    EXPECT_EQ(c.countfile(), "26\n");
    EXPECT_EQ(c.game().state.completedcars, 26);
    // The glass rises 4 a car.
    ASSERT_EQ(fills.size(), 3u);
    EXPECT_DOUBLE_EQ(fills[0], 96.0);
    EXPECT_DOUBLE_EQ(fills[1], 100.0);
    EXPECT_DOUBLE_EQ(fills[2], 104.0);
    // The worker of 23 and 24 cars is the first one, at 25 the second comes.
    ASSERT_EQ(workers.size(), 3u);
    EXPECT_EQ(workers[0], workers[1]);
    EXPECT_NE(workers[1], workers[2]);
    EXPECT_EQ(c.h().errorCount(), 0u);
}

}  // namespace
}  // namespace roadtest
