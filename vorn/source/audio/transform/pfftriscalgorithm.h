// PFftRiscAlgorithm, the table-driven real transform of the spectrum analyses, with its real and
// complex kernels over a quarter-wave cosine table.
#pragma once

#include "audio/transform/mfftalgorithm.h"

#include <memory>

namespace vorn {

// X[k] = sum x[j] e^(-2 pi i j k / n), unscaled, packed; the inverse restores the input. Lengths
// 8 to 524288; in place only. Allocates only when the length changes.
class PFftRiscAlgorithm : public PackedFftAlgorithm
{
public:
    static constexpr int32_t kMinLog2 = 3;
    static constexpr int32_t kMaxLog2 = 19;

    PFftRiscAlgorithm() : PFftRiscAlgorithm(1024) {}
    explicit PFftRiscAlgorithm(int32_t n) { setUp(n); }

    // Builds the table for n; false (size 0) for a length that is no power of two from 8 to
    // 524288 or when memory is short.
    bool setUp(int32_t n);
    bool isReady() const { return ready; }

    // False, touching nothing, for different buffers or a length setUp refuses.
    bool transform(bool forward, float* input, float* output, int32_t n) override;

    // Kernels over c consecutive blocks, in place. The table holds cos(2 pi k / L), k = 0 ... L/4,
    // for the block's length L (n real values, or N complex values). The complex kernels answer
    // 2N, the number of floats of a block.
    static void realForward(float* data, uint32_t m, int32_t c, const float* table);
    static void realInverse(float* data, uint32_t m, int32_t c, const float* table);
    static int32_t complexForward(float* data, uint32_t m, int32_t c, const float* table);
    static int32_t complexInverse(float* data, uint32_t m, int32_t c, const float* table);
    // Fills n / 4 + 1 entries of cos(2 pi k / n).
    static void fillCosineTable(float* table, int32_t n);

private:
    std::unique_ptr<float[]> cosineTable;
    uint32_t log2Size = 0;
    bool ready = false;
};

} // namespace vorn
