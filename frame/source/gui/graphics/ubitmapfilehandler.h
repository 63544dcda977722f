// UBitmapFileHandler, the reader and writer of Windows bitmap (BMP) files, its file type, and
// UGraphicFormat, the size, resolution and depth record a reader leaves in an attribute container.
#pragma once

#include "base/fstring.h"
#include "base/rect.h"
#include "gui/graphics/uimagefilter.h"

#include <cstdint>
#include <vector>

namespace vorn {

class FAttributes;
class FFileType;
class FStream;
class UDIBitmap;

// The format of a picture file as its reader found it.
class UGraphicFormat : public CmObject
{
public:
    VORN_DECLARE_TYPE(UGraphicFormat, CmObject)

    enum ColorKind : int32_t
    {
        kIndexed = 1, // bit depth below 24
        kDirect = 2,
    };
    // The key a reader stores the record under in an attribute container.
    static constexpr const char16_t* kAttributeKey = u"GFmt";

    UGraphicFormat() = default;
    UGraphicFormat(const UGraphicFormat& other) = default;
    CmObject* clone() const override { return new UGraphicFormat(*this); }

    Point size;
    int32_t horizontalResolution = 72;
    int32_t verticalResolution = 72;
    int32_t bitDepth = 24;
    int32_t colorKind = kDirect;

protected:
    ~UGraphicFormat() override = default;
};

// The BMP handler: reads uncompressed files of 1, 4, 8, 16, 24 and 32 bits, bottom-up and
// top-down, with the core (12-byte) or the 40- or 64-byte information header; writes uncompressed bottom-up files. Every header field is
// checked against the data before memory is taken; a damaged file fails with a message appended
// to the error text. One call at a time per handler.
class UBitmapFileHandler : public UImageFilter
{
public:
    VORN_DECLARE_TYPE(UBitmapFileHandler, UImageFilter)

    // Option bit of read: only the format is wanted, the bitmap is left untouched.
    static constexpr int32_t kFormatOnly = 0x1;

    UBitmapFileHandler() = default;
    UBitmapFileHandler(const UBitmapFileHandler& other) : UImageFilter(other), errorText_(other.errorText_) {}
    CmObject* clone() const override { return new UBitmapFileHandler(*this); }

    // Reads the file at the stream's position into the bitmap at the file's own bit depth
    // (requestedDepth is not used). With a container, a new UGraphicFormat is stored in it under
    // "GFmt". False, with a message added to the error text, for a file that is not BMP, is
    // damaged or truncated, or is compressed (run-length or bit fields); the bitmap may then be
    // left without pixels.
    bool read(UDIBitmap& bitmap, FStream& stream, int32_t requestedDepth, int32_t options, FAttributes* format);
    // Writes the bitmap as an uncompressed bottom-up file at most 24 bits deep (32-bit pixels
    // lose their alpha); false when the bitmap has no pixels or a write comes up short.
    bool write(UDIBitmap& bitmap, FStream& stream, int32_t options);

    // UImageFilter: a new 32-bit premultiplied copy of what read gives, or null.
    UDIBitmap* import(FStream& input, int32_t loadFlags) override;
    // write, for a UDIBitmap; false for other bitmaps.
    bool exportBitmap(UBitmap& bitmap, FStream& output, int32_t flags) override;
    // The messages of the failed reads so far, or null while there are none. Valid until the next
    // read.
    const char16_t* getErrorText() const override;

    // The BMP file type: "Bitmap File", "BMPf", "bmp", MIME type "image/bitmap".
    static const FFileType& fileType();
    // Registers the file type, a detector for data starting with "BM" and a handler for the type
    // with the image filter registry; runs once per process. GUI thread.
    static void registerBmpHandler();

protected:
    ~UBitmapFileHandler() override = default;

private:
    struct Header;
    bool readHeader(FStream& stream, Header& header);
    bool fail(const char* message);

    String errorText_;
};

} // namespace vorn
