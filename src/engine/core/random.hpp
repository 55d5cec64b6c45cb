#pragma once
// The game's one random generator: xoroshiro128+ seeded through splitmix64, so the same seed
// gives the same draws on every platform. No std distributions are used anywhere.
#include <cstdint>

namespace eng {

class Random {
public:
    static constexpr std::uint64_t kDefaultSeed = 0x5eed;

    Random() { seedInt(kDefaultSeed); }

    // Re-seeds; x is truncated toward zero (NaN and infinities count as 0), so 22.94 seeds as 22.
    void seed(double x);
    void seedInt(std::uint64_t s);

    // A fraction in [0, 1) from the top 53 bits of one draw.
    double random();
    // A whole number in [floor(a), floor(b)], both inclusive; floor(a) > floor(b) gives floor(a)
    // without a draw. Every other range takes at least one draw, a one-value range included.
    double random(double a, double b);
    // random(1, m).
    double random(double m) { return random(1.0, m); }

    std::uint64_t next();

private:
    std::uint64_t s0_ = 0;
    std::uint64_t s1_ = 0;
};

}  // namespace eng
