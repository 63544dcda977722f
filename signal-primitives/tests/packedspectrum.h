// Test helper of the signal primitives: the packed real spectrum of a full complex spectrum.
#pragma once

#include <complex>
#include <vector>

namespace vorn::sig {

// X0, X(N/2), then the real and imaginary parts of X1 ... X(N/2 - 1) of a spectrum of N values.
inline std::vector<double> packedOf(const std::vector<std::complex<double>>& spectrum)
{
    const size_t n = spectrum.size();
    std::vector<double> packed(n);
    packed[0] = spectrum[0].real();
    if (n > 1)
        packed[1] = spectrum[n / 2].real();
    for (size_t k = 1; k < n / 2; ++k) {
        packed[2 * k] = spectrum[k].real();
        packed[2 * k + 1] = spectrum[k].imag();
    }
    return packed;
}

} // namespace vorn::sig
