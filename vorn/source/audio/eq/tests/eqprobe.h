// Test helpers of the equaliser tests: the magnitude of a biquad and the prewarped analog frequency.
#pragma once

#include <cmath>
#include <complex>

namespace vorn {

using Complex = std::complex<double>;
inline constexpr double kTestPi = 3.141592653589793;

// |H(e^jw)| of a normalised biquad, straight from its coefficients.
inline double biquadMagnitude(const double* b, const double* a, double f, double fs)
{
    const Complex z1 = std::polar(1.0, -2.0 * kTestPi * f / fs);
    const Complex n = b[0] + b[1] * z1 + b[2] * z1 * z1;
    const Complex d = a[0] + a[1] * z1 + a[2] * z1 * z1;
    return std::abs(n / d);
}

// The analog frequency of the bilinear transform prewarped at f0, normalised to 1 at f0.
inline Complex warped(double f, double f0, double fs)
{
    return Complex(0.0, std::tan(kTestPi * f / fs) / std::tan(kTestPi * f0 / fs));
}

inline double decibels(double gain)
{
    return 20.0 * std::log10(gain);
}

} // namespace vorn
