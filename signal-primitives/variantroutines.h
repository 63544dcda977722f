// The routines each processor variant supplies, one table per variant, and the table of the
// variant that runs.
#pragma once

#include "fftspec.h"
#include "sigstatus.h"

namespace vorn::sig {

struct VariantRoutines
{
    SignalStatus (*fftSpecSize)(int32_t order, int32_t flag, int32_t hint, int32_t* specSize, int32_t* setUpSize,
                                int32_t* workSize);
    SignalStatus (*fftSpecSetUp)(FftSpec** place, int32_t order, int32_t flag, int32_t hint, void* block,
                                 void* setUpBuffer);
    SignalStatus (*fftForwardReal)(const float* src, float* dst, FftSpec* spec, void* work);
    SignalStatus (*expandPackedSpectrum)(const float* src, float* dst, int32_t n);
    SignalStatus (*complexMagnitude)(const float* src, float* dst, int32_t count);
    SignalStatus (*multiplyInPlace)(const float* src, float* srcDst, int32_t count);
};

extern const VariantRoutines kGenericRoutines;
extern const VariantRoutines kSse3Routines;
extern const VariantRoutines kSsse3Routines;
extern const VariantRoutines kSse41Routines;

// The routines of the variant chosen now.
const VariantRoutines& currentRoutines();
// The routines of a variant 0 ... 3.
const VariantRoutines& routinesOf(int32_t variant);

} // namespace vorn::sig
