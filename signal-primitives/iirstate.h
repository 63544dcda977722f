// IirState, the state block of an arbitrary-order infinite-impulse-response filter.
#pragma once

#include <cstdint>

namespace vorn::sig {

// "II17": the only kind of filter state the system makes.
constexpr uint32_t iirKindArbitraryOrder = 0x49493137u;
// The block length of the block path and of the two work buffers.
constexpr int32_t kIirBlockLength = 1024;

// Transposed direct form II of order N with double taps and delay line. Laid out by the set-up
// at the start of one 32-byte aligned block; every array starts on a 16-byte boundary.
struct IirState
{
    uint32_t kind;
    double* taps;           // b0 ... bN, a1 ... aN, all divided by a0
    double* delayLine;      // d0 ... dN-1 and a trailing 0
    int32_t order;
    double* numeratorPairs; // variants 1 to 3: (b0, b0) ... (bN, bN)
    double* lookAheadTable; // variants 1 to 3: N + 3 rows of four values
    int32_t sectionCount;   // 0: the arbitrary-order layout
    void* stepTable;        // not set for the arbitrary-order layout
    double* workNumerator;  // variants 1 to 3: kIirBlockLength values
    double* workOutput;     // variants 1 to 3: kIirBlockLength values
    int32_t ownsMemory;
};

} // namespace vorn::sig
