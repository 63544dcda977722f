// UStandardDialog, the modal dialog that wraps a ready-made content view with the standard action
// and cancel buttons below it and records whether it ended confirmed.
#pragma once

#include "gui/shell/umodaldialog.h"

namespace vorn {

// GUI thread only. The content view follows the window's size; the window cannot be made
// smaller than it was built.
class UStandardDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(UStandardDialog, UModalDialog)

    // The content view (the dialog takes over the caller's reference) is put at the margin of the
    // dialog scheme (0 under another scheme), the standard buttons below it: cancel only with
    // hasCancelButton. A null or empty title takes the content view's name; a help locator is
    // kept as the window's help id. The controller (may be null) becomes the window's; when it
    // answers the condition "skipAddStandardButtons", no buttons are made. A content view that
    // is a UBaseView with a scheme of its own gives the window that scheme. Built hidden.
    UStandardDialog(UView* content, uint32_t style, bool hasCancelButton, const char16_t* title,
                    const char* helpLocator, FUnknown* controller);

    // After the inherited handling, a focus control in the button bar is laid out first (left-
    // most), so that a default cancel button stands left of the action button.
    bool attached(UView* parent) override;

    // The content view; no reference added. Null for a dialog made by the class registry.
    UView* getContentView() const { return content_; }
    bool hasCancelButton() const { return hasCancelButton_; }

    // An empty dialog without content (for the class registry).
    UStandardDialog();

protected:
    ~UStandardDialog() override = default;

private:
    UView* content_ = nullptr;
    bool hasCancelButton_ = false;
};

} // namespace vorn
