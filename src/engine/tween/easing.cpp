/*
 * Computes eased progress from linear progress and maps curves to their names and back. The raw
 * formulas hold the maths; the public functions wrap them in pinned for a single curve or in
 * halves for two joined ones, and these wrappers handle the ends and bad input. A constant table
 * pairs each public function with its name, and both lookup directions scan it. Nothing here keeps
 * mutable state.
 */
#include "engine/tween/easing.hpp"

#include <cmath>
#include <numbers>
#include <string>

#include "engine/core/log.hpp"

namespace eng::easing {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kBack = 1.70158;
// A half is drawn at half height, so it needs a deeper swing to look alike: s = 1.70158 dips to
// about -0.1, while this larger s dips to about -0.2, which halves scales back to -0.1.
constexpr double kBackHalves = kBack * 1.525;
constexpr double kElasticPeriod = 0.3;
// Measured within one half, so over the whole tween a swing takes 0.225.
constexpr double kElasticPeriodHalves = 0.45;

// The raw curves below are only ever called with 0 < p < 1: the public wrappers pin the ends, so
// expo and elastic, whose formulas miss 0 and 1 by a hair, still land exactly.
double inPow(double p, int n) {
    double r = p;
    for (int i = 1; i < n; ++i) r *= p;
    return r;
}
// The in curve turned by 180 degrees: for p = 0.25 and n = 2 it gives 1 - 0.75 * 0.75 = 0.4375.
double outPow(double p, int n) { return 1.0 - inPow(1.0 - p, n); }

double rawInSine(double p) { return 1.0 - std::cos(p * kPi / 2.0); }
double rawOutSine(double p) { return std::sin(p * kPi / 2.0); }
double rawInExpo(double p) { return std::exp2(10.0 * (p - 1.0)); }
double rawOutExpo(double p) { return 1.0 - std::exp2(-10.0 * p); }
double rawInCirc(double p) { return 1.0 - std::sqrt(1.0 - p * p); }
double rawOutCirc(double p) {
    const double q = p - 1.0;
    return std::sqrt(1.0 - q * q);
}
// Negative while p < s / (s + 1), about 0.63 for kBack, which is the pull back before the move.
double rawInBack(double p, double s) { return p * p * ((s + 1.0) * p - s); }
// Equals 1 - rawInBack(1 - p, s), expanded with q = p - 1, so it overshoots above 1 near the end.
double rawOutBack(double p, double s) {
    const double q = p - 1.0;
    return q * q * ((s + 1.0) * q + s) + 1.0;
}
// With amplitude 1 the phase shift is a quarter period. Like expo, the formula is off its end by
// at most 2^-10 there, which the pinning hides.
double rawInElastic(double p, double period) {
    const double q = p - 1.0;
    return -(std::exp2(10.0 * q) * std::sin((q - period / 4.0) * 2.0 * kPi / period));
}
// The quarter-period shift makes the sine -1 at p = 0, so this curve starts on 0 and misses
// slightly at the far end, the reverse of rawInElastic.
double rawOutElastic(double p, double period) {
    return std::exp2(-10.0 * p) * std::sin((p - period / 4.0) * 2.0 * kPi / period) + 1.0;
}
// Each arc is the same parabola moved along p and raised so that neighbours meet at 1. At p = 1 /
// 2.75 the first arc gives 7.5625 / 7.5625 = 1, and the second gives 0.25 + 0.75 = 1. The offsets
// and the added constants therefore have to change together.
double rawOutBounce(double p) {
    constexpr double k = 7.5625;
    constexpr double d = 2.75;
    if (p < 1.0 / d) return k * p * p;
    if (p < 2.0 / d) {
        p -= 1.5 / d;
        return k * p * p + 0.75;
    }
    if (p < 2.5 / d) {
        p -= 2.25 / d;
        return k * p * p + 0.9375;
    }
    p -= 2.625 / d;
    return k * p * p + 0.984375;
}
// Flipped in both time and value, so the small bounces come first.
double rawInBounce(double p) { return 1.0 - rawOutBounce(1.0 - p); }

// Pins the ends exactly and clamps out-of-range input.
template <class F>
double pinned(double p, F&& f) {
    if (!(p > 0.0)) return 0.0;  // NaN counts as the start
    if (p >= 1.0) return 1.0;
    return f(p);
}

// First half: a curve over [0, 1] squeezed into [0, 0.5]; second half: another into [0.5, 1].
// Each half is pinned too, so the midpoint is exactly 0.5.
template <class A, class B>
double halves(double p, A&& first, B&& second) {
    // For inOutQuad at 0.75 the second curve gets 2 * 0.75 - 1 = 0.5 and returns 0.75, so the
    // result is 0.5 + 0.375 = 0.875. An input of exactly 0.5 goes to the second half, whose pinned
    // start adds 0.
    return pinned(p, [&](double q) {
        if (q < 0.5) return 0.5 * pinned(2.0 * q, first);
        return 0.5 + 0.5 * pinned(2.0 * q - 1.0, second);
    });
}

}  // namespace

double linear(double p) { return pinned(p, [](double q) { return q; }); }

// Name is pasted into four function names and n is fixed inside the lambdas, so they capture
// nothing and the results remain plain functions that fit Easing.
#define ENG_POWER_FAMILY(Name, n)                                                                  \
    double in##Name(double p) {                                                                    \
        return pinned(p, [](double q) { return inPow(q, n); });                                    \
    }                                                                                              \
    double out##Name(double p) {                                                                   \
        return pinned(p, [](double q) { return outPow(q, n); });                                   \
    }                                                                                              \
    double inOut##Name(double p) {                                                                 \
        return halves(p, [](double q) { return inPow(q, n); }, [](double q) { return outPow(q, n); }); \
    }                                                                                              \
    double outIn##Name(double p) {                                                                 \
        return halves(p, [](double q) { return outPow(q, n); }, [](double q) { return inPow(q, n); }); \
    }

ENG_POWER_FAMILY(Quad, 2)
ENG_POWER_FAMILY(Cubic, 3)
ENG_POWER_FAMILY(Quart, 4)
ENG_POWER_FAMILY(Quint, 5)
#undef ENG_POWER_FAMILY

#define ENG_PLAIN_FAMILY(Name, rawIn, rawOut)                                                      \
    double in##Name(double p) { return pinned(p, rawIn); }                                         \
    double out##Name(double p) { return pinned(p, rawOut); }                                       \
    double inOut##Name(double p) { return halves(p, rawIn, rawOut); }                              \
    double outIn##Name(double p) { return halves(p, rawOut, rawIn); }

ENG_PLAIN_FAMILY(Sine, rawInSine, rawOutSine)
ENG_PLAIN_FAMILY(Expo, rawInExpo, rawOutExpo)
ENG_PLAIN_FAMILY(Circ, rawInCirc, rawOutCirc)
ENG_PLAIN_FAMILY(Bounce, rawInBounce, rawOutBounce)
#undef ENG_PLAIN_FAMILY

double inBack(double p) { return pinned(p, [](double q) { return rawInBack(q, kBack); }); }
double outBack(double p) { return pinned(p, [](double q) { return rawOutBack(q, kBack); }); }
// Both halves must use the same s, or the dip and the overshoot would differ in size.
double inOutBack(double p) {
    return halves(p, [](double q) { return rawInBack(q, kBackHalves); },
                  [](double q) { return rawOutBack(q, kBackHalves); });
}
double outInBack(double p) {
    return halves(p, [](double q) { return rawOutBack(q, kBackHalves); },
                  [](double q) { return rawInBack(q, kBackHalves); });
}

double inElastic(double p) { return pinned(p, [](double q) { return rawInElastic(q, kElasticPeriod); }); }
double outElastic(double p) { return pinned(p, [](double q) { return rawOutElastic(q, kElasticPeriod); }); }
double inOutElastic(double p) {
    return halves(p, [](double q) { return rawInElastic(q, kElasticPeriodHalves); },
                  [](double q) { return rawOutElastic(q, kElasticPeriodHalves); });
}
double outInElastic(double p) {
    return halves(p, [](double q) { return rawOutElastic(q, kElasticPeriodHalves); },
                  [](double q) { return rawInElastic(q, kElasticPeriodHalves); });
}

namespace {

struct Named {
    // Views a string literal, so the view returned by nameOf stays valid for the whole run.
    std::string_view name;
    Easing fn;
};

// Stringizing builds the key from the same token as the function, so Quad yields "inQuad" next to
// inQuad and the two cannot drift apart.
#define ENG_NAMED_FAMILY(Name) \
    {"in" #Name, in##Name}, {"out" #Name, out##Name}, {"inOut" #Name, inOut##Name}, {"outIn" #Name, outIn##Name}

// A curve missing from this table still works when called directly, but find and nameOf will not
// know it.
constexpr Named kNamed[] = {
    {"linear", linear},
    ENG_NAMED_FAMILY(Quad),  ENG_NAMED_FAMILY(Cubic), ENG_NAMED_FAMILY(Quart),   ENG_NAMED_FAMILY(Quint),
    ENG_NAMED_FAMILY(Sine),  ENG_NAMED_FAMILY(Expo),  ENG_NAMED_FAMILY(Circ),    ENG_NAMED_FAMILY(Back),
    ENG_NAMED_FAMILY(Elastic), ENG_NAMED_FAMILY(Bounce),
};
#undef ENG_NAMED_FAMILY

}  // namespace

// The match is exact and case-sensitive, so "InQuad" is not found.
Easing find(std::string_view name) {
    for (const Named& n : kNamed)
        if (n.name == name) return n.fn;
    return nullptr;
}

// The result is never null, so it can be called without a check.
Easing byName(std::string_view name) {
    if (Easing e = find(name)) return e;
    log("tween: unknown easing '", name, "', using linear");
    return linear;
}

// Compares function addresses, so a caller's own function gets the empty view even if it computes
// the same curve; a null pointer does too.
std::string_view nameOf(Easing e) {
    for (const Named& n : kNamed)
        if (n.fn == e) return n.name;
    return {};
}

}  // namespace eng::easing
