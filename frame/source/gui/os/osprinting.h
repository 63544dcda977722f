// OsPrintSpooler and OsPrintDocument: the machine's printers (CUPS destinations) with the
// submission of a finished print file, and the PDF or PostScript file a print job writes.
#pragma once

#include "base/rect.h"
#include "gui/os/ossurface.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

namespace vorn {

// A printer the spooler offers. The unprintable borders of its default paper are in hundredths
// of a millimetre (0 where the printer does not say).
struct OsPrinterInfo
{
    std::string name;        // the destination name the spooler takes
    std::string description; // for people; the name when the printer has none
    bool isDefault = false;
    int32_t marginLeft = 0;
    int32_t marginTop = 0;
    int32_t marginRight = 0;
    int32_t marginBottom = 0;
};

// The print spooler of the machine; one instance, CUPS unless another was installed. GUI thread
// only.
class OsPrintSpooler
{
public:
    virtual ~OsPrintSpooler() = default;

    // The installed spooler; the CUPS spooler is made on first use.
    static OsPrintSpooler& instance();
    // Makes spooler the instance and hands back the previous one (null when none was made yet);
    // null puts the CUPS spooler back on next use. Tests install their own.
    static std::unique_ptr<OsPrintSpooler> install(std::unique_ptr<OsPrintSpooler> spooler);

    // The printers the spooler knows now, the default one flagged; empty when there are none or
    // the spooler cannot be reached.
    virtual std::vector<OsPrinterInfo> printers() = 0;
    // Queues the file (PDF) on the printer under the title; the job number above 0, or 0 when the
    // spooler refused it. The file stays the caller's.
    virtual int32_t submit(const std::string& printer, const std::string& filePath, const std::string& title) = 0;
};

enum class OsPrintFormat
{
    pdf,
    postScript,
};

// A print file written page by page. Each page is drawn into a white raster of the paper at the
// document's resolution and placed on the page when it ends. The file is written beside its
// path under a temporary name and renamed over the path only when finish succeeds, so a failed
// or abandoned document leaves no file and an earlier file of that name intact. A path that is
// a link is replaced at the links' end, and a replaced file's mode is kept. GUI thread only.
class OsPrintDocument
{
public:
    // Paper size in points (1/72 inch); dpi is the raster's resolution and printable the part of
    // the paper the raster covers, in raster pixels from the paper's top-left corner. Null when
    // the sizes are not positive, the path has no folder that can take the file or names what
    // is no plain file (a folder, a FIFO, a device) or a file made read-only, or Cairo cannot
    // open it.
    static std::unique_ptr<OsPrintDocument> create(const std::string& path, OsPrintFormat format, double widthPoints,
                                                   double heightPoints, const Rect& printable, int32_t dpi,
                                                   const std::string& title);
    // An unfinished document is abandoned.
    ~OsPrintDocument();
    OsPrintDocument(const OsPrintDocument&) = delete;
    OsPrintDocument& operator=(const OsPrintDocument&) = delete;

    // The raster of a new page, filled white; it stays the document's and lives until endPage.
    // Null when a page is already open, the document is finished, or memory is short.
    OsSurface* beginPage();
    // Places the raster on the page and starts the next; false without an open page or when the
    // file reports an error.
    bool endPage();
    // Completes the file (a page still open is ended first) and renames it over the path; false,
    // and no file, when anything failed.
    bool finish();
    // Removes what was written; nothing reaches the path.
    void abandon();

    int32_t pageCount() const { return pages_; }
    int32_t rasterWidth() const { return rasterWidth_; }
    int32_t rasterHeight() const { return rasterHeight_; }
    const std::string& path() const { return path_; }

    // The open temporary file Cairo writes into, and whether a write to it failed.
    struct FileSink
    {
        int fd = -1;
        bool failed = false;
    };

private:
    OsPrintDocument() = default;
    // Closes the temporary file once; false when the close reports an error.
    bool closeFile();

    std::string path_;
    // The file the path names at the end of its links, which the finished file replaces.
    std::string targetPath_;
    std::string temporaryPath_;
    FileSink sink_;
    cairo_surface_t* surface_ = nullptr;
    std::unique_ptr<OsSurface> raster_;
    int32_t rasterWidth_ = 0;
    int32_t rasterHeight_ = 0;
    double scale_ = 1.0;
    double originX_ = 0.0;
    double originY_ = 0.0;
    int32_t pages_ = 0;
    bool failed_ = false;
    bool done_ = false;
};

} // namespace vorn
