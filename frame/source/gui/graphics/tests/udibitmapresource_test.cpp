// Tests of UDIBitmaps read from the program's raw-data resources: the picture taken over with full
// opacity, and empty bitmaps for missing resources and resources without a picture.
#include "gui/graphics/udibitmap.h"

#include "collect/fmemorystream.h"
#include "collect/rawresourceref.h"
#include "gui/graphics/uimagecodecs.h"
#include "gui/graphics/uimagefilter.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

// A 4 x 3 picture, dark grey with a blue pixel at (1, 2), as PNG bytes.
const std::string& picturePng()
{
    static const std::string png = [] {
        IPtr<UDIBitmap> picture = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(4, 3), 32));
        picture->fill(UColor(uint16_t(0x3000), uint16_t(0x3000), uint16_t(0x3000)));
        picture->setPixel(Point(1, 2), 0xFF0000FF);
        IPtr<FMemoryStream> stream = IPtr<FMemoryStream>::adopt(new FMemoryStream);
        stream->setFileType(pngImageType());
        EXPECT_TRUE(exportImage(*picture, *stream, false, 0));
        return std::string(reinterpret_cast<const char*>(stream->getData()), size_t(stream->getSize()));
    }();
    return png;
}

void provideResources()
{
    static const RawResource picture("VORN-TEST-PICTURE", picturePng().data(), int32_t(picturePng().size()));
    static const char junk[] = "this is no picture at all";
    static const RawResource notAPicture("VORN-TEST-NOT-A-PICTURE", junk, int32_t(sizeof junk - 1));
}

IPtr<UDIBitmap> fromResource(const char* name)
{
    IPtr<RawResourceRef> ref = IPtr<RawResourceRef>::adopt(new RawResourceRef(nullptr, ConstString(name)));
    return IPtr<UDIBitmap>::adopt(new UDIBitmap(ref.get(), 0));
}

} // namespace

TEST(UDIBitmapResource, APictureResourceIsReadOpaque)
{
    provideResources();
    IPtr<UDIBitmap> bitmap = fromResource("vorn-test-picture"); // names ignore case
    ASSERT_TRUE(bitmap->hasPixels());
    EXPECT_EQ(bitmap->getWidth(), 4);
    EXPECT_EQ(bitmap->getHeight(), 3);
    EXPECT_EQ(bitmap->getBitsPerPixel(), 32);
    EXPECT_EQ(bitmap->getOpacity(), 255);
    uint32_t value = 0;
    ASSERT_TRUE(bitmap->getPixel(Point(1, 2), value));
    EXPECT_EQ(value, 0xFF0000FFu);
    ASSERT_TRUE(bitmap->getPixel(Point(3, 0), value));
    EXPECT_EQ(value, 0xFF303030u);
    // A resource is no file: the bitmap has no source to reload from.
    EXPECT_EQ(bitmap->getSource(), nullptr);
}

TEST(UDIBitmapResource, MissingOrUnreadableResourcesLeaveAnEmptyBitmap)
{
    provideResources();
    for (const char* name : {"VORN-NO-SUCH-RESOURCE", "VORN-TEST-NOT-A-PICTURE"}) {
        IPtr<UDIBitmap> bitmap = fromResource(name);
        EXPECT_FALSE(bitmap->hasPixels()) << name;
        EXPECT_EQ(bitmap->getWidth(), 1) << name;
        EXPECT_EQ(bitmap->getHeight(), 1) << name;
        EXPECT_EQ(bitmap->getOpacity(), 255) << name;
    }
    IPtr<UDIBitmap> none = IPtr<UDIBitmap>::adopt(new UDIBitmap(static_cast<RawResourceRef*>(nullptr), 0));
    EXPECT_FALSE(none->hasPixels());
}

} // namespace vorn
