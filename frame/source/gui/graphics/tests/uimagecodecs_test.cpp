// Tests of the PNG, JPEG, GIF and TIFF filters: round trips, detection, and truncated, corrupt
// and implausibly large pictures.
#include "gui/graphics/uimagecodecs.h"

#include "collect/ffiletype.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include <zlib.h>

namespace vorn {

namespace {

using Bytes = std::vector<uint8_t>;

// 16 x 12 with a gradient; (0, 0) fully transparent, (1, 0) half transparent (premultiplied).
IPtr<UDIBitmap> makeFixture()
{
    // The largest values are 15 * 16 = 240 and 11 * 20 = 220, so neither gradient wraps around
    // within a byte.
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(16, 12), 32));
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 16; ++x) {
            uint8_t* p = bitmap->getRow(y) + x * 4;
            p[0] = uint8_t(x * 16);
            p[1] = uint8_t(y * 20);
            p[2] = 128;
            p[3] = 255;
        }
    // Row 0 is changed after the gradient is drawn. Colours are stored multiplied by alpha, so no
    // channel may exceed it: at (1, 0) a full-colour value of 128 at alpha 128 becomes 128 * 128 /
    // 255, about 64.
    uint8_t* row = bitmap->getRow(0);
    std::memset(row, 0, 4);
    row[4] = 0;
    row[5] = 0;
    row[6] = 64;
    row[7] = 128;
    bitmap->markModified();
    return bitmap;
}

// The file type set on the stream is what selects the filter in exportImage. A failed export is
// reported with EXPECT because ASSERT works only in functions returning void; the bytes written so
// far are returned all the same.
Bytes encode(UBitmap& bitmap, const FFileType& type)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->setFileType(type);
    EXPECT_TRUE(exportImage(bitmap, *stream, false, 0)) << type.getExtension().text8();
    return Bytes(stream->getData(), stream->getData() + stream->getSize());
}

// No file type is set on the stream, so loadImage has to find the format from the content. A
// failed load gives an empty pointer, which the callers test for.
IPtr<UDIBitmap> decode(const Bytes& bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return IPtr<UDIBitmap>::adopt(loadImage(*stream, 0));
}

struct CodecCase
{
    // A function pointer, so that the type object is asked for when a test runs and not while
    // globals are being initialised.
    const FFileType& (*type)();
    const char* name;
    // The largest difference allowed in any of the four bytes, alpha included.
    int tolerance;    // per channel
    bool keepsAlpha;  // else only opaque pixels are compared, as opaque
};

// PNG stores colours not multiplied by alpha, so the pixel at (1, 0) is rounded on the way out and
// back: 64 * 255 / 128 is 127.5. Hence a tolerance of 1, while TIFF has to match exactly. GIF is
// limited to a palette and JPEG is lossy, so they get more room.
const CodecCase kCodecs[] = {
    {&pngImageType, "png", 1, true},
    {&tiffImageType, "tiff", 0, true},
    {&gifImageType, "gif", 8, false},
    {&jpegImageType, "jpeg", 24, false},
};

// The sizes and the depth are checked first because the loops index both bitmaps by the expected
// size at 4 bytes a pixel. A failed ASSERT leaves only this function; the calling test goes on
// with the next codec.
void expectNear(UDIBitmap& expected, UDIBitmap& actual, const CodecCase& codec)
{
    ASSERT_EQ(actual.getWidth(), expected.getWidth()) << codec.name;
    ASSERT_EQ(actual.getHeight(), expected.getHeight()) << codec.name;
    ASSERT_EQ(actual.getBitsPerPixel(), 32) << codec.name;
    for (int32_t y = 0; y < expected.getHeight(); ++y)
        for (int32_t x = 0; x < expected.getWidth(); ++x) {
            const uint8_t* e = expected.getRow(y) + x * 4;
            const uint8_t* a = actual.getRow(y) + x * 4;
            // For GIF and JPEG this skips the two pixels of the fixture that are not opaque, (0,
            // 0) and (1, 0).
            if (!codec.keepsAlpha && e[3] != 255)
                continue;
            for (int c = 0; c < 4; ++c)
                ASSERT_LE(std::abs(int(e[c]) - int(a[c])), codec.tolerance)
                    << codec.name << " at " << x << "," << y << " channel " << c;
        }
}

// Writes the highest byte first: 100000 is 0x000186A0 and becomes 00 01 86 A0. The caller must
// make sure that four bytes exist from the offset on.
void writeBig32(Bytes& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + size_t(i)] = uint8_t(v >> (24 - 8 * i));
}

// The PNG with its header claiming the size, its check sum made to match.
Bytes pngClaiming(uint32_t width, uint32_t height)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    Bytes png = encode(*fixture, pngImageType());
    // The width follows 8 bytes of signature, 4 of chunk length and 4 of chunk name, which puts it
    // at 16 and the height at 20.
    writeBig32(png, 16, width);
    writeBig32(png, 20, height);
    // The check sum covers the chunk name and its 13 data bytes, 17 bytes from offset 12, and is
    // stored right behind them at 29. It has to be computed after both sizes are written; with a
    // stale sum the file could be refused for that and not for its size.
    writeBig32(png, 29, uint32_t(crc32(0, png.data() + 12, 17)));
    return png;
}

// A baseline JPEG whose frame header claims the size.
Bytes jpegClaiming(uint16_t width, uint16_t height)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    Bytes jpeg = encode(*fixture, jpegImageType());
    // Searches byte by byte for the baseline frame marker 0xFFC0, starting behind the two bytes
    // that open the file. The bound keeps i + 8, the last byte written, inside the vector.
    for (size_t i = 2; i + 9 < jpeg.size(); ++i)
        if (jpeg[i] == 0xFF && jpeg[i + 1] == 0xC0) {
            // Behind the marker come two length bytes and one for the sample precision, then the
            // height before the width, each with its high byte first.
            jpeg[i + 5] = uint8_t(height >> 8);
            jpeg[i + 6] = uint8_t(height);
            jpeg[i + 7] = uint8_t(width >> 8);
            jpeg[i + 8] = uint8_t(width);
            break;
        }
    return jpeg;
}

// A GIF whose logical screen claims the size.
Bytes gifClaiming(uint16_t width, uint16_t height)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    Bytes gif = encode(*fixture, gifImageType());
    // The two sizes follow the 6 signature bytes, low byte first. The frame inside the file keeps
    // its own 16 x 12.
    gif[6] = uint8_t(width);
    gif[7] = uint8_t(width >> 8);
    gif[8] = uint8_t(height);
    gif[9] = uint8_t(height >> 8);
    return gif;
}

// A little-endian TIFF of one 8-bit grey strip of one byte whose directory claims the size.
Bytes tiffClaiming(uint32_t width, uint32_t height)
{
    // The byte order mark, the number 42 and the offset of the directory, which follows at once at
    // byte 8.
    Bytes t = {'I', 'I', 42, 0, 8, 0, 0, 0};
    struct Entry
    {
        uint16_t tag, type;
        uint32_t count, value;
    };
    // The tags are in ascending order, as TIFF requires. Tag 273, the strip's offset, is a
    // placeholder filled in below. Tag 278, the rows per strip, repeats the height so that one
    // strip covers the whole picture, and 279 says that the strip holds a single byte.
    const Entry entries[] = {
        {256, 4, 1, width}, {257, 4, 1, height}, {258, 3, 1, 8}, {259, 3, 1, 1}, {262, 3, 1, 1},
        {273, 4, 1, 0},     {277, 3, 1, 1},      {278, 4, 1, height}, {279, 4, 1, 1},
    };
    const uint16_t n = uint16_t(sizeof(entries) / sizeof(entries[0]));
    // Header, entry count, entries and the offset of the next directory: 8 + 2 + 9 * 12 + 4 = 122,
    // where the pixel byte will lie.
    const uint32_t dataOffset = 8 + 2 + n * 12 + 4;
    t.push_back(uint8_t(n));
    t.push_back(uint8_t(n >> 8));
    // Taken by value, so that filling in the strip offset leaves the constant table alone.
    for (Entry e : entries) {
        if (e.tag == 273)
            e.value = dataOffset;
        // In little-endian order a 16-bit value sits in the first two bytes of the value field
        // with zeros behind it, so one layout serves both entry types. Type and count are small
        // enough here for their low byte alone.
        const uint8_t record[12] = {uint8_t(e.tag), uint8_t(e.tag >> 8), uint8_t(e.type), 0,
                                    uint8_t(e.count), 0, 0, 0,
                                    uint8_t(e.value), uint8_t(e.value >> 8), uint8_t(e.value >> 16),
                                    uint8_t(e.value >> 24)};
        t.insert(t.end(), record, record + 12);
    }
    // Four zero bytes say that no further directory follows; the fifth byte is the single grey
    // pixel, at offset 122.
    t.insert(t.end(), {0, 0, 0, 0, 0x80});
    return t;
}

} // namespace

TEST(ImageCodecs, RoundTripKeepsSizeAndPixels)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    for (const CodecCase& codec : kCodecs) {
        const Bytes bytes = encode(*fixture, codec.type());
        ASSERT_FALSE(bytes.empty()) << codec.name;
        IPtr<UDIBitmap> back = decode(bytes);
        // expectNear dereferences the bitmap, so a failed decode has to stop the test here.
        ASSERT_TRUE(back) << codec.name;
        expectNear(*fixture, *back, codec);
    }
}

TEST(ImageCodecs, TransparencySurvivesWhereTheFormatHasIt)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    // JPEG has no alpha channel and is left out. GIF knows only transparent or opaque, so just
    // such pixels are checked, (0, 0) and (7, 0), and not the half transparent one at (1, 0).
    const FFileType* withAlpha[] = {&pngImageType(), &tiffImageType(), &gifImageType()};
    for (const FFileType* type : withAlpha) {
        IPtr<UDIBitmap> back = decode(encode(*fixture, *type));
        ASSERT_TRUE(back);
        EXPECT_EQ(back->getRow(0)[3], 0) << type->getExtension().text8();
        EXPECT_EQ(back->getRow(0)[7 * 4 + 3], 255) << type->getExtension().text8();
    }
}

TEST(ImageCodecs, StreamLoadingRecordsTheDetectedType)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    for (const CodecCase& codec : kCodecs) {
        const Bytes bytes = encode(*fixture, codec.type());
        // The stream is built here instead of calling decode, because its file type is examined
        // after the load.
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
        stream->rewind();
        IPtr<UDIBitmap> back = IPtr<UDIBitmap>::adopt(loadImage(*stream, 0));
        ASSERT_TRUE(back) << codec.name;
        EXPECT_TRUE(stream->getFileType().isEqual(&codec.type())) << codec.name;
    }
}

TEST(ImageCodecs, UnknownContentGivesNoBitmapAndTheWildcardType)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // The count is exactly the 25 characters of the text, without the terminating zero.
    stream->writeRaw("plain text, not a picture", 25);
    stream->rewind();
    EXPECT_EQ(loadImage(*stream, 0), nullptr);
    EXPECT_TRUE(stream->getFileType().isEqual(&wildcardImageType()));
}

TEST(ImageCodecs, DetectionNamesEachSignature)
{
    // The rows with a null type are near misses: the first half of the PNG signature, a GIF
    // version that does not exist, and the BMP mark, which is not among the formats detected here.
    struct
    {
        const char* bytes;
        // Given separately because the TIFF signatures contain a zero byte, at which a string
        // length would stop.
        int32_t count;
        const FFileType* type;
    } cases[] = {
        {"\x89PNG\r\n\x1a\n", 8, &pngImageType()}, {"\xff\xd8\xff\xe0", 4, &jpegImageType()},
        {"GIF89a", 6, &gifImageType()},            {"GIF87a", 6, &gifImageType()},
        {"II*\0", 4, &tiffImageType()},            {"MM\0*", 4, &tiffImageType()},
        {"\x89PNG", 4, nullptr},                   {"BM", 2, nullptr},
        {"GIF90a", 6, nullptr},
    };
    for (const auto& c : cases)
        EXPECT_EQ(detectImageType(reinterpret_cast<const uint8_t*>(c.bytes), c.count), c.type) << c.bytes;
    // A null pointer has to be refused even when the count claims 8 bytes.
    EXPECT_EQ(detectImageType(nullptr, 8), nullptr);
}

TEST(ImageCodecs, TruncatedPicturesFailCleanly)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    for (const CodecCase& codec : kCodecs) {
        const Bytes whole = encode(*fixture, codec.type());
        // The short lengths cut in or just behind the signature, the others inside the data. For a
        // PNG, dropping 20 bytes takes the closing chunk of 12 and 8 more from the chunk before
        // it.
        const size_t lengths[] = {0, 1, 4, 8, 16, whole.size() / 3, whole.size() / 2, whole.size() - 20};
        for (size_t length : lengths) {
            // The lengths are unsigned: for a file of under 20 bytes, size() - 20 would wrap to a
            // huge number. This check stops the test before such a length is used as an iterator
            // offset.
            ASSERT_LT(length, whole.size());
            const Bytes cut(whole.begin(), whole.begin() + long(length));
            EXPECT_FALSE(decode(cut)) << codec.name << " cut at " << length;
        }
    }
}

TEST(ImageCodecs, EachFilterRefusesEmptyAndTruncatedInput)
{
    // Straight to each format's own filter, so that no content detection stands in between.
    IPtr<UDIBitmap> fixture = makeFixture();
    for (const CodecCase& codec : kCodecs) {
        const Bytes whole = encode(*fixture, codec.type());
        // A separate filter made for this test and owned by it, not the one in the registry.
        IPtr<UImageFilter> filter = IPtr<UImageFilter>::adopt(newCodecFilter(codec.type()));
        ASSERT_TRUE(filter) << codec.name;
        // 6 is the length of the GIF signature, and 13 that of the signature with the screen
        // description behind it.
        const size_t lengths[] = {0, 1, 6, 13, whole.size() / 2, whole.size() - 20};
        for (size_t length : lengths) {
            ASSERT_LT(length, whole.size());
            IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
            if (length > 0)
                stream->writeRaw(whole.data(), int64_t(length));
            stream->rewind();
            IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(filter->import(*stream, 0));
            EXPECT_FALSE(bitmap) << codec.name << " cut at " << length;
        }
    }
}

TEST(ImageCodecs, ImplausiblyLargeHeadersFailWithoutTakingTheMemory)
{
    // The headers promise far more than the files hold. 100000 x 100000 pixels of 4 bytes would
    // take 40 GB, and even 8000 x 8000 takes 256 MB, against data made for 16 x 12. The TIFF of
    // 40000 x 10 claims 400000 grey bytes but has one. A width of 0 is not a valid PNG size at
    // all.
    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"png 100000 x 100000", pngClaiming(100000, 100000)},
        {"png 8000 x 8000 in a tiny file", pngClaiming(8000, 8000)},
        {"png 0 x 12", pngClaiming(0, 12)},
        {"jpeg 65500 x 65500", jpegClaiming(65500, 65500)},
        {"jpeg 30000 x 30000", jpegClaiming(30000, 30000)},
        {"gif 65535 x 65535", gifClaiming(65535, 65535)},
        {"tiff 100000 x 100000", tiffClaiming(100000, 100000)},
        {"tiff 40000 x 10", tiffClaiming(40000, 10)},
    };
    for (const auto& c : cases)
        EXPECT_FALSE(decode(c.bytes)) << c.name;
}

TEST(ImageCodecs, ASmallHandMadeTiffStillLoads)
{
    // With a truthful size the same bytes load, which shows that the directory is well formed and
    // that the large TIFF cases above fail because of the sizes they claim.
    IPtr<UDIBitmap> back = decode(tiffClaiming(1, 1));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getWidth(), 1);
    // The grey value 0x80 has to arrive in the colour bytes, and alpha is filled in as opaque
    // since the file has none.
    EXPECT_EQ(back->getRow(0)[0], 0x80);
    EXPECT_EQ(back->getRow(0)[3], 255);
}

// Every single-byte change of each picture either loads a picture of a plausible size or fails;
// the sanitizers catch any read or write out of bounds.
TEST(ImageCodecs, EveryCorruptedByteIsHandled)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    for (const CodecCase& codec : kCodecs) {
        const Bytes whole = encode(*fixture, codec.type());
        int32_t loaded = 0;
        for (size_t i = 0; i < whole.size(); ++i) {
            Bytes corrupt = whole;
            // Flipping a fixed, non-zero set of bits guarantees that the byte really changes; the
            // copy keeps all the others intact.
            corrupt[i] ^= 0xA5;
            IPtr<UDIBitmap> back = decode(corrupt);
            if (!back)
                continue;
            ++loaded;
            ASSERT_TRUE(back->hasPixels()) << codec.name << " byte " << i;
            ASSERT_LE(int64_t(back->getWidth()) * back->getHeight(), kMaxImagePixels) << codec.name;
        }
        // At least one of the changed files has to be refused. A decoder that accepted all of them
        // would pass the checks in the loop, so this is counted separately.
        EXPECT_LT(loaded, int32_t(whole.size())) << codec.name << ": corruption was never noticed";
    }
}

TEST(ImageCodecs, GarbageBehindASignatureFails)
{
    // The explicit length keeps the zero byte of the TIFF signatures, where construction from a
    // plain literal would stop.
    const std::string signatures[] = {std::string("\x89PNG\r\n\x1a\n", 8), "\xff\xd8\xff", "GIF89a",
                                      std::string("II*\0", 4), std::string("MM\0*", 4)};
    // The fixed seed makes the garbage the same in every run, so a failure can be repeated. It
    // runs on through all the rounds, which therefore get different bytes.
    uint32_t seed = 12345;
    for (const std::string& signature : signatures)
        for (int round = 0; round < 50; ++round) {
            Bytes bytes(signature.begin(), signature.end());
            for (int i = 0; i < 200; ++i) {
                // Unsigned arithmetic wraps at 32 bits by definition. The top byte is used because
                // the low bits of such a generator repeat after short periods.
                seed = seed * 1664525u + 1013904223u;
                bytes.push_back(uint8_t(seed >> 24));
            }
            IPtr<UDIBitmap> back = decode(bytes);
            // Garbage may by chance decode to something, so a picture is accepted as long as its
            // size is within the limit.
            if (back) {
                EXPECT_LE(int64_t(back->getWidth()) * back->getHeight(), kMaxImagePixels);
            }
        }
    IPtr<UDIBitmap> fixture = makeFixture();
    Bytes png = encode(*fixture, pngImageType());
    // The first 33 bytes, signature and header chunk, stay valid, so the decoder gets past them
    // and has to fail on what follows.
    for (size_t i = 33; i < png.size(); ++i)
        png[i] = uint8_t(i * 7);
    EXPECT_FALSE(decode(png)) << "a PNG whose data is garbage";
}

TEST(ImageCodecs, NonDibBitmapsAreConvertedForExport)
{
    IPtr<UDIBitmap> fixture = makeFixture();
    IPtr<UDIBitmap> palette24 = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(3, 2), 24));
    // Three pixels of 3 bytes make 9 bytes; any padding at the end of a row is left alone.
    for (int32_t y = 0; y < 2; ++y)
        std::memset(palette24->getRow(y), 0x40, 9);
    IPtr<UDIBitmap> back = decode(encode(*palette24, pngImageType()));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->getWidth(), 3);
    // The source has no alpha, so after the conversion to 32 bits the colour must be unchanged and
    // the pixel opaque.
    EXPECT_EQ(back->getRow(1)[2], 0x40);
    EXPECT_EQ(back->getRow(1)[3], 255);
}

} // namespace vorn
