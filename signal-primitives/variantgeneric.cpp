// The routines of the scalar variant 0.
#define VORN_SIG_VECTOR 0
#include "filterunit.h"
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

const VariantRoutines kGenericRoutines = {
    unitIirStateSize, unitIirStateSetUp, unitIirFilter, unitFftSpecSize, unitFftSpecSetUp, unitFftForwardReal,
    unitExpandPackedSpectrum, unitComplexMagnitude, unitMultiplyInPlace, nullptr,
};

} // namespace vorn::sig
