// UProgressDisplay: the progress display service over UProgressDialog and
// UMultiStepProgressDialog, registered under its identifier without a class name.
#include "gui/controls/uprogressdisplay.h"

#include "base/classfactory.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/ucontrol.h"
#include "gui/controls/uprogressdialog.h"
#include "gui/values/uvalue.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace vorn {

namespace {

// Passes progress calls on to a single dialog, held in dialog_ from open until close. open chooses
// the dialog by kind and records in twoLevel_ whether it has a step level; setMin, setMax,
// setValue and setText read that flag to choose between the step bar or line and the plain ones,
// while setSubMax and setSubText need it set. Without a dialog these calls answer kNoDialog and
// change nothing. show is a call of its own, so range and texts can be set between open and show.
FUnknown* createProgressDisplay() { return static_cast<IProgressDisplay*>(new UProgressDisplay); }

const FUID kProgressDisplayId = FUID::fromInts(0x197F1B0A, 0x1444477F, 0x9365D3C6, 0xF0B5ACA2);

MetaClass gProgressDisplayRecord(nullptr, &createProgressDisplay, kProgressDisplayId.data(), nullptr);

} // namespace

const FUID& IProgressDisplay::iid() { return kProgressDisplayId; }

UProgressDisplay::~UProgressDisplay() { close(); }

tresult UProgressDisplay::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IProgressDisplay>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

tresult UProgressDisplay::open(int32_t kind, const char16_t* title, bool* cancelFlag)
{
    UController* controller = UController::instance();
    // A second open must stop here, or dialog_ would be overwritten and the first dialog could no
    // longer be reached by close. Having no controller does not count as quitting.
    if (dialog_ || (controller && controller->isQuitting()))
        return kRefused;
    switch (kind) {
    case 1:
        dialog_ = new UProgressDialog(title, cancelFlag, UProgressDialog::kShowTime);
        twoLevel_ = false;
        return kResultOk;
    case 2:
        dialog_ = new UMultiStepProgressDialog(title, cancelFlag, 0);
        twoLevel_ = true;
        return kResultOk;
    case 3:
        dialog_ = new UProgressDialog(title, cancelFlag, UProgressDialog::kIndeterminate);
        twoLevel_ = false;
        return kResultOk;
    default:
        // An unknown kind leaves dialog_ null and twoLevel_ as it was, so the object can still
        // open a dialog afterwards.
        return kNotApplicable;
    }
}

tresult UProgressDisplay::setMin(int32_t minimum)
{
    if (!dialog_)
        return kNoDialog;
    dialog_->getDialogValue(twoLevel_ ? UProgressDialog::kStepProgressTag : UProgressDialog::kProgressTag)
        ->setMin(minimum);
    return kResultOk;
}

tresult UProgressDisplay::setMax(int32_t maximum)
{
    if (!dialog_)
        return kNoDialog;
    dialog_->getDialogValue(twoLevel_ ? UProgressDialog::kStepProgressTag : UProgressDialog::kProgressTag)
        ->setMax(maximum);
    return kResultOk;
}

tresult UProgressDisplay::setValue(int32_t value)
{
    if (!dialog_)
        return kNoDialog;
    dialog_->getDialogValue(twoLevel_ ? UProgressDialog::kStepProgressTag : UProgressDialog::kProgressTag)
        ->setValue(value);
    dialog_->progressChanged();
    return kResultOk;
}

tresult UProgressDisplay::setText(const char16_t* text)
{
    if (!dialog_)
        return kNoDialog;
    if (twoLevel_)
        dialog_->setStepText(text);
    else
        dialog_->setText(text);
    return kResultOk;
}

tresult UProgressDisplay::setSubMax(int32_t maximum)
{
    if (!dialog_)
        return kNoDialog;
    if (!twoLevel_)
        return kNotApplicable;
    // In two-level mode setMax goes to the step bar, which leaves this as the way to the progress
    // bar's maximum.
    dialog_->getDialogValue(UProgressDialog::kProgressTag)->setMax(maximum);
    return kResultOk;
}

tresult UProgressDisplay::advance(int32_t delta)
{
    if (!dialog_)
        return kNoDialog;
    UControl* control = dialog_->getProgressControl();
    // The step counts from the value of the dialog's progress control, or from 0 if there is none.
    // With 40 there and a delta of 25, 65 is set; 2147483647 plus 1 stays at 2147483647. Unlike
    // setValue, the result goes to the progress bar in both modes.
    const int32_t current = control ? control->getValue()->getValue() : 0;
    // Wide, then kept to int32: the caller's step may reach past either end.
    const int64_t next = int64_t(current) + delta;
    dialog_->getDialogValue(UProgressDialog::kProgressTag)
        ->setValue(int32_t(std::clamp<int64_t>(next, std::numeric_limits<int32_t>::min(),
                                               std::numeric_limits<int32_t>::max())));
    dialog_->progressChanged();
    return kResultOk;
}

tresult UProgressDisplay::setSubText(const char16_t* text)
{
    if (!dialog_)
        return kNoDialog;
    if (!twoLevel_)
        return kNotApplicable;
    dialog_->setText(text);
    return kResultOk;
}

tresult UProgressDisplay::show()
{
    if (!dialog_)
        return kNoDialog;
    dialog_->show();
    return kResultOk;
}

tresult UProgressDisplay::close()
{
    if (!dialog_)
        return kNoDialog;
    UProgressDialog* dialog = dialog_;
    // The members are reset before cancel, so a call that comes back into this object meanwhile
    // finds no dialog open and cannot cancel it twice.
    dialog_ = nullptr;
    twoLevel_ = false;
    dialog->cancel();
    return kResultOk;
}

} // namespace vorn
