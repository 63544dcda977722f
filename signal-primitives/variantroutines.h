// The routines each processor variant supplies, one table per variant, and the table of the
// variant that runs.
#pragma once

#include "fftspec.h"
#include "iirstate.h"
#include "sigstatus.h"

namespace vorn::sig {

// The filter kernels of a vector variant, reached for tests and benchmarks; the kernels check
// nothing. Integer members take the scale factor s last.
struct FilterKernelTable
{
    void (*stepSampleFloat)(const float* in, float* out, IirState* state);
    void (*stepSampleKeepFloat)(const float* in, float* out, double* exact, IirState* state);
    void (*stepSampleDouble)(const double* in, double* out, IirState* state);
    void (*stepSampleInt32)(const int32_t* in, int32_t* out, IirState* state, int32_t s);
    void (*stepSampleKeepInt32)(const int32_t* in, int32_t* out, double* exact, IirState* state, int32_t s);
    void (*stepSampleInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    void (*stepSampleKeepInt16)(const int16_t* in, int16_t* out, double* exact, IirState* state, int32_t s);
    void (*numeratorBlockFloat)(const float* x, double* w, int64_t count, const double* pairs, int32_t order);
    void (*numeratorBlockDouble)(const double* x, double* w, int64_t count, const double* pairs, int32_t order);
    void (*numeratorBlockInt32)(const int32_t* x, double* w, int64_t count, const double* pairs, int32_t order);
    void (*numeratorBlockInt16)(const int16_t* x, double* w, int64_t count, const double* pairs, int32_t order);
    void (*recursiveBlockFloat)(const double* w, double* y, int64_t count, const double* table, int32_t order,
                                float* out);
    void (*recursiveBlockDouble)(const double* w, double* y, int64_t count, const double* table, int32_t order);
    void (*recursiveBlockInt32)(const double* w, double* y, int64_t count, const double* table, int32_t order,
                                int32_t* out, int32_t s);
    void (*recursiveBlockInt16)(const double* w, double* y, int64_t count, const double* table, int32_t order,
                                int16_t* out, int32_t s);
    SignalStatus (*gainBlock)(const float* src, float gain, float* dst, int32_t length);
    // Biquad cascades through the step table, `order` counting two per section.
    void (*stepBiquadFloat)(const float* in, float* out, IirState* state);
    void (*stepBiquadDouble)(const double* in, double* out, IirState* state);
    void (*stepBiquadInt32)(const int32_t* in, int32_t* out, IirState* state, int32_t s);
    void (*stepBiquadInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    // Complex samples (real part first) through the complex step table of arbitrary order.
    void (*stepSampleComplexFloat)(const float* in, float* out, IirState* state);
    void (*stepSampleComplexDouble)(const double* in, double* out, IirState* state);
    void (*stepSampleComplexInt32)(const int32_t* in, int32_t* out, IirState* state, int32_t s);
    void (*stepSampleComplexInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    void (*stepSampleKeepComplexFloat)(const float* in, float* out, double* exact, IirState* state);
    void (*stepSampleKeepComplexInt32)(const int32_t* in, int32_t* out, double* exact, IirState* state, int32_t s);
    void (*stepSampleKeepComplexInt16)(const int16_t* in, int16_t* out, double* exact, IirState* state, int32_t s);
    // The complex block path: numerator sums and two look-ahead outputs per step.
    void (*numeratorBlockComplexFloat)(const float* x, double* w, int64_t count, const double* table, int32_t order);
    void (*numeratorBlockComplexDouble)(const double* x, double* w, int64_t count, const double* table, int32_t order);
    void (*numeratorBlockComplexInt32)(const int32_t* x, double* w, int64_t count, const double* table, int32_t order);
    void (*numeratorBlockComplexInt16)(const int16_t* x, double* w, int64_t count, const double* table, int32_t order);
    void (*recursiveBlockComplexFloat)(const double* w, double* y, int64_t count, const double* table, int32_t order,
                                       float* out);
    void (*recursiveBlockComplexDouble)(const double* w, double* y, int64_t count, const double* table, int32_t order);
    void (*recursiveBlockComplexInt32)(const double* w, double* y, int64_t count, const double* table, int32_t order,
                                       int32_t* out, int32_t s);
    void (*recursiveBlockComplexInt16)(const double* w, double* y, int64_t count, const double* table, int32_t order,
                                       int16_t* out, int32_t s);
    // One second-order section: its three numerator pairs, and its three look-ahead rows.
    void (*order2NumeratorBlockFloat)(const float* x, double* w, int64_t count, const double* pairs);
    void (*order2NumeratorBlockDouble)(const double* x, double* w, int64_t count, const double* pairs);
    void (*order2NumeratorBlockInt32)(const int32_t* x, double* w, int64_t count, const double* pairs);
    void (*order2NumeratorBlockInt16)(const int16_t* x, double* w, int64_t count, const double* pairs);
    void (*order2RecursiveBlockFloat)(const double* w, double* y, int64_t count, const double* rows, float* out);
    void (*order2RecursiveBlockDouble)(const double* w, double* y, int64_t count, const double* rows);
    void (*order2RecursiveBlockInt32)(const double* w, double* y, int64_t count, const double* rows, int32_t* out,
                                      int32_t s);
    void (*order2RecursiveBlockInt16)(const double* w, double* y, int64_t count, const double* rows, int16_t* out,
                                      int32_t s);
    // Complex biquad cascades through the complex step table, counted by sectionCount.
    void (*stepBiquadComplexFloat)(const float* in, float* out, IirState* state);
    void (*stepBiquadComplexDouble)(const double* in, double* out, IirState* state);
    void (*stepBiquadComplexInt32)(const int32_t* in, int32_t* out, IirState* state, int32_t s);
    void (*stepBiquadComplexInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    // The single-precision kinds: float taps (complex floats for the complex kinds), float delay
    // values; the biquads read per section the float groups (b0, b1, b2, -) and (A1, A2, -, -).
    void (*stepSampleSingleFloat)(const float* in, float* out, IirState* state);
    void (*stepSampleSingleInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    void (*stepSampleKeepSingleInt16)(const int16_t* in, int16_t* out, float* exact, IirState* state, int32_t s);
    void (*stepSampleSingleComplexFloat)(const float* in, float* out, IirState* state);
    void (*stepSampleSingleComplexInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    void (*stepSampleKeepSingleComplexInt16)(const int16_t* in, int16_t* out, float* exact, IirState* state,
                                             int32_t s);
    void (*stepBiquadSingleFloat)(const float* in, float* out, IirState* state);
    void (*stepBiquadSingleInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
    void (*stepBiquadSingleComplexFloat)(const float* in, float* out, IirState* state);
    void (*stepBiquadSingleComplexInt16)(const int16_t* in, int16_t* out, IirState* state, int32_t s);
};

// The straight-line transforms of the lowest orders, which check nothing and accept any address,
// src equal to dst included. Entry f of the real kinds turns 2^f reals (f = 0 ... 5) into their
// packed spectrum; entry c of the complex kinds turns 2^c interleaved complex values (c = 0 ...
// 5) into their forward transform. The scaled kinds multiply by factor.
struct SmallOrderKernelTable
{
    void (*real[6])(const float* src, float* dst);
    void (*realScaled[6])(const float* src, float* dst, float factor);
    void (*complex[6])(const float* src, float* dst);
    void (*complexScaled[6])(const float* src, float* dst, float factor);
};

// The complex transforms of a variant, reached for tests and benchmarks; they check nothing.
// Each turns the M = N / 2 interleaved complex values of the set-up's half length from src into
// dst (which may be src), unscaled, forward (exp(-2 pi i jk / M)) or inverse (exp(+...)). The
// set-up's order is 3 or more; work holds the set-up's work size (fftGetWorkSize).
struct TransformKernelTable
{
    void (*complexForward)(const float* src, float* dst, const FftSpec* spec, void* work);
    void (*complexInverse)(const float* src, float* dst, const FftSpec* spec, void* work);
    const SmallOrderKernelTable* smallOrder;
};

// The processor identification as readCpuid answers it: eax, ebx, ecx, edx of a leaf.
using CpuidReader = void (*)(uint32_t leaf, uint32_t subLeaf, uint32_t record[4]);

// The paths of the vector variants' byte copy.
enum CopyPath : int32_t
{
    copySmall = 0,
    copyAligned = 1,
    copyUnalignedSource = 2,
    copyNonTemporal = 3,
};

// The byte copy and clear of a vector variant, reached for tests; they check nothing, and the
// copy takes no overlapping arrays. The probed forms read the processor identification through reader.
struct CopyKernelTable
{
    void* (*copyBytes)(const void* src, void* dst, int32_t bytes);
    void* (*copyBytesProbed)(const void* src, void* dst, int32_t bytes, CpuidReader reader);
    // The path a copy of these arguments takes.
    CopyPath (*copyPath)(const void* src, const void* dst, int32_t bytes, CpuidReader reader);
    // The bytes of the largest cache the identification lists (per core in the SSE3 form), or 0.
    int64_t (*probeCacheSize)(CpuidReader reader);
    // Clears the bytes; large clears stream past the caches where zeroBypassesCache says so.
    void* (*zeroBytes)(void* dst, int32_t bytes);
    void* (*zeroBytesProbed)(void* dst, int32_t bytes, CpuidReader reader);
    bool (*zeroBypassesCache)(int32_t bytes, CpuidReader reader);
};

// The scaled integer magnitudes of a vector variant, which the library offers through no entry
// of its own; they check nothing. Each result is |z| 2^-exponent rounded to the nearest integer
// (halves to even) and limited to 32767 or to 2^31 - 1. The 32-bit kernel rounds to nearest
// whatever the caller's rounding mode, and leaves that mode as it found it.
struct IntegerMagnitudeTable
{
    void (*s16)(const int16_t* src, int16_t* dst, int32_t count, int32_t exponent);
    void (*splitS16)(const int16_t* re, const int16_t* im, int16_t* dst, int32_t count, int32_t exponent);
    void (*s32)(const int32_t* src, int32_t* dst, int32_t count, int32_t exponent);
};

// The bit-reversal permutations of a vector variant: 2^f items of 4, 8 or 16 bytes, item i to
// rev_f(i). The swap kernels read the swap table of order f; the block kernels read the
// permutation table of 2^f points (entry j = 2 rev_(f-2)(j)) and need 2^f = 8 or 16 and more.
// Copies take arrays that do not overlap. They check nothing.
struct BitReversalTable
{
    void (*swapInPlace32)(void* data, int64_t n, const int32_t* table);
    void (*swapInPlace64)(void* data, int64_t n, const int32_t* table);
    void (*swapInPlace64Tiered)(void* data, int64_t n, const int32_t* table);
    void (*swapInPlace64Packed)(void* data, int64_t n, const int32_t* table);
    void (*swapInPlace128)(void* data, int64_t n, const int32_t* table);
    void (*swapCopy32)(const void* src, void* dst, int64_t n, const int32_t* table);
    void (*swapCopy64)(const void* src, void* dst, int64_t n, const int32_t* table);
    void (*blockInPlace32)(void* data, int64_t n, const int32_t* perm);
    void (*blockCopy32)(const void* src, void* dst, int64_t n, const int32_t* perm);
    void (*blockInPlace64)(void* data, int64_t n, const int32_t* perm);
    void (*blockCopy64)(const void* src, void* dst, int64_t n, const int32_t* perm);
    void (*blockInPlaceF64)(void* data, int64_t n, const int32_t* perm);
    void (*blockCopyF64)(const void* src, void* dst, int64_t n, const int32_t* perm);
    void (*blockInPlace128)(void* data, int64_t n, const int32_t* perm);
    void (*blockCopy128)(const void* src, void* dst, int64_t n, const int32_t* perm);
};

struct VariantRoutines
{
    // Bytes of the state block of a filter of the order and kind.
    SignalStatus (*iirStateSize)(int32_t order, int32_t* size, uint32_t kind);
    // Lays the state out at the block's first 32-byte boundary and writes its address to the
    // place at once; -10 (no tap written) when a0 is exactly zero.
    SignalStatus (*iirStateSetUp)(IirState** place, const double* taps, int32_t order, const double* initialDelay,
                                  void* block, uint32_t kind);
    // Checked and answered as by iirFilter.
    SignalStatus (*iirFilter)(const float* src, float* dst, int32_t count, IirState* state);
    SignalStatus (*fftSpecSize)(int32_t order, int32_t flag, int32_t hint, int32_t* specSize, int32_t* setUpSize,
                                int32_t* workSize);
    SignalStatus (*fftSpecSetUp)(FftSpec** place, int32_t order, int32_t flag, int32_t hint, void* block,
                                 void* setUpBuffer);
    SignalStatus (*fftForwardReal)(const float* src, float* dst, FftSpec* spec, void* work);
    SignalStatus (*expandPackedSpectrum)(const float* src, float* dst, int32_t n);
    SignalStatus (*complexMagnitude)(const float* src, float* dst, int32_t count);
    SignalStatus (*multiplyInPlace)(const float* src, float* srcDst, int32_t count);
    // Null for the scalar variant, which runs no kernels.
    const FilterKernelTable* kernels;
    const TransformKernelTable* transforms;
    // Null for the scalar variant.
    const CopyKernelTable* copies;
    const IntegerMagnitudeTable* integerMagnitudes;
    const BitReversalTable* bitReversals;
};

extern const VariantRoutines kGenericRoutines;
extern const VariantRoutines kSse3Routines;
extern const VariantRoutines kSsse3Routines;
extern const VariantRoutines kSse41Routines;
extern const VariantRoutines kAvxRoutines;

// The routines of the variant chosen now.
const VariantRoutines& currentRoutines();
// The routines of a variant 0 ... 4.
const VariantRoutines& routinesOf(int32_t variant);

} // namespace vorn::sig
