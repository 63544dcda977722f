// Tests of the up/down box: a held half stepping with its repeat times and pressed look, the
// halves of both orientations, and the push-button kind.
#include "gui/dialogs/uupdownbox.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;

// Adds nothing to the shared fixture; it gives these tests a suite name of their own.
class UpDownBoxTest : public ControlTest
{
};

TEST_F(UpDownBoxTest, HeldHalfStepsAtZeroTwoHundredThenEveryFifty)
{
    // The range of 0 to 100 leaves room for the steps, and the immediate mode lets each step be
    // read as soon as it has happened.
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setImmediate(true);
    // The box is 10 wide and 20 high, so its halves meet at y = 10: the press at 3 falls in the
    // upper half, the one at 15 in the lower.
    auto* box = new UUpDownBox(URect(10, 10, 20, 30), UUpDownBox::kUpDown, value, ConstString(""));
    show(box);
    std::vector<int32_t> seen;
    std::vector<int32_t> pressed;
    auto record = [&] {
        seen.push_back(value->getInt());
        pressed.push_back(box->getPressedHalf());
    };
    // The listed steps run while the button is held. The press steps to 1 at once, the value is
    // still 1 at 199 ms, becomes 2 at 200 ms and 3 at 250 ms. The upper half reports as pressed at
    // all four moments.
    press(box, UPoint(5, 3), {record, wait(199), record, wait(1), record, wait(50), record});
    EXPECT_EQ(seen, (std::vector<int32_t>{1, 1, 2, 3}));
    EXPECT_EQ(pressed, (std::vector<int32_t>{1, 1, 1, 1}));
    EXPECT_EQ(box->getPressedHalf(), 0);
    press(box, UPoint(5, 15));
    // One short press takes the 3 left by the first press down to 2.
    EXPECT_EQ(value->getInt(), 2) << "the lower half decrements";
}

TEST_F(UpDownBoxTest, UpDownHalvesByStyleAndThePushKind)
{
    // The box is 20 wide, so its halves meet at x = 10, and the right half is the incrementing
    // one. It is built without a value, since only the geometry is asked for.
    auto sideways = IPtr<UUpDownBox>::adopt(new UUpDownBox(URect(0, 0, 20, 10), UUpDownBox::kLeftRight, nullptr, ConstString("")));
    EXPECT_TRUE(sideways->isIncrementHalf(UPoint(15, 5)));
    EXPECT_FALSE(sideways->isIncrementHalf(UPoint(5, 5)));
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 7));
    // Style 0 names no halves, which makes the box a push button.
    auto* push = new UUpDownBox(URect(10, 10, 30, 20), 0, value, ConstString(""));
    show(push);
    int32_t held = -1;
    // Read during the press, because the value falls back to its minimum on release.
    press(push, UPoint(5, 5), {[&] { held = value->getInt(); }});
    EXPECT_EQ(held, 7);
}

TEST_F(UpDownBoxTest, TheDownStyleDrawsAnArrowOnThePushButtonAndStillPushes)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    // Both boxes are 13 by 19 pixels and start at the same height, so their pixel lists can be
    // compared entry by entry.
    auto* plain = new UUpDownBox(URect(10, 10, 23, 29), 0, nullptr, ConstString(""));
    auto* down = new UUpDownBox(URect(40, 10, 53, 29), UUpDownBox::kDown, value, ConstString(""));
    show(plain);
    show(down);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // The argument is the box's left edge in the window. The mask drops the top byte, so only the
    // 24 colour bits are compared.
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
    int32_t held = -1;
    // The point lies in the middle of the box, on the arrow, which must not keep the press from
    // reaching the button.
    press(down, UPoint(6, 9), {[&] { held = value->getInt(); }});
    EXPECT_EQ(held, 1) << "the down kind is a push button";
}

TEST_F(UpDownBoxTest, APushButtonPointsItsArrowByItsStyle)
{
    // Up, down, left and right, and up again where up and right are both asked for (the first
    // in that order wins).
    const uint32_t styles[] = {0x4, 0x8, 0x10, 0x20, 0x4 | 0x20};
    std::vector<std::vector<uint32_t>> drawn;
    int32_t left = 10;
    for (const uint32_t style : styles) {
        // The boxes are 19 wide and placed 30 apart, so an 11-pixel gap keeps one box's arrow out
        // of the next one's scan.
        show(new UUpDownBox(URect(left, 10, left + 19, 29), style, nullptr, ConstString("")));
        left += 30;
    }
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    left = 10;
    for (size_t i = 0; i < std::size(styles); ++i, left += 30) {
        // The black pixels of the arrow, by where they lie in the box.
        std::vector<uint32_t> arrow;
        for (int32_t y = 10; y < 29; ++y)
            for (int32_t x = left; x < left + 19; ++x)
                if ((surface.pixelAt(x, y) & 0xFFFFFFu) == 0)
                    arrow.push_back(uint32_t((y - 10) * 19 + (x - left)));
        EXPECT_GT(arrow.size(), 3u) << styles[i];
        drawn.push_back(arrow);
    }
    // Compares each pair of the four single directions once. The fifth entry is left out because
    // it must equal the first.
    for (size_t i = 0; i < 4; ++i)
        for (size_t k = i + 1; k < 4; ++k)
            EXPECT_NE(drawn[i], drawn[k]) << styles[i] << " and " << styles[k] << " point the same way";
    EXPECT_EQ(drawn[4], drawn[0]);
}

// Logs every value the box hands its controller.
class ValueLog : public CmObject
{
public:
    // The value is read inside the call, so the log also holds states that last too briefly for a
    // test step to see.
    void onChanged(CmObject* changed, int32_t) override
    {
        if (changed && changed->isTypeOf("UValue", true))
            seen.push_back(static_cast<UValue*>(changed)->getInt());
    }
    std::vector<int32_t> seen;
};

TEST_F(UpDownBoxTest, APushButtonHoldsTheMaximumWhilePressedAndFallsBackToTheMinimum)
{
    struct Case
    {
        uint32_t style;
        std::vector<int32_t> edits;
    };
    // Held 360 ms: the pulsing kind drops to the minimum and back at 300 ms and every 50 ms on.
    const Case cases[] = {{0, {7, 2}}, {UUpDownBox::kDown, {7, 2}}, {0x80, {7, 2, 7, 2, 7, 2}}};
    for (const Case& c : cases) {
        auto value = IPtr<UIntValue>::adopt(new UIntValue(2, 7));
        ValueLog log;
        // The controller is set before the press, so the first jump to the maximum is logged too.
        value->setController(&log, 0, false);
        auto* push = new UUpDownBox(URect(10, 10, 30, 20), c.style, value, ConstString(""));
        show(push);
        std::vector<int32_t> held;
        auto record = [&] { held.push_back(value->getInt()); };
        // Samples at 0, 299, 300 and 360 ms. The pulsing kind goes from 7 to 2 and back to 7 at
        // 300 and again at 350 ms, within one pulse, so each sample still reads 7. Only the log
        // shows the dips: 7, then 2, 7, then 2, 7, then 2 on release.
        press(push, UPoint(5, 5), {record, wait(299), record, wait(1), record, wait(60), record});
        EXPECT_EQ(held, (std::vector<int32_t>{7, 7, 7, 7})) << c.style;
        EXPECT_EQ(value->getInt(), 2) << c.style << ": released at the minimum";
        EXPECT_EQ(log.seen, c.edits) << c.style;
        // The log is a local that goes away at the end of this round, so the value must stop
        // pointing to it first.
        value->setController(nullptr, 0, false);
        // Clears the spot for the next case, which puts its box at the same place.
        window_->removeView(push);
        push->release();
    }
}

TEST_F(UpDownBoxTest, ATransparentBoxDrawsNothingAndShowsNoPressedHalf)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setImmediate(true);
    // This view covers a single pixel outside the compared area of 10 to 30, so the window can be
    // drawn and sampled before the box is in it.
    show(new UView(URect(0, 0, 1, 1), ConstString("")));
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    auto pixels = [&] {
        std::vector<uint32_t> out;
        for (int32_t y = 10; y < 30; ++y)
            for (int32_t x = 10; x < 30; ++x)
                out.push_back(surface.pixelAt(x, y) & 0xFFFFFFu);
        return out;
    };
    const std::vector<uint32_t> bare = pixels();
    // 0x40 is the style bit that makes the box transparent; the halves and the stepping still come
    // from kUpDown.
    auto* box = new UUpDownBox(URect(10, 10, 30, 30), UUpDownBox::kUpDown | 0x40, value, ConstString(""));
    show(box);
    window_->redraw();
    EXPECT_EQ(pixels(), bare);
    std::vector<int32_t> pressed;
    // Sampled while the button is down, since a released box reports 0 anyway.
    press(box, UPoint(5, 3), {[&] { pressed.push_back(box->getPressedHalf()); }});
    EXPECT_EQ(pressed, std::vector<int32_t>{0});
    EXPECT_EQ(value->getInt(), 1) << "it still steps";
}

} // namespace
} // namespace vorn
