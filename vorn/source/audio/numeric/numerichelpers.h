// The shared numeric helpers: rounding, gain and level conversion, nearer-of choices, lines and
// base-2 logarithms.
#pragma once

#include <cstdint>

namespace vorn {

// floor(x + 0.5): halves round towards positive infinity.
double roundToNearest(double x);
// floor(x + 0.5) in single precision.
float roundToNearestFloat(float x);
// -1000.0 for a gain of 0 or less (silence), else 20 log10(gain).
double gainToDecibels(double gain);
// 10 to the power decibels / 20; -1000 dB gives 1e-50, never 0.
double decibelsToGain(double decibels);
// The candidate nearer to the target; a tie keeps the first.
double nearerOf(double a, double b, double target);
// As nearerOf; the distances are taken in 32-bit arithmetic.
int32_t nearerOfInt(int32_t a, int32_t b, int32_t target);
// As nearerOf; the distances are taken in 64-bit arithmetic.
int64_t nearerOfInt64(int64_t a, int64_t b, int64_t target);
// The line through two points of different x.
void lineThroughPoints(double x1, double y1, double x2, double y2, double& slope, double& offset);
// The value at x of the line through two points of different x, also outside them.
double valueOnLine(double x, double x1, double y1, double x2, double y2);
// ln(x) / ln(2) in single precision.
float log2Float(float x);
double log2Double(double x);
float squareRootFloat(float x);
float sineFloat(float x);

} // namespace vorn
