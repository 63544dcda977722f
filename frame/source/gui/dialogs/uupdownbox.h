// UUpDownBox, the small control split into an increment and a decrement half that steps its
// integer value while a half is held.
#pragma once

#include "gui/controls/ucontrol.h"
#include "gui/graphics/ucolor.h"

#include <cstdint>

namespace vorn {

// GUI thread only. Without "updown" or "leftright" the box is a push button that holds its value
// at the maximum while pressed and at the minimum otherwise.
class UUpDownBox : public UControl
{
public:
    VORN_DECLARE_CMCLASS(UUpDownBox, UControl)

    // The upper half increments, the lower decrements.
    static constexpr uint32_t kUpDown = 0x1;
    // The right half increments, the left decrements.
    static constexpr uint32_t kLeftRight = 0x2;
    // The push kind drawn with an arrow up, down (the drop-down button of a combo box), left or
    // right; the first of these the style holds.
    static constexpr uint32_t kUp = 0x4;
    static constexpr uint32_t kDown = 0x8;
    static constexpr uint32_t kLeft = 0x10;
    static constexpr uint32_t kRight = 0x20;
    // Draws nothing and shows no pressed half: a hit area over the skin's own image.
    static constexpr uint32_t kTransparent = 0x40;
    // The push kind pulses its value (minimum and back to maximum) while held.
    static constexpr uint32_t kRepeatPulse = 0x80;
    // Drawn in the LED colour on the box's own background, without the scheme's elements.
    static constexpr uint32_t kLed = 0x100;
    static constexpr uint32_t kFirstRepeat = 200;
    static constexpr uint32_t kRepeat = 50;
    static constexpr uint32_t kFirstPulse = 300;

    // value null: a UIntValue(0, 100) of its own.
    UUpDownBox(const URect& frame, uint32_t style, UValue* value, const ConstString& name);
    UUpDownBox(const UUpDownBox& other) = default;

    CmObject* clone() const override { return new UUpDownBox(*this); }
    bool drawContent(const URect& rect) override;
    // Steps at once, after 200 ms and then every 50 ms while the half stays held; the push kind
    // sets the maximum until the button comes up, then the minimum. True.
    bool mouseDown(const UPoint& point) override;

    void setBackgroundBrushColor(const UColor& colour) { background_ = colour; }
    // 1 the incrementing half is drawn pressed, 2 the decrementing one, 0 none.
    int32_t getPressedHalf() const { return pressed_; }
    // Whether a client point lies in the incrementing half.
    bool isIncrementHalf(const UPoint& point) const;

protected:
    ~UUpDownBox() override = default;

private:
    URect halfRect(bool increment) const;
    // The push kind's arrow (a UScheme arrow direction), or -1 for none.
    int32_t pushArrow() const;
    void setPressed(int32_t half);

    UColor background_;
    int32_t pressed_ = 0;
};

} // namespace vorn
