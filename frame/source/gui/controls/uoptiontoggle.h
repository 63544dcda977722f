// UOptionToggle, the text display that steps its value to the next (or previous) entry on every
// click, wrapping at the ends, where an option menu would pop up a menu.
#pragma once

#include "gui/controls/utextdisplay.h"

namespace vorn {

// GUI thread only. Skins make it as the control class "opttoggle".
class UOptionToggle : public UTextDisplay
{
public:
    VORN_DECLARE_TYPE(UOptionToggle, UTextDisplay)

    // Style bit: step backwards.
    static constexpr uint32_t kStepBackwards = 0x20000;

    UOptionToggle() = default;
    // value null: a plain UValue (0 to 1) of its own. The toggle then fits its size to its text.
    UOptionToggle(const URect& frame, uint32_t style, UValue* value, const ConstString& title, int32_t valueWidth);
    UOptionToggle(const UOptionToggle& other) = default;
    CmObject* clone() const override { return new UOptionToggle(*this); }
    // Clicked to step its value: operated, unlike the display it derives from.
    bool isOperable() const override { return true; }

    // Steps the value (nothing for a disabled value). A value with edit gestures gets one around
    // the step that ends only when the mouse buttons are up, events running meanwhile. Always
    // true: the click is taken.
    bool mouseDown(const UPoint& point) override;
    // A click edits the value, unlike on a plain display.
    bool isEditable(const UPoint& point) const override { return true; }

protected:
    ~UOptionToggle() override = default;
};

} // namespace vorn
