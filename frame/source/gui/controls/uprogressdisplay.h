// IProgressDisplay, the progress display service through which components without access to the
// dialog classes show progress, and UProgressDisplay, its implementation on the progress dialogs.
#pragma once

#include "base/fobject.h"

#include <cstdint>

namespace vorn {

class UProgressDialog;

// {197F1B0A-1444-477F-9365-D3C6F0B5ACA2}, also the class identifier of the service, made with
// ClassFactory::createInstance. Results: 0 done, 1 not for the open dialog (or an unknown kind),
// 0x80004005 refused, 0x8000FFFF no dialog open. GUI thread only.
class IProgressDisplay : public FUnknown
{
public:
    static const FUID& iid();

    static constexpr tresult kNotApplicable = 1;
    static constexpr tresult kRefused = int32_t(0x80004005u);
    static constexpr tresult kNoDialog = int32_t(0x8000FFFFu);

    // kind 1: progress with remaining time, 3: indeterminate, 2: two levels (steps and their
    // progress). Refused while the application quits or a dialog of this object is open. The
    // cancel flag is the caller's and must outlive the dialog.
    virtual tresult open(int32_t kind, const char16_t* title, bool* cancelFlag) = 0;
    // On the step bar in two-level mode, else on the progress bar.
    virtual tresult setMin(int32_t minimum) = 0;
    virtual tresult setMax(int32_t maximum) = 0;
    virtual tresult setValue(int32_t value) = 0;
    // The step line in two-level mode, else the info line.
    virtual tresult setText(const char16_t* text) = 0;
    // Two-level mode only: the progress bar's maximum.
    virtual tresult setSubMax(int32_t maximum) = 0;
    virtual tresult advance(int32_t delta) = 0;
    // Two-level mode only: the info line.
    virtual tresult setSubText(const char16_t* text) = 0;
    virtual tresult show() = 0;
    // Takes the dialog off the screen; the object can open another one.
    virtual tresult close() = 0;
};

class UProgressDisplay : public FObject, public IProgressDisplay
{
public:
    VORN_DECLARE_TYPE(UProgressDisplay, FObject)

    UProgressDisplay() = default;
    UProgressDisplay(const UProgressDisplay&) = delete;
    UProgressDisplay& operator=(const UProgressDisplay&) = delete;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return FObject::addRef(); }
    uint32_t release() override { return FObject::release(); }

    tresult open(int32_t kind, const char16_t* title, bool* cancelFlag) override;
    tresult setMin(int32_t minimum) override;
    tresult setMax(int32_t maximum) override;
    tresult setValue(int32_t value) override;
    tresult setText(const char16_t* text) override;
    tresult setSubMax(int32_t maximum) override;
    tresult advance(int32_t delta) override;
    tresult setSubText(const char16_t* text) override;
    tresult show() override;
    tresult close() override;

    // Null while none is open; no reference added.
    UProgressDialog* getDialog() const { return dialog_; }
    bool isTwoLevel() const { return twoLevel_; }

protected:
    // Takes a dialog that is still open off the screen.
    ~UProgressDisplay() override;

private:
    UProgressDialog* dialog_ = nullptr;
    bool twoLevel_ = false;
};

} // namespace vorn
