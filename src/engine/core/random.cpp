#include "engine/core/random.hpp"

#include <cmath>
#include <limits>

namespace eng {
namespace {
std::uint64_t splitmix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}
std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
}  // namespace

void Random::seedInt(std::uint64_t s) {
    s0_ = splitmix(s);
    s1_ = splitmix(s);
    if (s0_ == 0 && s1_ == 0) s1_ = 1;
}

void Random::seed(double x) {
    if (!std::isfinite(x)) x = 0.0;
    const double t = std::trunc(x);
    // Clamp into the signed 64-bit range before converting, so huge seeds stay defined.
    constexpr double kLimit = 9.2e18;
    const auto v = static_cast<std::int64_t>(t > kLimit ? kLimit : (t < -kLimit ? -kLimit : t));
    seedInt(static_cast<std::uint64_t>(v));
}

std::uint64_t Random::next() {
    const std::uint64_t a = s0_;
    std::uint64_t b = s1_;
    const std::uint64_t result = a + b;
    b ^= a;
    s0_ = rotl(a, 24) ^ b ^ (b << 16);
    s1_ = rotl(b, 37);
    return result;
}

double Random::random() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

double Random::random(double a, double b) {
    if (!std::isfinite(a)) a = 0.0;
    if (!std::isfinite(b)) b = 0.0;
    const double lo = std::floor(a);
    const double hi = std::floor(b);
    // Only lo > hi returns without a draw: (3, 3) draws like any other range, so how many draws
    // a call takes never depends on its range happening to be one value wide.
    if (lo > hi) return lo;
    const double span = hi - lo + 1.0;
    if (span >= 0x1.0p63) return lo + static_cast<double>(next() >> 11);
    const auto n = static_cast<std::uint64_t>(span);
    // Reject the top partial block so every value is equally likely.
    const std::uint64_t limit = std::numeric_limits<std::uint64_t>::max() - (std::numeric_limits<std::uint64_t>::max() % n);
    std::uint64_t d = next();
    while (d >= limit) d = next();
    return lo + static_cast<double>(d % n);
}

}  // namespace eng
