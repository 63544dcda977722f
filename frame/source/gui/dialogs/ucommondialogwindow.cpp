// UCommonDialogWindow: the modal run and ending that the framework's common dialogs share.
#include "gui/dialogs/ucommondialogwindow.h"

#include "gui/os/win/mswindow.h"

namespace vorn {

bool UCommonDialogWindow::runModal()
{
    IPtr<UCommonDialogWindow> keep(this);
    if (!openDialog())
        return false;
    if (!finished_) {
        takeMouseForModalRun();
        running_ = true;
        // The nested loop of the modal state ends when finish leaves it.
        if (IPlatformWindow* platform = getPlatformWindow())
            platform->setModalState(MsWindow::kModalLoop);
        running_ = false;
    }
    closeDialog();
    return accepted_;
}

bool UCommonDialogWindow::close(bool byUser)
{
    if (byUser) {
        finish(false);
        return true;
    }
    return UWindow::close(false);
}

void UCommonDialogWindow::finish(bool ok)
{
    if (finished_)
        return;
    finished_ = true;
    accepted_ = ok;
    dialogFinished(ok);
    if (running_) {
        if (IPlatformWindow* platform = getPlatformWindow())
            platform->setModalState(MsWindow::kNotModal);
    } else {
        closeDialog();
    }
}

void UCommonDialogWindow::closeDialog()
{
    if (!isOpen())
        return;
    beforeClose();
    if (IPlatformWindow* platform = getPlatformWindow())
        platform->setModalState(MsWindow::kNotModal);
    UWindow::close(false);
}

} // namespace vorn
