// One simulated hour of the storm in every test run; `make soak` runs ten
// (GLIMMERBAY_STORM_HOURS=10). GLIMMERBAY_STORM_SEED replays a failure.
#include "storm_support.hpp"

namespace stormtest {
namespace {

TEST(Storm, OneHourOfRandomTouchesKeepsTheGameWhole) {
    const std::uint64_t seed = envNumber("GLIMMERBAY_STORM_SEED", 20260615);
    const char* h = std::getenv("GLIMMERBAY_STORM_HOURS");
    const double hours = h && *h ? std::strtod(h, nullptr) : 1.0;
    Storm storm(seed, hours);
    const std::size_t arrivals = storm.run();
    std::printf("storm: seed %llu, %.2f h, %zu arrivals, %zu hub checks; visited %s\n",
                static_cast<unsigned long long>(seed), hours, arrivals, storm.hubVisits(), storm.visited().c_str());
    EXPECT_GT(arrivals, 20u) << storm.where();
    EXPECT_GT(storm.hubVisits(), 2u) << storm.where();
    // The child sprays the pre-wash full now and then, so the storm reaches the main wash too.
    EXPECT_NE(storm.visited().find("mainwash"), std::string::npos) << storm.visited();
}

}  // namespace
}  // namespace stormtest
