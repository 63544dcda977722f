// Tests of the start procedures that register the built-in converters with the registry.
#include "gui/dialogs/converter.h"

#include "gui/graphics/udibitmap.h"
#include "gui/graphics/uimagefilter.h"
#include "storage/fnpath.h"
#include "storage/tests/filetesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

IPtr<UDIBitmap> smallPicture()
{
    // The sides differ, so the width of 5 checked after loading cannot be mistaken for the height
    // of 4.
    IPtr<UDIBitmap> bitmap = IPtr<UDIBitmap>::adopt(new UDIBitmap(Point(5, 4), 32));
    bitmap->fill(UColor(int32_t(4)));
    return bitmap;
}

TEST(PPathToUDIBitmapFilter, StartProcedureRegistersItWithTheConverterRegistry)
{
    TempFolder temp;
    IPtr<UDIBitmap> picture = smallPicture();
    ASSERT_TRUE(exportImageToPath(*picture, *temp.path("start.png"), false, 0));
    IPtr<FNPath> png = temp.path("start.png");
    Converter* registry = Converter::instance();
    ASSERT_NE(registry, nullptr);
    // The registry is shared by the whole process and may hold other entries, so the test compares
    // with the count before. The expected increase of one requires that this converter was not
    // registered earlier in the same process.
    const int32_t before = registry->countConverters();
    EXPECT_TRUE(registerPathToBitmapConverter());
    EXPECT_EQ(registry->countConverters(), before + 1);
    FUnknown* path = static_cast<CmObject*>(png.get());
    // Nothing but a path is handed in, so a yes has to come from a registered converter, not from
    // the object's own type.
    ASSERT_TRUE(registry->canGetBitmap(path));
    UBitmap* bitmap = registry->getBitmap(path);
    ASSERT_NE(bitmap, nullptr);
    EXPECT_TRUE(bitmap->isA("UDIBitmap"));
    EXPECT_EQ(bitmap->getWidth(), 5);
    // getBitmap hands out a reference, which the test gives back.
    bitmap->release();
}

} // namespace
} // namespace vorn
