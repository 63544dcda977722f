// Tests of the graphic file handlers: one registered per codec format, the handler for any other
// file, loading into a bitmap and saving, and damaged files that leave the bitmap as it was.
#include "gui/graphics/ugraphicfilehandler.h"

#include "collect/cmarray.h"
#include "collect/ffiletype.h"
#include "collect/fmemorystream.h"
#include "gui/graphics/ubitmapfilehandler.h"
#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/os/ossurface.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

// The tests compare these entries by address, so each accessor has to hand out the same object on
// every call.
const FFileType* const kCodecTypes[] = {&pngImageType(), &jpegImageType(), &gifImageType(), &tiffImageType()};

// Gives null both when no filter is registered for the type and when the registered one is of
// another class. The name is compared exactly (false leaves base classes out), and the static_cast
// is reached only after that check.
GDIGraphicHandler* handlerOf(const FFileType& type)
{
    UImageFilter* filter = findImageFilter(type);
    return filter && filter->isTypeOf("GDIGraphicHandler", false) ? static_cast<GDIGraphicHandler*>(filter) : nullptr;
}

// 6 x 4, opaque, a different colour in each column.
IPtr<UDIBitmap> makePicture()
{
    // adopt takes over the reference that new creates, so the bitmap is released along with the
    // pointer and needs no release call here.
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(6, 4), 32));
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 6; ++x) {
            // A pixel takes 4 bytes at 32 bits. The largest values fit a byte, so the casts lose
            // nothing: at (5, 3) the bytes are 200, 50, 180 and 255.
            uint8_t* p = bitmap->getRow(y) + x * 4;
            p[0] = uint8_t(x * 40);
            p[1] = uint8_t(200 - x * 30);
            p[2] = uint8_t(y * 60);
            p[3] = 255;
        }
    // The pixels were written directly through row pointers, so the bitmap is told of the change
    // afterwards.
    bitmap->markModified();
    return bitmap;
}

// The stream is rewound after writing, so that a reader starts at the first byte. An empty vector
// is not written at all, since its data() may be null; the stream then simply stays empty.
IPtr<FMemoryStream> streamOf(const std::vector<uint8_t>& bytes)
{
    IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    if (!bytes.empty())
        stream->writeRaw(bytes.data(), int64_t(bytes.size()));
    stream->rewind();
    return stream;
}

} // namespace

TEST(GraphicFileHandlers, EachCodecFormatHasAHandlerThatSaves)
{
    for (const FFileType* type : kCodecTypes) {
        GDIGraphicHandler* handler = handlerOf(*type);
        ASSERT_NE(handler, nullptr) << type->getExtension().text8();
        EXPECT_EQ(handler->getFileType(), type);
        EXPECT_TRUE(handler->canSave());
        EXPECT_TRUE(handler->isTypeOf("UGraphicFileHandler", true));
    }
    // Null here means only that no GDIGraphicHandler serves BMP; handlerOf would give the same for
    // a type with a filter of another class.
    EXPECT_EQ(handlerOf(UBitmapFileHandler::fileType()), nullptr) << "BMP files are the framework's own handler's";
}

TEST(GraphicFileHandlers, TheHandlerForAnyOtherFileReadsButNeverSaves)
{
    GDIGraphicHandler* any = handlerOf(wildcardImageType());
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(any->getFileType(), nullptr);
    EXPECT_FALSE(any->canSave());
    IPtr<UDIBitmap> picture = makePicture();
    IPtr<FMemoryStream> out = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    EXPECT_FALSE(any->save(*picture, *out));
    // The refused save must not have written a byte, because the same stream takes the PNG next
    // and is read from its start.
    EXPECT_EQ(out->getSize(), 0);

    ASSERT_TRUE(handlerOf(pngImageType())->save(*picture, *out));
    out->rewind();
    IPtr<UDIBitmap> target = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(1, 1), 32));
    // The handler has no format of its own, so it has to recognise the PNG by its content. The
    // target starts at 1 x 1, so a width of 6 shows that its picture was really replaced.
    ASSERT_TRUE(any->load(*target, *out));
    EXPECT_EQ(target->getWidth(), 6);
}

TEST(GraphicFileHandlers, APictureSavedLoadsBackIntoAnExistingBitmap)
{
    IPtr<UDIBitmap> picture = makePicture();
    // Pixels are compared for equality below, which suits only these two: JPEG is lossy, and the
    // codec tests allow GIF a difference per channel as well.
    for (const FFileType* type : {&pngImageType(), &tiffImageType()}) {
        GDIGraphicHandler* handler = handlerOf(*type);
        ASSERT_NE(handler, nullptr);
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        ASSERT_TRUE(handler->save(*picture, *stream));
        stream->rewind();
        // The size differs from the 6 x 4 picture, so the load has to resize the bitmap and not
        // just fill it.
        IPtr<UDIBitmap> target = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(2, 2), 32));
        ASSERT_TRUE(handler->load(*target, *stream)) << type->getExtension().text8();
        ASSERT_EQ(target->getWidth(), 6);
        ASSERT_EQ(target->getHeight(), 4);
        // Two opposite corners and an inner pixel: since colours change with both x and y, flipped
        // rows or columns would show.
        for (const Point& p : {Point(0, 0), Point(5, 3), Point(2, 1)})
            EXPECT_EQ(target->getHandle()->pixelAt(p.x, p.y), picture->getHandle()->pixelAt(p.x, p.y));
    }
}

TEST(GraphicFileHandlers, ADamagedFileFailsAndLeavesTheBitmapAsItWas)
{
    IPtr<UDIBitmap> picture = makePicture();
    IPtr<FMemoryStream> good = IPtr<FMemoryStream>::adopt(new FMemoryStream);
    ASSERT_TRUE(handlerOf(pngImageType())->save(*picture, *good));
    // A copy of the encoded bytes, from which the truncated case below is cut; it must hold at
    // least 40 bytes for that.
    const std::vector<uint8_t> png(good->getData(), good->getData() + good->getSize());
    struct Case
    {
        const char* name;
        const FFileType* type;
        std::vector<uint8_t> bytes;
    };
    // The PNG signature and header chunk take 8 + 25 = 33 bytes, so a cut at 40 ends inside the
    // next chunk's length and name. The JPEG bytes announce a segment of 16 bytes and stop after 4
    // of them. The last case sends text to the wildcard handler, which has to fail on content it
    // cannot recognise.
    const Case cases[] = {
        {"empty", &pngImageType(), {}},
        {"truncated", &pngImageType(), std::vector<uint8_t>(png.begin(), png.begin() + 40)},
        {"signature only", &jpegImageType(), {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F'}},
        {"text", &gifImageType(), {'h', 'e', 'l', 'l', 'o'}},
        {"text to any", &wildcardImageType(), {'h', 'e', 'l', 'l', 'o'}},
    };
    for (const Case& c : cases) {
        GDIGraphicHandler* handler = handlerOf(*c.type);
        ASSERT_NE(handler, nullptr) << c.name;
        // Each case gets a fresh target of a size no case could supply, so a picture that was
        // partly taken over would show in the width.
        IPtr<UDIBitmap> target = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(7, 5), 32));
        target->fill(UColor(0x123456u));
        // Read back after the fill instead of being computed, so the check does not depend on how
        // a pixel value is packed.
        const uint32_t before = target->getHandle()->pixelAt(3, 3);
        IPtr<FMemoryStream> stream = streamOf(c.bytes);
        EXPECT_FALSE(handler->load(*target, *stream)) << c.name;
        EXPECT_NE(handler->getErrorText(), nullptr) << c.name;
        EXPECT_EQ(target->getWidth(), 7) << c.name;
        EXPECT_EQ(target->getHandle()->pixelAt(3, 3), before) << c.name;
        // The failed load may have moved the position; import has to see the same bytes from the
        // start.
        stream->rewind();
        EXPECT_EQ(handler->import(*stream, 0), nullptr) << c.name;
    }
}

TEST(GraphicFileHandlers, ACopyHandlesTheSameFormat)
{
    GDIGraphicHandler* handler = handlerOf(gifImageType());
    ASSERT_NE(handler, nullptr);
    // clone hands its caller a reference, which adopt takes over.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(handler->clone());
    // Has to hold before the static_casts below, hence an ASSERT.
    ASSERT_TRUE(copy->isTypeOf("GDIGraphicHandler", false));
    EXPECT_EQ(static_cast<GDIGraphicHandler*>(copy.get())->getFileType(), &gifImageType());
    EXPECT_TRUE(static_cast<GDIGraphicHandler*>(copy.get())->canSave());
}

} // namespace vorn

namespace vorn {

TEST(GraphicFileHandlers, TheFirstExtensionOfACodecListNamesItsType)
{
    struct Case
    {
        const char16_t* list;
        const char16_t* extension;
    };
    // The expected text is the first entry without its "*.", up to the next ';'. A ';' at the very
    // start does not end the entry but stays in it, so ";*.X" gives ";X". A plain name passes
    // through as it is, and both an empty and a null list give an empty string.
    const Case cases[] = {
        {u"*.JPG;*.JPEG;*.JPE;*.JFIF", u"JPG"}, {u"*.PNG", u"PNG"}, {u"*.TIF;*.TIFF", u"TIF"},
        {u"BMP", u"BMP"}, {u";*.X", u";X"}, {u"*.*", u"*"}, {u"", u""}, {nullptr, u""},
    };
    for (const Case& c : cases) {
        // Each char16_t is narrowed to a char, which is enough for these ASCII lists. Null is
        // handled apart because length() needs a real string.
        SCOPED_TRACE(c.list ? std::string(c.list, c.list + std::char_traits<char16_t>::length(c.list)) : "null");
        EXPECT_EQ(firstListedExtension(c.list), std::u16string(c.extension));
    }
}

TEST(GraphicFileHandlers, EveryCodecTypeIsFoundByItsShortAndItsLongExtension)
{
    // Frees the test from the order in which tests run; a repeated call does no harm, as the next
    // test checks.
    registerBuiltinImageFilters();
    struct Case
    {
        const FFileType* type;
        const char16_t* extension;
        const char16_t* unixType;
        const char16_t* mimeType;
    };
    // The Unix type doubles as the long extension: jpg and jpeg, tif and tiff. For PNG and GIF the
    // two are the same, so both lookups ask for one name.
    const Case cases[] = {
        {&pngImageType(), u"png", u"png", u"image/png"},
        {&jpegImageType(), u"jpg", u"jpeg", u"image/jpeg"},
        {&gifImageType(), u"gif", u"gif", u"image/gif"},
        {&tiffImageType(), u"tif", u"tiff", u"image/tiff"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type->getName().text8());
        EXPECT_EQ(c.type->getExtension(), ConstString(c.extension));
        EXPECT_EQ(c.type->getUnixType(), ConstString(c.unixType));
        EXPECT_EQ(c.type->getMimeType(), ConstString(c.mimeType));
        // The addresses are compared, so the lookup must return the accessor's own object and not
        // an equal copy.
        EXPECT_EQ(FFileType::findByExtension(ConstString(c.extension)), c.type);
        EXPECT_EQ(FFileType::findByExtension(ConstString(c.unixType)), c.type);
    }
    EXPECT_EQ(FFileType::findByExtension(ConstString(u"JPEG")), &jpegImageType()) << "extensions ignore case";
}

TEST(GraphicFileHandlers, ASecondStartOfTheHandlersChangesNothing)
{
    // This first call makes sure the filters are there before the list is taken, so the second
    // call is a true repeat whichever test ran earlier.
    registerBuiltinImageFilters();
    CmArray before(0, 10);
    // The array becomes the owner of the types collected into it and releases them when it goes.
    before.setOwnership(CmContainer::kTakesOver);
    collectImageFileTypes(before, false);
    UImageFilter* png = findImageFilter(pngImageType());
    registerBuiltinImageFilters();
    CmArray after(0, 10);
    after.setOwnership(CmContainer::kTakesOver);
    collectImageFileTypes(after, false);
    // Above four means that at least one type besides the four codec formats is listed.
    EXPECT_GT(before.count(), 4);
    EXPECT_EQ(after.count(), before.count());
    // The same address shows that the registered filter was kept, not replaced by a new one of the
    // same type.
    EXPECT_EQ(findImageFilter(pngImageType()), png);
}

} // namespace vorn
