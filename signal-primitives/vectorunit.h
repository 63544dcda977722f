// The routine table of a vector variant: each vector unit includes this with its own
// instruction set and names the table it defines. Internal to the unit that includes it.
#pragma once

// Builds, inside the unit that includes it, one table of signal routines for that unit's
// instruction set. VORN_SIG_VECTOR is defined ahead of the kernel headers so that they see it
// while they are compiled. The kernels are first gathered into tables in the unnamed namespace,
// and vectorRoutines() then joins these tables and the unit functions into the one value the unit
// stores under its own name.
#define VORN_SIG_VECTOR 1
#include "bitreversal.h"
#include "copykernels.h"
#include "filterunit.h"
#include "intmagnitude.h"
#include "realfft.h"
#include "spectrumunit.h"
#include "variantroutines.h"

namespace {

// Filled by position: the order must follow the fields of FilterKernelTable. Two kernels of the
// same signature that change places still compile, and an entry left out at the end becomes null.
const vorn::sig::FilterKernelTable kKernels = {
    iirStepSampleFloat, iirStepSampleKeepFloat, iirStepSampleDouble, iirStepSampleInt32, iirStepSampleKeepInt32,
    iirStepSampleInt16, iirStepSampleKeepInt16, iirNumeratorBlockFloat, iirNumeratorBlockDouble,
    iirNumeratorBlockInt32, iirNumeratorBlockInt16, iirRecursiveBlockFloat, iirRecursiveBlockDouble,
    iirRecursiveBlockInt32, iirRecursiveBlockInt16, iirGainBlock, iirStepBiquadFloat, iirStepBiquadDouble,
    iirStepBiquadInt32, iirStepBiquadInt16, iirStepSampleComplexFloat, iirStepSampleComplexDouble,
    iirStepSampleComplexInt32, iirStepSampleComplexInt16, iirStepSampleKeepComplexFloat, iirStepSampleKeepComplexInt32,
    iirStepSampleKeepComplexInt16, iirNumeratorBlockComplexFloat, iirNumeratorBlockComplexDouble,
    iirNumeratorBlockComplexInt32, iirNumeratorBlockComplexInt16, iirRecursiveBlockComplexFloat,
    iirRecursiveBlockComplexDouble, iirRecursiveBlockComplexInt32, iirRecursiveBlockComplexInt16,
    iirOrder2NumeratorBlockFloat, iirOrder2NumeratorBlockDouble, iirOrder2NumeratorBlockInt32,
    iirOrder2NumeratorBlockInt16, iirOrder2RecursiveBlockFloat, iirOrder2RecursiveBlockDouble,
    iirOrder2RecursiveBlockInt32, iirOrder2RecursiveBlockInt16, iirStepBiquadComplexFloat,
    iirStepBiquadComplexDouble, iirStepBiquadComplexInt32, iirStepBiquadComplexInt16, iirStepSampleSingleFloat,
    iirStepSampleSingleInt16, iirStepSampleKeepSingleInt16, iirStepSampleSingleComplexFloat,
    iirStepSampleSingleComplexInt16, iirStepSampleKeepSingleComplexInt16, iirStepBiquadSingleFloat,
    iirStepBiquadSingleInt16, iirStepBiquadSingleComplexFloat, iirStepBiquadSingleComplexInt16,
};

const vorn::sig::TransformKernelTable kTransforms = transformKernels();

// The result is copied out but points at this unit's tables. They have static storage, so the
// pointers stay valid while the program runs.
constexpr vorn::sig::VariantRoutines vectorRoutines()
{
    // Also by position, the unit functions first and then the addresses of the tables.
    return {unitIirStateSize,         unitIirStateSetUp,    unitIirFilter,       unitFftSpecSize,
            unitFftSpecSetUp,         unitFftForwardReal,   unitExpandPackedSpectrum, unitComplexMagnitude,
            unitMultiplyInPlace,      &kKernels,            &kTransforms, &kCopies, &kIntegerMagnitudes, &kBitReversals};
}

} // namespace
