// The routines of variant 2, compiled for SSSE3.
#define VORN_SIG_VECTOR 1
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

const VariantRoutines kSsse3Routines = {
    unitFftSpecSize, unitFftSpecSetUp, unitFftForwardReal, unitExpandPackedSpectrum, unitComplexMagnitude, unitMultiplyInPlace,
};

} // namespace vorn::sig
