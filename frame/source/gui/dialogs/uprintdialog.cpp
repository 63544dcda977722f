// The print and page-setup dialogs, and the start-up procedure that installs them.
#include "gui/dialogs/uprintdialog.h"

#include "base/onetimeprocedure.h"
#include "base/textconvert.h"
#include "collect/utranslatedstring.h"
#include "gui/app/ukeycode.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/graphics/ubrush.h"
#include "gui/os/win/udrawport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace vorn {

namespace {

const UTranslatedString kPrintText("Print");
const UTranslatedString kCancelText("Cancel");
const UTranslatedString kOkText("OK");
const UTranslatedString kPageSetupText("Page Setup");
const UTranslatedString kPrinterText("Printer:");
const UTranslatedString kFileText("File:");
const UTranslatedString kPagesText("Pages:");
const UTranslatedString kToText("to");
const UTranslatedString kAllPagesText("All pages");
const UTranslatedString kPrintToFileText("Print to a file");
const UTranslatedString kNoPrinterText("No printer is installed: the document can be printed to a file.");
const UTranslatedString kNoFileText("Enter the name of the file to print to.");
const UTranslatedString kBadRangeText("Enter pages from 1 to the last page, the first not after the last.");
const UTranslatedString kSelectionOnText("[x] Print the selection only");
const UTranslatedString kSelectionOffText("[ ] Print the selection only");
const UTranslatedString kMarginsMmText("Margins (mm):");
const UTranslatedString kMarginsInchText("Margins (inches):");
const UTranslatedString kLeftText("Left");
const UTranslatedString kTopText("Top");
const UTranslatedString kRightText("Right");
const UTranslatedString kBottomText("Bottom");
const UTranslatedString kPortraitText("Portrait");
const UTranslatedString kLandscapeText("Landscape");
const UTranslatedString kBadMarginText("Enter each margin as a number of 0 or more.");

constexpr int32_t kMargin = 10;
constexpr int32_t kFieldLeft = 110;
constexpr int32_t kRowHeight = 22;
constexpr int32_t kDefaultPosition = 300;

URect row(int32_t index, int32_t left, int32_t right)
{
    const int32_t top = kMargin + index * 32;
    return URect(left, top, right, top + kRowHeight);
}

std::string utf8Of(const String& text)
{
    String copy(text);
    copy.toMultiByte(kCodePageUtf8);
    return copy.text8() ? copy.text8() : "";
}

String textOf(const std::string& utf8)
{
    String text;
    text.assignUtf8(utf8.c_str());
    return text;
}

// A whole number of 1 or more, or -1; empty text gives 0.
int32_t readPage(const UDialogTextField* field)
{
    String text;
    field->getText(text);
    const std::string digits = utf8Of(text);
    if (digits.empty())
        return 0;
    if (digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos)
        return -1;
    const int32_t value = std::atoi(digits.c_str());
    return value >= 1 ? value : -1;
}

struct PaperName
{
    int16_t code;
    const char16_t* name;
};

constexpr PaperName kPaperNames[] = {
    {9, u"A4"}, {8, u"A3"}, {11, u"A5"}, {1, u"Letter"}, {5, u"Legal"},
};

// The margin shown in the field: millimetres with two decimals from hundredths, inches with
// three from thousandths.
String marginText(int32_t value, bool inches)
{
    const int32_t unit = inches ? 1000 : 100;
    std::string text = std::to_string(value / unit);
    const int32_t rest = std::abs(value % unit);
    if (rest != 0) {
        std::string decimals = std::to_string(rest + unit).substr(1);
        while (!decimals.empty() && decimals.back() == '0')
            decimals.pop_back();
        text += "." + decimals;
    }
    return textOf(text);
}

// The field's number in hundredths of a millimetre or thousandths of an inch; false when the
// text is not a number of 0 or more below 10 metres. The decimal sign may be a comma, as users
// whose locale writes one type it.
bool readMargin(const UDialogTextField* field, bool inches, int32_t& out)
{
    String text;
    field->getText(text);
    std::string number = utf8Of(text);
    std::replace(number.begin(), number.end(), ',', '.');
    if (number.empty() || number.find_first_not_of("0123456789.") != std::string::npos ||
        number.find('.') != number.rfind('.'))
        return false;
    const double value = std::strtod(number.c_str(), nullptr);
    if (!(value >= 0.0) || value > 10000.0)
        return false;
    out = int32_t(std::lround(value * (inches ? 1000.0 : 100.0)));
    return true;
}

bool handleDialogKey(const UKeyCode& key, const std::function<void()>& confirm, const std::function<void()>& cancel)
{
    switch (key.type) {
    case UKeyType::kReturn:
    case UKeyType::kEnter:
        confirm();
        return true;
    case UKeyType::kEscape:
        cancel();
        return true;
    default:
        return false;
    }
}

const OneTimeProcedure gInstallPrintDialogs(true, &installPrintDialogs, "UPrintDialog", 50);
const OneTimeProcedure gRemovePrintDialogs(false, &removePrintDialogs, "UPrintDialog", 50);

} // namespace

bool runPrintDialog(UPrintDialogRequest& request)
{
    IPtr<UPrintDialog> dialog = IPtr<UPrintDialog>::adopt(new UPrintDialog(request));
    return dialog->runModal();
}

bool runPageSetupDialog(UPageSetupRequest& request)
{
    IPtr<UPageSetupDialog> dialog = IPtr<UPageSetupDialog>::adopt(new UPageSetupDialog(request));
    return dialog->runModal();
}

bool installPrintDialogs()
{
    UPrinter::setPrintDialog(&runPrintDialog);
    UPrinter::setPageSetupDialog(&runPageSetupDialog);
    return true;
}

bool removePrintDialogs()
{
    UPrinter::setPrintDialog(nullptr);
    UPrinter::setPageSetupDialog(nullptr);
    return true;
}

UPrintDialog::UPrintDialog(UPrintDialogRequest& request)
    : UCommonDialogWindow(URect(kDefaultPosition, kDefaultPosition, kDefaultPosition + kWidth, kDefaultPosition + kHeight),
                          kFramed | kCaption | kSystemCaption, ConstString(kPrintText.text())),
      request_(request)
{
    setBackgroundBrush(UBrush(UColor(dialogcolours::kFace)));
    if (request_.printers.empty())
        notice_ = ConstString(kNoPrinterText.text());
    printerButton_ = new UDialogButton(row(0, kFieldLeft, kWidth - kMargin), ConstString(u""), [this] { stepPrinter(); });
    addView(printerButton_);
    file_ = new UDialogTextField(row(2, kFieldLeft, kWidth - kMargin));
    file_->setText(textOf(request_.filePath));
    addView(file_);
    if (request_.allowPageRange) {
        from_ = new UDialogTextField(row(3, kFieldLeft, kFieldLeft + 60));
        to_ = new UDialogTextField(row(3, kFieldLeft + 100, kFieldLeft + 160));
        addView(from_);
        addView(to_);
    }
    if (request_.allowSelection) {
        selectionButton_ = new UDialogButton(row(4, kFieldLeft, kWidth - kMargin), ConstString(u""),
                                             [this] { toggleSelection(); });
        addView(selectionButton_);
    }
    for (UDialogTextField* field : {file_, from_, to_})
        if (field)
            field->keyHandler = [this](const UKeyCode& key) { return handleKey(key); };
    const int32_t top = kHeight - kMargin - kRowHeight;
    print_ = new UDialogButton(URect(kWidth - 200, top, kWidth - 110, top + kRowHeight), ConstString(kPrintText.text()),
                               [this] { confirm(); });
    print_->setDefault(true);
    addView(print_);
    addView(new UDialogButton(URect(kWidth - 100, top, kWidth - kMargin, top + kRowHeight),
                              ConstString(kCancelText.text()), [this] { finish(false); }));
    request_.selection = false;
    updateTitles();
}

bool UPrintDialog::openDialog()
{
    if (!open())
        return false;
    for (UDialogTextField* field : {file_, from_, to_})
        if (field)
            field->beginEdit();
    file_->focus();
    return true;
}

void UPrintDialog::updateTitles()
{
    const int32_t count = int32_t(request_.printers.size());
    if (request_.printer >= 0 && request_.printer < count) {
        printerButton_->setTitle(textOf(request_.printers[size_t(request_.printer)].description));
    } else {
        printerButton_->setTitle(ConstString(kPrintToFileText.text()));
    }
    if (selectionButton_)
        selectionButton_->setTitle(ConstString(request_.selection ? kSelectionOnText.text() : kSelectionOffText.text()));
    invalidate();
}

void UPrintDialog::stepPrinter()
{
    const int32_t count = int32_t(request_.printers.size());
    request_.printer = request_.printer < 0 || request_.printer >= count ? (count > 0 ? 0 : -1)
                       : request_.printer + 1 < count                    ? request_.printer + 1
                                                                         : -1;
    updateTitles();
}

void UPrintDialog::toggleSelection()
{
    request_.selection = !request_.selection;
    updateTitles();
}

void UPrintDialog::confirm()
{
    if (isFinished())
        return;
    const bool toFile = request_.printer < 0 || request_.printer >= int32_t(request_.printers.size());
    String path;
    file_->getText(path);
    path.trim();
    if (toFile && path.isEmpty()) {
        notice_ = ConstString(kNoFileText.text());
        invalidate();
        return;
    }
    int32_t from = 0;
    int32_t to = 0;
    if (from_) {
        from = readPage(from_);
        to = readPage(to_);
        if (from == 0 && to != 0)
            from = 1;
        if (to == 0 && from != 0)
            to = request_.maxPage;
        if (from < 0 || to < 0 || from > to || to > request_.maxPage) {
            notice_ = ConstString(kBadRangeText.text());
            invalidate();
            return;
        }
    }
    if (toFile)
        request_.filePath = utf8Of(path);
    request_.pageRange = from != 0;
    if (request_.pageRange) {
        request_.fromPage = from;
        request_.toPage = to;
    }
    finish(true);
}

bool UPrintDialog::handleKey(const UKeyCode& key)
{
    if (isFinished())
        return false;
    return handleDialogKey(key, [this] { confirm(); }, [this] { finish(false); });
}

bool UPrintDialog::keyDown(const UKeyCode& key)
{
    if (handleKey(key))
        return true;
    return UWindow::keyDown(key);
}

bool UPrintDialog::drawContent(const URect& rect)
{
    UWindow::drawContent(rect);
    UDrawPort port(this);
    drawDialogText(port, kPrinterText.text(), row(0, kMargin, kFieldLeft));
    if (!notice_.isEmpty())
        drawDialogText(port, notice_.text16(), row(1, kMargin, kWidth - kMargin));
    drawDialogText(port, kFileText.text(), row(2, kMargin, kFieldLeft));
    drawDialogText(port, kPagesText.text(), row(3, kMargin, kFieldLeft));
    if (from_)
        drawDialogText(port, kToText.text(), row(3, kFieldLeft + 70, kFieldLeft + 100));
    else
        drawDialogText(port, kAllPagesText.text(), row(3, kFieldLeft, kWidth - kMargin));
    return true;
}

UPageSetupDialog::UPageSetupDialog(UPageSetupRequest& request)
    : UCommonDialogWindow(URect(kDefaultPosition, kDefaultPosition, kDefaultPosition + kWidth, kDefaultPosition + kHeight),
                          kFramed | kCaption | kSystemCaption, ConstString(kPageSetupText.text())),
      request_(request)
{
    setBackgroundBrush(UBrush(UColor(dialogcolours::kFace)));
    const int32_t values[4] = {request_.margins.left, request_.margins.top, request_.margins.right,
                               request_.margins.bottom};
    for (int32_t side = 0; side < 4; ++side) {
        margins_[side] = new UDialogTextField(row(side + 1, kFieldLeft, kFieldLeft + 80));
        margins_[side]->setText(marginText(values[side], request_.inches));
        margins_[side]->keyHandler = [this](const UKeyCode& key) { return handleKey(key); };
        addView(margins_[side]);
    }
    orientation_ = new UDialogButton(row(1, kFieldLeft + 100, kWidth - kMargin), ConstString(u""), [this] {
        request_.landscape = !request_.landscape;
        updateTitles();
    });
    addView(orientation_);
    paper_ = new UDialogButton(row(2, kFieldLeft + 100, kWidth - kMargin), ConstString(u""), [this] {
        size_t next = 0;
        for (size_t i = 0; i < std::size(kPaperNames); ++i)
            if (kPaperNames[i].code == request_.paperSize)
                next = (i + 1) % std::size(kPaperNames);
        request_.paperSize = kPaperNames[next].code;
        updateTitles();
    });
    addView(paper_);
    const int32_t top = kHeight - kMargin - kRowHeight;
    UDialogButton* ok = new UDialogButton(URect(kWidth - 200, top, kWidth - 110, top + kRowHeight),
                                          ConstString(kOkText.text()), [this] { confirm(); });
    ok->setDefault(true);
    addView(ok);
    addView(new UDialogButton(URect(kWidth - 100, top, kWidth - kMargin, top + kRowHeight),
                              ConstString(kCancelText.text()), [this] { finish(false); }));
    updateTitles();
}

bool UPageSetupDialog::openDialog()
{
    if (!open())
        return false;
    for (UDialogTextField* field : margins_)
        field->beginEdit();
    margins_[0]->focus();
    return true;
}

void UPageSetupDialog::updateTitles()
{
    orientation_->setTitle(ConstString(request_.landscape ? kLandscapeText.text() : kPortraitText.text()));
    const char16_t* paper = u"";
    for (const PaperName& name : kPaperNames)
        if (name.code == request_.paperSize)
            paper = name.name;
    paper_->setTitle(ConstString(paper));
    invalidate();
}

void UPageSetupDialog::confirm()
{
    if (isFinished())
        return;
    int32_t values[4] = {};
    for (int32_t side = 0; side < 4; ++side) {
        if (!readMargin(margins_[side], request_.inches, values[side])) {
            notice_ = ConstString(kBadMarginText.text());
            invalidate();
            return;
        }
    }
    request_.margins = Rect(values[0], values[1], values[2], values[3]);
    finish(true);
}

bool UPageSetupDialog::handleKey(const UKeyCode& key)
{
    if (isFinished())
        return false;
    return handleDialogKey(key, [this] { confirm(); }, [this] { finish(false); });
}

bool UPageSetupDialog::keyDown(const UKeyCode& key)
{
    if (handleKey(key))
        return true;
    return UWindow::keyDown(key);
}

bool UPageSetupDialog::drawContent(const URect& rect)
{
    UWindow::drawContent(rect);
    UDrawPort port(this);
    drawDialogText(port, request_.inches ? kMarginsInchText.text() : kMarginsMmText.text(), row(0, kMargin, kWidth - kMargin));
    const UTranslatedString* sides[4] = {&kLeftText, &kTopText, &kRightText, &kBottomText};
    for (int32_t side = 0; side < 4; ++side)
        drawDialogText(port, sides[side]->text(), row(side + 1, kMargin, kFieldLeft));
    if (!notice_.isEmpty())
        drawDialogText(port, notice_.text16(), row(5, kMargin, kWidth - kMargin));
    return true;
}

} // namespace vorn
