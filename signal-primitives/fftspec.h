// FftSpec, the set-up record of the real forward transform of the signal primitives.
#pragma once

#include <cstdint>

namespace vorn::sig {

constexpr int32_t kFftSpecId = 6;

// Laid out by the set-up at the start of one 32-byte aligned block, followed by its twiddle
// table: w[k] = exp(-2 pi i k / N) for k < N / 2, as float pairs.
struct FftSpec
{
    int32_t id;         // kFftSpecId while valid, 0 after release
    int32_t order;
    int32_t hint;
    int32_t scalingFlag;
    float forwardScale; // 1, 1 / N or 1 / sqrt N
    int32_t ownsMemory; // 1 when the block belongs to the set-up record
    int32_t workSize;   // bytes of work memory a transform needs; 0 when none
    int32_t reserved;
    float* twiddles;
};

} // namespace vorn::sig
