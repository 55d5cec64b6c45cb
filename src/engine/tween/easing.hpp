#pragma once
// Easing curves: a map from linear progress p in [0, 1] to eased progress.
//
// Every curve gives exactly 0 at p = 0 and exactly 1 at p = 1 (values outside [0, 1] are clamped
// to those ends), so a finished tween lands on its end value bit for bit. Back and elastic
// overshoot in between. "inOut" runs the in curve over the first half and the out curve over the
// second; "outIn" is the reverse. Both pass through exactly 0.5 at p = 0.5.
//
// Curves are plain function pointers, so they compare, copy and store for free.
#include <string_view>

namespace eng {

using Easing = double (*)(double p);

namespace easing {

double linear(double p);

double inQuad(double p);
double outQuad(double p);
double inOutQuad(double p);
double outInQuad(double p);

double inCubic(double p);
double outCubic(double p);
double inOutCubic(double p);
double outInCubic(double p);

double inQuart(double p);
double outQuart(double p);
double inOutQuart(double p);
double outInQuart(double p);

double inQuint(double p);
double outQuint(double p);
double inOutQuint(double p);
double outInQuint(double p);

double inSine(double p);
double outSine(double p);
double inOutSine(double p);
double outInSine(double p);

// 2^(10(p − 1)) and 1 − 2^(−10p).
double inExpo(double p);
double outExpo(double p);
double inOutExpo(double p);
double outInExpo(double p);

double inCirc(double p);
double outCirc(double p);
double inOutCirc(double p);
double outInCirc(double p);

// Overshoot s = 1.70158; the halves of inOut and outIn use s × 1.525.
double inBack(double p);
double outBack(double p);
double inOutBack(double p);
double outInBack(double p);

// Amplitude 1, period 0.3; the halves of inOut and outIn use period 0.45.
double inElastic(double p);
double outElastic(double p);
double inOutElastic(double p);
double outInElastic(double p);

// The usual four parabolic arcs (7.5625 / 2.75).
double inBounce(double p);
double outBounce(double p);
double inOutBounce(double p);
double outInBounce(double p);

// The curve called `name` ("linear", "outBounce", "inOutQuad", ...), or nullptr when unknown.
Easing find(std::string_view name);
// Like find, but an unknown name logs one line and gives linear, for data-driven callers.
Easing byName(std::string_view name);
// The name of a curve from this file, or "" for any other function.
std::string_view nameOf(Easing e);

}  // namespace easing
}  // namespace eng
