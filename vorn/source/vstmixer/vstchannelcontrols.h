// The small controls of a channel strip: the solo button with the solo-defeat look, the
// latching talkback button, the remote-control indicator, the fader whose handle follows a state
// value and the input-gain knob that moves only with a modifier held.
#pragma once

#include "gui/controls/ubitmapslider.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uswitch.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

class UBitmap;

// Film-strip switch styles of the solo and talkback buttons.
constexpr uint32_t kChannelSwitchStyle = 257;

// Drawn highlighted while the solo-defeat value is on. A dependent of that value, not counting it.
class VSTSoloControl : public USwitch
{
public:
    VORN_DECLARE_CMCLASS(VSTSoloControl, USwitch)

    VSTSoloControl(const URect& frame, UValue* value, UValue* soloDefeat, UBitmap* bitmap);
    VSTSoloControl(const VSTSoloControl& other);

    CmObject* clone() const override { return new VSTSoloControl(*this); }

    // Message 2 of the solo-defeat value forgets it; other messages go to the switch.
    void onChanged(CmObject* changedObject, int32_t message) override;
    bool drawContent(const URect& rect) override;

    UValue* getSoloDefeat() const { return soloDefeat_; }

protected:
    ~VSTSoloControl() override;

private:
    UValue* soloDefeat_;
};

// A short click latches the talkback on; a press held longer than holdTime switches it off again
// on release.
class VstTalkbackControl : public USwitch
{
public:
    static constexpr int32_t kHoldTimeMs = 500;

    VstTalkbackControl(const URect& frame, UValue* value, UBitmap* bitmap);
    VstTalkbackControl(const VstTalkbackControl& other) = default;

    CmObject* clone() const override { return new VstTalkbackControl(*this); }

    // Arms the press time when the talkback is off; then the switch toggles.
    bool mouseDown(const UPoint& point) override;
    // After a press longer than holdTime (or one that found it on) an active talkback is switched
    // off as a user edit; the release of a press it never had changes nothing.
    bool mouseUp(const UPoint& point) override;

protected:
    ~VstTalkbackControl() override = default;

private:
    // The tick count of a press that found the talkback off; any count is a press time, so
    // whether one is armed is kept apart.
    uint32_t pressTime_ = 0;
    bool pressArmed_ = false;
    // Set from its press to its release, with the controller's count of presses at the press.
    bool pressed_ = false;
    uint32_t pressSerial_ = 0;
    int32_t holdTime_ = kHoldTimeMs;
};

// Fills the strip while the channel is under remote control; clicks do nothing.
class VstChanRemotedControl : public USwitchBase
{
public:
    VORN_DECLARE_CMCLASS(VstChanRemotedControl, USwitchBase)

    // The line colour is the skin colour "trackListLine".
    VstChanRemotedControl(const URect& frame, UValue* value);
    VstChanRemotedControl(const VstChanRemotedControl& other) = default;

    CmObject* clone() const override { return new VstChanRemotedControl(*this); }

    bool mouseDown(const UPoint& point) override { return true; }
    // Nothing at all (false) while the value is 0; else the fill colour and the right edge line.
    bool drawContent(const URect& rect) override;

protected:
    ~VstChanRemotedControl() override = default;

private:
    UColor lineColor_;
};

// A bitmap slider whose handle is the alternate one while the state value is on. A dependent of
// the state value, not counting it; the handles are counted.
class VstChanFaderControl : public UBitmapSlider
{
public:
    VORN_DECLARE_CMCLASS(VstChanFaderControl, UBitmapSlider)

    VstChanFaderControl(const URect& frame, uint32_t style, UValue* value, UValue* stateValue, UBitmap* normalHandle,
                        UBitmap* alternateHandle, UBitmap* background, const UPoint& offset);
    VstChanFaderControl(const VstChanFaderControl& other);

    CmObject* clone() const override { return new VstChanFaderControl(*this); }

    // Message 1 of the state value chooses the handle, message 2 forgets the value; other
    // objects' messages go to the slider.
    void onChanged(CmObject* changedObject, int32_t message) override;

    UValue* getStateValue() const { return stateValue_; }

protected:
    ~VstChanFaderControl() override;

private:
    // The handle of the state, when that handle exists and the slider has one.
    void chooseHandle();

    IPtr<UBitmap> normalHandle_;
    IPtr<UBitmap> alternateHandle_;
    UValue* stateValue_;
};

// A bitmap knob that follows the mouse only while Shift, Alt or Ctrl is held.
class VSTInputGain : public UBitmapKnob
{
public:
    VSTInputGain(const URect& frame, UValue* value, UBitmap* handle, UBitmap* background, const UPoint& offset);
    VSTInputGain(const VSTInputGain& other) = default;

    CmObject* clone() const override { return new VSTInputGain(*this); }

    // False, the knob unmoved, without a modifier.
    bool mouseDown(const UPoint& point) override;

protected:
    ~VSTInputGain() override = default;
};

} // namespace vorn
