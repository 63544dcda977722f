// The filter routines of one variant unit: the state size and set-up, and filtering through a
// state, in the scalar form (VORN_SIG_VECTOR 0) or the block form of the vector variants (1),
// which runs through the filter kernels. Internal to the unit that includes it.
#pragma once

#include "iirsetup.h"
#include "iirstate.h"
#include "sigstatus.h"

#include <cstring>

#if VORN_SIG_VECTOR
#include "filterkernels.h"
#endif

namespace {

using namespace vorn::sig;

constexpr int32_t kStateRecordBytes = (int32_t(sizeof(IirState)) + 15) & ~15;

uintptr_t alignUp(uintptr_t address, uintptr_t alignment)
{
    return (address + alignment - 1) & ~(alignment - 1);
}

SignalStatus unitIirStateSize(int32_t order, int32_t* size, uint32_t kind)
{
    const int64_t n = order;
#if VORN_SIG_VECTOR
    const int64_t bytes = 64 * n + 16 * (n / 2) + 16656;
#else
    const int64_t bytes = 16 * (n / 2) + 16 * n + 160;
#endif
    if (bytes > INT32_MAX)
        return statusOutOfMemory;
    *size = int32_t(bytes);
    return statusOk;
}

SignalStatus unitIirStateSetUp(IirState** place, const double* taps, int32_t order, const double* initialDelay,
                               void* block, uint32_t kind)
{
    const int32_t n = order;
    const uintptr_t at = alignUp(reinterpret_cast<uintptr_t>(block), 32);
    auto* state = reinterpret_cast<IirState*>(at);
    std::memset(state, 0, sizeof(IirState));
    *place = state;
    state->kind = kind;
    state->order = n;
    state->ownsMemory = 0;
    state->taps = reinterpret_cast<double*>(at + kStateRecordBytes);
    state->delayLine = state->taps + (2 * n + 2);
    // Neither can fail here: the delay line is in the block and the order is at least 1.
    if (initialDelay)
        copyDoublesChecked(initialDelay, state->delayLine, n);
    else
        zeroDoublesChecked(state->delayLine, n);
    state->delayLine[n] = 0.0;
#if VORN_SIG_VECTOR
    state->numeratorPairs = reinterpret_cast<double*>(alignUp(reinterpret_cast<uintptr_t>(state->delayLine + n + 1), 16));
    state->lookAheadTable = state->numeratorPairs + (2 * n + 2);
    state->workNumerator = state->lookAheadTable + (4 * n + 12);
    state->workOutput = state->workNumerator + kIirBlockLength;
    return prepareIirTapsLookAhead(taps, state);
#else
    return prepareIirTaps(taps, state);
#endif
}

SignalStatus checkFilterArguments(const float* src, float* dst, int32_t count, IirState* state)
{
    if (!state || !src || !dst)
        return statusNullPointer;
    if (count <= 0)
        return statusBadLength;
    if (state->kind != iirKindArbitraryOrder)
        return statusWrongKind;
    return statusOk;
}

#if !VORN_SIG_VECTOR

// One sample of the transposed direct form II in double precision.
inline double stepGeneric(double x, const double* b, const double* a, double* d, int32_t n)
{
    const double y = b[0] * x + d[0];
    for (int32_t i = 0; i < n; ++i)
        d[i] = b[i + 1] * x - a[i] * y + d[i + 1];
    return y;
}

SignalStatus unitIirFilter(const float* src, float* dst, int32_t count, IirState* state)
{
    const SignalStatus status = checkFilterArguments(src, dst, count, state);
    if (status != statusOk)
        return status;
    const int32_t n = state->order;
    const double* b = state->taps;
    const double* a = state->taps + n + 1;
    double* d = state->delayLine;
    int32_t i = 0;
    if (n >= 2) {
        for (; i + 2 <= count; i += 2) {
            const double x0 = src[i];
            const double x1 = src[i + 1];
            dst[i] = float(stepGeneric(x0, b, a, d, n));
            dst[i + 1] = float(stepGeneric(x1, b, a, d, n));
        }
    }
    for (; i < count; ++i)
        dst[i] = float(stepGeneric(double(src[i]), b, a, d, n));
    return statusOk;
}

#else

SignalStatus unitIirFilter(const float* src, float* dst, int32_t count, IirState* state)
{
    const SignalStatus status = checkFilterArguments(src, dst, count, state);
    if (status != statusOk)
        return status;
    const int32_t n = state->order;
    const double* b = state->taps;
    const double* a = state->taps + n + 1;
    double* d = state->delayLine;
    // A state laid out by the scalar variant has no block tables: it takes the per-sample path.
    const bool hasTables = state->lookAheadTable && state->numeratorPairs && state->workNumerator;
    while (count > 0) {
        const int32_t length = count < kIirBlockLength ? count : kIirBlockLength;
        if (hasTables && 4 * n < length) {
            iirNumeratorBlockFloat(src, state->workNumerator, length - n, state->numeratorPairs, n);
            for (int32_t k = 0; k < n; ++k)
                iirStepSampleKeepFloat(src + k, dst + k, state->workOutput + k, state);
            // The delay line from the block's last inputs, before any output past N overwrites
            // them (src and dst may be one array).
            for (int32_t i = 0; i < n; ++i) {
                double sum = 0.0;
                for (int32_t j = 0; j <= n - 1 - i; ++j)
                    sum += b[n - j] * double(src[length - n + i + j]);
                d[i] = sum;
            }
            iirRecursiveBlockFloat(state->workNumerator, state->workOutput, length - n, state->lookAheadTable, n, dst);
            const double* y = state->workOutput;
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j <= n - 1 - i; ++j)
                    d[i] -= a[n - 1 - j] * y[length - n + i + j];
        } else {
            for (int32_t k = 0; k < length; ++k) {
                const float x = src[k];
                iirStepSampleFloat(&x, dst + k, state);
            }
        }
        src += length;
        dst += length;
        count -= length;
    }
    return statusOk;
}

#endif

} // namespace
