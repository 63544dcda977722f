// The real forward transform of the signal primitives, compiled into every variant unit: the
// specification sizes, its set-up and the transform of 2^order real samples into the packed
// spectrum. Internal to the unit that includes it.
#pragma once

#include "fftspec.h"
#include "signalmemory.h"
#include "sigstatus.h"

#include <cmath>
#include <cstring>

namespace {

using namespace vorn::sig;

constexpr int32_t kMaxFftOrder = 27;
constexpr int32_t kSpecHeader = 64;

bool isScalingFlag(int32_t flag)
{
    return flag == 1 || flag == 2 || flag == 4 || flag == 8;
}

// Twiddles for N / 2 entries; orders above 10 build them in the set-up buffer in double first.
int64_t twiddleCount(int32_t order)
{
    return order >= 1 ? (int64_t(1) << order) / 2 : 0;
}

SignalStatus unitFftSpecSize(int32_t order, int32_t flag, int32_t hint, int32_t* specSize, int32_t* setUpSize,
                             int32_t* workSize)
{
    if (order < 0 || order > 30)
        return statusBadTransformOrder;
    if (!specSize || !setUpSize || !workSize)
        return statusNullPointer;
    if (!isScalingFlag(flag))
        return statusBadScaling;
    if (order > kMaxFftOrder)
        return statusBadTransformOrder;
    const int64_t twiddleBytes = twiddleCount(order) * 2 * int64_t(sizeof(float));
    const int64_t spec = kSpecHeader + twiddleBytes + 32;
    const int64_t setUp = order > 10 ? twiddleCount(order) * 2 * int64_t(sizeof(double)) : 0;
    if (spec > INT32_MAX - 64 || setUp > INT32_MAX - 64)
        return statusOutOfMemory;
    *specSize = int32_t(spec);
    *setUpSize = int32_t(setUp);
    *workSize = 0;
    return statusOk;
}

SignalStatus unitFftSpecSetUp(FftSpec** place, int32_t order, int32_t flag, int32_t hint, void* block,
                              void* setUpBuffer)
{
    if (!place)
        return statusNullPointer;
    if (order < 0 || order > kMaxFftOrder)
        return statusBadTransformOrder;
    if (!block)
        return statusNullPointer;
    if (!isScalingFlag(flag))
        return statusBadScaling;
    if (order > 10 && !setUpBuffer)
        return statusNullPointer;
    const uintptr_t at = (reinterpret_cast<uintptr_t>(block) + 31) & ~uintptr_t(31);
    auto* spec = reinterpret_cast<FftSpec*>(at);
    spec->id = kFftSpecId;
    spec->order = order;
    spec->hint = hint;
    spec->scalingFlag = flag;
    const double n = double(int64_t(1) << order);
    spec->forwardScale = flag == 1 ? float(1.0 / n) : flag == 4 ? float(1.0 / std::sqrt(n)) : 1.0f;
    spec->ownsMemory = 0;
    spec->workSize = 0;
    spec->reserved = 0;
    spec->twiddles = reinterpret_cast<float*>(at + kSpecHeader);
    const int64_t count = twiddleCount(order);
    const double step = -2.0 * 3.141592653589793238 / n;
    if (order > 10) {
        auto* exact = static_cast<double*>(setUpBuffer);
        for (int64_t k = 0; k < count; ++k) {
            exact[2 * k] = std::cos(step * double(k));
            exact[2 * k + 1] = std::sin(step * double(k));
        }
        for (int64_t k = 0; k < 2 * count; ++k)
            spec->twiddles[k] = float(exact[k]);
    } else {
        for (int64_t k = 0; k < count; ++k) {
            spec->twiddles[2 * k] = float(std::cos(step * double(k)));
            spec->twiddles[2 * k + 1] = float(std::sin(step * double(k)));
        }
    }
    *place = spec;
    return statusOk;
}

// In-place radix-2 transform of m complex values (interleaved floats); the twiddle of lag j at
// size m is w[j * stride] of the N / 2 table.
void complexTransform(float* z, int64_t m, const float* w, int64_t tableSize)
{
    for (int64_t i = 1, j = 0; i < m; ++i) {
        int64_t bit = m >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        if (i < j) {
            float re = z[2 * i], im = z[2 * i + 1];
            z[2 * i] = z[2 * j];
            z[2 * i + 1] = z[2 * j + 1];
            z[2 * j] = re;
            z[2 * j + 1] = im;
        }
    }
    for (int64_t length = 2; length <= m; length <<= 1) {
        const int64_t half = length >> 1;
        const int64_t stride = (tableSize * 2) / length;
        for (int64_t start = 0; start < m; start += length) {
            for (int64_t k = 0; k < half; ++k) {
                const float wr = w[2 * k * stride];
                const float wi = w[2 * k * stride + 1];
                float* a = z + 2 * (start + k);
                float* b = z + 2 * (start + k + half);
                const float tr = b[0] * wr - b[1] * wi;
                const float ti = b[0] * wi + b[1] * wr;
                b[0] = a[0] - tr;
                b[1] = a[1] - ti;
                a[0] += tr;
                a[1] += ti;
            }
        }
    }
}

SignalStatus unitFftForwardReal(const float* src, float* dst, FftSpec* spec, void* work)
{
    if (!spec)
        return statusNullPointer;
    if (spec->id != kFftSpecId)
        return statusWrongKind;
    if (!src || !dst)
        return statusNullPointer;
    const int64_t n = int64_t(1) << spec->order;
    if (src != dst)
        std::memmove(dst, src, size_t(n) * sizeof(float));
    if (n == 1) {
        dst[0] *= spec->forwardScale;
        return statusOk;
    }
    const int64_t m = n / 2;
    // The even samples as real parts and the odd ones as imaginary parts of m complex values.
    complexTransform(dst, m, spec->twiddles, m);
    const float* w = spec->twiddles;
    const float z0r = dst[0], z0i = dst[1];
    dst[0] = z0r + z0i;
    dst[1] = z0r - z0i;
    for (int64_t k = 1; k <= m / 2; ++k) {
        const int64_t j = m - k;
        const float ar = dst[2 * k], ai = dst[2 * k + 1];
        const float br = dst[2 * j], bi = dst[2 * j + 1];
        // E = (Z[k] + conj Z[m-k]) / 2, O = (Z[k] - conj Z[m-k]) / 2i, X[k] = E + w^k O.
        const float er = 0.5f * (ar + br), ei = 0.5f * (ai - bi);
        const float orr = 0.5f * (ai + bi), oi = -0.5f * (ar - br);
        const float wr = w[2 * k], wi = w[2 * k + 1];
        const float tr = orr * wr - oi * wi, ti = orr * wi + oi * wr;
        dst[2 * k] = er + tr;
        dst[2 * k + 1] = ei + ti;
        if (j != k) {
            // X[m-k] = conj(E) - conj(w^k O) mirrored: w^(m-k) = -conj(w^k).
            dst[2 * j] = er - tr;
            dst[2 * j + 1] = -(ei - ti);
        }
    }
    if (spec->forwardScale != 1.0f)
        for (int64_t i = 0; i < n; ++i)
            dst[i] *= spec->forwardScale;
    return statusOk;
}

} // namespace
