// The option toggle: stepping its value on clicks, with the edit gesture held while the button is.
#include "gui/controls/uoptiontoggle.h"

#include "gui/app/ucontroller.h"
#include "gui/values/uvalue.h"

namespace vorn {

namespace {

// The kind of value that jumps from any entry but the last straight to the last.
constexpr int32_t kJumpToMaximumKind = 1;

} // namespace

UOptionToggle::UOptionToggle(const URect& frame, uint32_t style, UValue* value, const ConstString& title,
                             int32_t valueWidth)
    : UTextDisplay(frame, style, value ? value : new UValue, title, valueWidth)
{
    // A value made here belongs to the control alone.
    if (!value)
        value_->release();
    sizeToFit();
    updateSizeFromFrame();
}

bool UOptionToggle::mouseDown(const UPoint&)
{
    UValue* value = value_;
    if (!value->isEnabled())
        return true;
    const bool gesture = value->isAutomatable();
    // The change may release the control (a controller rebuilding its view): it stays until the
    // click is done.
    IPtr<UOptionToggle> hold(this);
    IPtr<UValue> holdValue(value);
    if (gesture)
        value->beginEdit();
    const int32_t current = value->getInt();
    if (hasStyle(kStepBackwards)) {
        if (current == value->getMin())
            value->editInt(value->getMax());
        else
            value->decrement();
    } else if (current == value->getMax()) {
        value->editInt(value->getMin());
    } else if (value->getStyle() == kJumpToMaximumKind) {
        value->editInt(value->getMax());
    } else {
        value->increment();
    }
    if (gesture) {
        updateRect(URect(0, 0, getWidth(), getHeight()));
        UController* controller = UController::instance();
        while (controller && getMouseButtons() != 0 && controller->yieldStep()) {
        }
        value->endEdit(true);
    }
    return true;
}

} // namespace vorn
