// UPrinter: the printer setup and its user defaults, the dialogs around a print job, the page
// rasters and the print file; USavePrinterSettings.
#include "gui/os/win/uprinter.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "base/onetimeprocedure.h"
#include "collect/cmstreamcontext.h"
#include "gui/graphics/urect.h"
#include "gui/os/osgraphics.h"
#include "gui/os/win/winglobal.h"
#include "storage/applicationfolders.h"
#include "storage/fdefaultpool.h"

#include <langinfo.h>
#include <locale.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace vorn {

namespace {

// Keeps one process-wide printer setup and turns it into page measures, dialogs and print jobs.
// ensureSetup fills the setup from the spooler's printers and the user's locale, setupPage derives
// pixel and millimetre sizes from it, and the dialogs write the user's choices back. A job runs
// beginDocument, then beginPage and endPage for its pages, then endDocument. An empty printer name
// means printing to a file the user keeps, while a printer job writes a temporary file that is
// submitted and removed. Registered callbacks carry margins and orientation to and from the user
// defaults.
constexpr double kInchesPerMm = 0.039375;
constexpr double kMmPerInch = 25.4;

struct Paper
{
    int16_t code;
    double widthMm;
    double heightMm;
};

// Sizes are upright; setupPage swaps them for landscape. Code 9 has to stay in the table, because
// setupPage falls back to it and uses the result without a null check.
constexpr Paper kPapers[] = {
    {1, 215.9, 279.4}, // Letter
    {5, 215.9, 355.6}, // Legal
    {8, 297.0, 420.0}, // A3
    {9, 210.0, 297.0}, // A4
    {11, 148.0, 210.0}, // A5
};

const Paper* findPaper(int16_t code)
{
    for (const Paper& paper : kPapers)
        if (paper.code == code)
            return &paper;
    return nullptr;
}

// The process-wide setup: what the DEVMODE and DEVNAMES blocks of the chosen printer hold.
struct PrinterSetup
{
    // False until ensureSetup has filled the block; while it is false, getPaperSize answers 0 and
    // isLandscape false.
    bool exists = false;
    std::string printer; // empty: the file printer
    std::string filePath;
    int16_t paperSize = 9;
    bool landscape = false;
    // The four members are widths of border strips, not the corners of a rectangle, and they
    // belong to the upright sheet.
    Rect unprintable; // hundredths of a millimetre, each side
};

// 15 mm on every side, in hundredths of a millimetre, until a page set-up or the stored
// settings give others.
constexpr int32_t kStartMargin = 1500;

struct PrinterState
{
    PrinterSetup setup;
    Rect margins{kStartMargin, kStartMargin, kStartMargin, kStartMargin};
    // What the defaults held when they were last loaded. Later changes of orientation go to
    // setup.landscape and do not touch it.
    int16_t storedOrientation = 0;
    // Set by markUsed and cleared by freeSetup; the defaults callbacks do nothing while it is
    // false.
    bool used = false;
    UPrinter::PrintDialog printDialog = nullptr;
    UPrinter::PageSetupDialog pageSetupDialog = nullptr;
};

PrinterState& state()
{
    // Built on the first call, so it does not depend on the order in which the static objects of
    // the program are set up.
    static PrinterState printerState;
    return printerState;
}

// The paper and measurement categories of the user's locale (LC_ALL, LC_PAPER, LC_MEASUREMENT,
// LANG). The process stays in the C locale, so they are read on their own; where the environment
// names no installed locale, the C locale's answer.
class UserPaperLocale
{
public:
    // The empty name makes newlocale read the environment. A null result is kept, and item then
    // asks the current locale instead.
    UserPaperLocale() : locale_(::newlocale(LC_PAPER_MASK | LC_MEASUREMENT_MASK, "", locale_t(0))) {}
    ~UserPaperLocale()
    {
        if (locale_)
            ::freelocale(locale_);
    }
    UserPaperLocale(const UserPaperLocale&) = delete;
    UserPaperLocale& operator=(const UserPaperLocale&) = delete;

    const char* item(nl_item which) const { return locale_ ? ::nl_langinfo_l(which, locale_) : ::nl_langinfo(which); }

private:
    locale_t locale_;
};

// The locale's paper: Letter where it is 216 mm wide, else A4.
int16_t localePaper()
{
    // The width is a number in the low 32 bits of the answer, not a text.
    const auto width = uint32_t(reinterpret_cast<uintptr_t>(UserPaperLocale().item(_NL_PAPER_WIDTH)));
    return width == 216 ? 1 : 9;
}

bool localeUsesInches()
{
    // The answer lies in the locale's data: read while the locale is held.
    const UserPaperLocale locale;
    const char* measurement = locale.item(_NL_MEASUREMENT_MEASUREMENT);
    // The answer is a one-byte number, not a text; 2 stands for the US system, so the comparison
    // is with the value 2 and not with the character '2'.
    return measurement && measurement[0] == 2;
}

// The print file in the home folder, else the temporary folder. A relative or empty text names
// no folder: it would put the file below whatever the working folder is, or in the root.
std::string defaultFilePath()
{
    const char* home = absoluteEnvironmentFolder("HOME");
    const char* temporary = absoluteEnvironmentFolder("TMPDIR");
    const std::string folder = home ? home : (temporary ? temporary : "/tmp");
    return folder + "/" + UPrinter::kDocumentName + ".pdf";
}

void applyPrinter(PrinterSetup& setup, const OsPrinterInfo* printer)
{
    // Null stands for the file printer, which has an empty name and no unprintable border.
    setup.printer = printer ? printer->name : std::string();
    setup.unprintable = printer ? Rect(printer->marginLeft, printer->marginTop, printer->marginRight, printer->marginBottom)
                                : Rect();
}

int32_t mmToPixels(double mm)
{
    // Goes through inches: at 600 pixels per inch, 210 mm would be 8.2677 inches and round to 4961
    // pixels.
    return int32_t(std::lround(mm / kMmPerInch * UPrinter::kResolution));
}

int32_t pixelsToMm(int32_t pixels)
{
    return int32_t(std::lround(pixels * kMmPerInch / UPrinter::kResolution));
}

bool setupPage(const PrinterSetup& setup, UPrinterPageInfo& out)
{
    if (!setup.exists)
        return false;
    // setPaperSize and the page set-up accept table codes only; the fallback to A4 keeps the
    // pointer valid for a code from elsewhere.
    const Paper* paper = findPaper(setup.paperSize);
    if (!paper)
        paper = findPaper(9);
    double width = paper->widthMm;
    double height = paper->heightMm;
    Rect border = setup.unprintable;
    if (setup.landscape) {
        std::swap(width, height);
        // The borders turn with the sheet, a quarter turn to the left: the upright top becomes the
        // left side, the right side the top, the bottom the right side and the left side the
        // bottom.
        border = Rect(setup.unprintable.top, setup.unprintable.right, setup.unprintable.bottom, setup.unprintable.left);
    }
    out.physicalWidth = mmToPixels(width);
    out.physicalHeight = mmToPixels(height);
    out.physicalOffsetX = mmToPixels(border.left / 100.0);
    out.physicalOffsetY = mmToPixels(border.top / 100.0);
    // At least one pixel remains even if the borders eat up the sheet, so paperMm has a divisor
    // above zero.
    out.horzRes = std::max(1, out.physicalWidth - out.physicalOffsetX - mmToPixels(border.right / 100.0));
    out.vertRes = std::max(1, out.physicalHeight - out.physicalOffsetY - mmToPixels(border.bottom / 100.0));
    // Rounded to whole millimetres, so lengths that paperMm derives from the pair of horzSize and
    // horzRes are close but not exact.
    out.horzSize = pixelsToMm(out.horzRes);
    out.vertSize = pixelsToMm(out.vertRes);
    out.logPixels = UPrinter::kResolution;
    return true;
}

float paperMm(int32_t physical, int32_t size, int32_t res)
{
    // Scales by the printable area's millimetres per pixel: with 200 mm on 4724 pixels, an offset
    // of 118 pixels gives about 5.0 mm.
    return res > 0 ? float(physical) * float(size) / float(res) : 0.0f;
}

// The defaults are touched only in runs that prepared printing.
void loadPrinterDefaults()
{
    PrinterState& s = state();
    if (!s.used)
        return;
    FDefaults* section = FDefaultPool::instance().getSection("UPrinter", 0, true);
    if (!section)
        return;
    if (CmObject* margins = section->getObject("Margins", "URect"))
        s.margins = *static_cast<URect*>(margins);
    s.storedOrientation = int16_t(section->getInt("Orientation"));
    // setLandscape builds the setup if needed, so it is called just when the stored orientation
    // differs from the current one.
    if ((s.storedOrientation == 1) != UPrinter::isLandscape())
        UPrinter::setLandscape(s.storedOrientation == 1);
}

void savePrinterDefaults()
{
    PrinterState& s = state();
    if (!s.used)
        return;
    FDefaults* section = FDefaultPool::instance().getSection("UPrinter", 0, true);
    if (!section)
        return;
    // An existing margins object is overwritten in place; a new one is added only where the
    // section has none.
    if (CmObject* margins = section->getObject("Margins", "URect"))
        *static_cast<URect*>(margins) = s.margins;
    else
        section->setObject("Margins", new URect(s.margins));
    section->setInt("Orientation", UPrinter::isLandscape() ? 1 : 0);
}

// The initialiser does the registration at start-up. The comma operator runs both calls in turn
// and yields true as the constant's value.
const bool gDefaultsCallbacks =
    (FDefaultPool::addAfterLoadCallback(&loadPrinterDefaults), FDefaultPool::addBeforeSaveCallback(&savePrinterDefaults),
     true);

const OneTimeProcedure gFreeSetup(false, &UPrinter::freeSetup, "UPrinter", 50);

FUnknown* createSavePrinterSettings()
{
    return static_cast<CmObject*>(new USavePrinterSettings());
}

// Runs a dialog as the system runs its own: owned by the dialog owner, the tool windows kept
// from input meanwhile.
template <class Request, class Dialog>
bool runSystemDialog(Dialog dialog, Request& request)
{
    // With no dialog installed the answer is the same as for a cancelled one, so callers change
    // nothing and a job does not start.
    if (!dialog)
        return false;
    UWindow* saved = nullptr;
    NativeHandle owner = 0;
    WinGlobal::beginSystemModal(saved, owner);
    const bool confirmed = dialog(request);
    WinGlobal::endSystemModal(saved);
    return confirmed;
}

} // namespace

MetaClass UPrinter::metaClass("UPrinter", nullptr, nullptr, &UPhysicalDrawDevice::metaClass);
MetaClass USavePrinterSettings::metaClass("USavePrinterSettings", &createSavePrinterSettings, nullptr,
                                          &CmObject::metaClass);

void UPrinter::setPrintDialog(PrintDialog dialog)
{
    state().printDialog = dialog;
}

void UPrinter::setPageSetupDialog(PageSetupDialog dialog)
{
    state().pageSetupDialog = dialog;
}

bool UPrinter::ensureSetup()
{
    PrinterSetup& setup = state().setup;
    // A setup that exists is left alone, which preserves the user's choices until freeSetup clears
    // it.
    if (setup.exists)
        return true;
    const std::vector<OsPrinterInfo> printers = OsPrintSpooler::instance().printers();
    // The first printer stands in where none is marked as default. The pointer refers into the
    // local list, and applyPrinter copies what is needed from it.
    const OsPrinterInfo* chosen = printers.empty() ? nullptr : &printers.front();
    for (const OsPrinterInfo& printer : printers)
        if (printer.isDefault)
            chosen = &printer;
    applyPrinter(setup, chosen);
    setup.filePath = defaultFilePath();
    setup.paperSize = localePaper();
    setup.landscape = false;
    setup.exists = true;
    return true;
}

bool UPrinter::markUsed()
{
    state().used = true;
    return ensureSetup();
}

bool UPrinter::isUsed()
{
    return state().used;
}

bool UPrinter::createInfoContext(UPrinterPageInfo& out)
{
    // Measures the page from the current setup without a print job.
    return ensureSetup() && setupPage(state().setup, out);
}

bool UPrinter::setPaperSize(int16_t paperSize)
{
    // A code that is not in the table is refused and the former size stays.
    if (!ensureSetup() || !findPaper(paperSize))
        return false;
    state().setup.paperSize = paperSize;
    return true;
}

int16_t UPrinter::getPaperSize()
{
    return state().setup.exists ? state().setup.paperSize : 0;
}

bool UPrinter::setLandscape(bool landscape)
{
    if (!ensureSetup())
        return false;
    state().setup.landscape = landscape;
    return true;
}

bool UPrinter::isLandscape()
{
    return state().setup.exists && state().setup.landscape;
}

bool UPrinter::getMargins(UFloatPair& leftTop, UFloatPair& rightBottom)
{
    const Rect& m = state().margins;
    leftTop = {float(m.left / 100.0), float(m.top / 100.0)};
    rightBottom = {float(m.right / 100.0), float(m.bottom / 100.0)};
    return true;
}

bool UPrinter::setMargins(const UFloatPair& leftTop, const UFloatPair& rightBottom)
{
    // Millimetres come in and hundredths are stored; the rest is cut off, not rounded, so 12.349
    // mm becomes 1234.
    state().margins = Rect(int32_t(leftTop.first * 100.0), int32_t(leftTop.second * 100.0),
                           int32_t(rightBottom.first * 100.0), int32_t(rightBottom.second * 100.0));
    return true;
}

const Rect& UPrinter::getStoredMargins()
{
    return state().margins;
}

int16_t UPrinter::getStoredOrientation()
{
    return state().storedOrientation;
}

const std::string& UPrinter::getPrinterName()
{
    return state().setup.printer;
}

const std::string& UPrinter::getFilePath()
{
    return state().setup.filePath;
}

bool UPrinter::pageSetupDialog()
{
    PrinterState& s = state();
    UPageSetupRequest request;
    request.inches = localeUsesInches();
    request.margins = s.margins;
    // The dialog works in the user's unit: thousandths of an inch here, hundredths of a millimetre
    // otherwise. The same flag decides the way back below.
    if (request.inches)
        request.margins = Rect(toThousandthsInch(s.margins.left), toThousandthsInch(s.margins.top),
                               toThousandthsInch(s.margins.right), toThousandthsInch(s.margins.bottom));
    // Has to precede the two getters, which answer false and 0 as long as no setup exists.
    ensureSetup();
    request.landscape = isLandscape();
    request.paperSize = getPaperSize();
    if (!runSystemDialog(s.pageSetupDialog, request))
        return false;
    // A paper code outside the table is ignored, while the orientation and margins of the same
    // answer still apply.
    if (findPaper(request.paperSize))
        s.setup.paperSize = request.paperSize;
    s.setup.landscape = request.landscape;
    s.margins = request.margins;
    if (request.inches)
        s.margins = Rect(fromThousandthsInch(request.margins.left), fromThousandthsInch(request.margins.top),
                         fromThousandthsInch(request.margins.right), fromThousandthsInch(request.margins.bottom));
    UPrinterPageInfo page;
    if (setupPage(s.setup, page)) {
        const float offsetX = paperMm(page.physicalOffsetX, page.horzSize, page.horzRes);
        const float offsetY = paperMm(page.physicalOffsetY, page.vertSize, page.vertRes);
        const float paperWidth = paperMm(page.physicalWidth, page.horzSize, page.horzRes);
        const float paperHeight = paperMm(page.physicalHeight, page.vertSize, page.vertRes);
        // The smallest margins the printer can keep, in hundredths of a millimetre. The far sides
        // are what remains of the sheet: 210 mm wide, 200 mm printable and 5 mm offset leave 210 -
        // (200 + 5) = 5 mm, so about 500.
        const Rect minimum(int32_t(offsetX * 100.0f), int32_t(offsetY * 100.0f),
                           int32_t((paperWidth - (float(page.horzSize) + offsetX)) * 100.0f),
                           int32_t((paperHeight - (float(page.vertSize) + offsetY)) * 100.0f));
        // A margin below the printer's border is raised to it, and larger ones stay as chosen.
        s.margins.left = std::max(s.margins.left, minimum.left);
        s.margins.top = std::max(s.margins.top, minimum.top);
        s.margins.right = std::max(s.margins.right, minimum.right);
        s.margins.bottom = std::max(s.margins.bottom, minimum.bottom);
    } else {
        s.margins = Rect(std::max(s.margins.left, 0), std::max(s.margins.top, 0), std::max(s.margins.right, 0),
                         std::max(s.margins.bottom, 0));
    }
    return true;
}

bool UPrinter::freeSetup()
{
    // Margins, stored orientation and the installed dialogs survive; the next ensureSetup asks the
    // spooler and the locale again.
    state().setup = PrinterSetup();
    state().used = false;
    return true;
}

int32_t UPrinter::pointsToHundredthsMm(double points)
{
    // 72 points are 1 / 0.039375 = 25.3968 mm, or 2539.68 hundredths; with the half added and the
    // fraction cut that gives 2540. Adding a half rounds to the nearest for values from zero up.
    return int32_t(points / 72.0 / kInchesPerMm * 100.0 + 0.5);
}

double UPrinter::hundredthsMmToPoints(int32_t value)
{
    return value / 100.0 * kInchesPerMm * 72.0;
}

int32_t UPrinter::toThousandthsInch(int32_t hundredthsMm)
{
    // 1500 hundredths of a millimetre give 590.625, which becomes 591.
    return int32_t(hundredthsMm * kInchesPerMm * 10.0 + 0.5);
}

int32_t UPrinter::fromThousandthsInch(int32_t thousandthsInch)
{
    // 591 thousandths give 1500.95 and so 1501: a margin of 1500 that passes through the dialog in
    // inches can come back one hundredth larger.
    return int32_t(thousandthsInch / kInchesPerMm / 10.0 + 0.5);
}

// The document, its page context and the printer's name are not taken over, so the job and its
// file stay with the original.
UPrinter::UPrinter(const UPrinter& other) : UPhysicalDrawDevice(other), documentPage_(other.documentPage_)
{
}

UPrinter::~UPrinter()
{
    dropContext();
    // The path is copied before the document goes, and the document goes before its file is
    // removed. A file the user named is left in place, since printerName_ is empty then.
    const std::string path = document_ ? document_->path() : std::string();
    document_.reset();
    // The file reserved for a printer's job goes with the job.
    if (!path.empty() && !printerName_.empty())
        std::remove(path.c_str());
}

void UPrinter::dropContext()
{
    // Drawing objects are released while the context still exists, and context_ is cleared before
    // the object it points to is destroyed. This has to happen before the page's raster goes.
    releaseObjects();
    context_ = nullptr;
    pageContext_.reset();
}

bool UPrinter::beginDocument(UPrintJob* job)
{
    PrinterState& s = state();
    // One job at a time: a second start is refused until endDocument has cleared hasDocument_.
    if (hasDocument_ || !ensureSetup())
        return false;
    UPrintDialogRequest request;
    request.printers = OsPrintSpooler::instance().printers();
    // Preselects the printer of the last choice by name, as its index may have changed in the
    // fresh list.
    for (size_t i = 0; i < request.printers.size(); ++i)
        if (request.printers[i].name == s.setup.printer)
            request.printer = int32_t(i);
    request.filePath = s.setup.filePath;
    if (job) {
        request.allowSelection = (job->flags & UPrintJob::kSelection) != 0;
        request.allowPageRange = (job->flags & UPrintJob::kPageRange) != 0;
        if (request.allowPageRange) {
            // The range starts out as the whole job, from page 1 to its page count.
            request.fromPage = 1;
            request.toPage = job->pageCount;
            request.maxPage = job->pageCount;
        }
    }
    if (!runSystemDialog(s.printDialog, request))
        return false;
    // An index outside the list, such as -1, means the file printer.
    const bool toFile = request.printer < 0 || request.printer >= int32_t(request.printers.size());
    // The printer is applied before setupPage because its borders shape the page. The choice stays
    // in the setup for the next job even if this one fails further down.
    applyPrinter(s.setup, toFile ? nullptr : &request.printers[size_t(request.printer)]);
    if (toFile)
        s.setup.filePath = request.filePath;

    UPrinterPageInfo page;
    if (!setupPage(s.setup, page))
        return false;
    std::string path = s.setup.filePath;
    OsPrintFormat format = OsPrintFormat::pdf;
    if (toFile) {
        // The ending is compared as typed, so ".ps" selects PostScript and anything else is
        // written as PDF.
        if (path.size() > 3 && path.compare(path.size() - 3, 3, ".ps") == 0)
            format = OsPrintFormat::postScript;
    } else {
        // A name of this job's own, so that jobs of other processes never share the file.
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder && *folder ? folder : "/tmp") + "/vorn-print-XXXXXX.pdf";
        // mkstemps replaces the six X's in place and creates the file; 4 is the length of ".pdf",
        // which must match the suffix. The descriptor is not needed further, as the document is
        // opened by its path.
        const int fd = mkstemps(path.data(), 4);
        if (fd < 0)
            return false;
        close(fd);
    }
    const double pointsPerPixel = 72.0 / kResolution;
    // The sheet size is given in points, the printable area in pixels from the sheet's corner.
    document_ = OsPrintDocument::create(path, format, page.physicalWidth * pointsPerPixel,
                                        page.physicalHeight * pointsPerPixel,
                                        Rect(page.physicalOffsetX, page.physicalOffsetY,
                                             page.physicalOffsetX + page.horzRes, page.physicalOffsetY + page.vertRes),
                                        kResolution, kDocumentName);
    if (!document_) {
        // Only the file reserved above is cleaned up; a file chosen by the user is not touched.
        if (!toFile)
            std::remove(path.c_str());
        return false;
    }
    if (job) {
        job->flags = (request.pageRange ? UPrintJob::kPageRange : 0) | (request.selection ? UPrintJob::kSelection : 0);
        job->firstPage = request.fromPage;
        // Both ends count: pages 3 to 5 give firstPage 3 and pageCount 3.
        job->pageCount = request.toPage - request.fromPage + 1;
    }
    // Kept for the length of the job, so pageInfo goes on giving these measures even if the setup
    // changes meanwhile.
    documentPage_ = page;
    // An empty name marks printing to a file; endDocument and the destructor use it to decide
    // about the file.
    printerName_ = toFile ? std::string() : s.setup.printer;
    hasDocument_ = true;
    jobNumber_ = 0;
    return true;
}

bool UPrinter::beginPage()
{
    if (!document_)
        return false;
    // The context of the page before must go before the document hands out its next raster.
    dropContext();
    OsSurface* raster = document_->beginPage();
    if (!raster)
        return false;
    pageContext_ = std::make_unique<OsGraphics>(*raster);
    context_ = pageContext_.get();
    resetState();
    return true;
}

bool UPrinter::endPage()
{
    if (!document_)
        return false;
    // The context draws on the page's raster and is dropped before the document closes that page.
    dropContext();
    return document_->endPage();
}

bool UPrinter::endDocument()
{
    if (!document_)
        return false;
    dropContext();
    // Copied because the document is gone by the time the file is submitted and removed.
    const std::string path = document_->path();
    bool ok = document_->finish();
    document_.reset();
    // Cleared even if finish failed, so a new job can start afterwards.
    hasDocument_ = false;
    // The file reserved for a printer's job goes once the spooler has it, or when it could not
    // be written.
    if (!printerName_.empty()) {
        if (ok) {
            // A job number of zero or below counts as a failed submission and makes endDocument
            // answer false.
            jobNumber_ = OsPrintSpooler::instance().submit(printerName_, path, kDocumentName);
            ok = jobNumber_ > 0;
        }
        std::remove(path.c_str());
    }
    return ok;
}

bool UPrinter::pageInfo(UPrinterPageInfo& out) const
{
    // During a job its own measures apply; otherwise the page is worked out from the setup as it
    // is now.
    if (hasDocument_) {
        out = documentPage_;
        return true;
    }
    return createInfoContext(out);
}

bool UPrinter::getPageMetric(int32_t kind, UFloatPair& out) const
{
    UPrinterPageInfo p;
    if (!pageInfo(p))
        return false;
    // Even kinds below 6 are pixels and odd ones millimetres: printable area, whole sheet, then
    // offset of the printable area; 6 is the resolution. Another kind leaves out untouched and
    // still answers true.
    switch (kind) {
    case 0:
        out = {float(p.horzRes), float(p.vertRes)};
        break;
    case 1:
        out = {float(p.horzSize), float(p.vertSize)};
        break;
    case 2:
        out = {float(p.physicalWidth), float(p.physicalHeight)};
        break;
    case 3:
        out = {paperMm(p.physicalWidth, p.horzSize, p.horzRes), paperMm(p.physicalHeight, p.vertSize, p.vertRes)};
        break;
    case 4:
        out = {float(p.physicalOffsetX), float(p.physicalOffsetY)};
        break;
    case 5:
        out = {paperMm(p.physicalOffsetX, p.horzSize, p.horzRes), paperMm(p.physicalOffsetY, p.vertSize, p.vertRes)};
        break;
    case 6:
        out = {float(p.logPixels), float(p.logPixels)};
        break;
    default:
        break;
    }
    return true;
}

int32_t UPrinter::getResolution() const
{
    UPrinterPageInfo p;
    return pageInfo(p) ? p.logPixels : 0;
}

bool USavePrinterSettings::readBinary(CmStreamContext& archive)
{
    int32_t ignored = 0;
    // The settings occupy one 32-bit integer whose value is not used. It has to be read all the
    // same, so that the stream stands behind it for whatever follows.
    archive.getStreamer().readInt32(ignored);
    return archive.getResult() == 0;
}

bool USavePrinterSettings::writeBinary(CmStreamContext& archive) const
{
    // Must match readBinary in size; a change on one side alone would shift the data read after
    // it.
    archive.getStreamer().writeInt32(0);
    return archive.getResult() == 0;
}

} // namespace vorn
