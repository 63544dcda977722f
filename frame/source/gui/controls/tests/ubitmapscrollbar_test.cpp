// Tests of the skinned scroll bar: its size from the end buttons, the thumb's place and length,
// drawing from the collection, held end buttons and track, dragging the thumb, and the wheel.
#include "gui/controls/ubitmapscrollbar.h"

#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/uscrollvalue.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;
using controltest::makeBitmap;

constexpr uint32_t kFirstNormal = 0x100000;
constexpr uint32_t kFirstPressed = 0x200000;
constexpr uint32_t kSecondNormal = 0x300000;
constexpr uint32_t kSecondPressed = 0x400000;
constexpr uint32_t kTrack = 0x505050;
constexpr uint32_t kThumbMiddle = 0x00A000;
constexpr uint32_t kThumbCap = 0x0000C0;

// The vertical bar's bitmaps 0 to 5 (buttons 10 x 20 in two frames, track 10 x 5, thumb
// middle 10 x 4, caps 10 x 3) and the horizontal bar's 6 to 11 turned on their side.
IPtr<UBitmapCollection> makeCollection()
{
    auto collection = IPtr<UBitmapCollection>::adopt(new UBitmapCollection);
    auto add = [&collection](int32_t width, int32_t height, uint32_t top, uint32_t rest, bool splitAcross) {
        IPtr<UDIBitmap> bitmap = makeBitmap(width, height, [=](int32_t x, int32_t y) {
            return (splitAcross ? x < width / 2 : y < height / 2) ? top : rest;
        });
        bitmap->addRef();
        ASSERT_TRUE(collection->add(bitmap.get(), ""));
    };
    add(10, 20, kFirstNormal, kFirstPressed, false);
    add(10, 20, kSecondNormal, kSecondPressed, false);
    add(10, 5, kTrack, kTrack, false);
    add(10, 4, kThumbMiddle, kThumbMiddle, false);
    add(10, 3, kThumbCap, kThumbCap, false);
    add(10, 3, kThumbCap, kThumbCap, false);
    add(20, 10, kFirstNormal, kFirstPressed, true);
    add(20, 10, kSecondNormal, kSecondPressed, true);
    add(5, 10, kTrack, kTrack, true);
    add(4, 10, kThumbMiddle, kThumbMiddle, true);
    add(3, 10, kThumbCap, kThumbCap, true);
    add(3, 10, kThumbCap, kThumbCap, true);
    return collection;
}

// A scroll value over 0..maximum with a visible size of 20, line step 2 and page step 10.
IPtr<UScrollValue> makeScrollValue(int32_t maximum, int32_t position)
{
    auto value = IPtr<UScrollValue>::adopt(new UScrollValue);
    value->setVisibleSize(20);
    value->setMax(maximum);
    value->setLineStep(2);
    value->setPageStep(10);
    value->setInt(position);
    value->setImmediate(true);
    return value;
}

class BitmapScrollBarTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        value_ = makeScrollValue(200, 100);
        recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
        value_->setController(recorder_, 1, false);
    }
    // A vertical bar 120 high at (20, 20) of the window: buttons 10 long, a track of 100.
    UBitmapScrollBar* placeVertical()
    {
        auto* bar = new UBitmapScrollBar(URect(20, 20, 50, 140), collection_, UBitmapScrollBar::kVertical, value_, true,
                                         2, 4);
        show(bar);
        return bar;
    }

    IPtr<UBitmapCollection> collection_ = makeCollection();
    IPtr<UScrollValue> value_;
    IPtr<EditRecorder> recorder_;
};

TEST_F(BitmapScrollBarTest, TheBarTakesTheButtonsThicknessAndTheStepsOfItsTrack)
{
    auto vertical = IPtr<UBitmapScrollBar>::adopt(
        new UBitmapScrollBar(URect(0, 0, 30, 120), collection_, UBitmapScrollBar::kVertical, value_, true, 2, 4));
    EXPECT_TRUE(vertical->getFrameRect().equals(Rect(0, 0, 10, 120)));
    EXPECT_EQ(vertical->getEndSize(), 10);
    EXPECT_EQ(vertical->getTrackLength(), 100);
    EXPECT_EQ(vertical->getLineStep(), 2) << "a range of 200 over a track of 100";
    EXPECT_EQ(vertical->getPageStep(), 10);

    auto horizontal = IPtr<UBitmapScrollBar>::adopt(new UBitmapScrollBar(URect(0, 0, 140, 30), collection_, 0, nullptr, true, 2, 4));
    EXPECT_TRUE(horizontal->getFrameRect().equals(Rect(0, 0, 140, 10)));
    EXPECT_EQ(horizontal->getTrackLength(), 120);
    EXPECT_TRUE(horizontal->getValue()->isTypeOf("UScrollValue", true)) << "a bar made without a value has its own";

    auto noButtons = IPtr<UBitmapScrollBar>::adopt(new UBitmapScrollBar(
        URect(0, 0, 10, 120), collection_, UBitmapScrollBar::kVertical | UBitmapScrollBar::kNoEndButtons, value_, true, 2, 4));
    EXPECT_EQ(noButtons->getEndSize(), 0);
    EXPECT_EQ(noButtons->getTrackLength(), 120);
}

TEST_F(BitmapScrollBarTest, TheThumbFollowsTheValueWithItsVisibleShareOfTheTrack)
{
    struct Case
    {
        int32_t maximum;
        int32_t visible;
        int32_t position;
        bool shown;
        int32_t top;
        int32_t bottom;
    };
    // Track 100 from y 10: the thumb is visible / (range + visible) of it, at least its caps and
    // 2 long (8), placed by the position over the travel left.
    const Case cases[] = {
        {200, 20, 0, true, 10, 19},     // 9 long
        {200, 20, 200, true, 101, 110}, // the end of the track
        {200, 20, 100, true, 56, 65},   // 45.5 + 10, rounded
        {100, 100, 50, true, 35, 85},   // half the track
        {2000, 1, 1000, true, 56, 64},  // the shortest thumb
        {0, 20, 0, false, 0, 120},      // nothing to scroll: no thumb
    };
    for (const Case& c : cases) {
        auto value = makeScrollValue(c.maximum, c.position);
        value->setVisibleSize(c.visible);
        auto bar = IPtr<UBitmapScrollBar>::adopt(
            new UBitmapScrollBar(URect(0, 0, 10, 120), collection_, UBitmapScrollBar::kVertical, value, true, 2, 4));
        const URect thumb = bar->computeThumb();
        EXPECT_EQ(bar->isThumbShown(), c.shown) << c.maximum << "/" << c.position;
        EXPECT_EQ(thumb.top, c.top) << c.maximum << "/" << c.position;
        EXPECT_EQ(thumb.bottom, c.bottom) << c.maximum << "/" << c.position;
    }
}

TEST_F(BitmapScrollBarTest, ButtonsTrackAndThumbAreDrawnFromTheCollection)
{
    UBitmapScrollBar* bar = placeVertical();
    // Value 100 of 200: the thumb lies from 56 to 65 (caps 3 at each end).
    EXPECT_EQ(pixelAt(bar, 5, 2), kFirstNormal);
    EXPECT_EQ(pixelAt(bar, 5, 115), kSecondNormal);
    EXPECT_EQ(pixelAt(bar, 5, 30), kTrack);
    EXPECT_EQ(pixelAt(bar, 5, 90), kTrack);
    EXPECT_EQ(pixelAt(bar, 5, 57), kThumbCap);
    EXPECT_EQ(pixelAt(bar, 5, 60), kThumbMiddle);
    EXPECT_EQ(pixelAt(bar, 5, 64), kThumbCap);
    value_->setEnabled(false);
    EXPECT_EQ(pixelAt(bar, 5, 60), kTrack) << "a disabled value shows no thumb";
}

TEST_F(BitmapScrollBarTest, AHeldEndButtonStepsAtOnceAfterHalfASecondAndThenEveryTwentieth)
{
    UBitmapScrollBar* bar = placeVertical();
    std::vector<int32_t> pressedParts;
    press(bar, UPoint(5, 115),
          {[&] { pressedParts.push_back(bar->getPressedPart()); }, wait(499), wait(1), wait(20), wait(5)});
    EXPECT_EQ(pressedParts, std::vector<int32_t>{UBitmapScrollBar::kSecondButton});
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{102, 104, 106})) << "at once, after 500 ms, after 20 more";
    EXPECT_EQ(bar->getPressedPart(), UBitmapScrollBar::kNoPart);
    EXPECT_EQ(value_->getInt(), 106);

    recorder_->edits.clear();
    press(bar, UPoint(5, 5));
    EXPECT_EQ(recorder_->edits, std::vector<int32_t>{104}) << "the first button steps back";
}

TEST_F(BitmapScrollBarTest, AClickInTheTrackPagesAndTheWindowHearsTheScroll)
{
    class Window : public UWindow
    {
    public:
        using UWindow::UWindow;
        int64_t notify(FMessage* message) override
        {
            heard.push_back(message->getId().text8());
            return UWindow::notify(message);
        }
        std::vector<std::string> heard;
    };
    window_->release();
    auto* window = new Window(URect(kWindowLeft, kWindowTop, kWindowLeft + 300, kWindowTop + 200), ConstString("test"));
    window_ = window;
    UBitmapScrollBar* bar = placeVertical();
    press(bar, UPoint(5, 90));
    press(bar, UPoint(5, 20));
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{110, 100}));
    std::vector<std::string> scrolls;
    for (const std::string& id : window->heard)
        if (id.find("Scroll") != std::string::npos)
            scrolls.push_back(id);
    EXPECT_EQ(scrolls, (std::vector<std::string>{"VerticalScroll", "ScrollDone", "VerticalScroll", "ScrollDone"}));
}

TEST_F(BitmapScrollBarTest, TheBarsWindowIsActiveWhileAPressTracksAndTheOtherOneAfterwards)
{
    class Window : public UWindow
    {
    public:
        using UWindow::UWindow;
        int64_t notify(FMessage* message) override
        {
            if (message->isId("ScrollDone"))
                activeAtEnd = UDesktop::instance()->getActiveWindow();
            return UWindow::notify(message);
        }
        UWindow* activeAtEnd = nullptr;
    };
    window_->release();
    auto* window = new Window(URect(kWindowLeft, kWindowTop, kWindowLeft + 300, kWindowTop + 200), ConstString("test"));
    window_ = window;
    UBitmapScrollBar* bar = placeVertical();
    IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(500, 200, 600, 300), ConstString("other")));
    ASSERT_TRUE(other->open());
    ASSERT_EQ(UDesktop::instance()->getActiveWindow(), other.get());
    // Pressed as in a window that the platform does not activate on a click.
    EXPECT_TRUE(bar->mouseDown(UPoint(5, 90)));
    EXPECT_EQ(recorder_->edits, std::vector<int32_t>{110});
    EXPECT_EQ(window->activeAtEnd, window);
    EXPECT_EQ(UDesktop::instance()->getActiveWindow(), other.get());
    EXPECT_TRUE(other->isActive());
    EXPECT_FALSE(window->isActive());
    other->close();
}

TEST_F(BitmapScrollBarTest, TheSizeRectangleTakesTheTracksThicknessAndANewSizeRedrawsTheBar)
{
    UBitmapScrollBar* bar = placeVertical();
    bar->setFrame(URect(20, 20, 60, 180), true);
    EXPECT_TRUE(bar->getSizeRect().equals(Rect(0, 0, 10, 160))) << "as wide as the track, as high as the frame";
    auto horizontal = IPtr<UBitmapScrollBar>::adopt(new UBitmapScrollBar(URect(0, 0, 140, 30), collection_, 0, nullptr, true, 2, 4));
    horizontal->setFrame(URect(0, 0, 160, 40), false);
    EXPECT_TRUE(horizontal->getSizeRect().equals(Rect(0, 0, 160, 10)));

    auto buttonsOnly = IPtr<UBitmapCollection>::adopt(new UBitmapCollection);
    IPtr<UDIBitmap> button = makeBitmap(10, 20, [](int32_t, int32_t) { return kFirstNormal; });
    button->addRef();
    ASSERT_TRUE(buttonsOnly->add(button.get(), ""));
    auto trackless = IPtr<UBitmapScrollBar>::adopt(
        new UBitmapScrollBar(URect(0, 0, 10, 120), buttonsOnly, UBitmapScrollBar::kVertical, nullptr, true, 2, 4));
    trackless->setFrame(URect(0, 0, 10, 100), false);
    EXPECT_EQ(trackless->getSizeRect().getWidth(), 0) << "a missing track bitmap counts as 0";

    // A new size marks the whole bar for drawing, also where its parent marks nothing.
    window_->redraw();
    auto* native = static_cast<HeadlessWindow*>(window_->getNativeWindow());
    ASSERT_TRUE(native->pendingUpdate().isEmpty());
    bar->setFrame(URect(20, 20, 30, 180), false);
    EXPECT_EQ(native->pendingUpdate().bounds(), Rect(20, 20, 30, 180));
}

TEST_F(BitmapScrollBarTest, DraggingTheThumbMovesTheValueByTheTravel)
{
    UBitmapScrollBar* bar = placeVertical();
    // Grabbed 4 below its top (56, the value's 45.5 rounded up): the grab maps back to 101; the
    // travel is 91 for a range of 200, and beyond it the value stops at its end.
    press(bar, UPoint(5, 60), {moveTo(bar, UPoint(5, 14)), moveTo(bar, UPoint(5, 118))});
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{101, 0, 200}));
    EXPECT_EQ(bar->getPressedPart(), UBitmapScrollBar::kNoPart);
}

// A value over all of int32: the range is kept to int32, the thumb stays on the track, and
// steps, pages and drags past the ends stop there.
TEST_F(BitmapScrollBarTest, AFullIntegerRangeStepsAndDragsWithinItsEnds)
{
    constexpr int32_t kLowest = std::numeric_limits<int32_t>::min();
    constexpr int32_t kHighest = std::numeric_limits<int32_t>::max();
    auto full = IPtr<UIntValue>::adopt(new UIntValue(kLowest, kHighest));
    full->setController(recorder_, 1, false);
    full->setImmediate(true);
    auto* bar = new UBitmapScrollBar(URect(20, 20, 50, 140), collection_, UBitmapScrollBar::kVertical, full, true, 2, 4);
    show(bar);
    EXPECT_EQ(bar->getRange(), kHighest);
    const int32_t line = bar->getLineStep();
    EXPECT_EQ(line, kHighest / 100) << "a track of 100";
    full->setInt(kHighest);
    URect thumb = bar->computeThumb();
    EXPECT_TRUE(bar->isThumbShown());
    EXPECT_EQ(thumb.bottom, 110) << "at the end of the track";
    press(bar, UPoint(5, 115));
    EXPECT_EQ(full->getInt(), kHighest) << "a line past the end";
    full->setInt(kLowest);
    thumb = bar->computeThumb();
    EXPECT_EQ(thumb.top, 10) << "at the start of the track";
    press(bar, UPoint(5, 5));
    EXPECT_EQ(full->getInt(), kLowest) << "a line before the start";
    press(bar, UPoint(5, 90));
    EXPECT_EQ(int64_t(full->getInt()), int64_t(kLowest) + bar->getPageStep());
    full->setInt(kLowest);
    thumb = bar->computeThumb();
    press(bar, UPoint(5, thumb.top + 2), {moveTo(bar, UPoint(5, 400))});
    EXPECT_EQ(full->getInt(), kHighest) << "dragged far past the end";
    full->setController(nullptr, 0, false);
}

TEST_F(BitmapScrollBarTest, TheWheelTurnsTheValueFinelyWithShift)
{
    UBitmapScrollBar* bar = placeVertical();
    FMessage turn("Wheel");
    turn.setFloat("Distance", -1.0);
    EXPECT_EQ(bar->notify(&turn), 1);
    EXPECT_EQ(value_->getInt(), 102) << "one notch down is a hundredth of the range";
    holdModifiers(UModifier::kShift);
    EXPECT_EQ(bar->notify(&turn), 1);
    EXPECT_EQ(value_->getInt(), 102) << "a fine notch is 0.4 of a step: no whole step";
    turn.setFloat("Distance", -5.0);
    bar->notify(&turn);
    EXPECT_EQ(value_->getInt(), 104);
    value_->setEnabled(false);
    bar->notify(&turn);
    EXPECT_EQ(value_->getInt(), 104);
}

TEST_F(BitmapScrollBarTest, AVerticalBarLeavesTheSidewaysWheelAlone)
{
    UBitmapScrollBar* bar = placeVertical();
    const int32_t before = value_->getInt();
    FMessage turn("Wheel");
    turn.setFloat("Distance", -5.0);
    turn.setInt("Axis", 2);
    bar->notify(&turn);
    EXPECT_EQ(value_->getInt(), before);
}

} // namespace
} // namespace vorn
