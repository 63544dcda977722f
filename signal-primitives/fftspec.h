// FftSpec, the set-up record of the real forward transform of the signal primitives.
#pragma once

#include <cstdint>

namespace vorn::sig {

constexpr int32_t kFftSpecId = 6;

// Laid out by the set-up at the start of one 32-byte aligned block, followed by its tables,
// each on a 32-byte boundary. The transform runs on the M = N / 2 complex values
// z_j = x_2j + i x_2j+1; orders below 3 need no tables and leave the pointers null.
struct FftSpec
{
    int32_t id;         // kFftSpecId while valid, 0 after release
    int32_t order;
    int32_t hint;
    int32_t scalingFlag;
    float forwardScale; // 1, 1 / N or 1 / sqrt N
    int32_t ownsMemory; // 1 when the block belongs to the set-up record
    int32_t workSize;   // bytes of work memory a transform needs; 0 when none
    int32_t lanes;      // the vector width V the variant's tables are laid out for
    // The first pass's bit-reversed input offsets: entry t is rev(t) over m - log2 R bits, for the
    // M / R groups of the first radix-R pass (R = 8 when 3 divides m = log2 M, else 4).
    int32_t* perm;
    // Per pass after the first (radix 4 or 8 as the set-up plans them, spans g from R up),
    // blocks of V positions (V = lanes, or 4 for a span below it): for p = 1 ... radix - 1, V
    // real and V imaginary parts of w^pk for the block's positions k, w = exp(-2 pi i / (radix g)).
    float* twiddles;
    // The real-split factors exp(-2 pi i k / N): splitCount cosines, then splitCount sines.
    float* splitTwiddles;
    int32_t splitCount;
};

} // namespace vorn::sig
