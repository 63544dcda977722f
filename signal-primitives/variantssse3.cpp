// The routines of variant 2, compiled for SSSE3.
#define VORN_SIG_VECTOR 1
#include "filterunit.h"
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace vorn::sig {

namespace {

const FilterKernelTable kKernels = {
    iirStepSampleFloat, iirStepSampleKeepFloat, iirStepSampleDouble, iirStepSampleInt32, iirStepSampleKeepInt32,
    iirStepSampleInt16, iirStepSampleKeepInt16, iirNumeratorBlockFloat, iirNumeratorBlockDouble,
    iirNumeratorBlockInt32, iirNumeratorBlockInt16, iirRecursiveBlockFloat, iirRecursiveBlockDouble,
    iirRecursiveBlockInt32, iirRecursiveBlockInt16, iirGainBlock,
};

} // namespace

const VariantRoutines kSsse3Routines = {
    unitIirStateSize, unitIirStateSetUp, unitIirFilter, unitFftSpecSize, unitFftSpecSetUp, unitFftForwardReal,
    unitExpandPackedSpectrum, unitComplexMagnitude, unitMultiplyInPlace, &kKernels,
};

} // namespace vorn::sig
