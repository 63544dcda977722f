// Tests of UDIBitmaps read from picture files and streams: the pixels taken over, the source
// kept, and empty bitmaps for files and streams that hold no readable picture.
#include "gui/graphics/udibitmap.h"

#include "collect/ffiletype.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <string>

namespace vorn {

namespace {

// Checks the UDIBitmap constructors that read a picture from a path or a stream. A small picture
// is drawn in memory and encoded as PNG by exportImage; the tests feed those bytes back whole, cut
// short or replaced by forged ones, and pass the result to expectSample or expectEmpty. Loading
// never reports failure directly: the outcome is a bitmap with or without pixels. Since the input
// comes from the exporter, an encoding fault would show up here too.
constexpr uint32_t kBackground = 0xFF112233; // blue 0x33, green 0x22, red 0x11, opaque
constexpr uint32_t kMarker = 0xFF0000FF;     // opaque blue

// A 5 x 4 opaque picture with one marked pixel at (3, 1).
IPtr<UDIBitmap> samplePicture()
{
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(5, 4), 32));
    // Channels are given in 16 bits and their high bytes end up in the pixel, so 0x1100 becomes
    // the 0x11 of kBackground.
    bitmap->fill(UColor(uint16_t(0x1100), uint16_t(0x2200), uint16_t(0x3300)));
    // The position is off centre so that a flip shows: mirrored sideways the mark would be at (1,
    // 1), upside down at (3, 2).
    bitmap->setPixel(Point(3, 1), kMarker);
    return bitmap;
}

// The PNG form of the sample picture.
std::string samplePng()
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    // exportImage gets no format argument, so the type has to be on the stream before the call.
    stream->setFileType(pngImageType());
    IPtr<UDIBitmap> picture = samplePicture();
    // EXPECT rather than ASSERT, because a failing ASSERT returns without a value, which a
    // function returning a string cannot do.
    EXPECT_TRUE(exportImage(*picture, *stream, false, 0));
    // The size is passed explicitly because PNG data contains zero bytes, and the copy outlives
    // the stream.
    return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
}

void putBigEndian(std::string& out, uint32_t v)
{
    // The highest byte goes first, as PNG requires: 13 becomes 00 00 00 0D. The counter must be
    // signed, or it could never drop below 0 and end the loop.
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char((v >> shift) & 0xFF));
}

// A PNG signature and a well-formed header chunk claiming width x height, with no pixel data.
std::string pngClaiming(uint32_t width, uint32_t height)
{
    std::string chunk = "IHDR";
    putBigEndian(chunk, width);
    putBigEndian(chunk, height);
    chunk += std::string("\x08\x06\x00\x00\x00", 5); // 8 bits, RGBA, no interlace
    std::string png("\x89PNG\r\n\x1a\n", 8);
    // The length field counts only the chunk's data, 4 + 4 + 5 bytes, and not its type or
    // checksum.
    putBigEndian(png, 13);
    png += chunk;
    // The checksum covers type and data but not the length. It has to be right, so that the
    // claimed size is what gets the picture refused and not a damaged header.
    putBigEndian(png, uint32_t(crc32(0, reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()))));
    return png;
}

IPtr<FMemoryStream> streamOf(const std::string& bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    // Writing leaves the position at the end, and the loader reads from the current position, so
    // it would find nothing without this.
    stream->seek(0, FStreamer::kSeekSet);
    return stream;
}

void expectSample(UDIBitmap& bitmap, const std::string& what)
{
    // A failing ASSERT leaves only this helper; the calling test goes on.
    ASSERT_TRUE(bitmap.hasPixels()) << what;
    EXPECT_EQ(bitmap.getWidth(), 5) << what;
    EXPECT_EQ(bitmap.getHeight(), 4) << what;
    EXPECT_EQ(bitmap.getBitsPerPixel(), 32) << what;
    EXPECT_EQ(bitmap.getOpacity(), -1) << what;
    uint32_t pixel = 0;
    ASSERT_TRUE(bitmap.getPixel(Point(3, 1), pixel)) << what;
    EXPECT_EQ(pixel, kMarker) << what;
    ASSERT_TRUE(bitmap.getPixel(Point(0, 3), pixel)) << what;
    EXPECT_EQ(pixel, kBackground) << what;
}

// Expects the 1 x 1 bitmap without pixels that a failed load leaves behind, whose row and copy
// requests must both give null.
void expectEmpty(UDIBitmap& bitmap, const std::string& what)
{
    EXPECT_FALSE(bitmap.hasPixels()) << what;
    EXPECT_EQ(bitmap.getWidth(), 1) << what;
    EXPECT_EQ(bitmap.getHeight(), 1) << what;
    EXPECT_EQ(bitmap.getOpacity(), -1) << what;
    EXPECT_EQ(bitmap.getRow(0), nullptr) << what;
    EXPECT_EQ(bitmap.copyRect(Rect(0, 0, 1, 1)), nullptr) << what;
}

} // namespace

TEST(UDIBitmapLoading, APictureFileIsReadAndItsPathKept)
{
    TempFolder temp;
    const std::string png = samplePng();
    temp.write("picture.png", png);
    temp.write("picture.xyz", png); // no filter for the extension: the wildcard reads it
    for (const char* name : {"picture.png", "picture.xyz"}) {
        IPtr<FNPath> path = temp.path(name);
        // The count is taken before loading, so the checks measure only what the bitmap adds and
        // later gives back.
        const int32_t references = path->getRefCount();
        IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(path.get(), 0));
        expectSample(*bitmap, name);
        EXPECT_EQ(bitmap->getSource(), static_cast<FObject*>(path.get())) << name;
        EXPECT_EQ(path->getRefCount(), references + 1) << name;
        bitmap = nullptr;
        EXPECT_EQ(path->getRefCount(), references) << "the source is released with the bitmap";
    }
}

TEST(UDIBitmapLoading, FilesWithoutAReadablePictureLeaveAnEmptyBitmap)
{
    TempFolder temp;
    const std::string png = samplePng();
    struct Case
    {
        const char* name;
        std::string content; // not written when empty
    };
    // At 4 bytes a pixel, 30000 x 30000 would take 3.6 billion bytes, which still fits an unsigned
    // 32-bit count; 100000 x 100000 would take 40 billion, which does not.
    const Case cases[] = {
        {"missing.png", ""},
        {"truncated.png", png.substr(0, png.size() / 2)},
        {"signature-only.png", png.substr(0, 8)},
        {"huge.png", pngClaiming(100000, 100000)},
        {"too-many-pixels.png", pngClaiming(30000, 30000)},
        {"notes.txt", "just some text, no picture"},
        {"noise.xyz", std::string("\x00\x01\x02\x03\x04\x05\x06\x07", 8)},
    };
    for (const Case& c : cases) {
        if (!c.content.empty())
            temp.write(c.name, c.content);
        IPtr<FNPath> path = temp.path(c.name);
        IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(path.get(), 0));
        expectEmpty(*bitmap, c.name);
        // The path is kept as the source even though nothing could be read from it.
        EXPECT_EQ(bitmap->getSource(), static_cast<FObject*>(path.get())) << c.name;
    }
    // The cast picks the path constructor; a bare nullptr would fit the stream constructor just as
    // well.
    IPtr<UDIBitmap> none = IPtr<UDIBitmap>::adopt(new UDIBitmap(static_cast<FPath*>(nullptr), 0));
    expectEmpty(*none, "null path");
    EXPECT_EQ(none->getSource(), nullptr);
}

TEST(UDIBitmapLoading, AStreamIsReadFromItsPositionAndTyped)
{
    const std::string png = samplePng();
    const std::string prefix = "skip";
    IPtr<FMemoryStream> stream = streamOf(prefix + png);
    // Starts the load at byte 4. A loader that went back to the beginning would meet "skip" where
    // the PNG signature should be.
    stream->seek(int64_t(prefix.size()), FStreamer::kSeekSet);
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(stream.get(), 0));
    expectSample(*bitmap, "stream");
    // Unlike a path, a stream is not remembered as the source.
    EXPECT_EQ(bitmap->getSource(), nullptr);
    // streamOf sets no type, so the PNG type found here was put on the stream by loading.
    EXPECT_TRUE(stream->getFileType().isEqual(&pngImageType()));
}

TEST(UDIBitmapLoading, StreamsWithoutAReadablePictureLeaveAnEmptyBitmap)
{
    const std::string png = samplePng();
    struct Case
    {
        const char* what;
        std::string content;
    };
    // Cutting 20 bytes removes the 12-byte end chunk and reaches into the chunk before it. The
    // zero width comes with a valid checksum, and the text starts like a GIF signature without
    // completing it.
    const Case cases[] = {
        {"empty stream", ""},
        {"truncated", png.substr(0, png.size() - 20)},
        {"huge", pngClaiming(100000, 100000)},
        {"zero width", pngClaiming(0, 4)},
        {"text", "GIF87 is not enough"},
    };
    for (const Case& c : cases) {
        IPtr<FMemoryStream> stream = streamOf(c.content);
        IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(stream.get(), 0));
        expectEmpty(*bitmap, c.what);
    }
    IPtr<UDIBitmap> none = IPtr<UDIBitmap>::adopt(new UDIBitmap(static_cast<FStream*>(nullptr), 0));
    expectEmpty(*none, "null stream");
}

TEST(UDIBitmapLoading, ALoadedBitmapWorksLikeAMadeOne)
{
    IPtr<FMemoryStream> stream = streamOf(samplePng());
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(stream.get(), 0));
    ASSERT_TRUE(bitmap->hasPixels());
    EXPECT_NE(bitmap->getHandle(), nullptr);
    ASSERT_TRUE(bitmap->setPixel(Point(0, 0), kMarker));
    uint32_t pixel = 0;
    ASSERT_TRUE(bitmap->getPixel(Point(0, 0), pixel));
    EXPECT_EQ(pixel, kMarker);
    // The right and bottom sides are exclusive, so the copy is 5 - 2 = 3 wide and the mark at (3,
    // 1) moves to (1, 1). The pixel set at (0, 0) lies outside the rectangle and cannot be
    // mistaken for it.
    IPtr<UBitmap> copy = IPtr<UBitmap>::adopt(bitmap->copyRect(Rect(2, 0, 5, 2)));
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getWidth(), 3);
    ASSERT_TRUE(static_cast<UDIBitmap*>(copy.get())->getPixel(Point(1, 1), pixel));
    EXPECT_EQ(pixel, kMarker);
}

} // namespace vorn
