// Test helpers of the signal primitives: runs a check under every variant the processor runs,
// restoring the selected variant afterwards, and builds test signals with awkward values.
#pragma once

#include "processorvariant.h"
#include "variantroutines.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <vector>

namespace vorn::sig {

template <class Check>
void forEachSupportedVariant(Check check)
{
    for (int32_t variant = 0; variant < kVariantCount; ++variant) {
        if (!forceProcessorVariant(variant))
            continue;
        SCOPED_TRACE(testing::Message() << "variant " << variant);
        check(variant);
    }
    selectProcessorVariant();
}

// Runs a check with the filter kernels of every vector variant the processor runs.
template <class Check>
void forEachKernelUnit(Check check)
{
    forEachSupportedVariant([&](int32_t variant) {
        if (const FilterKernelTable* kernels = routinesOf(variant).kernels)
            check(kernels);
    });
}

// Runs a check with a kernel table of every vector variant the processor runs, given the table
// and the variant; the scalar variant has none.
template <class Table, class Check>
void forEachVectorTable(const Table* VariantRoutines::*member, Check check)
{
    forEachSupportedVariant([&](int32_t variant) {
        const Table* table = routinesOf(variant).*member;
        if (variant == 0) {
            EXPECT_EQ(table, nullptr);
            return;
        }
        ASSERT_NE(table, nullptr);
        check(*table, variant);
    });
}

// Uniform noise in -1 ... 1 with denormals, zeros and, when asked, NaNs mixed in.
inline std::vector<float> awkwardSignal(size_t count, uint32_t seed, bool withNaN)
{
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> uniform(-1.0f, 1.0f);
    std::vector<float> values(count);
    for (size_t i = 0; i < count; ++i) {
        values[i] = uniform(random);
        if (i % 17 == 5)
            values[i] = std::numeric_limits<float>::denorm_min() * float(i);
        if (i % 23 == 7)
            values[i] = 0.0f;
        if (withNaN && i % 29 == 11)
            values[i] = std::numeric_limits<float>::quiet_NaN();
    }
    return values;
}

// Equal, both NaN, or within a relative tolerance (absolute near zero).
inline bool closeOrBothNaN(double a, double b, double relative)
{
    if (std::isnan(a) || std::isnan(b))
        return std::isnan(a) && std::isnan(b);
    return std::fabs(a - b) <= relative * std::fmax(1e-30, std::fmax(std::fabs(a), std::fabs(b)));
}

} // namespace vorn::sig
