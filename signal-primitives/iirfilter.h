// The infinite-impulse-response filter of the signal primitives: states of any order in the
// transposed direct form II, created from taps, filtered through and released. Every primitive
// dispatches to the current processor variant; a state is used under the variant that made it.
#pragma once

#include "iirstate.h"
#include "sigstatus.h"

namespace vorn::sig {

// A new state of order N >= 1 in the handle, from 2N + 2 taps b0 ... bN, a0 ... aN and N initial
// delay values (null: zeros). -8, -25, -9, or -10 for a zero a0; the handle is written only on
// success. The caller frees the state with iirFree.
SignalStatus iirCreate(IirState** handle, const double* taps, int32_t order, const double* initialDelay);
// As iirCreate, with the kind word the set-up stores.
SignalStatus iirCreateKind(IirState** handle, const double* taps, int32_t order, const double* initialDelay,
                           uint32_t kind);
// -8 for null, -17 (nothing released) for another kind.
SignalStatus iirFree(IirState* state);
// Filters count samples from src to dst (which may be src), carrying the delay line to the next
// call. One thread per state; allocates nothing.
SignalStatus iirFilter(const float* src, float* dst, int32_t count, IirState* state);

} // namespace vorn::sig
