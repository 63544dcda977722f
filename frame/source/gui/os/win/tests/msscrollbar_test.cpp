// Tests of MsScrollBar: scroll information from the value, arrows, page areas and thumb driven
// by the mouse, the scroll codes, the gesture messages to the window and the disabled empty range.
#include "gui/os/win/msscrollbar.h"

#include "collect/fmessage.h"
#include "gui/view/ubaseview.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/os/win/tests/nativecontroltesting.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using nativetest::NamedControl;
using nativetest::NativeControlTest;
using controllertest::RecordingWindow;

// A vertical bar at (10, 20), 17 x 200 in the window: arrows of 17 pixels, a track of 166.
class ScrollBarTest : public NativeControlTest
{
protected:
    // Any style but 0 makes the upright bar, and 0 makes a lying one of 200 x 17 at the same
    // corner. Both members are overwritten by each call, so a test that adds several bars must
    // remove one before adding the next.
    MsScrollBar* addBar(UIntValue* value, uint32_t style = 1)
    {
        value_ = value;
        const URect frame = style ? URect(10, 20, 27, 220) : URect(10, 20, 210, 37);
        control_ = add("UScrollBar", frame, value, style);
        return control_->wrapper<MsScrollBar>();
    }
    // A point of the bar (bar client coordinates) in window coordinates.
    static Point at(int32_t x, int32_t y) { return Point(10 + x, 20 + y); }

    UIntValue* value_ = nullptr;
    NamedControl* control_ = nullptr;
};

// The position is the value itself, not its distance from the minimum: 40 in the range -10 to 90
// stays 40. With a page of 1 the maximum is 90 + 1 - 1 = 90.
TEST_F(ScrollBarTest, ScrollInformationComesFromTheValue)
{
    auto* value = new UIntValue(-10, 90);
    value->setInt(40);
    MsScrollBar* bar = addBar(value);
    EXPECT_TRUE(bar->isVertical());
    const MsScrollBar::ScrollInfo& info = bar->getScrollInfo();
    EXPECT_EQ(info.minimum, -10);
    EXPECT_EQ(info.maximum, 90) << "maximum + page - 1 with the page of 1";
    EXPECT_EQ(info.page, 1);
    EXPECT_EQ(info.position, 40);
    EXPECT_TRUE(bar->areArrowsEnabled());
    value->setInt(0);
    EXPECT_EQ(bar->getScrollInfo().position, 0);
}

// The upper arrow covers rows 0 to 16 and the lower one rows 183 to 199, so rows 5 and 195 hit
// them. The value goes 50, 49, 50, 51.
TEST_F(ScrollBarTest, ArrowsStepByOneLine)
{
    auto* value = new UIntValue(0, 100);
    value->setInt(50);
    MsScrollBar* bar = addBar(value);
    clickAt(at(8, 5));
    EXPECT_EQ(value->getInt(), 49);
    clickAt(at(8, 195));
    clickAt(at(8, 195));
    EXPECT_EQ(value->getInt(), 51);
    EXPECT_FALSE(bar->isTracking());
}

TEST_F(ScrollBarTest, APressWhoseWindowHidBeforeTheReleaseEndsTheGesture)
{
    const struct
    {
        const char* part;
        Point press;
        // An arrow steps on the press already, so the value is 49 before any release. Grabbing the
        // thumb changes nothing. At 50 of 100 the thumb has travelled 79 of its 158 pixels below
        // the arrow of 17, and 3 more is inside it.
        int32_t afterPress;
    } cases[] = {{"arrow", at(8, 5), 49}, {"thumb", at(8, 17 + 79 + 3), 50}};
    for (const auto& c : cases) {
        auto* value = new UIntValue(0, 100);
        value->setInt(50);
        MsScrollBar* bar = addBar(value);
        pressAt(c.press);
        ASSERT_EQ(value->getInt(), c.afterPress) << c.part;
        // The window hides while the bar is held: its capture ends and the release goes elsewhere.
        ASSERT_TRUE(window->hide());
        releaseAt(c.press);
        ASSERT_TRUE(window->show());
        moveTo(at(8, 100));
        EXPECT_FALSE(bar->isTracking()) << c.part;
        // While a gesture runs the bar does not follow its value. Taking over the 20 therefore
        // shows that the gesture has really ended, and the arrow click then steps from there to
        // 19.
        value->setInt(20);
        EXPECT_EQ(bar->getScrollInfo().position, 20) << c.part << ": the bar follows its value again";
        clickAt(at(8, 5));
        EXPECT_EQ(value->getInt(), 19) << c.part << ": the next click steps";
        window->removeView(control_);
        control_->release();
    }
}

// A click between an arrow and the thumb moves the value by 5, although the page in the scroll
// information is 1. The steps here are 50, 55, 50, 45.
TEST_F(ScrollBarTest, PageAreasStepByFiveBesideTheThumb)
{
    auto* value = new UIntValue(0, 100);
    value->setInt(50);
    MsScrollBar* bar = addBar(value);
    const Rect thumb = bar->thumbRect();
    ASSERT_FALSE(thumb.isEmpty());
    EXPECT_EQ(bar->partAt(Point(8, thumb.top - 3)), MsScrollBar::kPageAreaUp);
    clickAt(at(8, thumb.bottom + 10));
    EXPECT_EQ(value->getInt(), 55);
    // The thumb is asked for again before each click, because the click before has moved it.
    clickAt(at(8, bar->thumbRect().top - 3));
    clickAt(at(8, bar->thumbRect().top - 3));
    EXPECT_EQ(value->getInt(), 45);
}

TEST_F(ScrollBarTest, DraggingTheThumbTracksTheMouseAndKeepsTheEnd)
{
    auto* value = new UIntValue(0, 100);
    MsScrollBar* bar = addBar(value);
    const Rect thumb = bar->thumbRect();
    ASSERT_EQ(thumb.top, 17) << "position 0: the thumb at the top of the track";
    // The thumb's colour is taken before the press, to be compared after the release at the
    // thumb's old and new places.
    const uint32_t face = pixelOf(bar->getNativeWindow(), 8, thumb.top + 3);
    pressAt(at(8, thumb.top + 3));
    EXPECT_EQ(bar->partAt(Point(8, thumb.top + 3)), MsScrollBar::kThumb);
    // The thumb travels 158 pixels for 100 units: 79 pixels is half way.
    moveTo(at(8, thumb.top + 3 + 79));
    EXPECT_EQ(value->getInt(), 50);
    EXPECT_TRUE(bar->isTracking());
    // Row 400 is far below the bar, which is 200 high. The drag goes on outside the bar, and the
    // value stops at the end of its range.
    moveTo(at(8, 400));
    EXPECT_EQ(value->getInt(), 100) << "dragged past the end: the maximum";
    releaseAt(at(8, 400));
    EXPECT_EQ(value->getInt(), 100);
    EXPECT_FALSE(bar->isTracking());
    // At the maximum the thumb touches the lower arrow, which starts at row 200 - 17 = 183.
    EXPECT_EQ(bar->thumbRect().bottom, 200 - 17);
    EXPECT_EQ(pixelOf(bar->getNativeWindow(), 8, 200 - 17 - 3), face) << "the thumb is drawn at its new place";
    EXPECT_NE(pixelOf(bar->getNativeWindow(), 8, thumb.top + 3), face);
}

TEST_F(ScrollBarTest, ValueChangesDoNotMoveTheThumbWhileTracking)
{
    auto* value = new UIntValue(0, 100);
    MsScrollBar* bar = addBar(value);
    pressAt(at(8, bar->thumbRect().top + 2));
    // The mouse keeps its distance of 2 pixels from the thumb's top. Moving it by 16 of the 158
    // pixels is about 10 of the 100 units.
    moveTo(at(8, bar->thumbRect().top + 2 + 16));
    const int32_t dragged = bar->getScrollInfo().position;
    // A change from elsewhere during the drag must not pull the thumb away from the mouse. The bar
    // catches up with the value when the button is released.
    value->setInt(90);
    EXPECT_EQ(bar->getScrollInfo().position, dragged);
    releaseAt(at(8, bar->thumbRect().top + 2));
    EXPECT_EQ(bar->getScrollInfo().position, value->getInt()) << "refreshed when the gesture ends";
}

// The codes are sent straight to the handler, without the mouse. One line down from 70 would be
// 71, and the value itself keeps it at its maximum.
TEST_F(ScrollBarTest, TopAndBottomCodesGoToTheEndsOfTheRange)
{
    auto* value = new UIntValue(3, 70);
    value->setInt(20);
    MsScrollBar* bar = addBar(value);
    bar->handleScroll(MsScrollBar::kTop);
    EXPECT_EQ(value->getInt(), 3);
    bar->handleScroll(MsScrollBar::kBottom);
    EXPECT_EQ(value->getInt(), 70);
    bar->handleScroll(MsScrollBar::kLineDown);
    EXPECT_EQ(value->getInt(), 70) << "constrained by the value";
    bar->handleScroll(MsScrollBar::kEndScroll);
    EXPECT_FALSE(bar->isTracking());
}

// With minimum and maximum equal there is nothing to scroll: no thumb, and a click on the arrow
// starts no gesture. The information still has to hold the 5.
TEST_F(ScrollBarTest, EmptyRangeDisablesTheBarButKeepsItsInformation)
{
    auto* value = new UIntValue(5, 5);
    MsScrollBar* bar = addBar(value);
    EXPECT_FALSE(bar->areArrowsEnabled());
    EXPECT_EQ(bar->getScrollInfo().minimum, 5);
    EXPECT_EQ(bar->getScrollInfo().maximum, 5);
    EXPECT_EQ(bar->getScrollInfo().position, 5);
    EXPECT_TRUE(bar->thumbRect().isEmpty());
    clickAt(at(8, 195));
    EXPECT_EQ(value->getInt(), 5);
    EXPECT_FALSE(bar->isTracking());
    // Widening the range is enough to enable the bar again, although the value itself stays at 5.
    value->setMax(10);
    EXPECT_TRUE(bar->areArrowsEnabled());
}

// Column 195 is in the right arrow and steps from 0 to 1. The thumb is then still near the left
// end, so column 100 is in the page area beyond it and adds 5.
TEST_F(ScrollBarTest, HorizontalBarStepsAlongItsWidth)
{
    auto* value = new UIntValue(0, 100);
    MsScrollBar* bar = addBar(value, 0);
    EXPECT_FALSE(bar->isVertical());
    clickAt(at(195, 8));
    EXPECT_EQ(value->getInt(), 1);
    clickAt(at(100, 8));
    EXPECT_EQ(value->getInt(), 6);
}

TEST_F(ScrollBarTest, GestureIsAnnouncedToTheWindow)
{
    auto* recording = new RecordingWindow(URect(600, 200, 800, 400), ConstString("recording"));
    ASSERT_TRUE(recording->open());
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    // One value serves both bars in turn and is read after they are gone, so the test keeps its
    // own reference to it.
    value->setImmediate(true);
    for (uint32_t style : {1u, 0u}) {
        auto* control = new NamedControl("UScrollBar", URect(0, 0, 17, 100), ConstString(""), value.get(), style);
        recording->addView(control);
        // Drops anything recorded while the control was added, so that the list holds the messages
        // of the gesture alone.
        recording->messages.clear();
        auto* bar = control->wrapper<MsScrollBar>();
        bar->handleScroll(MsScrollBar::kLineDown);
        bar->handleScroll(MsScrollBar::kLineDown);
        bar->handleScroll(MsScrollBar::kEndScroll);
        // However many steps a gesture has, it is announced once at its start and once at its end.
        // Only the first message tells the direction. Two steps for each of the two bars leave the
        // value at 4.
        const std::vector<std::string> expected = {style ? "VerticalScroll" : "HorizontalScroll", "ScrollDone"};
        EXPECT_EQ(recording->messages, expected);
        recording->removeView(control);
        control->release();
    }
    EXPECT_EQ(value->getInt(), 4);
    recording->release();
}

// The search goes from the bar outwards through its enclosing views. At first only the outer one
// takes the focus, so its controller gets it. Once the inner one takes it too, that one is nearer
// and wins.
TEST_F(ScrollBarTest, ScrollingGivesTheFocusToTheFirstEnclosingTopViewThatTakesIt)
{
    // Plain objects are enough as controllers, since only their identity is compared.
    IPtr<FObject> outerController = IPtr<FObject>::adopt(new FObject);
    IPtr<FObject> innerController = IPtr<FObject>::adopt(new FObject);
    auto* outer = new UBaseView(URect(0, 0, 300, 250), 0, ConstString("outer"));
    outer->setController(outerController.get());
    outer->setTakesControllerFocus();
    // A top view that does not take the focus is passed over.
    auto* inner = new UBaseView(URect(0, 0, 200, 240), 0, ConstString("inner"));
    inner->setController(innerController.get());
    outer->addView(inner);
    window->addView(outer);
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setImmediate(true);
    auto* control = new NamedControl("UScrollBar", URect(10, 20, 27, 220), ConstString(""), value.get(), 1);
    inner->addView(control);
    auto* bar = control->wrapper<MsScrollBar>();
    ASSERT_NE(bar, nullptr);

    // A scroll that cannot move the value reports nothing and takes no focus.
    bar->handleScroll(MsScrollBar::kLineUp);
    EXPECT_EQ(window->getFocusController(), nullptr);
    bar->handleScroll(MsScrollBar::kLineDown);
    EXPECT_EQ(value->getInt(), 1);
    EXPECT_EQ(window->getFocusController(), static_cast<FUnknown*>(outerController.get()));

    // No end of scroll came in between, so this is still the same gesture: the focus is given on
    // each scroll that moves the value, not just on the first.
    inner->setTakesControllerFocus();
    bar->handleScroll(MsScrollBar::kLineDown);
    EXPECT_EQ(window->getFocusController(), static_cast<FUnknown*>(innerController.get()));
    bar->handleScroll(MsScrollBar::kEndScroll);
}

} // namespace

} // namespace vorn
