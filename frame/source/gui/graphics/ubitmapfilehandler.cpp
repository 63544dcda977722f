// The BMP reader and writer, its file type and content detector, and their registration.
#include "gui/graphics/ubitmapfilehandler.h"

#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fstream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace vorn {

namespace {

// Turns uncompressed BMP data into bitmaps and back. For reading, readHeader checks the fields,
// then the stored rows are collected in memory, and after that the pixels are created and filled,
// so data that is refused or cut short leaves the bitmap untouched. import builds on read, while
// write assembles headers and colour table in one buffer before it sends the rows. A static object
// carries the procedure that registers the handler.
constexpr int32_t kFileHeaderSize = 14;
constexpr int32_t kCompressionNone = 0;

const char* const kNoSignature = "'BM' signature not found!";
const char* const kBadInfoSize = "Invalid info header size!";
const char* const kNoDecompression = "Bitmap decompression not supported!";
const char* const kBadDepth = "Bit depth not supported!";
const char* const kBadSize = "Invalid bitmap size!";
const char* const kTruncated = "Bitmap data truncated!";

uint16_t le16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}

uint32_t le32(const uint8_t* p)
{
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

void put16(std::vector<uint8_t>& out, uint32_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

void put32(std::vector<uint8_t>& out, uint32_t value)
{
    put16(out, value & 0xFFFF);
    put16(out, value >> 16);
}

// Bytes per stored row, a multiple of 4; 0 for a depth the format does not have.
int64_t rowSizeFor(int64_t width, int32_t bits)
{
    // A width of 10 at 24 bits needs 30 bytes and is stored in 32; 33 pixels at 1 bit need 5 and
    // take 8. An unknown depth keeps 0, which readHeader reports as an error.
    int64_t bytes = 0;
    if (bits == 1)
        bytes = (width + 7) / 8;
    else if (bits == 4)
        bytes = (width + 1) / 2;
    else if (bits == 8 || bits == 16 || bits == 24 || bits == 32)
        bytes = width * (bits / 8);
    return (bytes + 3) / 4 * 4;
}

// Reads exactly count bytes; false when the stream ends first.
bool readExactly(FStream& stream, void* buffer, int64_t count)
{
    auto* bytes = static_cast<uint8_t*>(buffer);
    while (count > 0) {
        // readRaw may deliver less than asked, so the loop goes on from where it stopped; 0 or a
        // negative result is a failure.
        const int64_t got = stream.readRaw(bytes, count);
        if (got <= 0)
            return false;
        bytes += got;
        count -= got;
    }
    return true;
}

// Up to limit bytes of what the stream still holds, taken in blocks so that memory grows only
// with data that is really there.
bool readUpTo(FStream& stream, int64_t limit, std::vector<uint8_t>& out)
{
    constexpr int64_t kBlock = 65536;
    out.clear();
    try {
        while (int64_t(out.size()) < limit) {
            const size_t at = out.size();
            const int64_t want = std::min(kBlock, limit - int64_t(at));
            out.resize(at + size_t(want));
            const int64_t got = stream.readRaw(out.data() + at, want);
            // Cuts the block back to what arrived. A short stream still returns true, so the
            // caller has to compare the size with its limit.
            out.resize(at + size_t(got > 0 ? got : 0));
            if (got <= 0)
                break;
        }
    } catch (const std::bad_alloc&) {
        out.clear();
        return false;
    }
    return true;
}

bool skipBytes(FStream& stream, int64_t count)
{
    // Reads the bytes instead of seeking, so a gap beyond the end is noticed. 5000 bytes go as
    // 4096 and then 904.
    uint8_t scratch[4096];
    while (count > 0) {
        const int64_t want = std::min<int64_t>(count, sizeof(scratch));
        if (!readExactly(stream, scratch, want))
            return false;
        count -= want;
    }
    return true;
}

// Colours premultiplied by alpha (c * a >> 8, alpha 0 clears the pixel). A file whose alpha
// bytes are all 0 has no alpha channel (the byte is left unused by most writers): it is opaque.
void prepareAlpha(UDIBitmap& bitmap)
{
    // The search comes first because one nonzero alpha in the last row changes how the first row
    // is treated.
    bool anyAlpha = false;
    for (int32_t y = 0; y < bitmap.getHeight() && !anyAlpha; ++y) {
        const uint8_t* p = bitmap.getRow(y);
        for (int32_t x = 0; x < bitmap.getWidth() && !anyAlpha; ++x)
            anyAlpha = p[x * 4 + 3] != 0;
    }
    for (int32_t y = 0; y < bitmap.getHeight(); ++y) {
        uint8_t* p = bitmap.getRow(y);
        for (int32_t x = 0; x < bitmap.getWidth(); ++x, p += 4) {
            if (!anyAlpha) {
                p[3] = 255;
                continue;
            }
            const uint32_t a = p[3];
            // Full alpha is left alone, since 255 * 255 >> 8 is 254 and would darken opaque
            // pixels. At alpha 128 a colour of 200 becomes 200 * 128 >> 8 = 100.
            if (a == 255)
                continue;
            for (int c = 0; c < 3; ++c)
                p[c] = a == 0 ? 0 : uint8_t((p[c] * a) >> 8);
        }
    }
}

const FFileType* detectBmp(const uint8_t* bytes, int32_t count)
{
    return count >= 2 && bytes[0] == 'B' && bytes[1] == 'M' ? &UBitmapFileHandler::fileType() : nullptr;
}

bool registerAtStart()
{
    UBitmapFileHandler::registerBmpHandler();
    return true;
}

const OneTimeProcedure bmpHandlerInit(true, &registerAtStart, "UBitmapFileHandler", 0);

} // namespace

// What readHeader hands to read. After the checks height is positive and topDown keeps the row
// order; rowSize includes padding, and colorTable entries hold red in the high byte of 24 bits and
// blue in the low one.
struct UBitmapFileHandler::Header
{
    int32_t infoSize = 0;
    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 0;
    bool topDown = false;
    int32_t horizontalResolution = 72;
    int32_t verticalResolution = 72;
    int64_t rowSize = 0;
    std::vector<uint32_t> colorTable;
};

// Returns false so that a caller can record the message and leave in one statement. Messages add
// up, one line each.
bool UBitmapFileHandler::fail(const char* message)
{
    errorText_.append8(message);
    errorText_.append8("\n");
    return false;
}

const char16_t* UBitmapFileHandler::getErrorText() const
{
    if (errorText_.isEmpty())
        return nullptr;
    // Converts the text in place, hence the cast. The returned pointer leads into that same
    // string, which a later failure appends to.
    const_cast<String&>(errorText_).toWideString();
    return errorText_.text16();
}

// Reads strictly forward: file header, information header, colour table, then the gap before the
// pixels. On success the stream stands at the first stored row.
bool UBitmapFileHandler::readHeader(FStream& stream, Header& header)
{
    uint8_t file[kFileHeaderSize] = {};
    const bool complete = readExactly(stream, file, kFileHeaderSize);
    // The buffer starts zeroed, so this test also works on short data: an empty stream reports a
    // missing signature, and data that begins with BM is called truncated.
    if (file[0] != 'B' || file[1] != 'M')
        return fail(kNoSignature);
    if (!complete)
        return fail(kTruncated);
    const int64_t pixelOffset = le32(file + 10);

    uint8_t info[64] = {};
    // The first four bytes give the header's length. The largest length accepted, 64, just fills
    // info, so the second read stays within it.
    if (!readExactly(stream, info, 4))
        return fail(kTruncated);
    header.infoSize = int32_t(le32(info));
    if (header.infoSize != 12 && header.infoSize != 40 && header.infoSize != 64)
        return fail(kBadInfoSize);
    if (!readExactly(stream, info + 4, header.infoSize - 4))
        return fail(kTruncated);

    int64_t height = 0;
    int32_t colorsUsed = 0;
    int32_t entrySize = 0;
    // The short header has unsigned 16-bit sides, so such a file cannot be top-down, and its
    // colour entries take 3 bytes instead of 4.
    if (header.infoSize == 12) {
        header.width = le16(info + 4);
        height = le16(info + 6);
        header.bitCount = le16(info + 10);
        entrySize = header.bitCount < 9 ? 3 : 0;
    } else {
        // The absolute value is taken in 64 bits because -2147483648 has no positive counterpart
        // in 32; the clamp brings it back into the field's range.
        header.width = int32_t(std::min<int64_t>(std::abs(int64_t(int32_t(le32(info + 4)))), INT32_MAX));
        height = int32_t(le32(info + 8));
        header.bitCount = le16(info + 14);
        header.horizontalResolution = int32_t(le32(info + 24));
        header.verticalResolution = int32_t(le32(info + 28));
        colorsUsed = int32_t(le32(info + 32));
        entrySize = header.bitCount <= 8 ? 4 : 0;
        // Run-length and bit-field files are refused.
        if (le32(info + 16) != uint32_t(kCompressionNone))
            return fail(kNoDecompression);
    }
    header.topDown = height < 0;
    height = std::abs(height);

    header.rowSize = rowSizeFor(header.width, header.bitCount);
    // With a real width, a row size of 0 means an unsupported depth, such as 2. A width of 0 is
    // left for the size test.
    if (header.rowSize == 0 && header.width > 0)
        return fail(kBadDepth);
    if (header.width <= 0 || height <= 0 || header.width > kMaxImageSide || height > kMaxImageSide
        || int64_t(header.width) * height > kMaxImagePixels)
        return fail(kBadSize);
    header.height = int32_t(height);

    int64_t entries = 0;
    // The depth is 1, 4 or 8 by now, which keeps the shift small: 8 bits with no count given means
    // 256 entries.
    if (entrySize > 0) {
        // As many entries as the header counts, also beyond what the bit count can index; the
        // table grows only with entries really read, so a count the data cannot hold fails as
        // a short read.
        entries = colorsUsed < 1 ? int64_t(1) << header.bitCount : colorsUsed;
        uint8_t entry[4];
        try {
            for (int64_t i = 0; i < entries; ++i) {
                if (!readExactly(stream, entry, entrySize))
                    return fail(kTruncated);
                header.colorTable.push_back(uint32_t(entry[2]) << 16 | uint32_t(entry[1]) << 8 | entry[0]);
            }
        } catch (const std::bad_alloc&) {
            return fail(kBadSize);
        }
    }
    // With a 40-byte header and 256 entries of 4 bytes the table ends at 14 + 40 + 1024 = 1078, so
    // an offset of 1080 skips 2 bytes. An offset that points earlier is ignored, and the pixels
    // are taken from where the stream stands.
    const int64_t gap = pixelOffset - header.infoSize - kFileHeaderSize - entries * entrySize;
    if (gap > 0 && !skipBytes(stream, gap))
        return fail(kTruncated);
    return true;
}

bool UBitmapFileHandler::read(UDIBitmap& bitmap, FStream& stream, int32_t requestedDepth, int32_t options,
                              FAttributes* format)
{
    Header header;
    if (!readHeader(stream, header))
        return false;
    // Stored before the rows are read, so the record is there even if they turn out truncated.
    // Without memory for it, reading goes on.
    if (format) {
        auto* record = new (std::nothrow) UGraphicFormat;
        if (record) {
            record->size = Point(header.width, header.height);
            record->horizontalResolution = header.horizontalResolution;
            record->verticalResolution = header.verticalResolution;
            record->bitDepth = header.bitCount;
            record->colorKind = header.bitCount < 24 ? UGraphicFormat::kIndexed : UGraphicFormat::kDirect;
            format->setObject(ConstString(UGraphicFormat::kAttributeKey), record, true);
        }
    }
    if (options & kFormatOnly)
        return true;

    // The rows as stored, the first stored row first, read before any pixel memory is taken.
    const int64_t pixelBytes = header.rowSize * header.height;
    std::vector<uint8_t> rows;
    if (!readUpTo(stream, pixelBytes, rows) || int64_t(rows.size()) < pixelBytes)
        return fail(kTruncated);

    IPtr<UDibPalette> palette;
    if (header.bitCount <= 8) {
        palette = IPtr<UDibPalette>::adopt(new (std::nothrow) UDibPalette(int32_t(header.colorTable.size())));
        if (!palette)
            return false;
        for (size_t i = 0; i < header.colorTable.size(); ++i)
            palette->set(int32_t(i), header.colorTable[i]);
    }
    if (!bitmap.createSection(Point(header.width, header.height), header.bitCount, palette.get()))
        return fail(kBadSize);
    // File rows and bitmap rows may differ in length; the shorter one keeps the copy inside both
    // buffers.
    const int64_t copy = std::min<int64_t>(header.rowSize, bitmap.getStride());
    for (int32_t stored = 0; stored < header.height; ++stored) {
        // In a bottom-up picture of 3 rows, stored row 0 goes to bitmap row 2.
        const int32_t target = header.topDown ? stored : header.height - 1 - stored;
        std::memcpy(bitmap.getRow(target), rows.data() + stored * header.rowSize, size_t(copy));
    }
    if (header.bitCount == 32)
        prepareAlpha(bitmap);
    bitmap.markModified();
    return true;
}

bool UBitmapFileHandler::write(UDIBitmap& bitmap, FStream& stream, int32_t options)
{
    if (!bitmap.hasPixels())
        return false;
    const int32_t depth = bitmap.getBitsPerPixel();
    const int32_t bits = std::min(depth, 24);
    const int32_t width = bitmap.getWidth();
    const int32_t height = bitmap.getHeight();
    const int64_t rowSize = rowSizeFor(width, bits);
    IPtr<UDibPalette> palette = IPtr<UDibPalette>::adopt(bitmap.getPalette());
    const int32_t entries = palette ? palette->getCount() : 0;
    const int64_t imageSize = rowSize * height;
    // 54 is the 14-byte file header plus the 40-byte information header; 256 entries put the
    // pixels at 1078.
    const int64_t offset = int64_t(entries) * 4 + 54;

    std::vector<uint8_t> head;
    head.reserve(size_t(offset));
    head.push_back('B');
    head.push_back('M');
    put32(head, uint32_t(imageSize + offset));
    put32(head, 0);
    put32(head, uint32_t(offset));
    put32(head, 40);
    put32(head, uint32_t(width));
    // A positive height means bottom-up, so the row loop below has to start with the last row.
    put32(head, uint32_t(height));
    put16(head, 1);
    put16(head, uint32_t(bits));
    put32(head, uint32_t(kCompressionNone));
    put32(head, uint32_t(imageSize));
    put32(head, 0);
    put32(head, 0);
    put32(head, uint32_t(entries));
    put32(head, 0);
    for (int32_t i = 0; i < entries; ++i) {
        const uint32_t rgb = palette->get(i);
        head.push_back(uint8_t(rgb));
        head.push_back(uint8_t(rgb >> 8));
        head.push_back(uint8_t(rgb >> 16));
        head.push_back(0);
    }
    if (stream.writeRaw(head.data(), int64_t(head.size())) != int64_t(head.size()))
        return false;

    // Starts zeroed, so that padding after 24-bit pixels goes out as 0: 10 pixels fill 30 of 32
    // bytes.
    std::vector<uint8_t> row(size_t(rowSize), 0);
    for (int32_t y = height - 1; y >= 0; --y) {
        const uint8_t* source = bitmap.getRow(y);
        if (depth == 32) {
            // Takes three of every four bytes. The colours go out as stored, so premultiplied ones
            // stay premultiplied.
            for (int32_t x = 0; x < width; ++x)
                std::memcpy(&row[size_t(x) * 3], source + x * 4, 3);
        } else {
            std::memcpy(row.data(), source, size_t(std::min<int64_t>(rowSize, bitmap.getStride())));
        }
        if (stream.writeRaw(row.data(), rowSize) != rowSize)
            return false;
    }
    return true;
}

UDIBitmap* UBitmapFileHandler::import(FStream& input, int32_t loadFlags)
{
    IPtr<UDIBitmap> read = IPtr<UDIBitmap>::adopt(new (std::nothrow) UDIBitmap);
    if (!read || !this->read(*read, input, 32, 0, nullptr))
        return nullptr;
    if (read->getBitsPerPixel() == 32) {
        // The smart pointer gives up its reference on return, so the caller needs one of its own.
        read->addRef();
        return read.get();
    }
    auto* converted = new (std::nothrow) UDIBitmap(read.get());
    // An object whose pixels could not be made is released, so the caller sees null just as when
    // the allocation fails.
    if (converted && !converted->hasPixels()) {
        converted->release();
        return nullptr;
    }
    return converted;
}

bool UBitmapFileHandler::exportBitmap(UBitmap& bitmap, FStream& output, int32_t flags)
{
    return bitmap.isTypeOf("UDIBitmap") && write(static_cast<UDIBitmap&>(bitmap), output, flags);
}

const FFileType& UBitmapFileHandler::fileType()
{
    static const FFileType type(u"Bitmap File", u"BMPf", u"bmp", u"bmp", u"image/bitmap", u"com.microsoft.bmp");
    return type;
}

void UBitmapFileHandler::registerBmpHandler()
{
    static bool registered = false;
    if (registered)
        return;
    // Set before registering, so a call that comes back in meanwhile does not add the entries
    // twice.
    registered = true;
    FFileType::registerType(&fileType());
    FFileType::registerDetector(&detectBmp);
    registerImageFilter(fileType(), new (std::nothrow) UBitmapFileHandler);
}

} // namespace vorn
