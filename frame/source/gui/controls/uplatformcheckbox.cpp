// UPlatformCheckBox and UPlatformRadioButton: the space key and fitting the title.
#include "gui/controls/uplatformcheckbox.h"

#include "base/classfactory.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/os/win/mscontrol.h"
#include "gui/values/unumericvalue.h"

namespace vorn {

namespace {

// Creates the platform check box and radio button, handles their space key and fits their frames
// to the title. Both share the helpers that supply a missing value and measure the title. They
// differ in two ways: space flips a check box but sets a radio button to its maximum, and a check
// box adjusts its width alone while a radio button passes on both width and height.
FUnknown* createCheckBox()
{
    return static_cast<CmObject*>(new UPlatformCheckBox);
}

FUnknown* createRadioButton()
{
    return static_cast<CmObject*>(new UPlatformRadioButton);
}

// A fresh on/off value for a button made without one; the button takes over this reference.
UValue* ownValueOr(UValue* value)
{
    return value ? value : new UIntValue(0, 1);
}

// The title's frame for the control: the measured width and height.
bool fittingSize(UControl* control, int32_t& width, int32_t& height)
{
    // Without a title there is nothing to measure, so the frame stays as given.
    if (control->getName().isEmpty())
        return false;
    URect wanted = control->getSizeRect();
    if (!measureButtonTitle(control, wanted))
        return false;
    width = wanted.getWidth();
    height = wanted.getHeight();
    return true;
}

void applyFrame(UView* view, UView* parent, const URect& frame)
{
    if (frame.equals(view->getFrameRect()))
        return;
    // A control already in a parent is resized through it; one not yet added sets its own frame.
    if (parent)
        parent->setChildFrame(view, frame, true);
    else
        view->setFrame(frame, true);
}

} // namespace

MetaClass UPlatformCheckBox::metaClass("UPlatformCheckBox", createCheckBox, nullptr, &UPlatformControl::metaClass);
MetaClass UPlatformRadioButton::metaClass("UPlatformRadioButton", createRadioButton, nullptr,
                                          &UPlatformControl::metaClass);

UPlatformCheckBox::UPlatformCheckBox() : UPlatformCheckBox(URect(), nullptr, ConstString("")) {}

UPlatformCheckBox::UPlatformCheckBox(const URect& frame, UValue* value, const ConstString& title)
    : UPlatformControl(frame, title, ownValueOr(value), 0)
{
    // Drops the creation reference of the value made above; a value passed in keeps its caller's.
    if (!value)
        value_->release();
    setWantsFocus(true);
    sizeToFit();
}

bool UPlatformCheckBox::keyDown(const UKeyCode& key)
{
    if (key.type != UKeyType::kSpace)
        return false;
    UWindow* window = getWindow();
    // Outside a modal dialog the key is reported as unhandled and the value stays as it is.
    if (!window || !window->isTypeOf("UModalDialog", true))
        return false;
    IPtr<UValue> value(value_);
    // Anything but the minimum counts as on: in a range of 0 to 5, 0 goes to 5 and 3 goes to 0.
    value->editInt(value->getInt() == value->getMin() ? value->getMax() : value->getMin());
    return true;
}

void UPlatformCheckBox::setName(const ConstString& name)
{
    // The name goes in first, since sizeToFit measures the stored title.
    UPlatformControl::setName(name);
    sizeToFit();
}

void UPlatformCheckBox::sizeToFit()
{
    int32_t width = 0;
    int32_t height = 0;
    if (!fittingSize(this, width, height) || width == getFrameRect().getWidth())
        return;
    URect frame = getFrameRect();
    // The left edge stays put: a frame from 10 to 60 with a measured width of 80 then ends at 90.
    frame.right = frame.left + width;
    applyFrame(this, parent_, frame);
}

UPlatformRadioButton::UPlatformRadioButton() : UPlatformRadioButton(URect(), nullptr, ConstString("")) {}

UPlatformRadioButton::UPlatformRadioButton(const URect& frame, UValue* value, const ConstString& title)
    : UPlatformControl(frame, title, ownValueOr(value), kRadioStyle)
{
    if (!value)
        value_->release();
    setWantsFocus(true);
    sizeToFit();
}

bool UPlatformRadioButton::keyDown(const UKeyCode& key)
{
    if (key.type != UKeyType::kSpace)
        return false;
    IPtr<UValue> value(value_);
    // Setting the maximum again leaves the button on, so space cannot switch it off.
    value->editInt(value->getMax());
    return true;
}

void UPlatformRadioButton::setName(const ConstString& name)
{
    UPlatformControl::setName(name);
    sizeToFit();
}

void UPlatformRadioButton::sizeToFit()
{
    int32_t width = 0;
    int32_t height = 0;
    if (fittingSize(this, width, height))
        resizeToFit(width, height);
}

} // namespace vorn
