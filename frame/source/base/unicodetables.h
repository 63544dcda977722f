// Unicode tables behind the 16-bit case mapping, letter classification, precomposed folding and
// the bounds of characters.
#pragma once

#include <cstdint>

namespace vorn {
namespace unicode {

// Units first to last, every step-th one, map to unit + delta.
struct CaseRun
{
    uint16_t first;
    uint16_t last;
    int32_t delta;
    uint16_t step;
};

// base followed by mark composes to composed.
struct Composition
{
    uint16_t base;
    uint16_t mark;
    uint16_t composed;
};

// Units first to last, both included.
struct Range
{
    uint16_t first;
    uint16_t last;
};

// Sorted by first unit.
extern const CaseRun kLowerRuns[];
extern const CaseRun kUpperRuns[];
extern const int32_t kLowerRunCount;
extern const int32_t kUpperRunCount;
// Sorted by base, then mark.
extern const Composition kCompositions[];
extern const int32_t kCompositionCount;
// Sorted, not overlapping.
extern const Range kLetterRanges[];
extern const int32_t kLetterRangeCount;
// Units that belong to the character before them; sorted, not overlapping.
extern const Range kExtendingRanges[];
extern const int32_t kExtendingRangeCount;

} // namespace unicode
} // namespace vorn
