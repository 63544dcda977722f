// UProgressDialog, the window that shows a long operation's progress (info line, bar, remaining
// time, Abort), and UMultiStepProgressDialog, which adds a step line and a step bar.
#pragma once

#include "gui/shell/umodaldialog.h"

#include <cstdint>

namespace vorn {

class FTagNode;
class ProgressDialogValues;
class String;
class UControl;
class UValue;
class UValueContainer;

// A modal dialog (kind 2, the dialog scheme, centred) shown without a modal loop: the operation
// keeps running in the GUI thread and updates the dialog, whose progress value runs the
// throttled event pump so that the screen follows and a click on Abort (or Escape) gets
// through. The user cannot close it otherwise: its owner takes it down with cancel, which
// releases the creation reference. The look comes from the skin template "UProgressDialog"
// ("UMultiStepProgressDialog") of the global wizard's description, built with the value
// container as controller, else from the default layout. GUI thread only.
class UProgressDialog : public UModalDialog
{
public:
    VORN_DECLARE_CMCLASS(UProgressDialog, UModalDialog)

    // The flag word; the low three bits are the progress bar's style.
    enum Flags : int32_t
    {
        kFramed = 0x1,
        kNoPercentage = 0x2,
        kIndeterminate = 0x4,
        kShowTime = 0x10,
    };

    // Tags of the dialog's values.
    enum Tag : int32_t
    {
        kTitleTag = 200,
        kInfoTag = 201,
        kTimeTag = 202,
        kProgressTag = 203,
        kStepProgressTag = 204,
        kStepTag = 205,
        kAbortTag = 206,
    };

    // The window style when the template "UProgressDialog" gives none (the modal dialog's own
    // bits come with it).
    static constexpr uint32_t kWindowStyle = 0x400C0;
    // The skin templates of the two dialogs; both take their window style from the first.
    static constexpr const char* kTemplateName = "UProgressDialog";
    static constexpr const char* kMultiStepTemplateName = "UMultiStepProgressDialog";
    // The default layout's Abort button width.
    static constexpr int32_t kButtonWidth = 100;

    // Built hidden. A null title gives "Progress"; a given cancel flag is set to false and the
    // dialog then shows an Abort button (the template's "abort" view, else the default one).
    UProgressDialog(const char16_t* title, bool* cancelFlag, int32_t flags);
    // A fresh hidden dialog with the same title, flags and cancel flag; it shares nothing.
    UProgressDialog(const UProgressDialog& other);

    CmObject* clone() const override { return new UProgressDialog(*this); }
    // The Abort value (tag 206) cancels: the flag becomes true and the dialog canceled.
    void onChanged(CmObject* changedObject, int32_t message) override;
    // Escape cancels like Abort; every key is taken (true).
    bool keyDown(const UKeyCode& key) override;
    // A close request of the user does nothing (false); the owner's close goes through.
    bool close(bool byUser = false) override;
    // Nothing when visible; otherwise the modal dialog's show (no modal loop), then raises and
    // paints the window.
    bool show() override;
    // The base, then the info, time and step lines.
    bool drawContent(const URect& rect) override;

    // Info line (value 201), then the pump.
    void setText(const char16_t* text);
    void setProgressMin(int32_t minimum);
    void setProgressRange(int32_t maximum);
    void setProgressStyle(uint32_t style);
    // Value 203, then the remaining-time estimate.
    void setProgress(int32_t value);
    void setStepText(const char16_t* text);
    void setStepCount(int32_t count);
    void setStep(int32_t index);
    int32_t getStep();
    // The first flag shows the Abort button (the template's hidden one, else the default one at
    // the bottom right); null removes the flag (the button stays).
    void setCancelFlag(bool* flag);
    bool* getCancelFlag() const { return cancelFlag_; }
    // The default layout's margin and Abort button height: the scheme's metrics 0 and 1.
    int32_t getMargin() const;
    int32_t getButtonHeight() const;
    bool isCanceled() const { return canceled_; }
    // Value 202 gets the estimate when formatRemainingTime answers true.
    void showRemainingTime(double fraction);

    // The control that shows value 203; null when the layout has none. No reference added.
    UControl* getProgressControl() const { return progressControl_; }
    // The default Abort button (the dialog's focus control); null until it is shown.
    UControl* getAbortButton() const { return abortButton_; }
    // The template's view named "abort"; null without one. No reference added.
    UView* getCancelButton() const { return cancelButton_; }
    // The top view built from the skin template; null with the default layout.
    UView* getTemplateView() const { return templateView_; }
    // The values by tag; null for other tags. No reference added.
    UValue* getDialogValue(int32_t tag) const;
    UValueContainer* getValues() const { return values_; }
    int32_t getFlags() const { return flags_; }

    virtual void setStepProgressBar(UControl* control) {}
    // The remaining-time estimate from the progress value's normalized position.
    virtual void progressChanged();

    // The estimate for the fraction done: false (nothing to show) at fraction 0 (which restarts
    // the clock), less than half a second after the start, and when the new estimate is too
    // close to the last shown one; otherwise the text (its words translated) and true. Reads the
    // controller's clock.
    static bool formatRemainingTime(double fraction, uint32_t& startTime, uint32_t& lastSeconds, String& text);
    // The same at the given tick count.
    static bool formatRemainingTimeAt(double fraction, uint32_t now, uint32_t& startTime, uint32_t& lastSeconds,
                                      String& text);
    // The controller's throttled event pump; nothing without a controller.
    static void yield();
    // The controller's tick count, else the system's, in milliseconds.
    static uint32_t currentTicks();

protected:
    // The multi-step dialog's frame is taller and its bars are framed.
    UProgressDialog(const char16_t* title, bool* cancelFlag, int32_t flags, bool multiStep);
    // Releases the value container.
    ~UProgressDialog() override;

    // Puts the standard Abort button at the bottom right and makes it the focus control.
    void addAbortButton();
    // The scheme's progress bar on the value with setMax(100), added as a child; null (no bar)
    // when the scheme makes none.
    UControl* addBar(const URect& frame, int32_t tag, uint32_t style);
    double normalizedProgress(UControl* control) const;

    URect lineRect(int32_t top, int32_t bottom) const;
    // The view named "stepprogress" of the template; null without one.
    UControl* getTemplateStepBar() const { return templateStepBar_; }

private:
    friend class ProgressDialogValues;

    void build(bool* cancelFlag, bool multiStep);
    // Builds the template into the dialog; false (nothing added) when there is none.
    bool buildFromTemplate(bool multiStep);
    // What the value container hears of each view the template makes.
    void templateViewCreated(UView* view, FTagNode* element);
    void cancelByUser();

    UValueContainer* values_ = nullptr;
    UControl* progressControl_ = nullptr;
    UView* cancelButton_ = nullptr;
    UControl* templateStepBar_ = nullptr;
    UView* templateView_ = nullptr;
    UControl* abortButton_ = nullptr;
    uint32_t startTime_ = 0;
    uint32_t lastSeconds_ = 0xFFFFFFFF;
    bool* cancelFlag_ = nullptr;
    bool canceled_ = false;
    bool multiStep_;
    int32_t flags_;
};

// Two levels: the step bar (value 204) counts the stages, the progress bar (value 203) the work
// of the current stage; the estimate covers all stages.
class UMultiStepProgressDialog : public UProgressDialog
{
public:
    VORN_DECLARE_CMCLASS(UMultiStepProgressDialog, UProgressDialog)

    // A null title gives the translated "Progress".
    UMultiStepProgressDialog(const char16_t* title, bool* cancelFlag, int32_t flags);
    UMultiStepProgressDialog(const UMultiStepProgressDialog& other);

    CmObject* clone() const override { return new UMultiStepProgressDialog(*this); }
    // Keeps the control as the step bar and gives it the flag word as style.
    void setStepProgressBar(UControl* control) override;
    void progressChanged() override;
    UControl* getStepProgressControl() const { return stepControl_; }

protected:
    ~UMultiStepProgressDialog() override = default;

private:
    UControl* stepControl_ = nullptr;
};

} // namespace vorn
