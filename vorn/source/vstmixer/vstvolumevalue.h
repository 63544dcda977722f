// VSTVolumeValue, a mixer channel's fader level: a position on the fader law, its gain, its
// decibel text, its one-decibel steps and its link-group moves; VSTVolumeValue2, a fader whose top
// reaches a higher gain.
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
    virtual float getGain();
    // The gain and its decibels at a normalized position (0 to 1 over the range).
    virtual float getGainAt(float normalized) const;
    double getDecibelsAt(float normalized) const;
    // The normalized position of a level in decibels, not clamped at the top.
    float normalizedFromDecibels(double decibels) const;
    // The position of the gain, clamped to the top: set without (setGain) or with (editGain)
    // an edit report.
    virtual void setGain(float gain);
    virtual void editGain(float gain);

    // A link group's move, measured in dB from the anchor: setAnchor takes the current level
    // (-200 dB at silence); applyGroupDelta sets the level anchor + delta without an edit
    // report; getGroupDelta answers the current level minus the anchor. checkGroupDelta answers
    // false, with the largest delta allowed, when the move would lift the anchor above +6.02 dB.
    void setAnchor();
    double getAnchor() const { return anchor_; }
    void applyGroupDelta(double delta);
    double getGroupDelta();
    bool checkGroupDelta(double delta, double& allowed) const;
    // "Value" and the anchor as "AnchorValue".
    bool store(FAttributes& attributes) const override;
    bool restore(const FAttributes& attributes) override;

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
    // The current level in dB, -200 at silence.
    double currentDecibels();

    double anchor_ = 0.0;
};

// Gains the fader law puts between 1 and 2 are stretched linearly so that the top reaches the
// upper gain (2 initially); gains up to 1 stay. A copy keeps the upper gain. GUI thread.
class VSTVolumeValue2 : public VSTVolumeValue
{
public:
    VORN_DECLARE_CMCLASS(VSTVolumeValue2, VSTVolumeValue)

    VSTVolumeValue2() = default;
    VSTVolumeValue2(const VSTVolumeValue2& other) = default;
    CmObject* clone() const override { return new VSTVolumeValue2(*this); }

    float getUpperGain() const { return upperGain_; }
    // Announces the change to the dependents.
    void setUpperGain(float gain);

    float getGain() override;
    float getGainAt(float normalized) const override;
    void setGain(float gain) override;
    void editGain(float gain) override;
    // "-oo" below position 5e-5, else the stretched gain in dB with one decimal.
    void toString(String& out) override;
    // A level in dB, stretched back and clamped to the top; reported as an edit.
    void fromString(const char16_t* text) override;

protected:
    ~VSTVolumeValue2() override = default;

private:
    float stretch(double gain) const;
    // The fader position of a stretched gain, clamped to the top.
    float positionOf(double gain) const;

    float upperGain_ = 2.0f;
};

} // namespace vorn
