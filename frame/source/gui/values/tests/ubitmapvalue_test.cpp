// Tests of the bitmap value: retaining, change announcements, edits and copies.
#include "gui/values/ubitmapvalue.h"

#include "gui/graphics/ubitmap.h"
#include "gui/values/tests/valuetesting.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using valuetest::Recorder;
using valuetest::RecordingController;

// Checks how a bitmap value holds its bitmap and whom it tells about it. Setting the bitmap it
// already has is no change for dependents, yet an explicit edit with that bitmap still reaches the
// controller. Reference counts are compared with a starting count, so the test does not depend on
// how many references a new bitmap has.
TEST(UBitmapValue, SameBitmapAnnouncesOnce)
{
    auto bitmap = IPtr<UBitmap>::adopt(new UBitmap);
    auto value = IPtr<UBitmapValue>::adopt(new UBitmapValue);
    auto recorder = IPtr<Recorder>::adopt(new Recorder);
    value->addDependent(recorder);
    value->setImmediate(true);
    const int32_t before = bitmap->getRefCount();
    value->setBitmap(bitmap);
    value->setBitmap(bitmap);
    EXPECT_EQ(recorder->changes, 1);
    EXPECT_EQ(bitmap->getRefCount(), before + 1);
    EXPECT_EQ(value->getBitmap(), bitmap.get());
    auto controller = IPtr<RecordingController>::adopt(new RecordingController);
    value->setController(controller, 2, false);
    value->setBitmapAndEdit(bitmap);
    EXPECT_EQ(controller->edits.size(), 1u);
    value->setBitmap(nullptr);
    // Setting null gives back the one reference the value held.
    EXPECT_EQ(bitmap->getRefCount(), before);
}

TEST(UBitmapValue, CopyTakesOnlyTheBitmap)
{
    auto bitmap = IPtr<UBitmap>::adopt(new UBitmap);
    auto value = IPtr<UBitmapValue>::adopt(new UBitmapValue(bitmap));
    // Tag and integer are made nonzero so that the zeros in the copy prove they were not carried
    // over.
    value->setTag(5);
    value->setInt(1);
    auto copy = IPtr<CmObject>::adopt(value->clone());
    UBitmapValue* other = static_cast<UBitmapValue*>(copy.get());
    EXPECT_EQ(other->getBitmap(), bitmap.get());
    EXPECT_EQ(other->getTag(), 0);
    EXPECT_EQ(other->getInt(), 0);
    EXPECT_STREQ(other->className(), "UBitmapValue");
}

} // namespace

} // namespace vorn
