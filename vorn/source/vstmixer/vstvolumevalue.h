// VSTVolumeValue, a mixer channel's fader level: a position on the fader law, its gain, its
// decibel text and its one-decibel steps.
#pragma once

#include "gui/values/unumericvalue.h"

namespace vorn {

// Positions run from 0 (silence) to 32767 (+6.02 dB); 25856 is unity gain and the default. The
// value starts at 0. GUI thread, like every value.
class VSTVolumeValue : public UFloatDefValue
{
public:
    VORN_DECLARE_CMCLASS(VSTVolumeValue, UFloatDefValue)

    // Set, the texts give the level relative to the middle of the range.
    static constexpr uint32_t kRelativeDisplay = kFlagType4;

    VSTVolumeValue();
    // A copy never shows relative levels.
    VSTVolumeValue(const VSTVolumeValue& other);

    CmObject* clone() const override { return new VSTVolumeValue(*this); }

    // The gain of the current position.
    float getGain();
    // The gain and its decibels at a normalized position (0 to 1 over the range).
    float getGainAt(float normalized) const;
    double getDecibelsAt(float normalized) const;
    // The normalized position of a level in decibels, not clamped at the top.
    float normalizedFromDecibels(double decibels) const;
    // The position of the gain, clamped to the top: set without (setGain) or with (editGain)
    // an edit report.
    void setGain(float gain);
    void editGain(float gain);

    // One decibel down or up from the current gain, clamped, reported as an edit; silence
    // counts as -1000 dB, so a step up from it stays silent.
    void decrement() override;
    void increment() override;
    // The fader law's decibel text: "-oo" at silence; one decimal under precision 1 or below
    // a gain of 0.01, else two. With the relative display: the decibels above the middle of the
    // range, one decimal.
    void toString(String& out) override;
    // A level in decibels: above +6.02 dB the top, -100 dB or below silence; reported as an
    // edit. With the relative display: decibels above the middle of the range, not clamped at
    // the top.
    void fromString(const char16_t* text) override;

protected:
    ~VSTVolumeValue() override = default;

private:
    void stepDecibels(double step);
};

} // namespace vorn
