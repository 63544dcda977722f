// Processor feature query and variant selection.
#include "processorvariant.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vorn::sig {

namespace {

std::atomic<int32_t> gVariant{variantGeneric};
std::atomic<uint64_t> gFeatures{0};
std::atomic<bool> gFeaturesComputed{false};

} // namespace

void readCpuid(uint32_t leaf, uint32_t subLeaf, uint32_t record[4])
{
    record[0] = record[1] = record[2] = record[3] = 0;
#if defined(__x86_64__) || defined(__i386__)
    unsigned int a = 0, b = 0, c = 0, d = 0;
    if (__get_cpuid_count(leaf, subLeaf, &a, &b, &c, &d)) {
        record[0] = a;
        record[1] = b;
        record[2] = c;
        record[3] = d;
    }
#endif
}

SignalStatus queryProcessorFeatures(uint64_t* features)
{
    if (!gFeaturesComputed.load(std::memory_order_acquire)) {
        uint32_t record[4];
        readCpuid(1, 0, record);
        const uint32_t ecx = record[2];
        uint64_t word = 0;
        if (ecx & (1u << 0))
            word |= featureSse3;
        if (ecx & (1u << 9))
            word |= featureSsse3;
        if (ecx & (1u << 19))
            word |= featureSse41;
        gFeatures.store(word, std::memory_order_relaxed);
        gFeaturesComputed.store(true, std::memory_order_release);
    }
    if (features)
        *features = gFeatures.load(std::memory_order_relaxed);
    return statusOk;
}

int32_t variantForFeatures(uint64_t features)
{
    if (features & featureSse41)
        return variantSse41;
    if (features & featureSsse3)
        return variantSsse3;
    if (features & featureSse3)
        return variantSse3;
    return variantGeneric;
}

SignalStatus selectProcessorVariant()
{
    uint64_t features = 0;
    queryProcessorFeatures(&features);
    gVariant.store(variantForFeatures(features), std::memory_order_relaxed);
    return statusOk;
}

int32_t currentProcessorVariant()
{
    return gVariant.load(std::memory_order_relaxed);
}

bool isVariantSupported(int32_t variant)
{
    if (variant < 0 || variant >= kVariantCount)
        return false;
    uint64_t features = 0;
    queryProcessorFeatures(&features);
    switch (variant) {
    case variantGeneric:
        return true;
    case variantSse3:
        return (features & featureSse3) != 0;
    case variantSsse3:
        return (features & featureSse3) && (features & featureSsse3);
    default:
        return (features & featureSse3) && (features & featureSsse3) && (features & featureSse41);
    }
}

bool forceProcessorVariant(int32_t variant)
{
    if (!isVariantSupported(variant))
        return false;
    gVariant.store(variant, std::memory_order_relaxed);
    return true;
}

} // namespace vorn::sig
