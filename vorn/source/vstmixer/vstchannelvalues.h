// VSTPanValue and VSTInputGainValue, a mixer channel's pan position and input gain: positions on
// the channel's 0 to 32767 scale, their gains and their texts; VSTPanVolumeValue, the text of
// two pan positions together; VstMeterFloatValue, one meter reading; IMeterValue and
// VstChannelMeterValue, the meters of one channel.
#pragma once

#include "gui/values/unumericvalue.h"

#include <vector>

#include <cstdint>

namespace vorn {

// The channel values' level text: "-oo" while the reading (a position or a level) is below 5e-5,
// else the gain in dB with one decimal.
void formatChannelLevel(double reading, double gain, String& out);
// Reads a level as the channel values write it: a number of decibels, or the "-oo" of silence,
// which reads as minus infinity. False, changing nothing, for a text without a finite number.
bool scanChannelLevel(const char16_t* text, double& decibels);

// A pan position from 0 (left) to 32767 (right); 16383.5 is the centre and the default. The
// value starts at 0. GUI thread, like every value.
class VSTPanValue : public UFloatDefValue
{
public:
    VORN_DECLARE_CMCLASS(VSTPanValue, UFloatDefValue)

    // How the texts read the position.
    enum Mode : int32_t
    {
        kLeftRight = 0,
        kFrontRear = 1,
        kTopBottom = 2,
        // Left and right as the levels of the two sides in dB under the pan law.
        kSideLevels = 3,
    };

    VSTPanValue();
    // A copy takes the mode and the pan law.
    VSTPanValue(const VSTPanValue& other) = default;
    CmObject* clone() const override { return new VSTPanValue(*this); }

    int32_t getMode() const { return mode_; }
    void setMode(int32_t mode) { mode_ = mode; }
    // The centre gain of the mixer's pan law the side levels are shown under (0.5, 0.70710677,
    // 0.59460354 or 1; -3 dB initially).
    float getPanLawGain() const { return panLawGain_; }
    void setPanLawGain(float gain) { panLawGain_ = gain; }

    // The position text: "C" at the centre, else the side's letter and the distance from the
    // centre in percent ("L30", "R %d " front-rear with its trailing blank, ...).
    void toShortString(String& out);
    // The position text, or in the side-levels mode the two levels in dB.
    void toString(String& out) override;
    // A text with "C" centres; else a number of percent (or, in the side-levels mode, a level in
    // dB of one side) after "L" or "-" for the left side (front-rear also "F", the third axis
    // also "T"), the right side without; no number reads as 100. In the side-levels mode the two
    // levels as toString writes them ("-6.0  -6.0", "-oo  0.0") read back to their place.
    // Reported as an edit.
    void fromString(const char16_t* text) override;

protected:
    ~VSTPanValue() override = default;

private:
    int32_t mode_ = kSideLevels;
    float panLawGain_ = 0.70710677f;
};

// The left-right and front-rear pan values shown and typed as one text ("L30 F20"). Neither
// value is owned; they must outlive this one, and a copy refers to the same two. The integer
// and range, the edit gestures, the change reports and the edits go to the left-right value
// (nothing, or 0 and false, without one); everything else is the plain value's own. GUI thread.
class VSTPanVolumeValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(VSTPanVolumeValue, UValue)

    // Made by class name it has neither value.
    explicit VSTPanVolumeValue(UValue* primary = nullptr, UValue* secondary = nullptr);
    VSTPanVolumeValue(const VSTPanVolumeValue& other);
    CmObject* clone() const override { return new VSTPanVolumeValue(*this); }

    UValue* getPrimary() const { return primary_; }
    UValue* getSecondary() const { return secondary_; }

    void setInt(int32_t value) override;
    int32_t getMin() override;
    int32_t getMax() override;
    void beginEdit() override;
    void endEdit(bool success) override;
    bool isEditing() override;
    void setNotify(bool notify) override;
    void editInt(int32_t value) override;
    // 256 positions down or up, as an edit of the left-right value.
    void decrement() override;
    void increment() override;
    // With both values "L30 F20": the side and percent of each ("C" at the centre, "R %d " with
    // a trailing blank for the rear); with one, its own text; with none, an empty text.
    void toString(String& out) override;
    // With both values: the number after the first "L" (else "R") sets the left-right value,
    // the number after the first "F" (else "R") the front-rear value, each 0 to 100 (100 when
    // none is read); a text of two parts, one for each side as toString writes them ("C F 20",
    // "R30 R 20 "), sets each value from its own part, "C" centring it; with one value, its own
    // reading of the text.
    void fromString(const char16_t* text) override;

protected:
    ~VSTPanVolumeValue() override = default;

private:
    UValue* primary_;
    UValue* secondary_;
};

// The input gain from 1/256 (-48.2 dB) through 1 at the centre (16383.5, the default) to 256
// (+48.2 dB), silence at position 0. Steps by unit. GUI thread.
class VSTInputGainValue : public UFloatDefValue
{
public:
    VORN_DECLARE_CMCLASS(VSTInputGainValue, UFloatDefValue)

    VSTInputGainValue();
    VSTInputGainValue(const VSTInputGainValue& other) = default;
    CmObject* clone() const override { return new VSTInputGainValue(*this); }

    // The gain of the current position.
    float getGain();
    // The position of a gain: 0 below 1/256, clamped to the top.
    static float positionOf(float gain);
    // Sets the position of the gain as an edit.
    void setGain(float gain);
    // One decibel down or up, a tenth of one while the first modifier key is held.
    void decrement() override;
    void increment() override;
    // "-oo" at silence, else the gain in dB with one decimal.
    void toString(String& out) override;
    // A gain in dB, set through setGain.
    void fromString(const char16_t* text) override;

protected:
    ~VSTInputGainValue() override = default;

private:
    void stepDecibels(double step);
};

// One meter reading, a linear level from 0 to the maximum (1 unless given). GUI thread.
class VstMeterFloatValue : public UFloatValue
{
public:
    VORN_DECLARE_CMCLASS(VstMeterFloatValue, UFloatValue)

    explicit VstMeterFloatValue(float maximum = 1.0f);
    VstMeterFloatValue(const VstMeterFloatValue& other) = default;
    CmObject* clone() const override { return new VstMeterFloatValue(*this); }

    // 20 log10 of the level.
    double getDecibels();
    // "-oo" below a level of 5e-5, else the level in dB with one decimal.
    void toString(String& out) override;

protected:
    ~VstMeterFloatValue() override = default;
};

// The meters of one channel as meter views read them. GUI thread.
class IMeterValue : public FUnknown
{
public:
    static const FUID& iid();

    virtual int32_t countMeters() = 0;
    // The level and the held maximum of a meter; null outside the lists. No reference for the
    // caller.
    virtual UFloatValue* getLevelMeter(int32_t index) = 0;
    virtual UFloatValue* getMaxMeter(int32_t index) = 0;
};

// The levels and held maxima of a channel's meters, one of each per speaker, held by the value.
// A copy holds copies of them. GUI thread.
class VstChannelMeterValue : public UValue, public IMeterValue
{
public:
    VORN_DECLARE_CMCLASS(VstChannelMeterValue, UValue)

    static constexpr int32_t kLevelTag = 4009;
    static constexpr int32_t kMaximumTag = 4010;
    // The top of the meters it makes itself: +3 dB, the upper end of the meter scale.
    static constexpr float kMeterTop = 1.41421354f;

    VstChannelMeterValue() = default;
    VstChannelMeterValue(const VstChannelMeterValue& other);
    CmObject* clone() const override { return new VstChannelMeterValue(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return UValue::addRef(); }
    uint32_t release() override { return UValue::release(); }

    // Makes new meters (tags 4009 and 4010, 0 to kMeterTop) at the ends of the lists, or drops
    // meters from their ends, until each holds the count; announces a change when either list
    // changed.
    void setMeterCount(int32_t count);
    // The two meters at the index of their lists, replacing what is there, or at the end when the
    // index is past it; the value takes a reference to each.
    void setMeters(int32_t index, UFloatValue* level, UFloatValue* maximum);

    int32_t countMeters() override { return static_cast<int32_t>(levels_.size()); }
    UFloatValue* getLevelMeter(int32_t index) override;
    UFloatValue* getMaxMeter(int32_t index) override;

protected:
    ~VstChannelMeterValue() override = default;

private:
    std::vector<IPtr<UFloatValue>> levels_;
    std::vector<IPtr<UFloatValue>> maxima_;
};

} // namespace vorn
