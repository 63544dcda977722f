// MsButton and its kinds MsTextButton, MsCheckBox and MsRadioButton: the native push button,
// check box and radio button, drawn by themselves, pressed with the mouse or the space bar.
#pragma once

#include "gui/os/win/mscontrol.h"

namespace vorn {

// A press fires on release inside the button (or on the space bar's release); a check box of
// the automatic kind toggles its own mark before it reports. Keys go to the framework's key
// dispatch first. GUI thread only.
class MsButton : public MsControl
{
public:
    VORN_DECLARE_TYPE(MsButton, MsControl)

    enum Kind : int32_t
    {
        kPushButton = 0,
        kAutoCheckBox = 1,
        kRadioButton = 2,
    };

    Kind getKind() const { return kind_; }
    bool isChecked() const { return checked_; }
    // True while the mouse or the space bar holds the button down.
    bool isPressed() const { return pressed_; }
    // The push button's default-button look.
    bool isDefaultStyle() const { return defaultStyle_; }

protected:
    MsButton(UPlatformControl* control, Kind kind);
    MsButton(const MsButton& other) = default;

    // The check mark of the check box and the radio button follows the value's integer.
    void setCheckFromValue(UValue* value);

    void paint(OsGraphics& g) override;
    void onMouse(OsWindow& window, const OsMouseEvent& event) override;
    bool onKey(OsWindow& window, const OsKeyEvent& event) override;
    // A space bar press whose focus went elsewhere had its release go there: it ends unclicked.
    void onFocus(OsWindow& window, bool gained) override;

    bool defaultStyle_ = false;

private:
    // The button was pressed and released inside: the notification of the native button.
    void clicked();
    void setPressed(bool pressed);
    void paintPushButton(OsGraphics& g, const Rect& area);
    void paintMark(OsGraphics& g, const Rect& area);

    Kind kind_;
    bool checked_ = false;
    bool pressed_ = false;
    bool tracking_ = false;
    bool spaceDown_ = false;
};

// The native face of a "UTextButton": a push button, the default button's look while the
// control is its dialog's default control; a click sets the value to 1.
class MsTextButton : public MsButton
{
public:
    VORN_DECLARE_TYPE(MsTextButton, MsButton)
    static const char* getClassName() { return "MsTextButton"; }

    explicit MsTextButton(UPlatformControl* control);
    CmObject* clone() const override { return new MsTextButton(*this); }

    // Follows the control's default-control state and redraws.
    void updateStyle() override;
    void onCommand() override { click(1); }
};

// The native face of a "UPlatformCheckBox": an automatic check box; a click sets the value to
// its minimum when it is above the minimum, else to its maximum, and the mark follows the value.
class MsCheckBox : public MsButton
{
public:
    VORN_DECLARE_TYPE(MsCheckBox, MsButton)
    static const char* getClassName() { return "MsCheckBox"; }

    explicit MsCheckBox(UPlatformControl* control) : MsButton(control, kAutoCheckBox) {}
    CmObject* clone() const override { return new MsCheckBox(*this); }

    void setValue(UValue* value) override { setCheckFromValue(value); }
    void onCommand() override;
};

// The native face of a "UPlatformRadioButton": a click sets the value to 1; the mark shows
// whether the value's integer is not 0.
class MsRadioButton : public MsButton
{
public:
    VORN_DECLARE_TYPE(MsRadioButton, MsButton)
    static const char* getClassName() { return "MsRadioButton"; }

    explicit MsRadioButton(UPlatformControl* control) : MsButton(control, kRadioButton) {}
    CmObject* clone() const override { return new MsRadioButton(*this); }

    void setValue(UValue* value) override { setCheckFromValue(value); }
    void onCommand() override { click(1); }
};

} // namespace vorn
