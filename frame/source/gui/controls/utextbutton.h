// UTextButton, the push button with a text title whose face is the platform's native button.
#pragma once

#include "gui/app/ukeycode.h"
#include "gui/controls/uplatformcontrol.h"

namespace vorn {

// A press (a click, the space bar in the native button, Return or Enter) sets the bound value:
// a click to 1, Return and Enter to the value's maximum, both as user edits. It takes the
// keyboard focus, can be its dialog's default button and keeps a shortcut key. GUI thread only.
class UTextButton : public UPlatformControl
{
public:
    VORN_DECLARE_CMCLASS(UTextButton, UPlatformControl)

    UTextButton();
    // A null value binds a UIntValue(0, 100) of the control's own. A button made with an empty
    // frame is sized to fit its title at once.
    UTextButton(const URect& frame, UValue* value, const ConstString& title, uint32_t style);
    // Shares the value; the copy has no native button until it is attached.
    UTextButton(const UTextButton& other);

    CmObject* clone() const override { return new UTextButton(*this); }
    // "Wheel" is not handled (0); everything else goes to the control.
    int64_t notify(FMessage* message) override;
    // Return and keypad Enter press the button; other keys are not handled.
    bool keyDown(const UKeyCode& key) override;
    bool canBeDefault() const override { return true; }
    // The default-button look; the native button follows at once.
    void setDefaultLook(bool on) override;
    bool hasDefaultLook() const override { return defaultLook_; }
    // False, key untouched, while no shortcut is set.
    bool getShortcutKey(UKeyCode& key) const override;
    bool setShortcutKey(const UKeyCode& key) override;

    // For a non-empty title: the width the native button needs for it and the current height,
    // at least the scheme's button size (metrics 2 and 1). A width change keeps the left edge
    // when the button is attached left only, the right edge when attached right only, else the
    // centre. A changed frame goes through the parent's layout when there is a parent.
    void sizeToFit();

protected:
    ~UTextButton() override = default;

private:
    bool defaultLook_ = false;
    UKeyCode shortcut_;
};

} // namespace vorn
