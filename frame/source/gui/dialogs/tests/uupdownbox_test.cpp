// Tests of the up/down box: a held half stepping with its repeat times and pressed look, the
// halves of both orientations, and the push-button kind.
#include "gui/dialogs/uupdownbox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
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

TEST_F(UpDownBoxTest, TheDownStyleDrawsAnArrowOnThePushButtonAndStillPushes)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* plain = new UUpDownBox(URect(10, 10, 23, 29), 0, nullptr, ConstString(""));
    auto* down = new UUpDownBox(URect(40, 10, 53, 29), UUpDownBox::kDown, value, ConstString(""));
    show(plain);
    show(down);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    auto pixels = [&](int32_t left) {
        std::vector<uint32_t> out;
        for (int32_t y = 10; y < 29; ++y)
            for (int32_t x = left; x < left + 13; ++x)
                out.push_back(surface.pixelAt(x, y) & 0xFFFFFFu);
        return out;
    };
    const std::vector<uint32_t> plainPixels = pixels(10);
    const std::vector<uint32_t> downPixels = pixels(40);
    EXPECT_NE(plainPixels, downPixels) << "the arrow shows";
    // The arrow is drawn in the arrow colour (black), which the plain button's face lacks.
    EXPECT_EQ(std::count(plainPixels.begin(), plainPixels.end(), 0u), 0);
    EXPECT_GT(std::count(downPixels.begin(), downPixels.end(), 0u), 3);
    press(down, UPoint(6, 9));
    EXPECT_EQ(value->getInt(), 1) << "the down kind is a push button";
}

} // namespace
} // namespace vorn
