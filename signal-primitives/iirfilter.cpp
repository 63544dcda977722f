// Filter states and filtering through them.
#include "iirfilter.h"

#include "signalmemory.h"
#include "variantroutines.h"

namespace vorn::sig {

SignalStatus iirCreate(IirState** handle, const double* taps, int32_t order, const double* initialDelay)
{
    if (!taps || !handle)
        return statusNullPointer;
    if (order <= 0)
        return statusBadFilterOrder;
    return iirCreateKind(handle, taps, order, initialDelay, iirKindArbitraryOrder);
}

// One allocation holds the record, taps, delay line and any block tables, so a single signalFree
// releases everything.
SignalStatus iirCreateKind(IirState** handle, const double* taps, int32_t order, const double* initialDelay,
                           uint32_t kind)
{
    if (!taps || !handle)
        return statusNullPointer;
    if (order <= 0)
        return statusBadFilterOrder;
    // Sizing and set-up must use the same variant, because the layouts differ: order 2 takes 208
    // bytes in the scalar form and 16800 in the vector form.
    const VariantRoutines& routines = currentRoutines();
    int32_t size = 0;
    SignalStatus status = routines.iirStateSize(order, &size, kind);
    if (status != statusOk)
        return status;
    void* block = signalAlloc(size);
    if (!block)
        return statusOutOfMemory;
    // Set-up stores the state's address before it tests a0, so a local takes it and a failure
    // leaves the caller's handle untouched.
    IirState* state = nullptr;
    status = routines.iirStateSetUp(&state, taps, order, initialDelay, block, kind);
    if (status != statusOk) {
        signalFree(block);
        return status;
    }
    // signalAlloc aligned the block already, so the state starts at the block itself.
    state->ownsMemory = 1;
    *handle = state;
    return statusOk;
}

SignalStatus iirFree(IirState* state)
{
    if (!state)
        return statusNullPointer;
    if (state->kind != iirKindArbitraryOrder)
        return statusWrongKind;
    // Set-up leaves ownsMemory at 0, so a state laid out in a caller's block returns ok with
    // nothing released.
    if (state->ownsMemory)
        signalFree(state);
    return statusOk;
}

SignalStatus iirFilter(const float* src, float* dst, int32_t count, IirState* state)
{
    return currentRoutines().iirFilter(src, dst, count, state);
}

} // namespace vorn::sig
