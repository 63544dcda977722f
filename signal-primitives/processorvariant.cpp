// Processor feature query and variant selection.
#include "processorvariant.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vorn::sig {

namespace {

// Turns the processor's identification bits into a feature word, computed on first use and cached,
// and maps that word to the index of the variant to run. Selection and forcing both write
// gVariant, so whichever stores last decides what currentProcessorVariant returns. The state is
// shared through atomics without a lock.
std::atomic<int32_t> gVariant{variantGeneric};
std::atomic<uint64_t> gFeatures{0};
// Set with release after gFeatures is stored, so a thread that reads true with acquire also sees
// the finished word. Threads that both find it false each compute the word.
std::atomic<bool> gFeaturesComputed{false};
std::atomic<bool> gAvxPermitted{false};

// The operating system's saved-state mask; only called when OSXSAVE is reported.
uint64_t readSavedStateMask()
{
#if defined(__x86_64__) || defined(__i386__)
    uint32_t low = 0, high = 0;
    // XGETBV faults unless the operating system has enabled XSAVE, hence the caller's test of bit
    // 27 first. The mask comes back split over edx and eax.
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0));
    return (uint64_t(high) << 32) | low;
#else
    return 0;
#endif
}

} // namespace

void readCpuid(uint32_t leaf, uint32_t subLeaf, uint32_t record[4])
{
    // Cleared first because __get_cpuid_count writes nothing for an unsupported leaf; the caller
    // then sees no feature bits.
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
        const bool avx = (ecx & (1u << 28)) != 0;
        if (avx)
            word |= featureAvx;
        // Bits 1 and 2 of the saved-state mask: the SSE and AVX registers.
        if (avx && (ecx & (1u << 27)) && (readSavedStateMask() & 6u) == 6u)
            word |= featureAvxState;
        gFeatures.store(word, std::memory_order_relaxed);
        gFeaturesComputed.store(true, std::memory_order_release);
    }
    if (features)
        *features = gFeatures.load(std::memory_order_relaxed);
    return statusOk;
}

int32_t variantForFeatures(uint64_t features)
{
    // Both bits are required: 0x158 has featureAvx but not featureAvxState, so masking with 0x300
    // leaves 0x100 and the choice falls to variantSse41.
    const uint64_t avx = featureAvx | featureAvxState;
    if ((features & avx) == avx && gAvxPermitted.load(std::memory_order_relaxed))
        return variantAvx;
    if (features & featureSse41)
        return variantSse41;
    if (features & featureSsse3)
        return variantSsse3;
    if (features & featureSse3)
        return variantSse3;
    return variantGeneric;
}

void permitAvxVariant(bool permitted)
{
    // Affects later selections only; gVariant keeps its value until the next store.
    gAvxPermitted.store(permitted, std::memory_order_relaxed);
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
    // Must come before the switch, whose default branch takes whatever is left to be variantAvx.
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
    case variantSse41:
        return (features & featureSse3) && (features & featureSsse3) && (features & featureSse41);
    default:
        // The AVX permission is not consulted, so forcing can choose this variant while selection
        // would not.
        return (features & featureSse3) && (features & featureSsse3) && (features & featureSse41) &&
               (features & featureAvx) && (features & featureAvxState);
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
