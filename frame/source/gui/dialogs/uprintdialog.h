// UPrintDialog and UPageSetupDialog: the framework's print and page-setup dialogs, and the
// start-up procedure that hands them to the printer.
#pragma once

#include "base/fstring.h"
#include "gui/dialogs/ucommondialogwindow.h"
#include "gui/os/win/uprinter.h"

#include <cstdint>

namespace vorn {

class UDialogButton;
class UDialogTextField;

// Run the dialogs modally on the GUI thread; true, with the request changed, when confirmed.
bool runPrintDialog(UPrintDialogRequest& request);
bool runPageSetupDialog(UPageSetupRequest& request);

// Installs both as the printer's dialogs; the start-up procedure. Always true.
bool installPrintDialogs();
// Takes them out again; the shut-down procedure. Always true.
bool removePrintDialogs();

// The printer (a button that steps through the printers and the file), the file to print to,
// the page range when one is offered and the selection switch when a selection may be printed;
// Print and Cancel. Without printers it says that none is installed. Return prints, Escape and
// the close box cancel. GUI thread only.
class UPrintDialog : public UCommonDialogWindow
{
public:
    VORN_DECLARE_TYPE(UPrintDialog, UCommonDialogWindow)

    static constexpr int32_t kWidth = 440;
    static constexpr int32_t kHeight = 230;

    explicit UPrintDialog(UPrintDialogRequest& request);

    int32_t getWindowKind() const override { return 2; }
    bool openDialog() override;
    bool keyDown(const UKeyCode& key) override;
    bool drawContent(const URect& rect) override;

    // The line under the printer: the no-printer notice, or why Print was refused.
    const String& getNotice() const { return notice_; }
    UDialogButton* getPrinterButton() const { return printerButton_; }
    UDialogButton* getSelectionButton() const { return selectionButton_; }
    UDialogTextField* getFileField() const { return file_; }
    UDialogTextField* getFromField() const { return from_; }
    UDialogTextField* getToField() const { return to_; }
    UDialogButton* getPrintButton() const { return print_; }

protected:
    ~UPrintDialog() override = default;

private:
    void stepPrinter();
    void toggleSelection();
    void updateTitles();
    // Checks the fields into the request and finishes; stays open with a notice when they do not fit.
    void confirm();
    bool handleKey(const UKeyCode& key);

    UPrintDialogRequest& request_;
    String notice_;
    UDialogButton* printerButton_ = nullptr;
    UDialogButton* selectionButton_ = nullptr;
    UDialogTextField* file_ = nullptr;
    UDialogTextField* from_ = nullptr;
    UDialogTextField* to_ = nullptr;
    UDialogButton* print_ = nullptr;
};

// The four margins in the request's unit (millimetres, or inches), the orientation and the
// paper, each of the last two a button that steps through its choices; OK and Cancel.
class UPageSetupDialog : public UCommonDialogWindow
{
public:
    VORN_DECLARE_TYPE(UPageSetupDialog, UCommonDialogWindow)

    static constexpr int32_t kWidth = 360;
    static constexpr int32_t kHeight = 230;

    explicit UPageSetupDialog(UPageSetupRequest& request);

    int32_t getWindowKind() const override { return 2; }
    bool openDialog() override;
    bool keyDown(const UKeyCode& key) override;
    bool drawContent(const URect& rect) override;

    // 0 left, 1 top, 2 right, 3 bottom.
    UDialogTextField* getMarginField(int32_t side) const { return margins_[side]; }
    UDialogButton* getOrientationButton() const { return orientation_; }
    UDialogButton* getPaperButton() const { return paper_; }
    const String& getNotice() const { return notice_; }

protected:
    ~UPageSetupDialog() override = default;

private:
    void updateTitles();
    void confirm();
    bool handleKey(const UKeyCode& key);

    UPageSetupRequest& request_;
    String notice_;
    UDialogTextField* margins_[4] = {};
    UDialogButton* orientation_ = nullptr;
    UDialogButton* paper_ = nullptr;
};

} // namespace vorn
