// The routines of variant 3, compiled for SSE4.1.
#define VORN_SIG_VECTOR 1
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

const VariantRoutines kSse41Routines = {
    unitFftSpecSize, unitFftSpecSetUp, unitFftForwardReal, unitExpandPackedSpectrum, unitComplexMagnitude, unitMultiplyInPlace,
};

} // namespace vorn::sig
