// The routines of the scalar variant 0.
#define VORN_SIG_VECTOR 0
#include "filterunit.h"
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

namespace {

// Kept at namespace scope because the table below stores its address.
const TransformKernelTable kTransforms = transformKernels();

} // namespace

// The entries are positional and must follow the member order of VariantRoutines: nine functions,
// then kernels, transforms, copies, integerMagnitudes and bitReversals.
const VariantRoutines kGenericRoutines = {
    unitIirStateSize,         unitIirStateSetUp,    unitIirFilter,       unitFftSpecSize,
    unitFftSpecSetUp,         unitFftForwardReal,   unitExpandPackedSpectrum, unitComplexMagnitude,
    unitMultiplyInPlace,      nullptr,              &kTransforms,             nullptr, nullptr, nullptr,
};

} // namespace vorn::sig
