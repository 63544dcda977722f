// The progress hooks: the value-driven base and the two hooks on progress dialogs.
#include "gui/uprogresshook.h"

#include "gui/controls/ucontrol.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/values/uvalue.h"

namespace vorn {

// Reports the progress of a long operation to values and, in two of the hooks, to a progress
// dialog. The base writes to an optional target and text value that it does not own. UDialogHook
// makes its dialog's progress value the target, shows the dialog at nesting depth 1 and closes it
// at depth 0, so each begin needs its end. UStepProgressHook works on the caller's dialog and
// turns a cancel there into the operation's cancel flag.
UProgressHook::UProgressHook() : indeterminate_(new UValue)
{
    // Nothing watches the state: its changes announce nothing, whichever thread runs the hook.
    indeterminate_->setFlagBits(UValue::kSilentUntilDependent, true);
}

UProgressHook::~UProgressHook() { indeterminate_->release(); }

void UProgressHook::setText(const char16_t* text)
{
    if (textValue_ && text)
        textValue_->setString(text, false);
}

void UProgressHook::setMin(int32_t minimum)
{
    if (target_)
        target_->setMin(minimum);
}

void UProgressHook::setMax(int32_t maximum)
{
    if (target_)
        target_->setMax(maximum);
}

void UProgressHook::setValue(int32_t value)
{
    if (target_)
        target_->setValue(value);
}

int32_t UProgressHook::getValue() const { return target_ ? target_->getValue() : 0; }

void UProgressHook::advance(int32_t delta)
{
    // Writes to the target itself and not through the virtual setValue, which is why UDialogHook
    // overrides both.
    if (target_)
        target_->setValue(target_->getValue() + delta);
}

void UProgressHook::setIndeterminate(bool state) { indeterminate_->setValue(state ? 1 : 0); }

bool UProgressHook::isIndeterminate() const { return indeterminate_->getValue() != 0; }

UDialogHook::UDialogHook(const char16_t* title, const char16_t* text, int32_t flags)
    : title_(title ? title : u""), flags_(flags)
{
    // Built directly, not through the virtual createDialog: a subclass is not complete yet.
    dialog_ = makeDialog();
    if (text)
        dialog_->setText(text);
}

UDialogHook::~UDialogHook() { closeDialog(); }

UProgressDialog* UDialogHook::makeDialog()
{
    // An empty title is passed as null, so a null and an empty title act alike.
    UProgressDialog* dialog = new UProgressDialog(title_.isEmpty() ? nullptr : title_.text16(), nullptr, flags_);
    UControl* control = dialog->getProgressControl();
    // A dialog without a progress control leaves the hook with no target.
    setTarget(control ? control->getValue() : nullptr);
    return dialog;
}

UProgressDialog* UDialogHook::createDialog() { return makeDialog(); }

void UDialogHook::closeDialog()
{
    if (!dialog_)
        return;
    UProgressDialog* dialog = dialog_;
    // Both pointers are cleared before cancel, so a call that comes back into the hook meanwhile
    // finds no dialog and does nothing to it.
    dialog_ = nullptr;
    setTarget(nullptr);
    dialog->cancel();
}

void UDialogHook::begin()
{
    UProgressHook::begin();
    // The base has already counted this begin. A nested one sees depth 2 and leaves the open
    // dialog alone.
    if (getDepth() != 1)
        return;
    // The first begin uses the dialog from the constructor. Later ones come here after
    // closeDialog, where the virtual call can reach a subclass's version.
    if (!dialog_)
        dialog_ = createDialog();
    if (dialog_)
        dialog_->show();
}

void UDialogHook::end()
{
    UProgressHook::end();
    // Going from depth 2 to 1 keeps the dialog open; only the outermost end closes it.
    if (getDepth() == 0)
        closeDialog();
}

void UDialogHook::setText(const char16_t* text)
{
    if (dialog_)
        dialog_->setText(text);
}

void UDialogHook::setCancelFlag(bool* flag)
{
    if (dialog_)
        dialog_->setCancelFlag(flag);
    UProgressHook::setCancelFlag(flag);
}

void UDialogHook::setValue(int32_t value)
{
    if (dialog_)
        dialog_->setProgress(value);
}

void UDialogHook::advance(int32_t delta)
{
    // With the target at 40, a delta of 5 sets the progress to 45. The target is tested too, since
    // a dialog may have no progress control.
    if (dialog_ && getTarget())
        dialog_->setProgress(getTarget()->getValue() + delta);
}

void UDialogHook::setIndeterminate(bool state)
{
    // The state is recorded even without a dialog, so isIndeterminate answers correctly either
    // way.
    UProgressHook::setIndeterminate(state);
    UControl* control = dialog_ ? dialog_->getProgressControl() : nullptr;
    if (!control)
        return;
    if (state)
        control->addStyle(UProgressDialog::kIndeterminate);
    else
        control->removeStyle(UProgressDialog::kIndeterminate);
}

UStepProgressHook::UStepProgressHook(UProgressDialog* dialog) : dialog_(dialog)
{
    UControl* control = dialog ? dialog->getProgressControl() : nullptr;
    setTarget(control ? control->getValue() : nullptr);
    // The dialog's flag is read once, here; a flag given to the dialog later is not picked up.
    if (dialog)
        UProgressHook::setCancelFlag(dialog->getCancelFlag());
}

void UStepProgressHook::setText(const char16_t* text)
{
    if (dialog_)
        dialog_->setText(text);
}

void UStepProgressHook::setValue(int32_t value)
{
    UProgressHook::setValue(value);
    if (!dialog_)
        return;
    // Comes after the new value is in the target. The cancel test follows last, so a cancel made
    // during either step is seen in this call.
    dialog_->progressChanged();
    // Only raised: a flag the caller set some other way is never cleared here.
    if (bool* flag = getCancelFlag(); flag && dialog_->isCanceled())
        *flag = true;
}

} // namespace vorn
