// The routines of the scalar variant 0.
#define VORN_SIG_VECTOR 0
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

const VariantRoutines kGenericRoutines = {
    unitFftSpecSize, unitFftSpecSetUp, unitFftForwardReal, unitExpandPackedSpectrum, unitComplexMagnitude, unitMultiplyInPlace,
};

} // namespace vorn::sig
