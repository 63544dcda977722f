// UCommonDialogWindow: the modal run and ending that the framework's common dialogs share.
#pragma once

#include "gui/app/uwindow.h"

namespace vorn {

// A dialog window that runs its own modal loop until it is finished once, by OK or by Cancel.
// GUI thread only.
class UCommonDialogWindow : public UWindow
{
public:
    VORN_DECLARE_TYPE(UCommonDialogWindow, UWindow)

    // Opens the dialog and runs its modal loop until it is finished; closes it and answers true
    // when it was accepted (false also when it could not open).
    bool runModal();
    // Opens the window and prepares its fields; false when the window could not open.
    virtual bool openDialog() = 0;
    bool isFinished() const { return finished_; }
    // The close box (byUser) cancels the dialog; any other close closes the window.
    bool close(bool byUser = false) override;
    bool isAccepted() const { return accepted_; }

protected:
    using UWindow::UWindow;
    ~UCommonDialogWindow() override = default;

    // Ends the dialog, the first time only: leaves the running modal loop, else closes at once.
    void finish(bool ok);
    // Closes an open dialog: beforeClose, then out of the modal state and closed.
    void closeDialog();
    // Told once when the dialog is finished, before its loop ends.
    virtual void dialogFinished(bool ok) {}
    // What the dialog stores or takes away before its open window closes.
    virtual void beforeClose() {}

private:
    bool finished_ = false;
    bool accepted_ = false;
    bool running_ = false;
};

} // namespace vorn
