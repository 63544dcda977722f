// UDialogController.
#include "gui/shell/udialogcontroller.h"

#include "collect/fmessage.h"
#include "gui/app/uwindow.h"
#include "gui/controls/ucontrol.h"
#include "gui/shell/umodaldialog.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"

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

FTemplateNode* UDialogController::getTemplate() const
{
    UIWizard* wizard = templateName_ && *templateName_ ? UIWizard::getGlobal() : nullptr;
    UIDescription* description = wizard ? wizard->getDescription() : nullptr;
    FTagNode* found = description ? description->findTemplate(templateName_) : nullptr;
    return found && found->getKind() == kTagTemplate ? static_cast<FTemplateNode*>(found) : nullptr;
}

UView* UDialogController::createContentView()
{
    if (!getTemplate())
        return nullptr;
    return UIWizard::getGlobal()->createView(templateName_, static_cast<IController*>(this), nullptr);
}

void UDialogController::prepareDialog(UWindow* dialog)
{
    if (scheme_)
        dialog->setScheme(scheme_);
    FTemplateNode* found = getTemplate();
    if (!found || !dialog->isTypeOf("UModalDialog", true))
        return;
    const uint8_t buttons = found->getButtons();
    if (buttons & FTemplateNode::kButtonCancelIsDefault)
        return;
    int32_t tag = getFocusTag();
    if ((buttons & FTemplateNode::kButtonOk) && tag == 1)
        tag = -1;
    if (tag < 0)
        return;
    if (UControl* control = static_cast<UModalDialog*>(dialog)->findControlByTag(tag))
        dialog->setFocusView(control);
}

void UDialogController::cancelDialog()
{
    if (UWindow* dialog = dialog_)
        dialog->cancel();
}

int64_t UDialogController::notify(FMessage* message)
{
    if (message && message->isId("Window beginModal"))
        if (CmObject* window = message->getObject("UWindow"); window && window->isTypeOf("UWindow", true)) {
            dialog_ = static_cast<UWindow*>(window);
            prepareDialog(dialog_);
        }
    if (message && message->isId("Before Close"))
        dialog_ = nullptr;
    return UValueContainer::notify(message);
}

} // namespace vorn
