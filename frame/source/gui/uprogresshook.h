// The progress hooks through which long operations report: UProgressHook (on values), UDialogHook
// (with a progress dialog of its own) and UStepProgressHook (on the caller's progress dialog).
#pragma once

#include "base/fstring.h"
#include "storage/fprogresshook.h"

#include <cstdint>

namespace vorn {

class UProgressDialog;
class UValue;

// The progress report on values. Used on the thread that does the work (the GUI thread). The
// target and text values are not owned and must outlive their registration; without them the
// value and text operations do nothing and getValue answers 0.
class UProgressHook : public FProgressHook
{
public:
    // No target, no text value, no cancel flag, depth 0, scale 1.
    UProgressHook();
    ~UProgressHook() override;

    // The text value's text; a null text changes nothing.
    void setText(const char16_t* text) override;
    void setMin(int32_t minimum) override;
    void setMax(int32_t maximum) override;
    void setValue(int32_t value) override;
    int32_t getValue() const override;
    // The target's value plus delta.
    void advance(int32_t delta) override;
    void setIndeterminate(bool state) override;
    bool isIndeterminate() const override;

    void setTarget(UValue* target) { target_ = target; }
    UValue* getTarget() const { return target_; }
    void setTextValue(UValue* value) { textValue_ = value; }

private:
    UValue* target_ = nullptr;
    UValue* textValue_ = nullptr;
    UValue* indeterminate_;
};

// Shows a progress dialog of its own between the outermost begin and end. The dialog is built
// hidden by the constructor; after the outermost end the next begin builds a new one. GUI
// thread only.
class UDialogHook : public UProgressHook
{
public:
    // title and text may be null; flags as UProgressDialog's.
    UDialogHook(const char16_t* title, const char16_t* text, int32_t flags);
    // Takes a dialog that is still open off the screen.
    ~UDialogHook() override;

    void begin() override;
    void end() override;
    void setText(const char16_t* text) override;
    // The dialog shows its Abort button the first time a flag arrives.
    void setCancelFlag(bool* flag) override;
    void setValue(int32_t value) override;
    void advance(int32_t delta) override;
    void setIndeterminate(bool state) override;
    // A new hidden dialog with the hook's title and flags; the target becomes its progress
    // value. The hook keeps the dialog's only reference.
    virtual UProgressDialog* createDialog();

    // Null while no dialog exists; no reference added.
    UProgressDialog* getDialog() const { return dialog_; }

private:
    UProgressDialog* makeDialog();
    void closeDialog();

    UProgressDialog* dialog_ = nullptr;
    FString title_;
    int32_t flags_;
};

// Drives the progress bar of a dialog the caller owns; the dialog must outlive the hook.
class UStepProgressHook : public UProgressHook
{
public:
    // The target becomes the dialog's progress value (none without a progress control), the
    // cancel flag the dialog's.
    explicit UStepProgressHook(UProgressDialog* dialog);

    void setText(const char16_t* text) override;
    // The target's value, the dialog's estimate, then a cancel of the dialog raises the flag.
    void setValue(int32_t value) override;

private:
    UProgressDialog* dialog_;
};

} // namespace vorn
