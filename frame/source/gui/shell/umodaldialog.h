// UModalDialog, the window of every modal dialog: run with runModal, one focus control that Return
// and Enter press, one-letter shortcuts for its controls, the standard action and cancel buttons.
#pragma once

#include "gui/app/uwindow.h"

#include <cstdint>
#include <vector>

namespace vorn {

class UControl;
class UIWizard;

// GUI thread only. A value whose controller is the dialog reports its tag: tag 1 (the action
// button) accepts the dialog, tag -1 (the cancel button) closes it as cancelled.
class UModalDialog : public UWindow
{
public:
    VORN_DECLARE_CMCLASS(UModalDialog, UWindow)

    // The style bits every modal dialog gets: close box, menu, title, frame, the dialog bit
    // 0x40000 and focus navigation.
    static constexpr uint32_t kDialogStyle = 0x404F0;
    // With this style bit text edits pass Return and Enter on to the dialog after committing.
    static constexpr uint32_t kPassReturnToDialog = 0x80000000;
    // Tags of the standard buttons; kNoCancelButton asks makeStandardLayout for none.
    static constexpr int32_t kActionTag = 1;
    static constexpr int32_t kCancelTag = -1;
    static constexpr int32_t kNoCancelButton = -2;

    // An empty dialog without style bits.
    UModalDialog();
    // The frame in screen coordinates; the style gets kDialogStyle added. Centred when it opens.
    UModalDialog(const URect& frame, uint32_t style, const ConstString& title);
    // A member-wise copy would share the native window and release the focus control twice: a
    // dialog's copy builds a dialog of its own.
    UModalDialog(const UModalDialog&) = delete;
    UModalDialog& operator=(const UModalDialog&) = delete;

    int32_t getWindowKind() const override { return 2; }
    // The process-wide dialog scheme.
    UScheme* getDefaultScheme() const override;
    // The brush set with setBackgroundBrush, else the scheme's brush 18 ("dialogback").
    const UBrush& getBackgroundBrush() const override;

    // With a focus control, Return and Enter set its value to its maximum as a user edit (as a
    // click would): true, also without value. Escape asks the dialog to close: true. Another
    // key that is the shortcut of a control accepting the dialog focus presses it momentarily
    // (maximum as a user edit, then back to its minimum): true. Else the window decides.
    bool keyDown(const UKeyCode& key) override;
    // Edits of a value with the dialog as controller: tag 1 sends "modal apply" to the
    // controller (-1 keeps the dialog open), then accepts the dialog (endModal (true)) and
    // cancels it; tag -1 closes it. Only a value above 0 counts.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // "OnViewTakeFocus" and "OnViewLooseFocus" ("View") move the dialog-focus mark: 1. "modal ok"
    // and "modal cancel" set the result flag only: 1. Others go to the window.
    int64_t notify(FMessage* message) override;
    // Before the window shows: a focus control when there is none (the first control marked
    // "StdDefControl", which loses the mark, else the lowest, then leftmost, control accepting
    // the dialog focus) and a shortcut key for every control accepting the dialog focus (the
    // first letter of its title not taken yet, in lower case; none without letters). After it:
    // the focus control takes the keyboard focus when the window has no focus view. No modal
    // loop.
    bool show() override;

    // The dialog's focus control (the one Return presses), retained; null drops it. The old one
    // loses the dialog-focus look, the new one gets it. (The window's keyboard focus view is
    // setFocusView with a UView.)
    using UWindow::setFocusView;
    void setFocusView(UControl* control);
    UControl* getFocusControl() const { return focusControl_; }

    // False once the action button ended the dialog or "modal ok" arrived; true again after
    // "modal cancel". True from construction.
    bool isCancelled() const { return cancelled_; }

    // Adds the standard buttons in a bar below the content and sizes the dialog: the action
    // button (value: the controller's object "ok", else a value of its own reporting actionTag to
    // the dialog; title "OK" or the controller's answer to "EnquireActionButtonName"), then,
    // unless cancelTag is kNoCancelButton, the cancel button ("cancel", "Cancel",
    // "EnquireCancelButtonName", cancelTag). The action button becomes the focus control. A
    // non-empty help locator, while the online help exists, gets the scheme's help button at the
    // bar's left end; the locator is kept as the help id. The dialog grows wider when the bar
    // lacks 4 margins of free space. buttonPosition, when given, gets the first button's origin
    // in window coordinates.
    void makeStandardLayout(int32_t actionTag, int32_t cancelTag, const char16_t* helpLocator,
                            UPoint* buttonPosition = nullptr);
    // Only a help button for the locator, at the lower left, while the online help exists.
    void addHelpButton(const char16_t* helpLocator);
    // A standard push button over the value (null: a value of its own), owned by the caller: the
    // scheme's text button, else the dialog's plain one, which accepts the dialog focus; sized
    // to its title (at least "buttonwidth" by "buttonheight") at (0, 0).
    UControl* createButton(UValue* value, const char16_t* title);
    // The first control, in tree order, whose value has the tag; null when none.
    UControl* findControlByTag(int32_t tag) const;
    // The buttons of the bar makeStandardLayout made, left to right; empty before. Not retained.
    const std::vector<UControl*>& getBarButtons() const { return barButtons_; }

    // Wraps the view (taking over the caller's reference) in a UStandardDialog with the style,
    // the cancel button when asked, the title (null: the view's name) and the controller (may
    // be null), runs it modally and destroys it. True when the dialog has no cancel button or
    // ended confirmed (the action button or "modal ok"); false when it was cancelled or could
    // not run. GUI thread only.
    static bool runWithView(UView* view, uint32_t style, bool hasCancelButton, const char16_t* title,
                            FUnknown* controller);
    // Builds the skin template of that name with the controller (may be null) by the wizard (null:
    // the global one) and runs it as a UStandardDialog: the template's "buttons" decide the cancel
    // button ("cancel") and whether it is the focus control ("cancel-is-default"), its help is
    // the help locator, its title is used when title is null or empty, its window style when
    // style is 0, its size limits and background colour become the window's; "noerase" and
    // "clientmovable" windows take the scheme colour "windowTransparency" as transparency
    // colour. The window state is stored under stateName and stateIndex, else the template's
    // name. False when the template or its view cannot be made (nothing is shown); else as
    // runWithView. GUI thread only.
    static bool runTemplate(const char* templateName, FUnknown* controller, uint32_t style, const char16_t* title,
                            UIWizard* wizard, const char* stateName, int32_t stateIndex);

protected:
    // Releases the focus control.
    ~UModalDialog() override;

    // When the focus control is a button of the bar, it moves to the front of the bar (left-most)
    // and the others follow in their order.
    void putFocusButtonFirst();

private:
    void setInitialFocus();
    void assignMnemonics();

    UControl* focusControl_ = nullptr;
    std::vector<UControl*> barButtons_;
    bool cancelled_ = true;
};

} // namespace vorn
