// The routines of variant 1, compiled for SSE3.
#define VORN_SIG_VECTOR 1
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

const VariantRoutines kSse3Routines = {
    unitFftSpecSize, unitFftSpecSetUp, unitFftForwardReal, unitExpandPackedSpectrum, unitComplexMagnitude, unitMultiplyInPlace,
};

} // namespace vorn::sig
