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

// The transform kernels and table builders of a variant, reached for tests and benchmarks; the
// kernels and builders check nothing.
struct TransformKernelTable
{
    // The M = N / 2 interleaved complex values of the set-up's half length from src into dst
    // (which may be src), forward (exp(-2 pi i jk / M)) or inverse (exp(+...)); unscaled up to
    // the largest direct size, above it scaled as the record asks, as the large-order transforms
    // are. The set-up's order is 1 or more; work holds the set-up's work size (fftGetWorkSize).
    void (*complexForward)(const float* src, float* dst, const RealFftSpec* spec, void* work);
    void (*complexInverse)(const float* src, float* dst, const RealFftSpec* spec, void* work);
    // n = 8 or 2^L (4 <= L <= 17) interleaved complex values in natural order from src to dst
    // (which may be src), unscaled, with the kernel twiddle and block bit-reversal tables built
    // for n; work holds 8n bytes from its first 32-byte boundary. For n = 8 the tables and the
    // work area are not read and may be null; the vector variants leave the work area alone
    // (it may be null) when dst is not src and is 16-byte aligned (32 in the AVX variant).
    void (*complexFftPermuteForward)(const float* src, float* dst, uint64_t n, const float* twiddles,
                                     const int32_t* perm, void* work);
    void (*complexFftPermuteInverse)(const float* src, float* dst, uint64_t n, const float* twiddles,
                                     const int32_t* perm, void* work);
    // n = 2^L (6 <= L <= 17) interleaved complex values in bit-reversed order into natural order in
    // place, unscaled, with the kernel twiddle table built for n; work holds 8n bytes from its
    // first 32-byte boundary and is left alone (it may be null) in the vector variants when data
    // is 16-byte aligned (32 in the AVX variant). interleaveOutput 1: interleaved output, else
    // SplitQuad blocks.
    void (*complexFftInPlaceForward)(float* data, uint64_t n, const float* twiddles, void* work,
                                     int32_t interleaveOutput);
    void (*complexFftInPlaceInverse)(float* data, uint64_t n, const float* twiddles, void* work,
                                     int32_t interleaveOutput);
    // The transform of the 2^m (m above the single-table limit) interleaved values of src into
    // dst (which may be src) through the record's level tables, scaled as the record asks: the
    // scalar variant's four-step core, the vector variants' level driver.
    void (*complexFftLargeForward)(const RealFftSpec* spec, const float* src, float* dst, int32_t m, void* work);
    // n points held as a real and an imaginary array, with the tables built for n: natural order
    // from the sources (which may be the destinations; n = 8 or 2^L, 4 <= L <= 17, the tables and
    // work unread for 8) or bit-reversed order in place (6 <= L <= 17); work holds 8n bytes from
    // its first 32-byte boundary. Unscaled.
    void (*splitComplexFftPermuteForward)(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                                          int32_t n, const float* twiddles, const int32_t* perm, void* work);
    void (*splitComplexFftPermuteInverse)(const float* srcRe, const float* srcIm, float* dstRe, float* dstIm,
                                          int32_t n, const float* twiddles, const int32_t* perm, void* work);
    void (*splitComplexFftInPlaceForward)(float* re, float* im, uint64_t n, const float* twiddles, void* work);
    void (*splitComplexFftInPlaceInverse)(float* re, float* im, uint64_t n, const float* twiddles, void* work);
    // The half-length spectrum of M complex values (M a multiple of 8) into the packed spectrum in
    // place, slot 0 excepted, with splitTable.
    void (*realSplitForward)(float* spectrum, int64_t m, const float* splitTable);
    // Twice the half-length spectrum into dst slots 1 ... M - 1 from a packed spectrum, with
    // unsplitTable; src and dst distinct.
    void (*realSplitInverse)(const float* src, float* dst, int64_t m, const float* unsplitTable);
    // Checked: null data -8, a count below 1 -6.
    SignalStatus (*scaleInPlace)(float factor, float* data, int32_t count);
    const SmallOrderKernelTable* smallOrder;
    // Each writes its table at out and answers the end of what it reserves, rounded up to 32
    // bytes. sine is the quarter sine table of order s.
    char* (*buildQuarterSineTable)(int32_t s, char* out);
    char* (*buildSplitTable)(int32_t order, const float* sine, int32_t s, char* out);
    char* (*buildUnsplitTable)(int32_t order, const float* sine, int32_t s, char* out);
    char* (*buildSwapList)(int32_t b, char* out);
    char* (*buildBlockBitReversalTable)(int32_t b, char* out);
    char* (*buildKernelTwiddleTable)(int32_t a, const float* sine, int32_t s, char* out);
    // The scalar variant's radix-4 twiddle table of 2^a points; null in the vector variants.
    char* (*buildRadix4Table)(int32_t a, const float* sine, int32_t s, char* out);
    // The checked clears and copy of the set-ups: -8 for a null pointer before -6 for a count
    // below 1.
    SignalStatus (*copyDoublesChecked)(const double* src, double* dst, int32_t count);
    SignalStatus (*zeroDoublesChecked)(double* dst, int32_t count);
    SignalStatus (*zeroFloats)(float* dst, int32_t count);
    SignalStatus (*zeroBytesChecked)(void* dst, int32_t count);
    // The blocking and pass kernels of the cache-blocked transforms; points are interleaved
    // complex values, work blocks hold SplitQuads (four real parts, then four imaginary parts).
    SignalStatus (*copyChecked)(const void* src, void* dst, int32_t bytes);
    // f groups of R g points (g a multiple of 4); the twiddles of each run of four positions are
    // R - 1 SplitQuads, the leg at offset b g taking the one of index rev(b). Radix 2 and 4 write
    // dst (which may be src); radix 8 works in place on its first argument.
    void (*radix2Pass)(const float* src, float* dst, int64_t g, int64_t f, const float* twiddles);
    void (*radix4Pass)(const float* src, float* dst, int64_t g, int64_t f, const float* twiddles);
    void (*radix8Pass)(float* block, float* ignored, int64_t g, int64_t f, const float* twiddles);
    void (*radix2PassInverse)(const float* src, float* dst, int64_t g, int64_t f, const float* twiddles);
    void (*radix4PassInverse)(const float* src, float* dst, int64_t g, int64_t f, const float* twiddles);
    void (*radix8PassInverse)(float* block, float* ignored, int64_t g, int64_t f, const float* twiddles);
    void (*gatherRows)(const float* src, float* block, int64_t stride, int64_t rows, int64_t width);
    void (*scatterRows)(float* dst, const float* block, int64_t stride, int64_t rows, int64_t width,
                        int32_t interleave);
    void (*gatherRowsSplit)(const float* re, const float* im, float* block, int64_t stride, int64_t rows,
                            int64_t width);
    void (*scatterRowsSplit)(float* re, float* im, const float* block, int64_t stride, int64_t rows,
                             int64_t width);
    void (*multiplyByConstant)(float factor, float* data, int64_t count);
    void (*combineBlocks)(float* data, int64_t n, int64_t blockLength, const float* table, int32_t ignored,
                          int64_t run);
    // The pieces of an 8K-point transform split by decimation in time (64 <= K <= 131072). The
    // first stage: chunk r of dst (K SplitQuad points; r = 0 ... 3) receives the K-point
    // transform of the source points 8t + r, bit for bit what the permuting kernel gives for K
    // points; twiddles is the kernel twiddle table of K or 8K points, perm the block bit-reversal
    // table of K points. Interleaved: dst may be src; work (4K points, 16-byte aligned) is left
    // alone and may be null when dst is 16-byte aligned and apart from src. Split: dst 16-byte
    // aligned, apart from the sources. Unscaled.
    void (*complexFftDecimated8Forward)(const float* src, float* dst, uint64_t k, const float* twiddles,
                                        const int32_t* perm, void* work);
    void (*complexFftDecimated8Inverse)(const float* src, float* dst, uint64_t k, const float* twiddles,
                                        const int32_t* perm, void* work);
    void (*splitComplexFftDecimated8Forward)(const float* srcRe, const float* srcIm, float* dst, uint64_t k,
                                             const float* twiddles, const int32_t* perm);
    void (*splitComplexFftDecimated8Inverse)(const float* srcRe, const float* srcIm, float* dst, uint64_t k,
                                             const float* twiddles, const int32_t* perm);
    // The last radix-8 pass over eight K-point sub-transforms (SplitQuads, natural order, K apart,
    // 16-byte aligned) for positions 0 ... max(4, count rounded up to 4) - 1, with twiddle records
    // of four positions (224 bytes: w^(e j) for e = 1 ... 7, four cos then four -sin values; the
    // last segment of a four-lane kernel twiddle table of 8K points). The interleaved output may
    // be the source.
    void (*complexFftRadix8CombineForward)(const float* src, float* dst, uint64_t k, int64_t count,
                                           const float* twiddles);
    void (*complexFftRadix8CombineInverse)(const float* src, float* dst, uint64_t k, int64_t count,
                                           const float* twiddles);
    void (*splitComplexFftRadix8CombineForward)(const float* src, float* dstRe, float* dstIm, uint64_t k,
                                                int32_t count, const float* twiddles);
    void (*splitComplexFftRadix8CombineInverse)(const float* src, float* dstRe, float* dstIm, uint64_t k,
                                                int32_t count, const float* twiddles);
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
    // The bytes of the record, of the set-up buffer and of the work buffer of a real transform.
    SignalStatus (*realFftSpecSize)(int32_t order, int32_t flag, int32_t hint, int32_t* specSize,
                                    int32_t* setUpSize, int32_t* workSize);
    // Lays the record out at the block's first 32-byte boundary; orders 11 and more read the
    // set-up buffer, which may be released afterwards.
    SignalStatus (*realFftSpecInit)(RealFftSpec** place, int32_t order, int32_t flag, int32_t hint, void* block,
                                    void* setUpBuffer);
    // The forward real transform into the packed spectrum; src may be dst. A null work buffer
    // makes the call allocate one.
    SignalStatus (*realFftForward)(const float* src, float* dst, RealFftSpec* spec, void* work);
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
