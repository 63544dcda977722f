// Tests of the vector variants' float scaling: every path of the scaling kernel (short arrays,
// misaligned outputs, streamed and cached steps) against the single-precision products, and the
// factors that become a copy or a clear.
#include "tests/variantprobe.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

namespace vorn::sig {
namespace {

uint32_t bitsOf(float v)
{
    uint32_t bits = 0;
    std::memcpy(&bits, &v, sizeof(bits));
    return bits;
}

float floatAt(const uint8_t* p)
{
    float v = 0.0f;
    std::memcpy(&v, p, sizeof(v));
    return v;
}

// Scales count values from byte offset s to byte offset d of 16-byte aligned buffers, and checks
// the products bit for bit and the guard bytes around the output.
void expectScaled(const FilterKernelTable& kernels, const std::vector<float>& values, size_t s, size_t d,
                  float factor)
{
    const size_t count = values.size();
    std::vector<uint8_t> source(4 * count + 48), target(4 * count + 48, 0xEE);
    uint8_t* from = source.data() + ((16 - reinterpret_cast<uintptr_t>(source.data()) % 16) % 16) + s;
    uint8_t* to = target.data() + ((16 - reinterpret_cast<uintptr_t>(target.data()) % 16) % 16) + d;
    std::memcpy(from, values.data(), 4 * count);
    ASSERT_EQ(kernels.gainBlock(reinterpret_cast<const float*>(from), factor, reinterpret_cast<float*>(to),
                                int32_t(count)),
              statusOk);
    for (size_t i = 0; i < count; ++i) {
        const float want = factor == 0.0f ? 0.0f : factor == 1.0f ? values[i] : values[i] * factor;
        if (bitsOf(floatAt(to + 4 * i)) != bitsOf(want)) {
            ADD_FAILURE() << "value " << i << " of " << count << " offsets " << s << " " << d;
            return;
        }
    }
    for (uint8_t* p = target.data(); p < to; ++p)
        ASSERT_EQ(*p, 0xEE);
    for (uint8_t* p = to + 4 * count; p < target.data() + target.size(); ++p)
        ASSERT_EQ(*p, 0xEE);
}

TEST(FloatScaling, EveryPathGivesTheSinglePrecisionProducts)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        std::vector<size_t> counts;
        for (size_t n = 1; n <= 40; ++n)
            counts.push_back(n);
        // Around the step count from which aligned outputs stream past the caches.
        for (size_t n : {131079, 131080, 131095})
            counts.push_back(n);
        for (size_t count : counts) {
            const std::vector<float> values = awkwardSignal(count, uint32_t(count), true);
            for (size_t s : {0, 4, 8, 12})
                for (size_t d : {0, 2, 4, 8, 12})
                    // The long arrays: alike within 16 bytes, apart, and a misaligned output.
                    if (count <= 40 || (s == d && s <= 4) || (s == 4 && d == 0) || (s == 0 && d == 2))
                        expectScaled(*kernels, values, s, d, -0.37f);
        }
    });
}

TEST(FloatScaling, OneCopiesTheBitsAndMinusZeroClearsToPlusZero)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        std::vector<float> values = awkwardSignal(77, 5u, true);
        uint32_t payload = 0x7FC12345u, negativeInfinity = 0xFF800000u;
        std::memcpy(&values[3], &payload, 4);
        std::memcpy(&values[4], &negativeInfinity, 4);
        for (size_t d : {0, 2, 4}) {
            expectScaled(*kernels, values, 4, d, 1.0f);
            expectScaled(*kernels, values, 0, d, -0.0f);
        }
        // A NaN factor is multiplied in.
        std::vector<float> out(values.size());
        ASSERT_EQ(kernels->gainBlock(values.data(), std::nanf(""), out.data(), int32_t(out.size())), statusOk);
        for (float v : out)
            EXPECT_TRUE(std::isnan(v));
    });
}

// The byte copy takes no overlap: a copy by the factor 1 between overlapping ranges still moves
// the values as memmove would, and in place leaves them alone.
TEST(FloatScaling, OverlappingCopyMovesTheValues)
{
    forEachKernelUnit([](const FilterKernelTable* kernels) {
        for (int32_t shift : {-3, 3, 17}) {
            std::vector<float> buffer(300), want(300);
            for (size_t i = 0; i < buffer.size(); ++i)
                buffer[i] = want[i] = float(i);
            float* src = buffer.data() + 40;
            std::memmove(want.data() + 40 + shift, want.data() + 40, 200 * sizeof(float));
            ASSERT_EQ(kernels->gainBlock(src, 1.0f, src + shift, 200), statusOk);
            EXPECT_EQ(buffer, want) << shift;
        }
        std::vector<float> same = {1.0f, 2.0f, 3.0f};
        ASSERT_EQ(kernels->gainBlock(same.data(), 1.0f, same.data(), 3), statusOk);
        EXPECT_EQ(same, (std::vector<float>{1.0f, 2.0f, 3.0f}));
    });
}

} // namespace
} // namespace vorn::sig
