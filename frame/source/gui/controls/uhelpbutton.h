// UHelpButton and UHelpSwitch: a push button and a switch that show the help of a help locator
// when pressed, and give their window that locator for F1.
#pragma once

#include "gui/controls/uswitch.h"
#include "gui/controls/utextbutton.h"

namespace vorn {

// A press shows the help of its locator, or of its window's when its own is empty. Attached to a
// window, a non-empty locator becomes the window's. It is the controller of its own value and
// not its dependent, so that it hears of each press once. GUI thread only.
class UHelpButton : public UTextButton
{
public:
    VORN_DECLARE_TYPE(UHelpButton, UTextButton)

    // title null: the translated "Help".
    UHelpButton(const URect& frame, const char16_t* title, const ConstString& locator);
    UHelpButton(const UHelpButton&) = delete;
    UHelpButton& operator=(const UHelpButton&) = delete;

    // A press (a non-zero edit of its value) shows the help while the help exists.
    void onChanged(CmObject* changedObject, int32_t message) override;
    bool attached(UView* parent) override;

    const String& getHelpLocator() const { return locator_; }
    // Also the window's locator while attached, when not empty.
    void setHelpLocator(const ConstString& locator);

protected:
    ~UHelpButton() override;

private:
    String locator_;
};

// The same on a switch drawn from its strip; its locator becomes the window's even when empty.
// GUI thread only.
class UHelpSwitch : public USwitch
{
public:
    VORN_DECLARE_TYPE(UHelpSwitch, USwitch)

    UHelpSwitch(const URect& frame, const ConstString& locator, UBitmap* bitmap);
    UHelpSwitch(const UHelpSwitch&) = delete;
    UHelpSwitch& operator=(const UHelpSwitch&) = delete;

    // A press shows the help of its locator while the help exists.
    void onChanged(CmObject* changedObject, int32_t message) override;
    bool attached(UView* parent) override;

    const String& getHelpLocator() const { return locator_; }
    // Also the window's locator while attached.
    void setHelpLocator(const ConstString& locator);

protected:
    ~UHelpSwitch() override;

private:
    String locator_;
};

} // namespace vorn
