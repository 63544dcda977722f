// UTextButton: the keys that press it, its default-button look, shortcut key and size to fit.
#include "gui/controls/utextbutton.h"

#include "base/classfactory.h"
#include "collect/fmessage.h"
#include "gui/os/win/mscontrol.h"
#include "gui/skin/uscheme.h"
#include "gui/values/uvalue.h"

#include <algorithm>

namespace vorn {

namespace {

FUnknown* createTextButton()
{
    // The cast fixes the base through which the object becomes an FUnknown pointer: the CmObject
    // one.
    return static_cast<CmObject*>(new UTextButton);
}

} // namespace

MetaClass UTextButton::metaClass("UTextButton", createTextButton, nullptr, &UPlatformControl::metaClass);

UTextButton::UTextButton()
{
    setWantsFocus(true);
}

UTextButton::UTextButton(const URect& frame, UValue* value, const ConstString& title, uint32_t style)
    : UPlatformControl(frame, title, value, style)
{
    setWantsFocus(true);
    // Only an empty frame is measured; a frame with a size is kept even when the title needs more
    // room.
    if (frame.isEmpty())
        sizeToFit();
}

UTextButton::UTextButton(const UTextButton& other)
    : UPlatformControl(other), defaultLook_(other.defaultLook_), shortcut_(other.shortcut_)
{
}

int64_t UTextButton::notify(FMessage* message)
{
    if (message && message->isId("Wheel"))
        return 0;
    return UPlatformControl::notify(message);
}

bool UTextButton::keyDown(const UKeyCode& key)
{
    if (key.type != UKeyType::kReturn && key.type != UKeyType::kEnter)
        return false;
    // The local pointer keeps hold of the value object while the edit and whatever reacts to it
    // run.
    IPtr<UValue> value(value_);
    // With a range of 0 to 100 this sets 100.
    value->editInt(value->getMax());
    return true;
}

void UTextButton::setDefaultLook(bool on)
{
    // Stored before the native button is told, so hasDefaultLook already answers the new state
    // during updateStyle. Without a native button only the flag changes.
    defaultLook_ = on;
    if (IPlatformControl* platform = getPlatformControl())
        platform->updateStyle();
}

bool UTextButton::getShortcutKey(UKeyCode& key) const
{
    if (shortcut_.isEmpty())
        return false;
    key = shortcut_;
    return true;
}

bool UTextButton::setShortcutKey(const UKeyCode& key)
{
    shortcut_ = key;
    return true;
}

void UTextButton::sizeToFit()
{
    if (name_.isEmpty())
        return;
    URect wanted = getSizeRect();
    // A failed measurement may have written into the rectangle, so the current size is read again.
    if (!measureButtonTitle(this, wanted))
        wanted = getSizeRect();
    int32_t width = wanted.getWidth();
    int32_t height = wanted.getHeight();
    if (UScheme* scheme = getScheme()) {
        // The scheme's metric is a lower limit: with a metric of 80, a needed width of 50 becomes
        // 80 and one of 120 stays. Without a scheme there is no lower limit.
        width = std::max(width, scheme->getMetric(UScheme::kButtonWidth));
        height = std::max(height, scheme->getMetric(UScheme::kButtonHeight));
    }
    resizeToFit(width, height);
}

} // namespace vorn
