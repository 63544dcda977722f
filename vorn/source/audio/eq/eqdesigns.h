// The coefficient designs of the equaliser band types: peaking, shelving, high- and low-pass,
// the band-edge family and the linear-phase low-pass.
#pragma once

#include <cstdint>

namespace vorn {

// The band's limits the designs read.
struct EqBandLimits
{
    double minFrequency = 50.0;
    double maxFrequency = 18000.0;
    double minQ = 0.33;
    double maxQ = 36.0;
};

// A second-order section normalised to a0 = 1: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct EqBiquad
{
    double b[3] = {1.0, 0.0, 0.0};
    double a[3] = {1.0, 0.0, 0.0};
};

// The design of types 0 to 3 and 6 to 14 from frequency f (Hz), normalised quality qn (0 ... 1)
// and gain g (dB) at the sample rate fs; false (biquad untouched) for a type without one.
bool designEqBand(int32_t type, double fs, float f, float qn, float g, const EqBandLimits& limits, EqBiquad& biquad);

// The band-edge designs of types 4, 5 and 16 to 22 between f1 < f2; false for other types.
bool designBandEdge(int32_t type, double f1, double f2, double fs, EqBiquad& biquad);

// Fills n symmetric taps of a windowed-sinc low-pass with the cutoff ratio f2 / fs and roll-off
// beta, normalised to sum 1. Nothing for n below 1.
void designLinearPhaseLowPass(double* taps, int32_t n, double cutoffRatio, double rollOff);

} // namespace vorn
