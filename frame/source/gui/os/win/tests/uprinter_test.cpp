// Tests of printing: print files written page by page and read back, the job record from the
// print dialog, the spooler path, the page metrics, margins and the printer's user defaults.
#include "gui/os/win/uprinter.h"

#include "base/classfactory.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/urect.h"
#include "gui/os/osgraphics.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"
#include "environmentsetting.h"
#include "freshprocess.h"
#include "generatedlocale.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <regex>
#include <sstream>
#include <tuple>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vorn {

namespace {

// Binary mode keeps the bytes as they are on disk. A file that cannot be opened yields an empty
// string, which countPages reports as -1.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The pages of a PDF as Cairo writes it (the count of its page tree), or of a PostScript file
// (its "%%Pages:" comment); -1 when neither is there.
int32_t countPages(const std::string& path)
{
    const std::string data = readFile(path);
    std::smatch match;
    if (data.rfind("%PDF-", 0) == 0) {
        // The page tree is told from a single page by the "s" in /Pages, and [^>] keeps the search
        // for /Count from running past the end of that dictionary. For "/Type /Pages ... /Count 3"
        // the result is 3.
        if (std::regex_search(data, match, std::regex("/Type\\s*/Pages[^>]*?/Count\\s+(\\d+)")))
            return std::stoi(match[1]);
        return -1;
    }
    // Digits are required, so a "%%Pages: (atend)" line in the header does not match and the
    // search goes on to the number in the trailer.
    if (data.rfind("%!PS", 0) == 0 && std::regex_search(data, match, std::regex("%%Pages: (\\d+)")))
        return std::stoi(match[1]);
    return -1;
}

bool exists(const std::string& path)
{
    return std::ifstream(path).good();
}

// Stands in for the system's print queue: it offers the printers a test puts into list and records
// the last job submitted. An empty list means there is no printer, which makes the tests print to
// a file.
class FakeSpooler : public OsPrintSpooler
{
public:
    std::vector<OsPrinterInfo> printers() override { return list; }
    int32_t submit(const std::string& printer, const std::string& filePath, const std::string& title) override
    {
        submittedPrinter = printer;
        submittedTitle = title;
        // The pages are counted during submit because the printer deletes its temporary file once
        // the job is over; afterwards just the recorded path is left to check.
        submittedPages = countPages(filePath);
        submittedPath = filePath;
        return jobNumber;
    }

    std::vector<OsPrinterInfo> list;
    // The answer of submit. A test sets it to 0 to have the job refused.
    int32_t jobNumber = 7;
    std::string submittedPrinter;
    std::string submittedTitle;
    std::string submittedPath;
    int32_t submittedPages = -1;
};

// The printer is handed the plain functions printDialog and pageSetupDialog. They forward to these
// objects, which can hold lambdas with captures, so a test changes the dialog's behaviour by
// assigning here. Calling an empty one throws, and the fixture fills in just gPrintDialog: a test
// that opens the page setup must assign gPageSetupDialog first.
std::function<bool(UPrintDialogRequest&)> gPrintDialog;
std::function<bool(UPageSetupRequest&)> gPageSetupDialog;

bool printDialog(UPrintDialogRequest& request)
{
    return gPrintDialog(request);
}

bool pageSetupDialog(UPageSetupRequest& request)
{
    return gPageSetupDialog(request);
}

// Gives each test a fake spooler, an accepting print dialog that prints to path_, and printer
// state reset to a known start. UPrinter keeps its setup, dialogs and margins in static state, so
// what one test leaves would otherwise show up in the next.
class Printing : public ::testing::Test
{
protected:
    Printing()
    {
        auto spooler = std::make_unique<FakeSpooler>();
        // The plain pointer is taken before ownership moves to install. It stays good until the
        // destructor puts the previous spooler back.
        spooler_ = spooler.get();
        previous_ = OsPrintSpooler::install(std::move(spooler));
        UPrinter::freeSetup();
        UPrinter::setPrintDialog(&printDialog);
        UPrinter::setPageSetupDialog(&pageSetupDialog);
        UPrinter::setMargins({0, 0}, {0, 0});
        // path_ is read when the dialog runs, not here, so a test may still change it before it
        // prints.
        gPrintDialog = [this](UPrintDialogRequest& request) {
            request.filePath = path_;
            return true;
        };
    }
    ~Printing() override
    {
        UPrinter::setPrintDialog(nullptr);
        UPrinter::setPageSetupDialog(nullptr);
        UPrinter::freeSetup();
        // The previous spooler returns to its place, and the fake one handed back by install is
        // destroyed with the unused result; spooler_ must not be used after this.
        OsPrintSpooler::install(std::move(previous_));
        // The lambdas may hold this or a test's local variables, so they are dropped before the
        // fixture goes.
        gPrintDialog = nullptr;
        gPageSetupDialog = nullptr;
    }

    // Prints count pages, each with a black bar, through a new printer.
    bool printPages(int32_t count, UPrintJob* job = nullptr)
    {
        // The printer lives for just this call. When a step fails, the early return destroys it
        // with the job unfinished, which abandons the job.
        UPrinter printer;
        if (!printer.beginDocument(job))
            return false;
        for (int32_t i = 0; i < count; ++i) {
            if (!printer.beginPage())
                return false;
            printer.setBrush(UBrush(UColor(0x000000u)));
            // The bar moves down 50 with each page and is 40 high: from 100 to 140 on the first
            // page, from 150 to 190 on the second.
            printer.fillRect(URect(100, 100 + i * 50, 600, 140 + i * 50));
            if (!printer.endPage())
                return false;
        }
        return printer.endDocument();
    }

    // The user's paper and units are the C locale's (A4, millimetres), whatever the machine's.
    testing::EnvironmentSetting locale_{"LC_ALL", "C"};
    SettingsSandbox sandbox_;
    TempFolder temp_;
    // Members are built in the order they are declared, so temp_ has to stand before this one. All
    // of them, the locale included, are ready before the constructor's body resets the printer.
    std::string path_ = temp_.native("printout.pdf");
    FakeSpooler* spooler_ = nullptr;
    std::unique_ptr<OsPrintSpooler> previous_;
};

} // namespace

TEST_F(Printing, PagesPrintedToAPdfFileAreAllThere)
{
    ASSERT_TRUE(UPrinter::markUsed());
    // Both rounds write to the same path. The second must replace the first file, so it counts 3
    // pages and not 4.
    for (int32_t pages : {1, 3}) {
        ASSERT_TRUE(printPages(pages));
        EXPECT_EQ(readFile(path_).substr(0, 5), "%PDF-");
        EXPECT_EQ(countPages(path_), pages);
        EXPECT_NE(readFile(path_).find(UPrinter::kDocumentName), std::string::npos);
    }
    // With a file path chosen in the dialog, nothing may go to the spooler.
    EXPECT_TRUE(spooler_->submittedPrinter.empty());
}

TEST_F(Printing, AFileEndingInPsIsPostScript)
{
    // The ending of the file name alone selects the format; the dialog and the printing steps are
    // the same as for a PDF.
    path_ = temp_.native("printout.ps");
    ASSERT_TRUE(printPages(2));
    const std::string data = readFile(path_);
    EXPECT_EQ(data.substr(0, 4), "%!PS");
    EXPECT_EQ(countPages(path_), 2);
    EXPECT_NE(data.find(std::string("%%Title: ") + UPrinter::kDocumentName), std::string::npos);
}

TEST_F(Printing, DrawingGoesIntoThePageRasterAtThePrinterResolution)
{
    UPrinter printer;
    ASSERT_TRUE(printer.beginDocument(nullptr));
    ASSERT_TRUE(printer.beginPage());
    OsGraphics* page = printer.getNativeContext();
    ASSERT_NE(page, nullptr);
    UFloatPair pixels;
    ASSERT_TRUE(printer.getPageMetric(0, pixels));
    // Metric 0 is the page in pixels, and the raster has to match it exactly.
    EXPECT_EQ(page->surface().width(), int32_t(pixels.first));
    EXPECT_EQ(page->surface().height(), int32_t(pixels.second));
    // A new page starts as opaque white. After the fill the same pixel is opaque red, while x =
    // 250 lies outside the rectangle from 100 to 200 and stays white.
    EXPECT_EQ(page->surface().pixelAt(150, 150), 0xFFFFFFFFu);
    printer.setBrush(UBrush(UColor(0xFF0000u)));
    printer.fillRect(URect(100, 100, 200, 200));
    EXPECT_EQ(page->surface().pixelAt(150, 150), 0xFFFF0000u);
    EXPECT_EQ(page->surface().pixelAt(250, 150), 0xFFFFFFFFu);
    ASSERT_TRUE(printer.endPage());
    // The context exists between beginPage and endPage; a pointer taken earlier, such as page,
    // must not be used from here on.
    EXPECT_EQ(printer.getNativeContext(), nullptr);
    EXPECT_TRUE(printer.endDocument());
}

TEST_F(Printing, APageRangeChosenInTheDialogCompletesTheJobRecord)
{
    gPrintDialog = [this](UPrintDialogRequest& request) {
        EXPECT_TRUE(request.allowSelection);
        EXPECT_TRUE(request.allowPageRange);
        // The page count of the job record becomes the highest page the dialog may offer.
        EXPECT_EQ(request.maxPage, 12);
        request.filePath = path_;
        request.pageRange = true;
        request.fromPage = 3;
        request.toPage = 5;
        return true;
    };
    UPrintJob job;
    job.pageCount = 12;
    job.flags = UPrintJob::kSelection | UPrintJob::kPageRange;
    UPrinter printer;
    ASSERT_TRUE(printer.beginDocument(&job));
    // The record is an input and an output. Pages 3 to 5 come back as first page 3 and a count of
    // 5 - 3 + 1 = 3, and the selection flag is cleared because a range was chosen instead.
    EXPECT_EQ(job.firstPage, 3);
    EXPECT_EQ(job.pageCount, 3);
    EXPECT_EQ(job.flags, UPrintJob::kPageRange);
}

TEST_F(Printing, WithoutPageNumbersTheJobIsOnePage)
{
    gPrintDialog = [this](UPrintDialogRequest& request) {
        EXPECT_FALSE(request.allowPageRange);
        EXPECT_EQ(request.fromPage, 0);
        request.filePath = path_;
        return true;
    };
    UPrintJob job;
    // The record asks for 4 pages but does not set kPageRange. The dialog then offers no range,
    // and the count comes back as 1.
    job.pageCount = 4;
    UPrinter printer;
    ASSERT_TRUE(printer.beginDocument(&job));
    EXPECT_EQ(job.pageCount, 1);
    EXPECT_EQ(job.flags, 0);
}

TEST_F(Printing, ACancelledOrMissingDialogPrintsNothing)
{
    gPrintDialog = [](UPrintDialogRequest&) { return false; };
    EXPECT_FALSE(printPages(1));
    // Without a dialog there is nobody to choose a target, so the job must fail just as it does
    // after a cancel.
    UPrinter::setPrintDialog(nullptr);
    EXPECT_FALSE(printPages(1));
    EXPECT_FALSE(exists(path_));
}

TEST_F(Printing, AnUnfinishedJobLeavesNoFileAndKeepsAnEarlierOne)
{
    {
        // The page is complete, but endDocument is missing. Leaving the block destroys the
        // printer, and that must not publish the file.
        UPrinter printer;
        ASSERT_TRUE(printer.beginDocument(nullptr));
        ASSERT_TRUE(printer.beginPage());
        ASSERT_TRUE(printer.endPage());
    }
    EXPECT_FALSE(exists(path_));
    std::ofstream(path_) << "earlier";
    {
        // This time the printer goes while a page is still open, with an earlier file at the
        // target path.
        UPrinter printer;
        ASSERT_TRUE(printer.beginDocument(nullptr));
        ASSERT_TRUE(printer.beginPage());
    }
    EXPECT_EQ(readFile(path_), "earlier");
    // Listing the whole folder also catches a partial file under another name, which a check of
    // path_ alone would miss.
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(temp_.native()))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"printout.pdf"});
}

TEST_F(Printing, AFileInAFolderThatDoesNotExistFailsToBegin)
{
    path_ = temp_.native("missing/printout.pdf");
    UPrinter printer;
    // The failure shows at the start, before any page is drawn. The printer then has no document,
    // so beginPage and endDocument refuse as well.
    EXPECT_FALSE(printer.beginDocument(nullptr));
    EXPECT_FALSE(printer.beginPage());
    EXPECT_FALSE(printer.endDocument());
}

TEST_F(Printing, APrinterGetsThePdfThroughTheSpoolerAndTheTemporaryFileGoes)
{
    // The last value marks the default printer. "Desk" has it, so the setup picks that name and
    // the dialog opens with index 1, although "Office" comes first.
    spooler_->list = {{"Office", "Office laser", false}, {"Desk", "Desk inkjet", true}};
    UPrintDialogRequest seen;
    // The dialog accepts without setting a file path, which sends the job to the printer. The
    // request is copied because it is examined after the dialog has closed.
    gPrintDialog = [&seen](UPrintDialogRequest& request) {
        seen = request;
        return true;
    };
    ASSERT_TRUE(UPrinter::ensureSetup());
    EXPECT_EQ(UPrinter::getPrinterName(), "Desk");
    UPrinter printer;
    ASSERT_TRUE(printer.beginDocument(nullptr));
    EXPECT_EQ(seen.printers.size(), 2u);
    EXPECT_EQ(seen.printer, 1);
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(printer.beginPage());
        ASSERT_TRUE(printer.endPage());
    }
    ASSERT_TRUE(printer.endDocument());
    EXPECT_EQ(printer.getJobNumber(), 7);
    EXPECT_EQ(spooler_->submittedPrinter, "Desk");
    EXPECT_EQ(spooler_->submittedTitle, UPrinter::kDocumentName);
    // This number was taken inside submit, while the file still existed; the next check shows that
    // it is gone now.
    EXPECT_EQ(spooler_->submittedPages, 2);
    EXPECT_FALSE(exists(spooler_->submittedPath));
    const std::string first = spooler_->submittedPath;
    UPrinter again;
    ASSERT_TRUE(again.beginDocument(nullptr));
    // A job without pages is still submitted, which is enough here to see the path of its file.
    ASSERT_TRUE(again.endDocument());
    EXPECT_NE(spooler_->submittedPath, first) << "each job has a file of its own";
    EXPECT_FALSE(exists(spooler_->submittedPath));
}

TEST_F(Printing, ASpoolerThatRefusesTheJobMakesTheEndFail)
{
    spooler_->list = {{"Office", "Office laser", true}};
    // A job number of 0 is the spooler's refusal. The file was complete and did reach submit, so
    // its page count is 1, yet printing reports failure and the temporary file is removed all the
    // same.
    spooler_->jobNumber = 0;
    gPrintDialog = [](UPrintDialogRequest& request) { return true; };
    EXPECT_FALSE(printPages(1));
    EXPECT_EQ(spooler_->submittedPages, 1);
    EXPECT_FALSE(exists(spooler_->submittedPath));
}

TEST_F(Printing, AnUnfinishedPrinterJobLeavesNoSpoolFileBehind)
{
    spooler_->list = {{"Office", "Office laser", true}};
    gPrintDialog = [](UPrintDialogRequest&) { return true; };
    const char* folder = std::getenv("TMPDIR");
    // The folder is handed to directory_iterator below, which cannot take a null pointer.
    ASSERT_NE(folder, nullptr);
    const auto spoolFiles = [folder] {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("vorn-print-", 0) == 0)
                names.push_back(entry.path().filename().string());
        return names;
    };
    // The folder has to start without spool files, or one left by something else would be taken
    // for this job's.
    ASSERT_EQ(spoolFiles(), std::vector<std::string>{});
    // The job is abandoned at two points: straight after beginDocument and with a page open. Both
    // have to remove the reserved file.
    for (const bool withPage : {false, true}) {
        {
            UPrinter printer;
            ASSERT_TRUE(printer.beginDocument(nullptr));
            EXPECT_FALSE(spoolFiles().empty()) << "the job's file is reserved while it is written";
            if (withPage) {
                ASSERT_TRUE(printer.beginPage());
            }
        }
        EXPECT_EQ(spoolFiles(), std::vector<std::string>{}) << withPage;
    }
    EXPECT_TRUE(spooler_->submittedPath.empty()) << "nothing was sent";
}

// A print file the disk cannot take whole (here a file-size limit of 16 bytes, set in a child
// process so that nothing else is limited) fails the job: no cut file takes the place of an
// earlier one, nothing goes to the spooler and no reserved spool file stays.
TEST_F(Printing, AFileThatCannotBeWrittenWholeFailsTheJob)
{
    const char* folder = std::getenv("TMPDIR");
    ASSERT_NE(folder, nullptr);
    const auto spoolFiles = [folder] {
        int32_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            count += entry.path().filename().string().rfind("vorn-print-", 0) == 0 ? 1 : 0;
        return count;
    };
    for (const bool toPrinter : {false, true}) {
        SCOPED_TRACE(toPrinter ? "printer" : "file");
        if (toPrinter) {
            spooler_->list = {{"Office", "Office laser", true}};
            gPrintDialog = [](UPrintDialogRequest&) { return true; };
        }
        std::ofstream(path_) << "earlier";
        // The child does all the printing, so the parent's printer setup stays untouched. The
        // second round's child therefore makes its setup afresh and finds the printer that has
        // been added to the list.
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // By default SIGXFSZ ends the process when a write passes the limit. Ignored, the
            // write fails with an error instead, and that error is what the printer has to handle.
            std::signal(SIGXFSZ, SIG_IGN);
            const rlimit limit{16, 16};
            setrlimit(RLIMIT_FSIZE, &limit);
            const bool printed = printPages(1);
            // The results travel in the exit status as bits: 1 for reported success, 2 for a
            // submitted file, 4 for a spool file left over, so a good run gives 0 and success with
            // a leftover file gives 5. _exit skips destructors and exit handlers, so the child
            // does not clean up folders the parent still uses.
            _exit((printed ? 1 : 0) | (spooler_->submittedPath.empty() ? 0 : 2) | (spoolFiles() > 0 ? 4 : 0));
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        // A child killed by a signal has no exit status, so this is checked before the bits are
        // read.
        ASSERT_TRUE(WIFEXITED(status));
        const int result = WEXITSTATUS(status);
        EXPECT_EQ(result & 1, 0) << "the job reported success";
        EXPECT_EQ(result & 2, 0) << "the cut file went to the spooler";
        EXPECT_EQ(result & 4, 0) << "the reserved spool file stayed";
        EXPECT_EQ(readFile(path_), "earlier");
        EXPECT_EQ(spoolFiles(), 0);
        // The listing would also show a partly written file lying beside the target under another
        // name.
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(temp_.native()))
            left.push_back(entry.path().filename().string());
        EXPECT_EQ(left, std::vector<std::string>{"printout.pdf"});
    }
}

TEST_F(Printing, WithoutPrintersTheFilePrinterIsSetUp)
{
    ASSERT_TRUE(UPrinter::ensureSetup());
    // An empty printer name is the sign of the file printer.
    EXPECT_TRUE(UPrinter::getPrinterName().empty());
    EXPECT_NE(UPrinter::getFilePath().find(UPrinter::kDocumentName), std::string::npos);
}

TEST_F(Printing, TheFilePrinterWritesIntoTheHomeFolderOnlyWhenHomeIsAnAbsoluteFolder)
{
    const std::string home = temp_.native("home");
    const std::string temporary = temp_.native("tmp");
    // The folder is chosen in three steps: HOME when it is an absolute path, otherwise TMPDIR
    // under the same condition, otherwise /tmp. An empty or relative value counts as no value, as
    // does a null one, which the trace shows as "(none)".
    const struct
    {
        const char* home;
        const char* temporary;
        std::string folder;
    } cases[] = {
        {home.c_str(), temporary.c_str(), home},
        {"relative/home", temporary.c_str(), temporary},
        {"", temporary.c_str(), temporary},
        {nullptr, "", "/tmp"},
        {nullptr, "relative/tmp", "/tmp"},
        {"relative/home", nullptr, "/tmp"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.home ? c.home : "(none)") + " " + (c.temporary ? c.temporary : "(none)"));
        testing::EnvironmentSetting homeSetting("HOME", c.home);
        testing::EnvironmentSetting temporarySetting("TMPDIR", c.temporary);
        // The setup made in the round before still holds the old path; freeing it makes
        // ensureSetup work the path out again from the changed variables.
        UPrinter::freeSetup();
        ASSERT_TRUE(UPrinter::ensureSetup());
        EXPECT_EQ(UPrinter::getFilePath(), c.folder + "/" + UPrinter::kDocumentName + ".pdf");
    }
}

TEST_F(Printing, PageMetricsOfAnA4PageAtThePrinterResolution)
{
    // Code 9 is A4, 210 by 297 millimetres. At 300 pixels per inch that is 210 / 25.4 * 300 =
    // 2480.3 and 297 / 25.4 * 300 = 3507.9, rounded to the 2480 and 3508 in the table.
    ASSERT_TRUE(UPrinter::setPaperSize(9));
    UPrinter printer;
    struct Case
    {
        int32_t kind;
        float first;
        float second;
        // Just kind 3 gets some room, half a millimetre; the other kinds have to match exactly.
        float tolerance;
    };
    const Case cases[] = {
        {0, 2480, 3508, 0}, {1, 210, 297, 0}, {2, 2480, 3508, 0}, {3, 210, 297, 0.5f},
        {4, 0, 0, 0},       {5, 0, 0, 0},     {6, 300, 300, 0},
    };
    for (const Case& c : cases) {
        UFloatPair value;
        ASSERT_TRUE(printer.getPageMetric(c.kind, value)) << c.kind;
        EXPECT_NEAR(value.first, c.first, c.tolerance) << c.kind;
        EXPECT_NEAR(value.second, c.second, c.tolerance) << c.kind;
    }
    // An unknown kind still answers true but leaves the pair as it was, so a caller cannot tell
    // from the result that nothing was filled in.
    UFloatPair untouched{-1, -1};
    EXPECT_TRUE(printer.getPageMetric(7, untouched));
    EXPECT_EQ(untouched.first, -1);
    // Landscape swaps the two sides of the paper, and a printer object that already exists sees
    // the change because the setting is static.
    ASSERT_TRUE(UPrinter::setLandscape(true));
    UFloatPair paper;
    ASSERT_TRUE(printer.getPageMetric(2, paper));
    EXPECT_EQ(paper.first, 3508);
    EXPECT_EQ(paper.second, 2480);
    EXPECT_EQ(printer.getResolution(), UPrinter::kResolution);
}

TEST_F(Printing, ThePaperAndTheUnitsOfTheMarginsAreTheUsersLocales)
{
    testing::GeneratedLocale american("en_US");
    if (!american.isMade())
        GTEST_SKIP() << "no locale can be generated on this machine";
    // LC_ALL overrides the two special variables, as the first and last rows show. Without it,
    // paper and units are decided separately: the second row has American paper with millimetres,
    // the third has A4 with inches.
    const struct
    {
        const char* all;
        const char* paper;
        const char* measurement;
        int16_t paperSize;
        bool inches;
    } cases[] = {
        {american.name(), nullptr, nullptr, 1, true},
        {nullptr, american.name(), "C", 1, false},
        {nullptr, "C", american.name(), 9, true},
        {"C", american.name(), american.name(), 9, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.all ? c.all : "-") + " " + (c.paper ? c.paper : "-") + " " +
                     (c.measurement ? c.measurement : "-"));
        // For the rows with a null value this takes the place of the fixture's LC_ALL of "C",
        // which would otherwise hide the two variables below.
        testing::EnvironmentSetting all("LC_ALL", c.all);
        testing::EnvironmentSetting paper("LC_PAPER", c.paper);
        testing::EnvironmentSetting measurement("LC_MEASUREMENT", c.measurement);
        testing::EnvironmentSetting language("LANG", "C");
        UPrinter::freeSetup();
        ASSERT_TRUE(UPrinter::ensureSetup());
        EXPECT_EQ(UPrinter::getPaperSize(), c.paperSize);
        // It starts as the opposite of the expected value, so the test also fails if the dialog is
        // not called.
        bool inches = !c.inches;
        gPageSetupDialog = [&inches](UPageSetupRequest& request) {
            inches = request.inches;
            return false;
        };
        EXPECT_FALSE(UPrinter::pageSetupDialog());
        EXPECT_EQ(inches, c.inches);
    }
}

TEST_F(Printing, OnlyKnownPaperCodesAreTaken)
{
    for (int16_t code : {1, 5, 8, 9, 11}) {
        EXPECT_TRUE(UPrinter::setPaperSize(code));
        EXPECT_EQ(UPrinter::getPaperSize(), code);
    }
    // A refused code leaves the last accepted one, 11, in force.
    EXPECT_FALSE(UPrinter::setPaperSize(77));
    EXPECT_EQ(UPrinter::getPaperSize(), 11);
}

TEST_F(Printing, UnitConversions)
{
    // 72 points are one inch, which is 25.4 mm or 2540 hundredths of a millimetre.
    EXPECT_EQ(UPrinter::pointsToHundredthsMm(72.0), 2540);
    EXPECT_NEAR(UPrinter::hundredthsMmToPoints(2540), 72.0, 0.01);
    // 1000 hundredths are 10 mm or 393.7 thousandths of an inch, rounded to 394. Going back, 394 *
    // 2.54 = 1000.76 gives 1001, so a round trip may be off by one.
    EXPECT_EQ(UPrinter::toThousandthsInch(1000), 394);
    EXPECT_EQ(UPrinter::fromThousandthsInch(394), 1001);
    UPrinter::setMargins({12.5f, 3.0f}, {4.25f, 0.0f});
    // Margins are set in millimetres as left and top, then right and bottom, and stored in
    // hundredths: 12.5 becomes 1250 and 4.25 becomes 425.
    EXPECT_EQ(UPrinter::getStoredMargins(), Rect(1250, 300, 425, 0));
    UFloatPair leftTop;
    UFloatPair rightBottom;
    EXPECT_TRUE(UPrinter::getMargins(leftTop, rightBottom));
    EXPECT_FLOAT_EQ(leftTop.first, 12.5f);
    EXPECT_FLOAT_EQ(rightBottom.first, 4.25f);
}

// This test does without the Printing fixture, whose constructor sets the margins to 0 and would
// hide the starting values.
TEST(PrintMargins, AreFifteenMillimetresOnEverySideBeforeAnyPageSetup)
{
    // The margins live for the whole process and other tests set them: a fresh run shows the start.
    runInFreshProcess([] {
        EXPECT_EQ(UPrinter::getStoredMargins(), Rect(1500, 1500, 1500, 1500));
        UFloatPair leftTop;
        UFloatPair rightBottom;
        ASSERT_TRUE(UPrinter::getMargins(leftTop, rightBottom));
        EXPECT_EQ(std::make_tuple(leftTop.first, leftTop.second, rightBottom.first, rightBottom.second),
                  std::make_tuple(15.0f, 15.0f, 15.0f, 15.0f));
    });
}

TEST_F(Printing, PageSetupRaisesMarginsToTheUnprintableBorder)
{
    OsPrinterInfo printer{"Office", "Office laser", true};
    // The printer cannot print within 500 of the left edge or 400 of the top. The dialog asks for
    // 100 and 2000, so the left margin has to rise to about 500 while the top one already clears
    // its border and stays.
    printer.marginLeft = 500;
    printer.marginTop = 400;
    spooler_->list = {printer};
    gPageSetupDialog = [](UPageSetupRequest& request) {
        request.margins = Rect(100, 2000, 0, 0);
        request.landscape = false;
        return true;
    };
    ASSERT_TRUE(UPrinter::pageSetupDialog());
    const Rect& margins = UPrinter::getStoredMargins();
    EXPECT_GE(margins.left, 480);
    EXPECT_LE(margins.left, 500);
    EXPECT_EQ(margins.top, 2000);
    EXPECT_GE(margins.right, 0);
    // No border is given on the right, so the margin of 0 has to stay close to 0.
    EXPECT_LE(margins.right, 10);
}

TEST_F(Printing, ACancelledPageSetupChangesNothing)
{
    UPrinter::setMargins({10, 10}, {10, 10});
    gPageSetupDialog = [](UPageSetupRequest& request) {
        // The dialog changes its request and then cancels. The request must be a working copy: the
        // margins stay at 10 mm, stored as 1000, and the orientation stays upright.
        request.margins = Rect(0, 0, 0, 0);
        request.landscape = true;
        return false;
    };
    EXPECT_FALSE(UPrinter::pageSetupDialog());
    EXPECT_EQ(UPrinter::getStoredMargins(), Rect(1000, 1000, 1000, 1000));
    EXPECT_FALSE(UPrinter::isLandscape());
}

TEST_F(Printing, StoredLandscapeIsAppliedOnlyWhenThePrinterWasMarkedUsed)
{
    FDefaultPool& pool = FDefaultPool::instance();
    FDefaults* section = pool.getSection("UPrinter", 0, true);
    ASSERT_NE(section, nullptr);
    // An orientation of 1 stands for landscape and 0 for upright, both when loading and when
    // saving.
    section->setInt("Orientation", 1);
    section->setObject("Margins", new URect(100, 200, 300, 400));
    ASSERT_TRUE(UPrinter::ensureSetup());
    ASSERT_FALSE(UPrinter::isUsed());
    // The setup exists but the printer is not marked used, so loading skips the stored values,
    // margins as well as orientation. The same call after markUsed takes over both.
    pool.applyLoaded();
    EXPECT_FALSE(UPrinter::isLandscape());
    EXPECT_EQ(UPrinter::getStoredMargins(), Rect(0, 0, 0, 0));
    ASSERT_TRUE(UPrinter::markUsed());
    pool.applyLoaded();
    EXPECT_TRUE(UPrinter::isLandscape());
    EXPECT_EQ(UPrinter::getStoredOrientation(), 1);
    EXPECT_EQ(UPrinter::getStoredMargins(), Rect(100, 200, 300, 400));

    UPrinter::setMargins({5, 6}, {7, 8});
    UPrinter::setLandscape(false);
    // Running the callbacks directly does what comes before a save, without writing a file. They
    // copy the current margins, in hundredths, and the orientation into the section.
    for (FDefaultPool::Callback callback : FDefaultPool::getBeforeSaveCallbacks())
        callback();
    CmObject* margins = section->getObject("Margins", "URect");
    ASSERT_NE(margins, nullptr);
    EXPECT_EQ(*static_cast<URect*>(margins), Rect(500, 600, 700, 800));
    EXPECT_EQ(section->getInt("Orientation"), 0);
    // The pool is a single shared instance that outlives this test, so the section is taken out
    // again.
    pool.removeSection("UPrinter", 0);
}

TEST(SavePrinterSettings, IsCreatableByNameAndIdentifiesItself)
{
    // Creation by name goes through the class factory, so it works only if the class is registered
    // there; adopt takes over the reference the factory returns.
    IPtr<FUnknown> created = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("USavePrinterSettings"));
    ASSERT_NE(created, nullptr);
    CmObject* object = toCmObject(created.get());
    ASSERT_NE(object, nullptr);
    EXPECT_TRUE(object->isTypeOf("USavePrinterSettings", false));
    // With true the base classes are asked too, so "CmObject" is found, while "UPrinter" is not
    // among them.
    EXPECT_TRUE(object->isTypeOf("CmObject", true));
    EXPECT_FALSE(object->isTypeOf("UPrinter", true));
}

} // namespace vorn
