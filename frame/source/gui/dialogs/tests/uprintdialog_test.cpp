// Tests of the print and page-setup dialogs as a user drives them, and of a whole print job run
// through the installed print dialog.
#include "gui/dialogs/uprintdialog.h"

#include "base/textconvert.h"
#include "gui/dialogs/dialogcontrols.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/os/osprinting.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace vorn {

namespace {

using dialogtest::DialogTest;
namespace key = dialogtest::key;

// Gives null when no modal window is open or the front one is of another class. The cast is
// unchecked beyond the class name, so className must name the same class as Dialog.
template <class Dialog>
Dialog* front(const char* className)
{
    UWindow* window = dialogtest::ScriptedDisplay::frontModal();
    return window && window->isTypeOf(className) ? static_cast<Dialog*>(window) : nullptr;
}

UPrintDialog* frontPrintDialog()
{
    return front<UPrintDialog>("UPrintDialog");
}

UPageSetupDialog* frontPageSetupDialog()
{
    return front<UPageSetupDialog>("UPageSetupDialog");
}

// toMultiByte converts the string in place, so it works on a copy and the caller's text stays as
// it was. A null result becomes an empty string, since std::string must not be built from null.
std::string utf8Of(const String& text)
{
    String copy(text);
    copy.toMultiByte(kCodePageUtf8);
    return copy.text8() ? copy.text8() : "";
}

std::string fieldText(const UDialogTextField* field)
{
    String text;
    field->getText(text);
    return utf8Of(text);
}

// The way back from utf8Of, needed because the temporary paths are UTF-8 std::strings while the
// fields take a String.
String textOf(const std::string& utf8)
{
    String text;
    text.assignUtf8(utf8.c_str());
    return text;
}

// A spooler with an empty printer list, whose submit takes no job and returns 0. With it the tests
// give the same result on a machine with printers as on one without.
class NoPrinters : public OsPrintSpooler
{
public:
    std::vector<OsPrinterInfo> printers() override { return {}; }
    int32_t submit(const std::string&, const std::string&, const std::string&) override { return 0; }
};

// Swaps the spooler for the length of one test and clears the printer setup on both sides, so
// neither a chosen printer nor a file path passes from one test to the next.
class PrintDialogTest : public DialogTest
{
protected:
    // install hands back the spooler that was in place, which is kept for the destructor. The
    // setup is freed only after the swap, so whatever is set up next meets the empty printer list.
    PrintDialogTest() : previousSpooler_(OsPrintSpooler::install(std::make_unique<NoPrinters>()))
    {
        UPrinter::freeSetup();
    }
    // Runs after each test, also those that installed no dialogs. The setup is freed while
    // NoPrinters is still in place, and the former spooler comes back last.
    ~PrintDialogTest() override
    {
        removePrintDialogs();
        UPrinter::freeSetup();
        OsPrintSpooler::install(std::move(previousSpooler_));
    }

    // Owns the former spooler while NoPrinters is installed; it is moved out when put back.
    std::unique_ptr<OsPrintSpooler> previousSpooler_;
};

} // namespace

TEST_F(PrintDialogTest, WithoutPrintersItSaysSoAndPrintsToTheTypedFile)
{
    // The steps are queued before runPrintDialog, since that call returns only when the dialog is
    // finished. Each step runs while the dialog is open, which is why it looks the dialog up again
    // through frontPrintDialog.
    then([&] {
        UPrintDialog* dialog = frontPrintDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(utf8Of(dialog->getNotice()), "No printer is installed: the document can be printed to a file.");
        EXPECT_EQ(utf8Of(dialog->getPrinterButton()->getTitle()), "Print to a file");
        EXPECT_EQ(fieldText(dialog->getFileField()), "/old/place.pdf");
        // The request does not set allowPageRange, so the dialog has no From field and the getter
        // gives null.
        EXPECT_EQ(dialog->getFromField(), nullptr);
        dialog->getFileField()->setText(textOf(temp_.native("out.pdf")));
        display().typeKey(key::kReturn);
    });
    UPrintDialogRequest request;
    request.filePath = "/old/place.pdf";
    EXPECT_TRUE(runPrintDialog(request));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(request.filePath, temp_.native("out.pdf"));
    EXPECT_FALSE(request.pageRange);
}

TEST_F(PrintDialogTest, APageRangeOutsideTheDocumentIsRefusedUntilItFits)
{
    then([&] {
        UPrintDialog* dialog = frontPrintDialog();
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(dialog->getFromField(), nullptr);
        dialog->getFromField()->focus();
        // The request starts with page 1 in this field. The result is 3 and not 13 or 31, so the
        // typed text replaces what the focused field held.
        display().typeText("3");
    });
    then([&] {
        frontPrintDialog()->getToField()->focus();
        // 15 lies past maxPage, which is 12, so the range 3 to 15 has to be refused.
        display().typeText("15");
    });
    // The key gets a step of its own and the notice is read in the next one, because the dialog
    // must have handled Return before its answer can be seen.
    then([&] { display().typeKey(key::kReturn); });
    then([&] {
        UPrintDialog* dialog = frontPrintDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_FALSE(dialog->isFinished());
        EXPECT_EQ(utf8Of(dialog->getNotice()), "Enter pages from 1 to the last page, the first not after the last.");
        // With 5 the range 3 to 5 fits into 1 to 12. From keeps its 3 through the refusal and need
        // not be typed again.
        dialog->getToField()->setText(ConstString(u"5"));
        dialog->getSelectionButton()->press();
        // The button works as a check box: its title carries the mark that shows the state.
        EXPECT_EQ(utf8Of(dialog->getSelectionButton()->getTitle()), "[x] Print the selection only");
        dialog->getPrintButton()->press();
    });
    UPrintDialogRequest request;
    request.filePath = temp_.native("out.pdf");
    request.allowPageRange = true;
    request.allowSelection = true;
    request.fromPage = 1;
    request.toPage = 12;
    request.maxPage = 12;
    EXPECT_TRUE(runPrintDialog(request));
    EXPECT_FALSE(display().exhausted);
    EXPECT_TRUE(request.pageRange);
    EXPECT_TRUE(request.selection);
    EXPECT_EQ(request.fromPage, 3);
    EXPECT_EQ(request.toPage, 5);
}

TEST_F(PrintDialogTest, ThePrinterButtonStepsThroughThePrintersAndTheFile)
{
    then([&] {
        UPrintDialog* dialog = frontPrintDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(dialog->getNotice().isEmpty());
        EXPECT_EQ(utf8Of(dialog->getPrinterButton()->getTitle()), "Desk inkjet");
        // The file comes after the last printer in the round, and the next press wraps to the
        // first: Desk inkjet (1), the file, Office laser (0).
        dialog->getPrinterButton()->press();
        EXPECT_EQ(utf8Of(dialog->getPrinterButton()->getTitle()), "Print to a file");
        dialog->getPrinterButton()->press();
        EXPECT_EQ(utf8Of(dialog->getPrinterButton()->getTitle()), "Office laser");
        display().typeKey(key::kReturn);
    });
    UPrintDialogRequest request;
    request.printers = {{"Office", "Office laser", false}, {"Desk", "Desk inkjet", true}};
    request.printer = 1;
    EXPECT_TRUE(runPrintDialog(request));
    EXPECT_EQ(request.printer, 0);
}

TEST_F(PrintDialogTest, AnEmptyFileNameIsRefusedAndEscapeCancels)
{
    then([&] {
        UPrintDialog* dialog = frontPrintDialog();
        ASSERT_NE(dialog, nullptr);
        // Blanks alone count as no name, so the dialog must stay open.
        dialog->getFileField()->setText(ConstString(u"  "));
        // press acts at once, so the refusal can be checked in the same step, unlike that of a
        // typed key.
        dialog->getPrintButton()->press();
        EXPECT_FALSE(dialog->isFinished());
        EXPECT_EQ(utf8Of(dialog->getNotice()), "Enter the name of the file to print to.");
        display().typeKey(key::kEscape);
    });
    UPrintDialogRequest request;
    request.filePath = "kept.pdf";
    EXPECT_FALSE(runPrintDialog(request));
    // The field held blanks when Escape came, yet the request keeps its old path: a cancelled
    // dialog writes nothing back.
    EXPECT_EQ(request.filePath, "kept.pdf");
}

TEST_F(PrintDialogTest, PageSetupShowsAndTakesMarginsOrientationAndPaper)
{
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        ASSERT_NE(dialog, nullptr);
        // Without inches a margin is held in hundredths of the unit shown: 1000 reads "10" and 250
        // reads "2.5". The field numbers follow the order of the Rect's four values.
        EXPECT_EQ(fieldText(dialog->getMarginField(0)), "10");
        EXPECT_EQ(fieldText(dialog->getMarginField(1)), "2.5");
        EXPECT_EQ(utf8Of(dialog->getOrientationButton()->getTitle()), "Portrait");
        EXPECT_EQ(utf8Of(dialog->getPaperButton()->getTitle()), "A4");
        dialog->getMarginField(0)->focus();
        display().typeText("12.75");
    });
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        dialog->getOrientationButton()->press();
        dialog->getPaperButton()->press();
        EXPECT_EQ(utf8Of(dialog->getPaperButton()->getTitle()), "A3");
        display().typeKey(key::kReturn);
    });
    UPageSetupRequest request;
    // The last two margins are never touched. The 1 stands for 0.01 and would be lost if the text
    // of a field were rounded to fewer than two decimals.
    request.margins = Rect(1000, 250, 0, 1);
    request.paperSize = 9;
    EXPECT_TRUE(runPageSetupDialog(request));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(request.margins, Rect(1275, 250, 0, 1));
    EXPECT_TRUE(request.landscape);
    // The paper button moved from A4 to A3, which the request holds as 9 and 8.
    EXPECT_EQ(request.paperSize, 8);
}

TEST_F(PrintDialogTest, PageSetupTakesAMarginTypedWithADecimalComma)
{
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        ASSERT_NE(dialog, nullptr);
        // The comma is read as a decimal sign: "12,75" gives 1275 and "0,5" gives 50. In ",25" the
        // digit before the sign is missing, which still gives 25.
        dialog->getMarginField(0)->setText(ConstString(u"12,75"));
        dialog->getMarginField(1)->setText(ConstString(u"0,5"));
        dialog->getMarginField(2)->setText(ConstString(u",25"));
        display().typeKey(key::kReturn);
    });
    UPageSetupRequest request;
    request.margins = Rect(1000, 1000, 1000, 1000);
    EXPECT_TRUE(runPageSetupDialog(request));
    EXPECT_FALSE(display().exhausted) << "the margins were taken at once";
    EXPECT_EQ(request.margins, Rect(1275, 50, 25, 1000));
}

TEST_F(PrintDialogTest, AMarginWithTwoDecimalSignsIsRefused)
{
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        ASSERT_NE(dialog, nullptr);
        // The text must be refused as a whole, not read up to the second sign as 1.2 or with the
        // comma dropped as 12.5.
        dialog->getMarginField(0)->setText(ConstString(u"1,2.5"));
        display().typeKey(key::kReturn);
    });
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(utf8Of(dialog->getNotice()), "Enter each margin as a number of 0 or more.");
        display().typeKey(key::kEscape);
    });
    UPageSetupRequest request;
    EXPECT_FALSE(runPageSetupDialog(request));
}

TEST_F(PrintDialogTest, PageSetupInInchesAndABadMarginKeepsItOpen)
{
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        ASSERT_NE(dialog, nullptr);
        // In inches a margin is held in thousandths, so 394 shows as 0.394 and needs three
        // decimals.
        EXPECT_EQ(fieldText(dialog->getMarginField(0)), "0.394");
        dialog->getMarginField(3)->setText(ConstString(u"-1"));
        display().typeKey(key::kReturn);
    });
    then([&] {
        UPageSetupDialog* dialog = frontPageSetupDialog();
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(utf8Of(dialog->getNotice()), "Enter each margin as a number of 0 or more.");
        // One inch is stored as 1000, where the same text without inches would be stored as 100.
        dialog->getMarginField(3)->setText(ConstString(u"1"));
        display().typeKey(key::kReturn);
    });
    UPageSetupRequest request;
    request.inches = true;
    request.margins = Rect(394, 0, 0, 0);
    EXPECT_TRUE(runPageSetupDialog(request));
    EXPECT_EQ(request.margins, Rect(394, 0, 0, 1000));
}

TEST_F(PrintDialogTest, TheInstalledDialogRunsAWholePrintJob)
{
    // Once installed, the dialog is opened by beginDocument itself; this test never calls
    // runPrintDialog.
    ASSERT_TRUE(installPrintDialogs());
    const std::string path = temp_.native("job.pdf");
    then([&] {
        UPrintDialog* dialog = frontPrintDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->getFileField()->setText(textOf(path));
        dialog->getFromField()->focus();
        display().typeText("2");
    });
    then([&] {
        frontPrintDialog()->getToField()->focus();
        display().typeText("3");
    });
    then([&] { display().typeKey(key::kReturn); });
    UPrinter printer;
    ASSERT_TRUE(UPrinter::markUsed());
    UPrintJob job;
    job.pageCount = 4;
    // The steps above use the From and To fields without a null check, so the job has to ask for a
    // page range.
    job.flags = UPrintJob::kPageRange;
    ASSERT_TRUE(printer.beginDocument(&job));
    // The job went in with 4 pages. Pages 2 to 3 were chosen, so beginDocument sets firstPage to 2
    // and pageCount to 3 - 2 + 1 = 2.
    EXPECT_EQ(job.firstPage, 2);
    EXPECT_EQ(job.pageCount, 2);
    // pageCount now counts the chosen pages, so the loop prints two and not four.
    for (int32_t page = 0; page < job.pageCount; ++page) {
        ASSERT_TRUE(printer.beginPage());
        ASSERT_TRUE(printer.endPage());
    }
    ASSERT_TRUE(printer.endDocument());
    // Read only after endDocument, when the file is complete, and in binary so that no byte is
    // translated.
    std::ifstream in(path, std::ios::binary);
    const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // rfind with position 0 can match only at the very start, so this checks that the file begins
    // with the PDF header.
    EXPECT_EQ(data.rfind("%PDF-", 0), 0u);
    // /Count in a PDF page tree is the number of pages, here the two chosen ones.
    EXPECT_NE(data.find("/Count 2"), std::string::npos);
    EXPECT_EQ(UPrinter::getFilePath(), path);
}

} // namespace vorn
