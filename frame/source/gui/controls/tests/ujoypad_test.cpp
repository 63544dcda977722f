// Tests of the joypads driven as a user does, headless: type tests, the handle's place, clicks
// beside the handle, Ctrl-clicks home, the wheel, and copies that share values and bitmaps.
#include "gui/controls/ujoypad.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Gives each test two values from 0 to 100 that stand at 50, and one recorder as the controller of
// both. The recorder notes edits in the order they arrive, so a test can check that x is sent
// before y and that nothing is sent without cause.
class JoyPadTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        for (IPtr<UIntValue>* value : {&x_, &y_}) {
            *value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
            (*value)->setInt(50);
            (*value)->setImmediate(true);
        }
        x_->setController(recorder_.get(), 1, false);
        y_->setController(recorder_.get(), 2, false);
    }
    void TearDown() override
    {
        // recorder_ is declared last and so destroyed first. The values let go of it here, while
        // it still exists.
        x_->setController(nullptr, 0, false);
        y_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }

    IPtr<UIntValue> x_;
    IPtr<UIntValue> y_;
    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
};

TEST_F(JoyPadTest, TypeTestsFollowTheClasses)
{
    IPtr<UJoyPad> pad = IPtr<UJoyPad>::adopt(new UJoyPad(URect(0, 0, 100, 100), x_.get(), y_.get(), 0));
    IPtr<UBitmapJoyPad> bitmapPad = IPtr<UBitmapJoyPad>::adopt(
        new UBitmapJoyPad(URect(0, 0, 100, 100), x_.get(), y_.get(), 0, nullptr, nullptr, UPoint()));
    EXPECT_STREQ(pad->className(), "UJoyPad");
    EXPECT_STREQ(bitmapPad->className(), "UBitmapJoyPad");
    // With false only the exact class name counts; with true the base classes are searched as
    // well.
    EXPECT_FALSE(bitmapPad->isTypeOf("UJoyPad", false));
    EXPECT_TRUE(bitmapPad->isTypeOf("UJoyPad", true));
    EXPECT_TRUE(pad->isTypeOf("UControl", true));
    EXPECT_TRUE(bitmapPad->isTypeOf("UControl", true));
    EXPECT_FALSE(pad->isTypeOf("UBitmapJoyPad", true));
}

TEST_F(JoyPadTest, HandleSitsAtTheValuesAndIsDrawnThere)
{
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    window_->redraw();
    const uint32_t ground = pad->getBackgroundBrush().getColor().getRGB();
    URect handle;
    // The handle's left edge is the value's place times the pad's width less 16. For a width of
    // 100 that is 84 pixels of travel, so 0.5 gives 42.
    pad->getHandleRect(handle, 0.5f, 0.5f);
    EXPECT_EQ(handle, URect(42, 42, 59, 59));
    // The handle's bevel is what tells it from the ground.
    auto marked = [&](const URect& r) {
        int32_t n = 0;
        // Counts the pixels that differ from the ground. The rectangle is in the pad's
        // coordinates, and the 10 added to each is the pad's place in the window.
        for (int32_t y = r.top; y < r.bottom; ++y)
            for (int32_t x = r.left; x < r.right; ++x)
                n += pixel(10 + x, 10 + y) != ground ? 1 : 0;
        return n;
    };
    EXPECT_GT(marked(handle), 0) << "the handle in the middle";
    EXPECT_EQ(marked(URect(0, 0, 100, 40)), 0) << "the ground above it";
    // No redraw is asked for here. The handle moves from columns 42 to 58 to the left edge, and as
    // the two places do not overlap, its old place must be plain ground again.
    x_->setInt(0);
    EXPECT_EQ(marked(handle), 0) << "a change redraws the pad at once";
    pad->getHandleRect(handle, 0.0f, 0.5f);
    EXPECT_GT(marked(handle), 0) << "the handle at the left edge";

    auto* bordered = new UJoyPad(URect(150, 10, 250, 110), x_.get(), y_.get(), UJoyPad::kBorder);
    EXPECT_EQ(bordered->getPadRect(), URect(2, 2, 98, 98));
    // The border takes 2 pixels on each side, which leaves 96 and a travel of 80. At the right end
    // the handle thus begins at 2 + 80 = 82.
    bordered->getHandleRect(handle, 1.0f, 0.0f);
    EXPECT_EQ(handle, URect(82, 2, 99, 19));
    show(bordered);
}

TEST_F(JoyPadTest, ClickBesideTheHandleMovesItsCentreThere)
{
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    window_->redraw();
    // The handle's centre is 8 pixels from its edge, so the click puts the edge at 72 and 12. Of
    // 84 pixels that is 85.7 and 14.3 percent, cut down to 85 and 14. Each value is edited once, x
    // before y.
    press(pad, UPoint(80, 20));
    EXPECT_EQ(x_->getInt(), 85) << "(80 - 8) pixels of 84";
    EXPECT_EQ(y_->getInt(), 14);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{85, 14}));
}

// Float values (a panner's 0 to 1) take the place between whole numbers that the mouse points at.
TEST_F(JoyPadTest, FloatValuesFollowTheMouseBetweenWholeNumbers)
{
    auto x = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    auto y = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    x->setFloat(0.5f);
    y->setFloat(0.5f);
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x.get(), y.get(), 0);
    show(pad);
    window_->redraw();
    // The same click as for whole numbers, but 72 / 84 = 0.8571 must arrive uncut. A pad that went
    // through steps of a hundredth would give 0.85 and miss the tolerance.
    press(pad, UPoint(80, 20));
    EXPECT_NEAR(x->getFloat(), 72.0f / 84.0f, 1e-4) << "(80 - 8) pixels of 84";
    EXPECT_NEAR(y->getFloat(), 12.0f / 84.0f, 1e-4);
}

// A value over all of int32 follows the mouse to both ends, also when it leaves the pad.
TEST_F(JoyPadTest, AFullIntegerRangeDragsToBothEnds)
{
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    // The span from the lowest to the highest value is 4294967295 and does not fit into an int32,
    // so the way from pixel to value has to be worked out in a wider type.
    x_->setMin(kLowest);
    x_->setMax(kHighest);
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    window_->redraw();
    // Position 500 is far beyond the pad. The place is held at the end of the travel, which gives
    // exactly the highest value.
    press(pad, UPoint(80, 20), {moveTo(pad, UPoint(500, 20))});
    EXPECT_EQ(x_->getInt(), kHighest);
    press(pad, UPoint(80, 20), {moveTo(pad, UPoint(-400, 20))});
    EXPECT_EQ(x_->getInt(), kLowest);
    // The place is 63 / 84 = 0.75. Three quarters of 4294967295 is 3221225471.25, and added to the
    // lowest value this gives 1073741823 after the fraction is cut.
    press(pad, UPoint(71, 20));
    EXPECT_EQ(x_->getInt(), 1073741823) << "(71 - 8) pixels of 84: three quarters of the range";
}

// A wheel turn during a drag leaves the drag's edit open: the value's edit begins at the press
// and ends at the release, once each.
TEST_F(JoyPadTest, AWheelTurnDuringADragLeavesTheDragsEditOpen)
{
    // Only x has this flag, so the recorded messages are those of x alone. A wheel turn that
    // closed the drag's edit would add a second pair to them.
    x_->setFlagBits(UValue::kWantsEditMessages, true);
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    bool editingAfterTheTurn = false;
    press(pad, UPoint(50, 50),
          {moveTo(pad, UPoint(60, 50)), [&] {
               // The wheel message is sent from a step, so it arrives while the button is down and
               // the drag still runs. The editing state is noted there too, as it is over once
               // press() returns.
               FMessage wheel("Wheel");
               wheel.setInt("Axis", 1);
               wheel.setFloat("Distance", 1.0);
               EXPECT_EQ(pad->notify(&wheel), 1);
               editingAfterTheTurn = x_->isEditing();
           },
           moveTo(pad, UPoint(70, 50))});
    EXPECT_TRUE(editingAfterTheTurn);
    EXPECT_EQ(recorder_->messages, (std::vector<std::string>{"BeginEdit", "EndEdit"}));
    EXPECT_FALSE(x_->isEditing());
}

// Every edit a drag opens is closed at its end, also for a value disabled while it ran.
TEST_F(JoyPadTest, ADragClosesItsEditsOfValuesDisabledMeanwhile)
{
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    window_->redraw();
    bool editing = false;
    press(pad, UPoint(50, 50), {[&] {
              editing = x_->isEditing() && y_->isEditing();
              // x is disabled after the drag has opened its edit. The end of the drag must close
              // what it opened, whether or not the value is enabled by then.
              x_->enable(false);
          },
          moveTo(pad, UPoint(60, 70))});
    EXPECT_TRUE(editing);
    EXPECT_FALSE(x_->isEditing());
    EXPECT_FALSE(y_->isEditing());
    EXPECT_EQ(x_->getInt(), 50) << "a disabled value is not moved";
}

TEST_F(JoyPadTest, DragOfTheHandleFollowsTheMouseAndAltKeepsY)
{
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    window_->redraw();
    // The press is on the handle, so the handle does not jump to the mouse but moves as far as the
    // mouse does. Its edge goes from 42,42 to 52,62; of 84 pixels that is 61.9 and 73.8, cut to 61
    // and 73.
    press(pad, UPoint(50, 50), {moveTo(pad, UPoint(60, 70))});
    EXPECT_EQ(x_->getInt(), 61) << "42 + 10 pixels of 84 beyond the grab point";
    EXPECT_EQ(y_->getInt(), 73);
    x_->setInt(50);
    y_->setInt(50);
    window_->redraw();
    holdModifiers(0x2);
    press(pad, UPoint(50, 50), {moveTo(pad, UPoint(60, 70))});
    // Released before the checks, so that the key does not stay down for later input.
    holdModifiers(0);
    EXPECT_EQ(x_->getInt(), 61);
    EXPECT_EQ(y_->getInt(), 50) << "Alt keeps the y value";
}

// A press on the handle that is held still and released changes nothing, also where the
// handle's pixel maps back to another value than the one it shows.
TEST_F(JoyPadTest, APressOnTheHandleWithoutAMoveSendsNoEdit)
{
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    x_->setInt(33);
    // The place 0.67 of 84 pixels is 56.28, drawn at pixel 56. Read back, 56 / 84 is 66.7 percent
    // and would be cut to 66, so a pad that sent its place without a move would change the value.
    y_->setInt(67);
    window_->redraw();
    URect handle;
    pad->getHandleRect(handle, 0.33f, 0.67f);
    const UPoint onHandle(handle.left + 3, handle.top + 3);
    const auto rest = [] {};
    // Three steps that do nothing keep the button held while the drag's loop runs, without moving
    // the mouse.
    press(pad, onHandle, {rest, rest, rest});
    EXPECT_EQ(x_->getInt(), 33);
    EXPECT_EQ(y_->getInt(), 67);
    EXPECT_TRUE(recorder_->edits.empty());
}

TEST_F(JoyPadTest, CtrlClickReturnsHomeAndDisabledValuesIgnoreClicks)
{
    x_->setInt(10);
    y_->setInt(90);
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    holdModifiers(0x4);
    // A plain click this near the corner would put both values at 0, so 50 shows that the key was
    // heeded.
    press(pad, UPoint(5, 5));
    holdModifiers(0);
    EXPECT_EQ(x_->getInt(), 50);
    EXPECT_EQ(y_->getInt(), 50);
    x_->enable(false);
    y_->enable(false);
    // Drops the edits made by the return home, so the last check sees only what the disabled
    // values send.
    recorder_->edits.clear();
    press(pad, UPoint(5, 5));
    EXPECT_EQ(x_->getInt(), 50);
    EXPECT_TRUE(recorder_->edits.empty());
}

TEST_F(JoyPadTest, WheelStepsTheAxisValue)
{
    auto* pad = new UJoyPad(URect(10, 10, 110, 110), x_.get(), y_.get(), 0);
    show(pad);
    struct Case
    {
        int64_t axis;
        double distance;
        int32_t x, y;
    };
    // The cases build on each other, as the values are not set back between them. Axis 1 adds the
    // distance to x, 50 + 10 = 60 and later 60 - 20 = 40. Axis 2 takes it from y, 50 - 10 = 40,
    // since y grows downwards.
    const Case cases[] = {{1, 10.0, 60, 50}, {2, 10.0, 60, 40}, {1, -20.0, 40, 40}};
    for (const Case& c : cases) {
        FMessage wheel("Wheel");
        wheel.setInt("Axis", c.axis);
        wheel.setFloat("Distance", c.distance);
        EXPECT_EQ(pad->notify(&wheel), 1);
        EXPECT_EQ(x_->getInt(), c.x) << c.axis << " " << c.distance;
        EXPECT_EQ(y_->getInt(), c.y) << c.axis << " " << c.distance;
    }
}

// A background offset from a skin far outside the pad draws the background nowhere on it.
TEST_F(JoyPadTest, ABackgroundOffsetFarOutsideThePadShowsNothingOfIt)
{
    IPtr<UDIBitmap> back = controltest::makeBitmap(100, 100, [](int32_t, int32_t) { return 0x00FF00u; });
    show(new UBitmapJoyPad(URect(0, 0, 100, 100), x_.get(), y_.get(), 0, nullptr, back.get(),
                           UPoint(std::numeric_limits<int32_t>::max() - 50, 0)));
    // The offset plus the bitmap's width of 100 goes beyond the int32 range. A sum that wrapped
    // round could bring the background back onto the pad.
    window_->redraw();
    EXPECT_NE(pixel(5, 5), 0x00FF00u);
    EXPECT_NE(pixel(95, 95), 0x00FF00u);
}

TEST_F(JoyPadTest, CopiesShareTheValuesAndKeepTheBitmaps)
{
    IPtr<UDIBitmap> handle = controltest::makeBitmap(12, 20, [](int32_t, int32_t) { return 0xFF0000u; });
    IPtr<UDIBitmap> back = controltest::makeBitmap(100, 100, [](int32_t, int32_t) { return 0x00FF00u; });
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    IPtr<UBitmapJoyPad> copy;
    {
        IPtr<UBitmapJoyPad> pad = IPtr<UBitmapJoyPad>::adopt(
            new UBitmapJoyPad(URect(0, 0, 100, 100), value.get(), y_.get(), 0, handle.get(), back.get(), UPoint()));
        EXPECT_EQ(pad->getHandleSize(), 20) << "the handle bitmap's larger side";
        // The clone comes with a reference of its own, which adopt takes over. The source is
        // destroyed at the end of this block, so the checks after it show what the copy holds by
        // itself.
        copy = IPtr<UBitmapJoyPad>::adopt(static_cast<UBitmapJoyPad*>(pad->clone()));
    }
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->getBackground(), back.get());
    EXPECT_EQ(copy->getHandle(), handle.get());
    EXPECT_EQ(back->getRefCount(), 2) << "the copy's own reference outlives the source";
    EXPECT_EQ(copy->getXValue(), value.get());
    // The pads hold no reference to their values, so this destroys the value at once. The copy has
    // to drop its pointer, while y, which still lives, stays.
    value.reset();
    EXPECT_EQ(copy->getXValue(), nullptr) << "the destroyed value is forgotten";
    EXPECT_EQ(copy->getYValue(), y_.get());

    // A copy of the copy, with no x value left, must still draw its background.
    auto* shown = static_cast<UBitmapJoyPad*>(copy->clone());
    show(shown);
    window_->redraw();
    EXPECT_EQ(pixel(5, 5), 0x00FF00u) << "the background bitmap";
}

} // namespace
} // namespace vorn
