// RealFftSpec, the set-up record of the forward real transform of the signal primitives.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vorn::sig {

constexpr uint32_t kRealFftSpecKind = 6;

// The 136-byte header at the first 32-byte boundary of its buffer, followed in the same buffer
// by its tables. The transform runs on the M = N / 2 complex values z_j = x_2j + i x_2j+1.
// Written only by its set-up; any number of threads may transform with it at once.
struct RealFftSpec
{
    uint32_t kind;        // kRealFftSpecKind while valid; 0 after release or a refused flag
    int32_t order;        // N = 2^order
    int32_t scaleForward; // 1: the forward transform multiplies by scaleFactor
    int32_t scaleInverse; // 1: an inverse transform would multiply by scaleFactor
    float scaleFactor;    // 1 / N, 1 / sqrt N, or 0 when nothing is scaled
    int32_t hint;         // stored unchanged, read by nothing
    int32_t workBytes;    // scratch bytes one call needs beyond 32-byte alignment; 0 when none
    int32_t ownsBuffer;   // 1 when the buffer belongs to the record (fftCreateSpec)
    uint64_t reserved0;
    // Orders 7 and more: M / 4 + 1 entries, T[i] = 2 rev(i) over m - 2 bits, T[0] = T[M / 4] = 0.
    // Right after the header, so 8-byte aligned only.
    int32_t* permTable;
    // Orders 7 and more: one segment per pass after the first, in the order the passes run;
    // records of V consecutive span positions j (V = 4, or 8 from span 16 on in the AVX variant),
    // for e = 1 ... radix - 1 the V values cos(2 pi e j / E), then the V values -sin(...).
    float* twiddleTable;
    float* blockCombineTable;
    void* reserved1;
    // Orders 5 and more: for k = 1 ... N / 4 in groups of four, cos(2 pi k / N) / 2 for the four
    // k, then (1 - sin(2 pi k / N)) / 2.
    float* splitTable;
    // The same grouping with cos(2 pi k / N), then -sin(2 pi k / N).
    float* unsplitTable;
    float* factorTables[3];
    float* passTables[3];
};

constexpr int32_t kRealFftHeaderBytes = 136;
static_assert(sizeof(RealFftSpec) == size_t(kRealFftHeaderBytes), "the header is 136 bytes");
static_assert(offsetof(RealFftSpec, permTable) == 40, "the table pointers follow the reserved word");
static_assert(offsetof(RealFftSpec, splitTable) == 72, "the split tables follow the reserved pointer");

} // namespace vorn::sig
