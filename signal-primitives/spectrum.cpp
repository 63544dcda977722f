// The spectrum front end and the variant tables.
#include "spectrum.h"

#include "processorvariant.h"
#include "signalmemory.h"
#include "variantroutines.h"

namespace vorn::sig {

const VariantRoutines& routinesOf(int32_t variant)
{
    switch (variant) {
    case variantSse3:
        return kSse3Routines;
    case variantSsse3:
        return kSsse3Routines;
    case variantSse41:
        return kSse41Routines;
    case variantAvx:
        return kAvxRoutines;
    default:
        return kGenericRoutines;
    }
}

const VariantRoutines& currentRoutines()
{
    return routinesOf(currentProcessorVariant());
}

SignalStatus fftCreateSpec(RealFftSpec** handle, int32_t order, int32_t scalingFlag, int32_t hint)
{
    if (!handle)
        return statusNullPointer;
    const VariantRoutines& routines = currentRoutines();
    int32_t specSize = 0, setUpSize = 0, workSize = 0;
    SignalStatus status = routines.realFftSpecSize(order, scalingFlag, hint, &specSize, &setUpSize, &workSize);
    if (status != statusOk)
        return status;
    void* block = signalAlloc(specSize);
    if (!block)
        return statusOutOfMemory;
    void* setUp = nullptr;
    if (setUpSize > 0) {
        setUp = signalAlloc(setUpSize);
        if (!setUp) {
            signalFree(block);
            return statusOutOfMemory;
        }
    }
    RealFftSpec* spec = nullptr;
    status = routines.realFftSpecInit(&spec, order, scalingFlag, hint, block, setUp);
    signalFree(setUp);
    if (status != statusOk) {
        signalFree(block);
        return status;
    }
    // The set-up places the record at the block's start, which signalAlloc already aligned.
    spec->ownsBuffer = 1;
    *handle = spec;
    return statusOk;
}

SignalStatus fftGetWorkSize(const RealFftSpec* spec, int32_t* size)
{
    if (!size || !spec)
        return statusNullPointer;
    if (spec->kind != kRealFftSpecKind)
        return statusWrongKind;
    *size = spec->workBytes > 0 ? spec->workBytes + 32 : 0;
    return statusOk;
}

SignalStatus fftReleaseSpec(RealFftSpec* spec)
{
    if (!spec)
        return statusNullPointer;
    if (spec->kind != kRealFftSpecKind)
        return statusWrongKind;
    spec->kind = 0;
    if (spec->ownsBuffer == 1)
        signalFree(spec);
    return statusOk;
}

SignalStatus fftForwardRealInPlace(float* data, RealFftSpec* spec, void* work)
{
    return currentRoutines().realFftForward(data, data, spec, work);
}

SignalStatus expandPackedSpectrum(const float* src, float* dst, int32_t n)
{
    return currentRoutines().expandPackedSpectrum(src, dst, n);
}

SignalStatus complexMagnitude(const float* src, float* dst, int32_t count)
{
    return currentRoutines().complexMagnitude(src, dst, count);
}

SignalStatus multiplyInPlace(const float* src, float* srcDst, int32_t count)
{
    return currentRoutines().multiplyInPlace(src, srcDst, count);
}

} // namespace vorn::sig
