// TSignatureMap, an unchangeable copy of the project's time signatures that any thread may
// count bars and beats with, handed over through TSignatureMapSlot.
#pragma once

#include "tempobeat/itempotrack.h"
#include "tempobeat/ttempomap.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace vorn {

// The signatures in bar order, the first ruling from tick 0; each starts in ticks where the
// bars of the one before it end. From its bar on, a bar has numerator beats of 1920 /
// denominator ticks (integer division; a denominator of 0 counts as a 1920-tick bar of 480-tick
// beats). Built on the GUI thread and never changed afterwards: its lookups run on any thread
// and neither allocate nor lock.
class TSignatureMap
{
public:
    struct Signature
    {
        int64_t bar = 0;
        int16_t numerator = 4;
        int16_t denominator = 4;
        int64_t start = 0; // ticks, counted by the map

        int64_t barLength() const { return barLengthOf(numerator, denominator); }
        int64_t beatLength() const { return beatLengthOf(denominator); }
    };

    static int64_t barLengthOf(int16_t numerator, int16_t denominator)
    {
        return denominator != 0 ? int64_t(numerator) * (1920 / denominator) : 1920;
    }
    static int64_t beatLengthOf(int16_t denominator) { return denominator != 0 ? 1920 / denominator : 480; }

    // The tick start of a bar with no signature after it.
    static constexpr int64_t kNoNextSignature = std::numeric_limits<int64_t>::max();
    // Modes of snapToBar.
    static constexpr int32_t kSnapNearest = 0;
    static constexpr int32_t kSnapBackward = 1;
    static constexpr int32_t kSnapForward = 2;

    // The signatures' starts are counted from their bars and lengths.
    explicit TSignatureMap(std::vector<Signature> signatures, uint64_t generation = 0);

    // start + bars x length, kNoNextSignature when it does not fit.
    static int64_t advance(int64_t start, int64_t bars, int64_t length);

    // The bar and beat of the position and the index of the signature that rules it; -1, info
    // untouched, without signatures or for a position beyond the tick range. Before 0 the
    // first signature's bars count backwards, a fraction of a tick lying inside its beat as
    // after 0, so that barToTicks of the answer gives the position back.
    int32_t findBar(double ticks, BarInfo& info) const;
    // The tick position of the beat and ticks into the bar; kNoNextSignature without
    // signatures.
    double barToTicks(int64_t bar, int32_t beat, double ticks) const;
    // The bar line before (kSnapBackward), nearest to (kSnapNearest, a half goes back) or, for
    // kSnapForward, the next one when the position lies more than the tolerance into its bar;
    // 0 for a negative position, the position itself without signatures; in the last bar of the
    // tick range, whose next bar line lies beyond it, the line before.
    int64_t snapToBar(int64_t position, int32_t mode, int32_t tolerance) const;

    const std::vector<Signature>& getSignatures() const { return signatures_; }
    uint64_t getGeneration() const { return generation_; }

private:
    // The tick where the signature's bars end: the next one's start.
    int64_t nextStart(size_t index) const
    {
        return index + 1 < signatures_.size() ? signatures_[index + 1].start : kNoNextSignature;
    }

    const std::vector<Signature> signatures_;
    const uint64_t generation_;
};

using TSignatureMapSlot = TMapSlot<TSignatureMap>;

} // namespace vorn
