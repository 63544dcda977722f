// A test helper for equaliser tests: a band section's response computed from its coefficients.
#pragma once

#include "audio/eq/meqbandfilter.h"

#include <complex>

namespace vorn::testing {

// |H(e^jw)| of the band's section at the frequency, from its coefficients.
inline double analyticMagnitude(const MEqBandFilter& band, double frequency)
{
    constexpr double kPi = 3.14159265358979323846;
    const std::complex<double> z1 = std::polar(1.0, -2.0 * kPi * frequency / band.getSampleRate());
    const double* b = band.getNumerator();
    const double* a = band.getDenominator();
    return std::abs((b[0] + b[1] * z1 + b[2] * z1 * z1) / (1.0 + a[1] * z1 + a[2] * z1 * z1));
}

} // namespace vorn::testing
