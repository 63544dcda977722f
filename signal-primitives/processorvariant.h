// The processor variant of the signal primitives: the feature query and the process-wide index
// through which every primitive dispatches.
#pragma once

#include "sigstatus.h"

#include <cstdint>

namespace vorn::sig {

enum ProcessorVariantIndex : int32_t
{
    variantGeneric = 0,
    variantSse3 = 1,
    variantSsse3 = 2,
    variantSse41 = 3,
    // Chosen by the selection only while AVX use is permitted, which nothing in the program
    // does; tests and benchmarks force it.
    variantAvx = 4,
};
constexpr int32_t kVariantCount = 5;

// Bits of the feature word.
constexpr uint64_t featureSse3 = uint64_t(1) << 3;
constexpr uint64_t featureSsse3 = uint64_t(1) << 4;
constexpr uint64_t featureSse41 = uint64_t(1) << 6;
constexpr uint64_t featureAvx = uint64_t(1) << 8;
// The operating system saves the AVX registers (OSXSAVE, and XGETBV shows the SSE and AVX state).
constexpr uint64_t featureAvxState = uint64_t(1) << 9;

// The answer registers eax, ebx, ecx, edx of the processor identification; zeros where the
// instruction is not available.
void readCpuid(uint32_t leaf, uint32_t subLeaf, uint32_t record[4]);
// The feature word, read from the processor once per process; answers 0.
SignalStatus queryProcessorFeatures(uint64_t* features);
// The variant the features call for: AVX (with its state saved, and only while permitted), else
// SSE4.1, else SSSE3, else SSE3, else the generic one.
int32_t variantForFeatures(uint64_t features);
// Switches the permission to select the AVX variant; off at start. Any thread.
void permitAvxVariant(bool permitted);
// Stores the variant the processor's features call for. Any thread; every call stores the same.
SignalStatus selectProcessorVariant();
// The variant primitives dispatch to; 0 before any selection.
int32_t currentProcessorVariant();
// Forces a variant for tests and benchmarks; false (nothing changed) for one outside 0 ... 4
// or one the processor cannot run.
bool forceProcessorVariant(int32_t variant);
// Whether the processor can run the variant.
bool isVariantSupported(int32_t variant);

} // namespace vorn::sig
