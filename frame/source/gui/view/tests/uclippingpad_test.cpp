// Tests of the clipping pad: its value follows whether the parent is smaller than the pad's design
// size.
#include "gui/view/uclippingpad.h"

#include "gui/skin/uiwizard.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {

// Resizes a parent around an attached pad of 300 by 200 and checks after each step that the pad's
// integer value flips between its two limits, here 2 and 7.
TEST(UClippingPad, ParentBelowTheDesignSizeSetsTheMaximumAndBackTheMinimum)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(2, 7));
    UView* parent = new UView(URect(0, 0, 300, 200), ConstString("panel"));
    auto* pad = new UClippingPad(URect(0, 0, 300, 200), value.get());
    ASSERT_TRUE(parent->addView(pad));
    EXPECT_EQ(pad->getAttachment(), uint32_t(UView::kAttachAll));
    const struct
    {
        // Meeting the design size exactly counts as large enough, and one short side suffices:
        // 299x200 and 300x150 give 7, while 300x200 gives 2.
        int32_t width, height, expected;
    } steps[] = {{299, 200, 7}, {300, 200, 2}, {300, 150, 7}, {320, 220, 2}};
    for (const auto& s : steps) {
        parent->setFrame(URect(0, 0, s.width, s.height), false);
        EXPECT_EQ(value->getInt(), s.expected) << s.width << "x" << s.height;
    }
    EXPECT_EQ(pad->getDesignRect(), URect(0, 0, 300, 200));
    parent->release();
}

TEST(UClippingPad, SkinKnowsTheClass)
{
    EXPECT_NE(findControlClass("clipping-pad"), nullptr);
}

} // namespace vorn
