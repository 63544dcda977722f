// Test helpers of the transform tests: direct transforms in double precision.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

namespace vorn {

// The packed spectrum of the direct DFT with e^(sign 2 pi i j k / n).
inline std::vector<double> directPackedDft(const std::vector<float>& x, int sign)
{
    const size_t n = x.size();
    std::vector<double> packed(n);
    auto bin = [&](size_t k, double& re, double& im) {
        re = im = 0.0;
        for (size_t j = 0; j < n; ++j) {
            const double angle = sign * 2.0 * 3.141592653589793 * double(j * k % n) / double(n);
            re += x[j] * std::cos(angle);
            im += x[j] * std::sin(angle);
        }
    };
    double re = 0.0, im = 0.0;
    bin(0, re, im);
    packed[0] = re;
    bin(n / 2, re, im);
    packed[1] = re;
    for (size_t k = 1; k < n / 2; ++k) {
        bin(k, re, im);
        packed[2 * k] = re;
        packed[2 * k + 1] = im;
    }
    return packed;
}

inline std::vector<float> noise(size_t n, uint32_t seed)
{
    std::vector<float> x(n);
    uint32_t state = seed * 2654435761u + 1u;
    for (size_t i = 0; i < n; ++i) {
        state = state * 1664525u + 1013904223u;
        x[i] = float(int32_t(state >> 8) % 2000) / 1000.0f - 1.0f;
    }
    return x;
}

} // namespace vorn
