// Tests of the up/down box: a held half stepping with its repeat times and pressed look, the
// halves of both orientations, and the push-button kind.
#include "gui/dialogs/uupdownbox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

class UpDownBoxTest : public ControlTest
{
};

TEST_F(UpDownBoxTest, HeldHalfStepsAtZeroTwoHundredThenEveryFifty)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setImmediate(true);
    auto* box = new UUpDownBox(URect(10, 10, 20, 30), UUpDownBox::kUpDown, value, ConstString(""));
    show(box);
    std::vector<int32_t> seen;
    std::vector<int32_t> pressed;
    auto record = [&] {
        seen.push_back(value->getInt());
        pressed.push_back(box->getPressedHalf());
    };
    press(box, UPoint(5, 3), {record, wait(199), record, wait(1), record, wait(50), record});
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(pressed, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(box->getPressedHalf(), 0);
    press(box, UPoint(5, 15));
    EXPECT_EQ(value->getInt(), 2) << "the lower half decrements";
}

TEST_F(UpDownBoxTest, UpDownHalvesByStyleAndThePushKind)
{
    auto sideways = IPtr<UUpDownBox>::adopt(new UUpDownBox(URect(0, 0, 20, 10), UUpDownBox::kLeftRight, nullptr, ConstString("")));
    EXPECT_TRUE(sideways->isIncrementHalf(UPoint(15, 5)));
    EXPECT_FALSE(sideways->isIncrementHalf(UPoint(5, 5)));
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 7));
    auto* push = new UUpDownBox(URect(10, 10, 30, 20), 0, value, ConstString(""));
    show(push);
    press(push, UPoint(5, 5));
    EXPECT_EQ(value->getInt(), 7);
}

} // namespace
} // namespace vorn
