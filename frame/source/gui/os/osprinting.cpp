// OsPrintSpooler over CUPS, and OsPrintDocument over Cairo's PDF and PostScript surfaces.
#include "gui/os/osprinting.h"

#include "base/writewhole.h"
#include "storage/fnfilesystem.h"
#include "storage/temporaryfile.h"

#include <cairo-pdf.h>
#include <cairo-ps.h>
#include <cairo.h>
#include <cups/cups.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vorn {

namespace {

class CupsSpooler : public OsPrintSpooler
{
public:
    std::vector<OsPrinterInfo> printers() override
    {
        std::vector<OsPrinterInfo> result;
        cups_dest_t* dests = nullptr;
        const int count = cupsGetDests2(CUPS_HTTP_DEFAULT, &dests);
        for (int i = 0; i < count; ++i) {
            cups_dest_t& dest = dests[i];
            // Instances are option sets of a queue that is listed itself.
            if (!dest.name || dest.instance)
                continue;
            OsPrinterInfo info;
            info.name = dest.name;
            const char* description = cupsGetOption("printer-info", dest.num_options, dest.options);
            info.description = description && *description ? description : dest.name;
            info.isDefault = dest.is_default != 0;
            if (cups_dinfo_t* details = cupsCopyDestInfo(CUPS_HTTP_DEFAULT, &dest)) {
                cups_size_t size;
                if (cupsGetDestMediaDefault(CUPS_HTTP_DEFAULT, &dest, details, 0, &size)) {
                    info.marginLeft = size.left;
                    info.marginTop = size.top;
                    info.marginRight = size.right;
                    info.marginBottom = size.bottom;
                }
                cupsFreeDestInfo(details);
            }
            result.push_back(std::move(info));
        }
        cupsFreeDests(count, dests);
        return result;
    }

    int32_t submit(const std::string& printer, const std::string& filePath, const std::string& title) override
    {
        const int job = cupsPrintFile2(CUPS_HTTP_DEFAULT, printer.c_str(), filePath.c_str(), title.c_str(), 0, nullptr);
        return job > 0 ? job : 0;
    }
};

// Cairo's own file writer loses a failed write (a full disk, a size limit), so the document writes
// through this one, which keeps the failure for finish to see.
cairo_status_t writeToSink(void* closure, const unsigned char* data, unsigned int length)
{
    auto* sink = static_cast<OsPrintDocument::FileSink*>(closure);
    if (!sink->failed && !writeWhole(sink->fd, data, length))
        sink->failed = true;
    return sink->failed ? CAIRO_STATUS_WRITE_ERROR : CAIRO_STATUS_SUCCESS;
}

std::unique_ptr<OsPrintSpooler>& spoolerSlot()
{
    static std::unique_ptr<OsPrintSpooler> spooler;
    return spooler;
}

} // namespace

OsPrintSpooler& OsPrintSpooler::instance()
{
    std::unique_ptr<OsPrintSpooler>& slot = spoolerSlot();
    if (!slot)
        slot = std::make_unique<CupsSpooler>();
    return *slot;
}

std::unique_ptr<OsPrintSpooler> OsPrintSpooler::install(std::unique_ptr<OsPrintSpooler> spooler)
{
    std::unique_ptr<OsPrintSpooler> previous = std::move(spoolerSlot());
    spoolerSlot() = std::move(spooler);
    return previous;
}

std::unique_ptr<OsPrintDocument> OsPrintDocument::create(const std::string& path, OsPrintFormat format,
                                                         double widthPoints, double heightPoints,
                                                         const Rect& printable, int32_t dpi, const std::string& title)
{
    if (path.empty() || !(widthPoints >= 1.0) || !(heightPoints >= 1.0) || dpi < 1 || widthPoints > 14400.0 ||
        heightPoints > 14400.0 || dpi > 1200 || printable.left < 0 || printable.top < 0 ||
        printable.right <= printable.left || printable.bottom <= printable.top ||
        printable.right > std::lround(widthPoints / 72.0 * dpi) ||
        printable.bottom > std::lround(heightPoints / 72.0 * dpi))
        return nullptr;
    std::unique_ptr<OsPrintDocument> document(new OsPrintDocument());
    document->path_ = path;
    // A path that is a link is printed to the file the link names; the link stays.
    std::string target = path;
    if (!followLinksToEntry(target))
        return nullptr;
    struct stat old;
    const bool existed = ::stat(target.c_str(), &old) == 0;
    // Neither what is no plain file nor a file made read-only is replaced.
    if (existed && (!S_ISREG(old.st_mode) || (old.st_mode & S_IWUSR) == 0))
        return nullptr;
    // Closed on exec: a program started while the document is open (a plug-in's helper) does
    // not inherit the file. A new file has the mode the process's mask leaves; one replacing a
    // file has that file's mode from its making on, and its group and extended attributes.
    std::string temporary;
    const int fd = createTemporaryBeside(target, temporary, existed ? (old.st_mode & 0666) : 0666);
    if (fd < 0)
        return nullptr;
    if (existed)
        keepAttributesOf(fd, target.c_str(), old);
    document->sink_.fd = fd;
    document->temporaryPath_ = temporary;
    document->targetPath_ = target;
    FileSink* sink = &document->sink_;
    cairo_surface_t* surface =
        format == OsPrintFormat::pdf
            ? cairo_pdf_surface_create_for_stream(&writeToSink, sink, widthPoints, heightPoints)
            : cairo_ps_surface_create_for_stream(&writeToSink, sink, widthPoints, heightPoints);
    document->surface_ = surface;
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        document->abandon();
        return nullptr;
    }
    if (format == OsPrintFormat::pdf) {
        cairo_pdf_surface_set_metadata(surface, CAIRO_PDF_METADATA_TITLE, title.c_str());
    } else {
        const std::string comment = "%%Title: " + title;
        cairo_ps_surface_dsc_comment(surface, comment.c_str());
    }
    document->rasterWidth_ = printable.right - printable.left;
    document->rasterHeight_ = printable.bottom - printable.top;
    document->scale_ = 72.0 / dpi;
    document->originX_ = printable.left;
    document->originY_ = printable.top;
    return document;
}

OsPrintDocument::~OsPrintDocument()
{
    if (!done_)
        abandon();
}

OsSurface* OsPrintDocument::beginPage()
{
    if (raster_ || done_ || failed_)
        return nullptr;
    raster_ = OsSurface::create(rasterWidth_, rasterHeight_);
    if (raster_)
        raster_->fill(0xFFFFFFFF);
    return raster_.get();
}

bool OsPrintDocument::endPage()
{
    if (!raster_ || done_)
        return false;
    cairo_surface_flush(raster_->cairoSurface());
    cairo_t* cr = cairo_create(surface_);
    cairo_scale(cr, scale_, scale_);
    cairo_set_source_surface(cr, raster_->cairoSurface(), originX_, originY_);
    cairo_paint(cr);
    cairo_show_page(cr);
    const bool ok = cairo_status(cr) == CAIRO_STATUS_SUCCESS && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(cr);
    raster_.reset();
    if (!ok) {
        failed_ = true;
        return false;
    }
    ++pages_;
    return true;
}

bool OsPrintDocument::finish()
{
    if (done_)
        return false;
    if (raster_)
        endPage();
    cairo_surface_finish(surface_);
    bool written = !failed_ && cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS && !sink_.failed;
    cairo_surface_destroy(surface_);
    surface_ = nullptr;
    // The file is whole on the disk before it takes the path's place.
    written = written && fsync(sink_.fd) == 0;
    written = closeFile() && written;
    done_ = true;
    if (written && std::rename(temporaryPath_.c_str(), targetPath_.c_str()) == 0) {
        // The file's name lasts a power loss once its folder is synced. The file it replaced has
        // lost the name by then, leaving nothing to fall back to: a failed sync leaves it printed.
        syncFolderOf(targetPath_.c_str());
        removeStaleTemporaries(targetPath_);
        return true;
    }
    std::remove(temporaryPath_.c_str());
    return false;
}

void OsPrintDocument::abandon()
{
    if (done_)
        return;
    raster_.reset();
    if (surface_) {
        cairo_surface_finish(surface_);
        cairo_surface_destroy(surface_);
        surface_ = nullptr;
    }
    closeFile();
    std::remove(temporaryPath_.c_str());
    done_ = true;
}

bool OsPrintDocument::closeFile()
{
    if (sink_.fd < 0)
        return true;
    const bool closed = close(sink_.fd) == 0;
    sink_.fd = -1;
    return closed;
}

} // namespace vorn
