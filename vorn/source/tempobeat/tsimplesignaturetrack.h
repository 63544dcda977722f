// TSimpleSignatureTrack, the signature map of a preview: one time signature for the whole time
// line, with its bars, beats and snapping in ticks.
#pragma once

#include "base/fobject.h"
#include "tempobeat/itempotrack.h"

#include <cstdint>

namespace vorn {

// Lengths in ticks with integer arithmetic: beat = 1920 / denominator, bar = beat x numerator.
// Denominators from 1 to 1920 give a beat of at least one tick; a signature whose bar or beat
// would be 0 ticks answers no bar (barInfo false, barToTicks 0, snapToBar the position). Set up
// and read by its owner in the GUI thread; not locked.
class TSimpleSignatureTrack : public CmObject, public ISignatureTrack
{
public:
    VORN_DECLARE_CMCLASS(TSimpleSignatureTrack, CmObject)

    static constexpr int32_t kWholeNoteTicks = 1920;
    // The largest numerator setSignature takes, the largest the bar record holds.
    static constexpr int32_t kMaxNumerator = 0x7FFF;
    // Modes of snapToBar.
    static constexpr int32_t kSnapNearest = 0;
    static constexpr int32_t kSnapBackward = 1;
    static constexpr int32_t kSnapForward = 2;

    explicit TSimpleSignatureTrack(int32_t numerator = 4, int32_t denominator = 4)
        : numerator_(numerator), denominator_(denominator)
    {
    }
    // The same numbers; the changed flag starts cleared.
    TSimpleSignatureTrack(const TSimpleSignatureTrack& other)
        : CmObject(other), ISignatureTrack(), numerator_(other.numerator_), denominator_(other.denominator_)
    {
    }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }
    CmObject* clone() const override { return new TSimpleSignatureTrack(*this); }

    // The bar of the position (truncated to whole ticks); false, info untouched, without a bar.
    bool barInfo(double ticks, BarInfo& info) override;
    double barToTicks(int64_t bar, int32_t beat, double ticks) override;

    // The position is ignored. Each part is taken only when above 0 (a numerator also only up
    // to kMaxNumerator, a denominator up to 1920) and different; taking either sets the
    // changed flag.
    void setSignature(double position, int32_t numerator, int32_t denominator) override;
    // The bar start before (kSnapBackward), after (kSnapForward, also from a bar start) or
    // nearest to (kSnapNearest, a tie goes forward) the position, when it lies within the
    // tolerance (negative counts as 0); otherwise, and for other modes, the position. 0 for a
    // negative position.
    int64_t snapToBar(int64_t position, int32_t mode, int64_t tolerance);
    // Set by every change of the signature, never cleared.
    bool isChanged() const { return changed_; }

    int32_t getNumerator() const { return numerator_; }
    int32_t getDenominator() const { return denominator_; }
    int64_t getBeatLength() const { return denominator_ >= 1 ? kWholeNoteTicks / denominator_ : 0; }
    int64_t getBarLength() const { return getBeatLength() * (numerator_ >= 1 ? numerator_ : 0); }

protected:
    ~TSimpleSignatureTrack() override = default;

private:
    int32_t numerator_;
    int32_t denominator_;
    bool changed_ = false;
};

} // namespace vorn
