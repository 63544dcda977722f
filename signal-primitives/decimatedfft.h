// The pieces of a complex transform of 8K points split by decimation in time into eight
// K-point sub-transforms: the first-stage kernels, which transform four of the eight decimated
// sequences (four columns of the rows of eight) into SplitQuad chunks, and the combining radix-8
// pass (the column join) over the eight chunks. Every variant has them, each with its own pass
// plan. Internal to the variant unit that includes it (through realfft.h, after the pass kernels).
#pragma once

#include <cstdint>
#include <cstring>

namespace {

// The points x[8t + r] of interleaved or split source data, as the first pass reads them.
struct DecimatedSource
{
    const float* re;
    const float* im;
    int64_t step; // floats between the real parts of neighbouring points of the source

    [[gnu::always_inline]] Cx<float> point(int64_t t) const { return {re[8 * step * t], im[8 * step * t]}; }
};

#if VORN_SIG_VECTOR
using QuadLane = Vec4;
#else
using QuadLane = float;
#endif

// Chunk r of `chunks` (K points as SplitQuads) from the decimated sequence: the first pass
// gathers through the block bit-reversal table into the chunk, the passes of the plan for K run
// in place on its SplitQuads, four positions at a time, with the kernel twiddle table for K.
template <bool Inverse>
void decimatedChunk(DecimatedSource src, float* chunk, int64_t count, const float* twiddles, const int32_t* perm)
{
    const int64_t groups = count / 4;
    const QuadBlocks quads{chunk};
    for (int64_t t = 0; t < groups; ++t) {
        const int64_t from = t == 0 ? 0 : perm[t] / 2;
        const Cx<float> u[4] = {src.point(from), src.point(from + groups), src.point(from + 2 * groups),
                                src.point(from + 3 * groups)};
        Cx<float> y[4];
        dft4<Inverse>(u, y);
        for (int32_t q = 0; q < 4; ++q) {
            *quads.reAt(4 * t + q) = y[q].re;
            *quads.imAt(4 * t + q) = y[q].im;
        }
    }
    const float* w = twiddles;
    forEachPass(std::countr_zero(uint64_t(count)), [&](int64_t g, int32_t radixLog) {
        const int64_t record = recordLanes(g);
        if (radixLog == 2)
            radixPass<Inverse, 4, QuadLane, PassOutput::work>(quads, quads, count, g, w, record, PassTarget{});
        else
            radixPass<Inverse, 8, QuadLane, PassOutput::work>(quads, quads, count, g, w, record, PassTarget{});
        w += 2 * ((1 << radixLog) - 1) * g;
    });
}

// The four chunks of residues 0 ... 3 (counted from the source) in area.
template <bool Inverse>
void decimatedChunks(DecimatedSource src, float* area, int64_t count, const float* twiddles, const int32_t* perm)
{
    for (int64_t r = 0; r < 4; ++r) {
        const DecimatedSource residue{src.re + src.step * r, src.im + src.step * r, src.step};
        decimatedChunk<Inverse>(residue, area + 8 * count * r / 4, count, twiddles, perm);
    }
}

// The K-point transforms of x[8t + r], r = 0 ... 3, of the interleaved source into the four
// chunks of K SplitQuad points at dst (which may be src). An aligned dst apart from src is its
// own work area; otherwise the chunks are formed in work (4K points, 16-byte aligned) and copied.
// twiddles: the kernel twiddle table of order L or L + 3; perm: the block bit-reversal table of
// order L (64 <= K = 2^L <= 131072). Kernel: checks nothing.
template <bool Inverse>
void complexFftDecimated8(const float* src, float* dst, uint64_t k, const float* twiddles, const int32_t* perm,
                          void* work)
{
    const int64_t count = int64_t(k);
    const DecimatedSource source{src, src + 1, 2};
    if (dst != src && reinterpret_cast<uintptr_t>(dst) % 16 == 0) {
        decimatedChunks<Inverse>(source, dst, count, twiddles, perm);
        return;
    }
    auto* area = static_cast<float*>(work);
    decimatedChunks<Inverse>(source, area, count, twiddles, perm);
    std::memcpy(dst, area, 32 * size_t(count));
}

void complexFftDecimated8Forward(const float* src, float* dst, uint64_t k, const float* twiddles,
                                 const int32_t* perm, void* work)
{
    complexFftDecimated8<false>(src, dst, k, twiddles, perm, work);
}

void complexFftDecimated8Inverse(const float* src, float* dst, uint64_t k, const float* twiddles,
                                 const int32_t* perm, void* work)
{
    complexFftDecimated8<true>(src, dst, k, twiddles, perm, work);
}

// The same from a real and an imaginary array into dst (16-byte aligned, apart from them).
void splitComplexFftDecimated8Forward(const float* srcRe, const float* srcIm, float* dst, uint64_t k,
                                      const float* twiddles, const int32_t* perm)
{
    decimatedChunks<false>(DecimatedSource{srcRe, srcIm, 1}, dst, int64_t(k), twiddles, perm);
}

void splitComplexFftDecimated8Inverse(const float* srcRe, const float* srcIm, float* dst, uint64_t k,
                                      const float* twiddles, const int32_t* perm)
{
    decimatedChunks<true>(DecimatedSource{srcRe, srcIm, 1}, dst, int64_t(k), twiddles, perm);
}

// The last radix-8 pass over eight K-point sub-transforms in natural order (Y_e at points e K of
// src, SplitQuads, 16-byte aligned): for the positions 0 ... max(4, count rounded up to 4) - 1,
// out[j + K q] = sum over e of w8^(e q) t_e(j) Y_e[j], with the twiddle records of four positions
// (entries e = 1 ... 7: four cos, then four -sin values of w^(e j)), conjugated for the inverse.
// Each step reads its eight blocks before it writes them, so out may be src. Kernel: checks nothing.
template <bool Inverse, class Store>
void radix8Combine(const float* src, uint64_t k, int64_t count, const float* twiddles, Store store)
{
    constexpr int64_t lanes = int64_t(sizeof(QuadLane) / sizeof(float));
    const int64_t stride = int64_t(k);
    const int64_t steps = count > 4 ? (count + 3) / 4 : 1;
    for (int64_t b = 0; b < steps; ++b) {
        const float* record = twiddles + 56 * b;
        // The step's eight blocks, read whole before any output overwrites them.
        float blocks[8][8];
        for (int64_t e = 0; e < 8; ++e)
            std::memcpy(blocks[e], src + 2 * (e * stride + 4 * b), sizeof(blocks[e]));
        for (int64_t lane = 0; lane < 4; lane += lanes) {
            const int64_t j = 4 * b + lane;
            Cx<QuadLane> u[8], y[8];
            u[0] = {loadV<QuadLane>(blocks[0] + lane), loadV<QuadLane>(blocks[0] + 4 + lane)};
#pragma GCC unroll 8
            for (int64_t e = 1; e < 8; ++e) {
                const Cx<QuadLane> x = {loadV<QuadLane>(blocks[e] + lane), loadV<QuadLane>(blocks[e] + 4 + lane)};
                const float* factor = record + 8 * (e - 1) + lane;
                u[e] = times(x, loadV<QuadLane>(factor), twiddleIm<Inverse>(loadV<QuadLane>(factor + 4)));
            }
            dftOf<Inverse, 8>(u, y);
#pragma GCC unroll 8
            for (int64_t q = 0; q < 8; ++q)
                store(j + q * stride, y[q]);
        }
    }
}

template <bool Inverse>
void complexFftRadix8Combine(const float* src, float* dst, uint64_t k, int64_t count, const float* twiddles)
{
    radix8Combine<Inverse>(src, k, count, twiddles,
                           [dst](int64_t at, Cx<QuadLane> v) { storeInterleaved(dst + 2 * at, v.re, v.im); });
}

void complexFftRadix8CombineForward(const float* src, float* dst, uint64_t k, int64_t count, const float* twiddles)
{
    complexFftRadix8Combine<false>(src, dst, k, count, twiddles);
}

void complexFftRadix8CombineInverse(const float* src, float* dst, uint64_t k, int64_t count, const float* twiddles)
{
    complexFftRadix8Combine<true>(src, dst, k, count, twiddles);
}

template <bool Inverse>
void splitComplexFftRadix8Combine(const float* src, float* dstRe, float* dstIm, uint64_t k, int32_t count,
                                  const float* twiddles)
{
    radix8Combine<Inverse>(src, k, count, twiddles, [dstRe, dstIm](int64_t at, Cx<QuadLane> v) {
        storeV(dstRe + at, v.re);
        storeV(dstIm + at, v.im);
    });
}

void splitComplexFftRadix8CombineForward(const float* src, float* dstRe, float* dstIm, uint64_t k, int32_t count,
                                         const float* twiddles)
{
    splitComplexFftRadix8Combine<false>(src, dstRe, dstIm, k, count, twiddles);
}

void splitComplexFftRadix8CombineInverse(const float* src, float* dstRe, float* dstIm, uint64_t k, int32_t count,
                                         const float* twiddles)
{
    splitComplexFftRadix8Combine<true>(src, dstRe, dstIm, k, count, twiddles);
}

} // namespace
