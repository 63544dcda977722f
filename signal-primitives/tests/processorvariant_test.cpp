// Tests of the feature query and the variant selection.
#include "processorvariant.h"

#include <gtest/gtest.h>

namespace vorn::sig {
namespace {

TEST(ProcessorVariant, HigherFeaturesDecideFirst)
{
    struct Case { uint64_t features; int32_t variant; };
    const uint64_t avx = uint64_t(1) << 10;
    const Case cases[] = {
        {featureSse41 | featureSsse3 | featureSse3 | avx, variantSse41},
        {featureSse41, variantSse41},
        {featureSsse3 | featureSse3, variantSsse3},
        {featureSse3, variantSse3},
        {0, variantGeneric},
        {avx, variantGeneric},
    };
    for (const Case& c : cases)
        EXPECT_EQ(variantForFeatures(c.features), c.variant) << c.features;
}

TEST(ProcessorVariant, AvxIsChosenOnlyWhilePermittedAndWithItsStateSaved)
{
    const uint64_t vector = featureSse41 | featureSsse3 | featureSse3;
    // Relies on the permission being off when the test starts.
    EXPECT_EQ(variantForFeatures(vector | featureAvx | featureAvxState), variantSse41);
    permitAvxVariant(true);
    EXPECT_EQ(variantForFeatures(vector | featureAvx | featureAvxState), variantAvx);
    // Either bit missing makes the choice fall back to SSE4.1, even while AVX is permitted.
    EXPECT_EQ(variantForFeatures(vector | featureAvx), variantSse41);
    EXPECT_EQ(variantForFeatures(vector | featureAvxState), variantSse41);
    // The permission outlives this test, and the selection test below expects AVX not to be
    // selected, so it must be withdrawn here.
    permitAvxVariant(false);
    EXPECT_EQ(variantForFeatures(vector | featureAvx | featureAvxState), variantSse41);
}

TEST(ProcessorVariant, SelectionStoresTheVariantOfThisProcessorAndForcingKeepsToWhatItRuns)
{
    uint64_t features = 0;
    EXPECT_EQ(queryProcessorFeatures(&features), statusOk);
    uint32_t record[4];
    // Leaf 1 reports the instruction sets in ecx, which is record[2]: bit 0 is SSE3, bit 19 SSE4.1
    // and bit 28 AVX.
    readCpuid(1, 0, record);
    EXPECT_EQ((features & featureSse3) != 0, (record[2] & 1u) != 0);
    EXPECT_EQ((features & featureSse41) != 0, (record[2] & (1u << 19)) != 0);
    EXPECT_EQ((features & featureAvx) != 0, (record[2] & (1u << 28)) != 0);
    // Support does not depend on the permission, so AVX can be supported and yet not selected.
    EXPECT_EQ(isVariantSupported(variantAvx), (features & featureAvx) && (features & featureAvxState) &&
                                                  (features & featureSse41));

    EXPECT_EQ(selectProcessorVariant(), statusOk);
    const int32_t selected = currentProcessorVariant();
    EXPECT_EQ(selected, variantForFeatures(features));
    EXPECT_TRUE(isVariantSupported(selected));
    EXPECT_TRUE(forceProcessorVariant(variantGeneric));
    EXPECT_EQ(currentProcessorVariant(), variantGeneric);
    // A refused variant, one past the last or negative, must leave the one in force unchanged.
    EXPECT_FALSE(forceProcessorVariant(kVariantCount));
    EXPECT_FALSE(forceProcessorVariant(-1));
    EXPECT_EQ(currentProcessorVariant(), variantGeneric);
    // Above the selection only the AVX variant, which the selection passes over, may be forced.
    EXPECT_NE(selected, variantAvx);
    for (int32_t v = selected + 1; v < kVariantCount; ++v) {
        EXPECT_EQ(forceProcessorVariant(v), v == variantAvx && isVariantSupported(v)) << v;
        // Undoes a successful forcing, so that each round starts from the scalar variant.
        forceProcessorVariant(variantGeneric);
    }
    selectProcessorVariant();
    EXPECT_EQ(currentProcessorVariant(), selected);
}

} // namespace
} // namespace vorn::sig
