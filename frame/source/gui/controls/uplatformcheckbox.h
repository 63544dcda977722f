// UPlatformCheckBox and UPlatformRadioButton, the check box and radio button whose faces are the
// platform's native buttons.
#pragma once

#include "gui/controls/uplatformcontrol.h"

namespace vorn {

// A check box on an integer value: the native box toggles the value between its minimum and
// its maximum. It takes the keyboard focus and fits its width to its title. GUI thread only.
class UPlatformCheckBox : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UPlatformCheckBox, UPlatformControl)

    UPlatformCheckBox();
    // A null value binds a new UIntValue(0, 1) that the box alone holds; fits its title at once.
    UPlatformCheckBox(const URect& frame, UValue* value, const ConstString& title);
    UPlatformCheckBox(const UPlatformCheckBox& other) = default;

    CmObject* clone() const override { return new UPlatformCheckBox(*this); }
    // Space toggles the value (to the maximum at the minimum, else to the minimum) only inside a
    // modal dialog; elsewhere it is left to the native box.
    bool keyDown(const UKeyCode& key) override;
    // The title is fitted again.
    void setName(const ConstString& name) override;

    // For a non-empty title: the width the native box needs for it, keeping the left edge.
    void sizeToFit();

protected:
    ~UPlatformCheckBox() override = default;
};

// A radio button on an integer value: a click or the space bar sets the value to its maximum.
// It takes the keyboard focus and fits its width to its title. GUI thread only.
class UPlatformRadioButton : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UPlatformRadioButton, UPlatformControl)

    // The platform control style of a radio button.
    static constexpr uint32_t kRadioStyle = 0x100;

    UPlatformRadioButton();
    // A null value binds a new UIntValue(0, 1) that the button alone holds; fits its title at
    // once.
    UPlatformRadioButton(const URect& frame, UValue* value, const ConstString& title);
    UPlatformRadioButton(const UPlatformRadioButton& other) = default;

    CmObject* clone() const override { return new UPlatformRadioButton(*this); }
    bool keyDown(const UKeyCode& key) override;
    void setName(const ConstString& name) override;

    // For a non-empty title: the width the native button needs for it; a width change keeps the
    // left edge when attached left only, the right edge when attached right only, else the
    // centre; a height change keeps the top.
    void sizeToFit();

protected:
    ~UPlatformRadioButton() override = default;
};

} // namespace vorn
