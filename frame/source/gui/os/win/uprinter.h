// UPrinter: the process-wide printer setup with margins and orientation, the print and
// page-setup dialog hooks, and the draw device through which a document is printed page by page;
// USavePrinterSettings, the archivable marker documents keep.
#pragma once

#include "base/rect.h"
#include "base/fobject.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/os/osprinting.h"

#include <memory>
#include <string>
#include <vector>

namespace vorn {

// A print job as beginDocument takes and completes it.
struct UPrintJob
{
    static constexpr int32_t kSelection = 1; // in: a selection may be printed; out: it was chosen
    static constexpr int32_t kPageRange = 2; // in: a page range may be chosen; out: it was chosen

    int32_t pageCount = 0; // in: the highest page offered; out: the number of pages chosen
    int32_t firstPage = 0; // out
    int32_t flags = 0;
};

// What the print dialog shows, and what it gives back when confirmed.
struct UPrintDialogRequest
{
    std::vector<OsPrinterInfo> printers; // empty when the machine has none
    int32_t printer = -1;                // index into printers; -1 prints to the file
    std::string filePath;                // UTF-8; ".ps" writes PostScript, anything else PDF
    bool allowSelection = false;
    bool allowPageRange = false;
    // The offered range; both 0 when no page numbers are offered. A confirmed range lies in it.
    int32_t fromPage = 0;
    int32_t toPage = 0;
    int32_t maxPage = 0;
    bool selection = false;
    bool pageRange = false;
};

// What the page-setup dialog shows and gives back: margins in hundredths of a millimetre, or in
// thousandths of an inch when inches is set.
struct UPageSetupRequest
{
    Rect margins;
    bool inches = false;
    bool landscape = false;
    int16_t paperSize = 0;
};

// A pair of floats as the metric queries answer them.
struct UFloatPair
{
    float first = 0.0f;
    float second = 0.0f;
};

// The printer's page in its own terms, as an information context answers it: sizes in device
// pixels and whole millimetres, at the printer's resolution.
struct UPrinterPageInfo
{
    int32_t horzRes = 0;      // printable width, pixels
    int32_t vertRes = 0;
    int32_t horzSize = 0;     // printable width, millimetres
    int32_t vertSize = 0;
    int32_t physicalWidth = 0; // paper, pixels
    int32_t physicalHeight = 0;
    int32_t physicalOffsetX = 0; // unprintable left and top border, pixels
    int32_t physicalOffsetY = 0;
    int32_t logPixels = 0;       // dots per inch, both ways
};

// A printer object lives for one print job, usually on the caller's stack; it draws into the
// raster of the current page, which is placed in the print file when the page ends. The printer
// setup is process-wide. GUI thread only; nothing is guarded.
class UPrinter : public UPhysicalDrawDevice
{
public:
    VORN_DECLARE_CMCLASS(UPrinter, UPhysicalDrawDevice)

    // Dots per inch of every page raster.
    static constexpr int32_t kResolution = 300;
    static constexpr const char* kDocumentName = "Tarvolund Framework Printout";

    // The dialogs are the framework's own, installed by the common-dialog layer at start-up;
    // each answers true when confirmed, with the request changed. Without one the dialog counts
    // as cancelled.
    using PrintDialog = bool (*)(UPrintDialogRequest& request);
    using PageSetupDialog = bool (*)(UPageSetupRequest& request);
    static void setPrintDialog(PrintDialog dialog);
    static void setPageSetupDialog(PageSetupDialog dialog);

    // True when a printer is set up, else sets up the spooler's default printer (the first one
    // without a default). A machine without printers gets the file printer, which writes PDF
    // into the user's home folder; so this fails only without any place to print to.
    static bool ensureSetup();
    // Marks printing as prepared in this run (the defaults are read and written only then), then
    // ensureSetup.
    static bool markUsed();
    static bool isUsed();
    // The page of the setup; false without one.
    static bool createInfoContext(UPrinterPageInfo& out);
    // The paper as a Windows paper code: 1 Letter, 5 Legal, 8 A3, 9 A4, 11 A5. The setter answers
    // false, changing nothing, for another code or without a setup; the getter 0 without a setup.
    static bool setPaperSize(int16_t paperSize);
    static int16_t getPaperSize();
    static bool setLandscape(bool landscape);
    static bool isLandscape();
    // The margins in millimetres; always true.
    static bool getMargins(UFloatPair& leftTop, UFloatPair& rightBottom);
    static bool setMargins(const UFloatPair& leftTop, const UFloatPair& rightBottom);
    // The margins in hundredths of a millimetre as stored.
    static const Rect& getStoredMargins();
    static int16_t getStoredOrientation();
    // The setup's printer name; empty for the file printer. The file path of the file printer.
    static const std::string& getPrinterName();
    static const std::string& getFilePath();
    // Shows the page-setup dialog; false when cancelled (nothing changes). Confirmed margins
    // are raised to the printer's unprintable border.
    static bool pageSetupDialog();
    // Frees the setup and forgets that printing was prepared, as at program end; the next
    // ensureSetup asks the spooler again.
    static bool freeSetup();

    static int32_t pointsToHundredthsMm(double points);
    static double hundredthsMmToPoints(int32_t value);
    // The page-setup dialog's margins where the user measures in inches: hundredths of a
    // millimetre to thousandths of an inch and back, each rounded.
    static int32_t toThousandthsInch(int32_t hundredthsMm);
    static int32_t fromThousandthsInch(int32_t thousandthsInch);

    UPrinter() = default;
    // Draws into the same page raster; the copy never ends the job.
    UPrinter(const UPrinter& other);
    // A job not ended is abandoned: no file reaches its path and nothing is sent.
    ~UPrinter() override;
    CmObject* clone() const override { return new UPrinter(*this); }

    // Shows the print dialog and opens the print file; false when cancelled or when the file
    // cannot be opened. The job record is completed from the dialog.
    bool beginDocument(UPrintJob* job);
    // A new white page; the drawing state starts afresh. False without an open document.
    bool beginPage();
    bool endPage();
    // Completes the file: renames it into place, or sends it to the printer and removes it.
    // False when writing or sending failed.
    bool endDocument();
    // kind 0 printable pixels, 1 printable millimetres, 2 paper pixels, 3 paper millimetres,
    // 4 unprintable border pixels, 5 the border in millimetres, 6 dots per inch; other kinds
    // leave out unchanged. False without a document or setup.
    bool getPageMetric(int32_t kind, UFloatPair& out) const;
    // Dots per inch; 0 without a document or setup.
    int32_t getResolution() const;
    // The job number the spooler gave the last document sent; 0 for a file.
    int32_t getJobNumber() const { return jobNumber_; }

    int32_t getLowerLimit() const override { return -1; }
    int32_t getUpperLimit() const override { return 32000; }

private:
    bool pageInfo(UPrinterPageInfo& out) const;
    void dropContext();

    std::unique_ptr<OsPrintDocument> document_;
    std::unique_ptr<OsGraphics> pageContext_;
    UPrinterPageInfo documentPage_;
    std::string printerName_;
    bool hasDocument_ = false;
    int32_t jobNumber_ = 0;
};

// The marker object documents keep among their attributes; its binary form is one 32-bit 0.
class USavePrinterSettings : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(USavePrinterSettings, CmObject)

    USavePrinterSettings() = default;
    CmObject* clone() const override { return new USavePrinterSettings(); }
    bool readBinary(CmStreamContext& archive) override;
    bool writeBinary(CmStreamContext& archive) const override;
};

} // namespace vorn
