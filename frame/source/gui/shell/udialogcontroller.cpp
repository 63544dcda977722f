// UDialogController.
#include "gui/shell/udialogcontroller.h"

#include "collect/fmessage.h"
#include "gui/app/uwindow.h"
#include "gui/shell/umodaldialog.h"

namespace vorn {

bool UDialogController::runDialog(uint32_t style, const char16_t* title, const char* windowName)
{
    if (!templateName_ || !*templateName_)
        return false;
    IPtr<UDialogController> keep(this);
    const bool result = UModalDialog::runTemplate(templateName_, static_cast<IController*>(this), style, title,
                                                  nullptr, windowName, 0);
    dialog_ = nullptr;
    return result;
}

void UDialogController::cancelDialog()
{
    if (UWindow* dialog = dialog_)
        dialog->cancel();
}

int64_t UDialogController::notify(FMessage* message)
{
    if (message && message->isId("Window beginModal"))
        if (CmObject* window = message->getObject("UWindow"); window && window->isTypeOf("UWindow", true))
            dialog_ = static_cast<UWindow*>(window);
    if (message && message->isId("Before Close"))
        dialog_ = nullptr;
    return UValueContainer::notify(message);
}

} // namespace vorn
