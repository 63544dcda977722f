// The spectrum front end of the signal primitives: transform specifications, the in-place real
// forward transform, the expansion of packed spectra, complex magnitudes and the in-place
// product. Every primitive dispatches to the current processor variant.
#pragma once

#include "fftspec.h"
#include "sigstatus.h"

namespace vorn::sig {

// A new specification of order 0 ... 27 in the handle (owned, freed by fftReleaseSpec). Scaling
// flag 1: forward by 1/N; 2: inverse by 1/N; 4: both by 1/sqrt N; 8: none.
SignalStatus fftCreateSpec(RealFftSpec** handle, int32_t order, int32_t scalingFlag, int32_t hint);
// The bytes of work buffer a transform wants, 32 more than it uses so it can align it; 0 when
// it needs none.
SignalStatus fftGetWorkSize(const RealFftSpec* spec, int32_t* size);
SignalStatus fftReleaseSpec(RealFftSpec* spec);
// N = 2^order floats in, the packed spectrum out: real bin 0, real bin N/2, then the real and
// imaginary parts of bins 1 ... N/2 - 1. work holds fftGetWorkSize bytes at any address; with
// null, orders of 5 and more allocate and free a buffer in the call, so real-time callers pass
// one. A spec serves any number of threads at once, each with its own work buffer.
SignalStatus fftForwardRealInPlace(float* data, RealFftSpec* spec, void* work);
// N complex values from a packed spectrum of N floats (odd N: no bin N/2); src and dst must not
// overlap.
SignalStatus expandPackedSpectrum(const float* src, float* dst, int32_t n);
SignalStatus complexMagnitude(const float* src, float* dst, int32_t count);
// srcDst[i] = src[i] * srcDst[i].
SignalStatus multiplyInPlace(const float* src, float* srcDst, int32_t count);

} // namespace vorn::sig
