// Tests of the BMP reader and writer with files the tests make: every depth, both row orders,
// the core header, colour tables as long as the header counts, the format record, the alpha of 32-bit files, the round trip,
// the registration, and damaged, truncated and lying files.
#include "gui/graphics/ubitmapfilehandler.h"

#include "collect/fattributes.h"
#include "collect/ffiletype.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/udibitmap.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

using Bytes = std::vector<uint8_t>;

// Appends the low byte first, as BMP fields are little-endian. Bits above 15 drop out, so a
// negative width or height cast to uint32_t keeps its two's complement form in 16 bits.
void put16(Bytes& out, uint32_t v)
{
    out.push_back(uint8_t(v));
    out.push_back(uint8_t(v >> 8));
}

// Built from two put16 calls with the low half first, so 0x11223344 becomes the bytes 44 33 22 11.
void put32(Bytes& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}

// The parts of a BMP file; file() lays them out with a correct pixel offset unless one is given.
struct BmpFile
{
    // The value 12 switches file() to the short core header with 16-bit sizes and three-byte
    // colours; any other value gives the long layout, padded to this length.
    int32_t infoSize = 40;
    int32_t width = 1;
    int32_t height = 1; // negative: top-down
    int32_t bits = 24;
    int32_t compression = 0;
    // Zero leaves the table length to the bit depth, so an 8-bit file then needs 256 palette
    // entries. This count is written as it stands and is not checked against palette, which lets a
    // test make the two disagree.
    int32_t colorsUsed = 0;
    std::vector<uint32_t> palette; // 0x00RRGGBB
    Bytes pixels;                  // the stored rows (or run-length data)
    // A negative value means "compute it"; zero or more is written to the header as given, even
    // where it does not match the real layout.
    int64_t offset = -1;
    // file() reads exactly two characters from here, so the text must have at least two.
    const char* signature = "BM";

    Bytes file() const
    {
        const int32_t entry = infoSize == 12 ? 3 : 4;
        // For a 40-byte header with 256 colours this gives 14 + 40 + 1024 = 1078; for the core
        // header 14 + 12 + 768 = 794.
        const int64_t dataOffset = offset >= 0 ? offset : 14 + infoSize + int64_t(palette.size()) * entry;
        Bytes out;
        out.push_back(uint8_t(signature[0]));
        out.push_back(uint8_t(signature[1]));
        put32(out, uint32_t(dataOffset + pixels.size()));
        put32(out, 0);
        put32(out, uint32_t(dataOffset));
        put32(out, uint32_t(infoSize));
        if (infoSize == 12) {
            put16(out, uint32_t(width));
            put16(out, uint32_t(height));
            put16(out, 1);
            put16(out, uint32_t(bits));
        } else {
            put32(out, uint32_t(width));
            put32(out, uint32_t(height));
            put16(out, 1);
            put16(out, uint32_t(bits));
            put32(out, uint32_t(compression));
            put32(out, uint32_t(pixels.size()));
            // The two resolutions differ by one on purpose of the format test: it expects 2835
            // across and 2834 down, so a reader that swaps them is noticed.
            put32(out, 2835);
            put32(out, 2834);
            put32(out, uint32_t(colorsUsed));
            put32(out, 0);
            // The long header written so far is 40 bytes, so the file now ends at 14 + infoSize. A
            // 108-byte header gets 68 zero bytes here and its size field stays truthful.
            out.resize(out.size() + size_t(infoSize - 40), 0);
        }
        // Colours are stored blue, green, red, and the long header adds a zero fourth byte.
        for (uint32_t rgb : palette) {
            out.push_back(uint8_t(rgb));
            out.push_back(uint8_t(rgb >> 8));
            out.push_back(uint8_t(rgb >> 16));
            if (entry == 4)
                out.push_back(0);
        }
        // Fills the gap up to a given offset with a byte that stands out, so a reader that ignores
        // the offset would return 0xEE as pixels. An offset inside the headers adds nothing here,
        // and the pixels then simply follow the table.
        while (int64_t(out.size()) < dataOffset)
            out.push_back(0xEE);
        out.insert(out.end(), pixels.begin(), pixels.end());
        return out;
    }
};

// The stream stands at its end after the write, so it is rewound before a reader gets it. Empty
// input skips the write and gives an empty stream, which the truncation test uses for length 0.
IPtr<FMemoryStream> streamOf(const Bytes& bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

// Holds the outcome of one read. The bitmap starts without pixels, so a test can tell whether the
// reader filled it; error stays empty when the handler has no text.
struct ReadResult
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap);
    bool ok = false;
    std::u16string error;
};

// Makes a new handler for each call, so an error text from one file cannot show up in the result
// of the next.
ReadResult readFile(const Bytes& bytes, int32_t options = 0, FAttributes* format = nullptr)
{
    ReadResult result;
    IPtr<UBitmapFileHandler> handler = IPtr<UBitmapFileHandler>::adopt(new UBitmapFileHandler);
    IPtr<FMemoryStream> stream = streamOf(bytes);
    // The depth 32 passed here does not convert the pixels: the tests expect a 1-bit or 24-bit
    // file to come back in its own depth.
    result.ok = handler->read(*result.bitmap, *stream, 32, options, format);
    if (const char16_t* text = handler->getErrorText())
        result.error = text;
    return result;
}

// The handler ends its messages with a line break, so the expected text needs one too before the
// two are compared.
std::u16string line(const char16_t* message)
{
    return std::u16string(message) + u"\n";
}

// Rows of rowSize bytes where byte i of stored row r is r * 16 + i.
Bytes patternRows(int32_t rows, int32_t rowSize)
{
    // Row 1 starts with 16, which the depth test looks for in the middle row. Rows of up to 16
    // bytes share no values with their neighbours, so a swapped or shifted row is seen; beyond row
    // 15 the bytes wrap.
    Bytes out;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t i = 0; i < rowSize; ++i)
            out.push_back(uint8_t(r * 16 + i));
    return out;
}

// Entry i has i in all three channels, for instance entry 7 is 0x070707. Counts up to 256 keep
// each channel within its byte.
std::vector<uint32_t> greyPalette(int32_t count)
{
    std::vector<uint32_t> colours;
    for (int32_t i = 0; i < count; ++i)
        colours.push_back(uint32_t(i) * 0x010101u);
    return colours;
}

// Reads a three-row file in each depth, once bottom-up and once top-down, and compares the rows
// byte for byte with what was stored.
TEST(UBitmapFileHandler, ReadsEveryDepthInBothRowOrders)
{
    struct Case
    {
        int32_t bits;
        int32_t width;
        int32_t rowSize;
    };
    // The row size is the pixel bits rounded up to a multiple of four bytes: 33 pixels of 1 bit
    // need 5 bytes and take 8, and 5 pixels of 24 bits need 15 and take 16. Only the 32-bit case
    // fills its row without padding.
    const Case cases[] = {{1, 7, 4}, {1, 33, 8}, {4, 5, 4}, {8, 3, 4}, {16, 3, 8}, {24, 5, 16}, {32, 2, 8}};
    for (const Case& c : cases) {
        for (bool topDown : {false, true}) {
            BmpFile bmp;
            bmp.width = c.width;
            bmp.height = topDown ? -3 : 3;
            bmp.bits = c.bits;
            if (c.bits <= 8)
                bmp.palette = greyPalette(1 << c.bits);
            bmp.pixels = patternRows(3, c.rowSize);
            // The reader scales colours by alpha, so the pattern's own small alpha values would
            // change the bytes. With 255 the row comes back as stored and the comparison below
            // holds.
            if (c.bits == 32) {
                for (size_t i = 3; i < bmp.pixels.size(); i += 4)
                    bmp.pixels[i] = 255;
            }
            ReadResult read = readFile(bmp.file());
            ASSERT_TRUE(read.ok) << c.bits << " bits";
            EXPECT_EQ(read.bitmap->getBitsPerPixel(), c.bits);
            EXPECT_EQ(read.bitmap->getWidth(), c.width);
            EXPECT_EQ(read.bitmap->getHeight(), 3);
            ASSERT_EQ(read.bitmap->getStride(), c.rowSize) << c.bits << " bits, " << c.width << " wide";
            // The first stored row is the top row of a top-down file, the bottom row otherwise.
            const int32_t firstStoredRow = topDown ? 0 : 2;
            EXPECT_EQ(std::memcmp(read.bitmap->getRow(firstStoredRow), bmp.pixels.data(), size_t(c.rowSize)), 0)
                << c.bits << " bits, top-down " << topDown;
            // The middle row is the same in both orders, so this checks the step from one row to
            // the next apart from the direction.
            EXPECT_EQ(read.bitmap->getRow(1)[0], 16) << c.bits;
            EXPECT_EQ(read.bitmap->getColorCount(), c.bits <= 8 ? 1 << c.bits : 0);
        }
    }
}

// The core header has no field for the number of colours, so the reader has to take the full 256
// entries of three bytes each. Reading four bytes an entry would shift the colours and miss the
// pixels.
TEST(UBitmapFileHandler, CoreHeaderEightBitsReadsAFullThreeByteColourTable)
{
    BmpFile bmp;
    bmp.infoSize = 12;
    bmp.width = 2;
    bmp.height = 1;
    bmp.bits = 8;
    bmp.palette = greyPalette(256);
    // Three different channel values show a mix-up of the byte order, which the grey entries
    // cannot.
    bmp.palette[200] = 0x123456;
    bmp.pixels = {200, 7, 0, 0};
    ReadResult read = readFile(bmp.file());
    ASSERT_TRUE(read.ok);
    // getPalette hands over a reference that the caller must release, hence adopt.
    IPtr<UDibPalette> palette = IPtr<UDibPalette>::adopt(read.bitmap->getPalette());
    ASSERT_TRUE(palette);
    ASSERT_EQ(palette->getCount(), 256);
    EXPECT_EQ(palette->get(200), 0x123456u);
    EXPECT_EQ(palette->get(7), 0x070707u);
    EXPECT_EQ(read.bitmap->getRow(0)[0], 200);
}

TEST(UBitmapFileHandler, ColoursUsedGivesTheTableLengthAndTheOffsetSkipsAGap)
{
    // Fewer entries than the bit count can index, and more, which are all read as well.
    struct Case
    {
        int32_t bits;
        int32_t colours;
        int32_t gap;
    };
    // The first case puts the pixels at 14 + 40 + 12 + 10 = 76, ten bytes after the table. The
    // second has 17 entries where 4 bits can index 16, and puts them at 54 + 68 = 122.
    const Case cases[] = {{8, 3, 10}, {4, 17, 0}};
    for (const Case& c : cases) {
        BmpFile bmp;
        bmp.width = 4;
        bmp.bits = c.bits;
        bmp.colorsUsed = c.colours;
        bmp.palette = greyPalette(c.colours);
        // Marks the last entry, so a table that is cut short or shifted by one is noticed.
        bmp.palette.back() = 0xABCDEF;
        bmp.offset = 14 + 40 + c.colours * 4 + c.gap;
        // At 8 bits the first byte is index 33, past the three entries of the table, and it is
        // still expected to come back unchanged. At 4 bits the first two bytes are the pixels 2,
        // 1, 0, 2 and the rest is padding.
        bmp.pixels = {0x21, 0x02, 0, 0};
        ReadResult read = readFile(bmp.file());
        ASSERT_TRUE(read.ok) << c.colours << ": " << std::string(read.error.begin(), read.error.end());
        IPtr<UDibPalette> palette = IPtr<UDibPalette>::adopt(read.bitmap->getPalette());
        ASSERT_TRUE(palette);
        ASSERT_EQ(palette->getCount(), c.colours);
        EXPECT_EQ(palette->get(c.colours - 1), 0xABCDEFu) << c.colours;
        EXPECT_EQ(palette->get(1), 0x010101u) << c.colours;
        EXPECT_EQ(std::memcmp(read.bitmap->getRow(0), bmp.pixels.data(), 4), 0) << c.colours;
    }
}

TEST(UBitmapFileHandler, DamagedFilesFailWithTheirMessage)
{
    // One row of two 24-bit pixels: 6 bytes of colour and 2 of padding. Each case below damages a
    // copy of this file.
    BmpFile good;
    good.width = 2;
    good.pixels = Bytes(8, 0x40);
    struct Case
    {
        const char* what;
        BmpFile bmp;
        const char16_t* message;
    };
    std::vector<Case> cases;
    // The change works on a fresh copy, so the damage of one case does not reach the next. The
    // parameter is auto because each lambda has a type of its own.
    auto add = [&](const char* what, auto change, const char16_t* message) {
        BmpFile bmp = good;
        change(bmp);
        cases.push_back({what, bmp, message});
    };
    add("signature BA", [](BmpFile& b) { b.signature = "BA"; }, u"'BM' signature not found!");
    // file() writes the long header in full and moves the pixels along, so the header size is the
    // only thing the reader can object to.
    add("108-byte header", [](BmpFile& b) { b.infoSize = 108; }, u"Invalid info header size!");
    add("124-byte header", [](BmpFile& b) { b.infoSize = 124; }, u"Invalid info header size!");
    add("bit fields", [](BmpFile& b) { b.compression = 3; }, u"Bitmap decompression not supported!");
    add("run-length 8 on 24 bits", [](BmpFile& b) { b.compression = 1; }, u"Bitmap decompression not supported!");
    // Run-length files of the depths each form is made for (1 for 8 bits, 2 for 4 bits).
    for (int32_t bits : {8, 4}) {
        // The data is a run of two followed by the end-of-bitmap mark, so the refusal comes from
        // the compression and not from broken data.
        add(bits == 8 ? "run-length 8" : "run-length 4",
            [bits](BmpFile& b) {
                b.bits = bits;
                b.compression = bits == 8 ? 1 : 2;
                b.palette = greyPalette(1 << bits);
                b.pixels = {2, 1, 0, 1};
            },
            u"Bitmap decompression not supported!");
    }
    add("2 bits", [](BmpFile& b) { b.bits = 2; }, u"Bit depth not supported!");
    add("12 bits", [](BmpFile& b) { b.bits = 12; }, u"Bit depth not supported!");
    add("zero width", [](BmpFile& b) { b.width = 0; }, u"Invalid bitmap size!");
    // The lowest 32-bit number has no positive counterpart, so turning a top-down height into a
    // row count by negating it would overflow.
    add("lowest height", [](BmpFile& b) { b.height = INT32_MIN; }, u"Invalid bitmap size!");
    // The rows would take 90000 * 30000 = 2.7 billion bytes, more than a signed 32-bit number
    // holds. The 4000 by 4000 case further down needs 48 million, which does fit, and so fails as
    // truncated instead.
    add("huge claim", [](BmpFile& b) { b.width = 30000; b.height = 30000; }, u"Invalid bitmap size!");
    add("more colours than the data holds",
        [](BmpFile& b) {
            b.bits = 4;
            // At four bytes an entry this claims over 8 billion bytes of table, so the length has
            // to be worked out in more than 32 bits to be compared with the data.
            b.colorsUsed = INT32_MAX;
            b.palette = greyPalette(16);
        },
        u"Bitmap data truncated!");
    // Only a padding byte is missing, since the colours end after 6 bytes. The reader still wants
    // the full stored row.
    add("rows cut short", [](BmpFile& b) { b.pixels.resize(7); }, u"Bitmap data truncated!");
    // file() fills up to the given offset, so the result is 4000 bytes long and the pixel data
    // would begin exactly at its end.
    add("offset past the end", [](BmpFile& b) { b.offset = 4000; b.pixels.clear(); }, u"Bitmap data truncated!");
    add("claim bigger than the data", [](BmpFile& b) { b.width = 4000; b.height = 4000; }, u"Bitmap data truncated!");
    for (const Case& c : cases) {
        ReadResult read = readFile(c.bmp.file());
        EXPECT_FALSE(read.ok) << c.what;
        EXPECT_EQ(read.error, line(c.message)) << c.what;
    }
}

// Cuts a file of 14 + 40 + 64 + 8 = 126 bytes at each length from 0 to 125, so the cut falls in
// both headers, the table and the rows.
TEST(UBitmapFileHandler, EveryTruncationOfAGoodFileFailsCleanly)
{
    BmpFile bmp;
    bmp.width = 3;
    bmp.height = -2;
    bmp.bits = 4;
    bmp.palette = greyPalette(16);
    bmp.pixels = patternRows(2, 4);
    const Bytes whole = bmp.file();
    // The whole file must read well first; otherwise the failures below would prove nothing about
    // the cuts.
    ASSERT_TRUE(readFile(whole).ok);
    for (size_t length = 0; length < whole.size(); ++length) {
        ReadResult read = readFile(Bytes(whole.begin(), whole.begin() + long(length)));
        EXPECT_FALSE(read.ok) << length;
        EXPECT_FALSE(read.error.empty()) << length;
    }
}

// Looks up the record under its key and takes over the returned reference. The cast relies on the
// class name given to getObject, and callers check for null before using the result.
IPtr<UGraphicFormat> storedFormat(const FAttributes& attributes)
{
    return IPtr<UGraphicFormat>::adopt(
        static_cast<UGraphicFormat*>(attributes.getObject(ConstString(u"GFmt"), "UGraphicFormat")));
}

// The file has a header and a table but no rows at all, so success shows that kFormatOnly does not
// reach for the pixels. The stored height is 4 although the header says -4.
TEST(UBitmapFileHandler, FormatOnlyStoresTheRecordAndLeavesTheBitmap)
{
    BmpFile bmp;
    bmp.width = 9;
    bmp.height = -4;
    bmp.bits = 8;
    bmp.palette = greyPalette(256);
    IPtr<FAttributes> attributes = IPtr<FAttributes>::adopt(new FAttributes);
    ReadResult read = readFile(bmp.file(), UBitmapFileHandler::kFormatOnly, attributes.get());
    ASSERT_TRUE(read.ok);
    EXPECT_FALSE(read.bitmap->hasPixels());
    IPtr<UGraphicFormat> format = storedFormat(*attributes);
    ASSERT_TRUE(format);
    EXPECT_EQ(format->size, Point(9, 4));
    EXPECT_EQ(format->bitDepth, 8);
    EXPECT_EQ(format->colorKind, UGraphicFormat::kIndexed);
    EXPECT_EQ(format->horizontalResolution, 2835);
    EXPECT_EQ(format->verticalResolution, 2834);

    BmpFile core;
    core.infoSize = 12;
    core.pixels = Bytes(4, 0);
    IPtr<FAttributes> coreAttributes = IPtr<FAttributes>::adopt(new FAttributes);
    // With options 0 the pixels are read and the record is stored as well. A core header has no
    // resolution fields, and the record then says 72.
    ASSERT_TRUE(readFile(core.file(), 0, coreAttributes.get()).ok);
    IPtr<UGraphicFormat> coreFormat = storedFormat(*coreAttributes);
    ASSERT_TRUE(coreFormat);
    EXPECT_EQ(coreFormat->horizontalResolution, 72);
    EXPECT_EQ(coreFormat->colorKind, UGraphicFormat::kDirect);
}

TEST(UBitmapFileHandler, ThirtyTwoBitPixelsArePremultipliedAndAnUnusedAlphaIsOpaque)
{
    BmpFile bmp;
    bmp.width = 3;
    bmp.bits = 32;
    // With alpha 128 the first pixel becomes 200 * 128 / 255 = 100, then 50 and 25. Alpha 0 clears
    // the second pixel, and 255 leaves the third alone.
    bmp.pixels = {200, 100, 50, 128, 200, 100, 50, 0, 200, 100, 50, 255};
    ReadResult read = readFile(bmp.file());
    ASSERT_TRUE(read.ok);
    const uint8_t expected[] = {100, 50, 25, 128, 0, 0, 0, 0, 200, 100, 50, 255};
    EXPECT_EQ(std::memcmp(read.bitmap->getRow(0), expected, sizeof(expected)), 0);

    // When no pixel has an alpha above zero, the fourth byte counts as unused and becomes 255. In
    // the file above, one non-zero alpha was enough to make the zero of the second pixel mean
    // transparent.
    bmp.pixels = {200, 100, 50, 0, 1, 2, 3, 0, 4, 5, 6, 0};
    ReadResult unused = readFile(bmp.file());
    ASSERT_TRUE(unused.ok);
    const uint8_t opaque[] = {200, 100, 50, 255, 1, 2, 3, 255, 4, 5, 6, 255};
    EXPECT_EQ(std::memcmp(unused.bitmap->getRow(0), opaque, sizeof(opaque)), 0);
}

// Copies the bytes out before the stream is released. A failed write is reported here but does not
// stop the calling test.
Bytes written(UDIBitmap& bitmap)
{
    IPtr<UBitmapFileHandler> handler = IPtr<UBitmapFileHandler>::adopt(new UBitmapFileHandler);
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    EXPECT_TRUE(handler->write(bitmap, *stream, 0));
    return Bytes(stream->getData(), stream->getData() + stream->getSize());
}

TEST(UBitmapFileHandler, ThirtyTwoBitsAreWrittenAsTwentyFourAndReadBackSo)
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(3, 2), 32));
    ASSERT_TRUE(bitmap->hasPixels());
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            uint8_t* p = bitmap->getRow(y) + x * 4;
            // Each channel climbs at its own rate, so swapped channels, columns or rows give
            // different numbers. The largest value is 2 * 30 + 1 = 61.
            p[0] = uint8_t(x * 10 + y);
            p[1] = uint8_t(x * 20 + y);
            p[2] = uint8_t(x * 30 + y);
            p[3] = 255;
        }
    const Bytes file = written(*bitmap);
    // A row of three 24-bit pixels takes 9 bytes, padded to 12, after 54 bytes of headers.
    ASSERT_EQ(file.size(), size_t(54 + 12 * 2));
    EXPECT_EQ(file[0], 'B');
    EXPECT_EQ(file[1], 'M');
    // The bit count stands 14 bytes into the info header, which itself starts at byte 14.
    EXPECT_EQ(file[28], 24);
    ReadResult back = readFile(file);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.bitmap->getBitsPerPixel(), 24);
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 3; ++x) {
            const uint8_t* p = back.bitmap->getRow(y) + x * 3;
            EXPECT_EQ(p[0], uint8_t(x * 10 + y));
            EXPECT_EQ(p[1], uint8_t(x * 20 + y));
            EXPECT_EQ(p[2], uint8_t(x * 30 + y));
        }
}

// The written file holds 54 bytes of headers, 16 colours of four bytes and two rows padded to four
// bytes, 126 in all.
TEST(UBitmapFileHandler, IndexedBitmapsKeepTheirColourTableThroughAWrite)
{
    IPtr<UDibPalette> palette = IPtr<UDibPalette>::adopt(new UDibPalette(16));
    palette->set(3, 0xABCDEF);
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(3, 2), 4, palette.get()));
    ASSERT_TRUE(bitmap->hasPixels());
    // Two 4-bit pixels share a byte with the left one in the high half, so this sets the first
    // pixel to colour 3.
    bitmap->getRow(0)[0] = 0x30;
    const Bytes file = written(*bitmap);
    ASSERT_EQ(file.size(), size_t(54 + 16 * 4 + 4 * 2));
    ReadResult back = readFile(file);
    ASSERT_TRUE(back.ok);
    EXPECT_EQ(back.bitmap->getBitsPerPixel(), 4);
    EXPECT_EQ(back.bitmap->getRow(0)[0], 0x30);
    IPtr<UDibPalette> read = IPtr<UDibPalette>::adopt(back.bitmap->getPalette());
    ASSERT_TRUE(read);
    EXPECT_EQ(read->get(3), 0xABCDEFu);
}

// Goes through loadImage without naming a handler, so the type has to be found from the data.
// Unlike a direct read, the result is a 32-bit bitmap with the table colours already looked up.
TEST(UBitmapFileHandler, TheRegistryDetectsBmpDataAndGivesA32BitBitmap)
{
    BmpFile bmp;
    bmp.width = 2;
    bmp.bits = 8;
    bmp.palette = greyPalette(256);
    bmp.palette[5] = 0x336699;
    bmp.pixels = {5, 0, 0, 0};
    IPtr<FMemoryStream> stream = streamOf(bmp.file());
    IPtr<UDIBitmap> loaded = IPtr<UDIBitmap>::adopt(loadImage(*stream, 0));
    ASSERT_TRUE(loaded);
    EXPECT_TRUE(stream->getFileType().isEqual(&UBitmapFileHandler::fileType()));
    ASSERT_EQ(loaded->getBitsPerPixel(), 32);
    const uint8_t* p = loaded->getRow(0);
    // Pixels lie in memory as blue, green, red, alpha, so 0x336699 starts with 0x99.
    EXPECT_EQ(p[0], 0x99);
    EXPECT_EQ(p[1], 0x66);
    EXPECT_EQ(p[2], 0x33);
    EXPECT_EQ(p[3], 255);
    UImageFilter* filter = findImageFilter(UBitmapFileHandler::fileType());
    ASSERT_NE(filter, nullptr);
    EXPECT_TRUE(filter->isTypeOf("UBitmapFileHandler"));

    // The signature matches but the headers are missing, so the load must end with null and not
    // with an empty bitmap.
    IPtr<FMemoryStream> damaged = streamOf(Bytes{'B', 'M', 1, 2});
    EXPECT_FALSE(IPtr<UDIBitmap>::adopt(loadImage(*damaged, 0)));
}

} // namespace
} // namespace vorn
