// Tests of the activation while a control tracks the mouse: the control's window is the active
// one during the drag and the window active before gets the activation back afterwards.
#include "gui/controls/uactivewindowsaver.h"

#include "gui/app/udesktop.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/uknob.h"
#include "gui/controls/uslider.h"
#include "gui/controls/uvaluebox.h"
#include "gui/values/unumericvalue.h"
#include "gui/view/useparatorview.h"
#include "gui/view/usizehandle.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {
namespace {

// Checks which window the desktop holds as active before, during and after a mouse drag on a
// control. place builds the control for a Tracker value and gives the point to press; press then
// runs a step while the button is still down, and that step records the state for the checks
// afterwards. Because the platform does not activate the test window, finding it active during a
// drag is the control's work. Further tests cover no window active before, a view without a
// window, and a window closed or a control removed in mid-drag.
enum class Tracker
{
    kSeparator,
    kSizeHandle,
    kModalSlider,
    kSlider,
    kKnob,
    kValueBoxDrag,
};

// The test window is one that the platform does not activate, on a click or when shown, so
// that only the controls make it the active one.
class TrackingActivation : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // Set before the window is first opened, so that opening it does not activate it either.
        window_->setStyleFlags(window_->getStyleFlags() | UWindow::kNeverActivate);
    }
    void TearDown() override
    {
        // The mouse mode is static and place changes it for the value box, so it is put back for
        // the tests that follow.
        UValueBox::setMouseMode(UValueBox::kTextInputOnClick);
        ControlTest::TearDown();
    }
    // Places the control in the test window; the point is where it is pressed.
    UView* place(Tracker kind, UPoint& point)
    {
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
        UView* view = nullptr;
        switch (kind) {
        case Tracker::kSeparator: {
            // The separator needs two neighbours in a common parent. This case shows that parent
            // and returns early, as the show at the end would add the separator a second time.
            auto* parent = new UView(URect(0, 0, 200, 100), ConstString(""));
            auto* a = new UView(URect(0, 0, 100, 100), ConstString(""));
            auto* b = new UView(URect(100, 0, 200, 100), ConstString(""));
            parent->addView(a);
            parent->addView(b);
            view = new USeparatorView(a, b, USeparatorView::kUpdate, nullptr);
            parent->addView(view);
            show(parent);
            // Like the other points, this one is local to the returned view, not to its parent.
            point = UPoint(2, 50);
            return view;
        }
        case Tracker::kSizeHandle:
            // Fills the lower right corner of the 300 by 200 window; the point lands at (285, 185)
            // in it.
            view = new USizeHandle(URect(280, 180, 300, 200), 1, 1);
            point = UPoint(5, 5);
            break;
        case Tracker::kModalSlider:
        case Tracker::kSlider: {
            auto* slider = new USlider(URect(10, 10, 126, 30), USlider::kHorizontal, value_);
            // The two slider cases differ in this setting alone.
            slider->setModalTracking(kind == Tracker::kModalSlider);
            view = slider;
            point = UPoint(50, 10);
            break;
        }
        case Tracker::kKnob:
            view = new UKnob(URect(50, 50, 150, 150), 0, value_);
            point = UPoint(50, 50);
            break;
        case Tracker::kValueBoxDrag:
            // Makes the press begin a drag; it has to be set before the test presses.
            UValueBox::setMouseMode(UValueBox::kStepOnDrag);
            view = new UValueBox(URect(20, 20, 120, 40), 0, value_, ConstString(""), -1);
            point = UPoint(30, 10);
            break;
        }
        show(view);
        return view;
    }

    IPtr<UIntValue> value_;
};

class EveryTracker : public TrackingActivation, public ::testing::WithParamInterface<Tracker>
{
};

TEST_P(EveryTracker, TheControlsWindowIsActiveDuringTheDragAndTheOtherOneAfterwards)
{
    UDesktop* desktop = UDesktop::instance();
    UPoint point;
    UView* view = place(GetParam(), point);
    IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(500, 200, 600, 300), ConstString("other")));
    ASSERT_TRUE(other->open());
    // Opening activates an ordinary window, and this is the state the drag has to restore.
    ASSERT_EQ(desktop->getActiveWindow(), other.get());
    // Both variables start with values that fail the checks below, so a step that did not run is
    // noticed.
    UWindow* during = nullptr;
    bool otherActiveDuring = true;
    press(view, point, {[&] {
              during = desktop->getActiveWindow();
              otherActiveDuring = other->isActive();
          }});
    // The desktop's record and the windows' own state are checked separately, since one could
    // change without the other.
    EXPECT_EQ(during, window_);
    EXPECT_FALSE(otherActiveDuring) << "the window active before heard that it lost the activation";
    EXPECT_EQ(desktop->getActiveWindow(), other.get());
    EXPECT_TRUE(other->isActive());
    EXPECT_FALSE(window_->isActive());
    other->close();
}

std::string trackerName(const ::testing::TestParamInfo<Tracker>& info)
{
    // Indexed by the enum's value, so the order has to match Tracker: kKnob is 4 and gives "Knob".
    static const char* const names[] = {"Separator", "SizeHandle", "ModalSlider", "Slider", "Knob", "ValueBoxDrag"};
    return names[int(info.param)];
}

// A new Tracker value is not picked up by itself: it needs an entry here, a name above and a case
// in place.
INSTANTIATE_TEST_SUITE_P(Controls, EveryTracker,
                         ::testing::Values(Tracker::kSeparator, Tracker::kSizeHandle, Tracker::kModalSlider,
                                           Tracker::kSlider, Tracker::kKnob, Tracker::kValueBoxDrag),
                         trackerName);

TEST_F(TrackingActivation, WithNoWindowActiveBeforeTheControlsWindowLosesTheActivationAfterwards)
{
    UDesktop* desktop = UDesktop::instance();
    UPoint point;
    UView* view = place(Tracker::kModalSlider, point);
    // No active window is a state to restore like any other: null is expected back after the drag.
    desktop->setActiveWindow(nullptr);
    ASSERT_EQ(desktop->getActiveWindow(), nullptr);
    UWindow* during = nullptr;
    press(view, point, {[&] { during = desktop->getActiveWindow(); }});
    EXPECT_EQ(during, window_);
    EXPECT_EQ(desktop->getActiveWindow(), nullptr);
    EXPECT_FALSE(window_->isActive());
}

TEST_F(TrackingActivation, AControlWithoutAWindowLeavesTheActiveWindowAlone)
{
    UDesktop* desktop = UDesktop::instance();
    ASSERT_TRUE(window_->open());
    // Opening alone does not activate this window, because of the flag set in SetUp.
    desktop->setActiveWindow(window_);
    ASSERT_EQ(desktop->getActiveWindow(), window_);
    auto loose = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("loose")));
    {
        // The view was not added to a window. The activation is checked while the saver lives and
        // again after its destructor has run.
        UActiveWindowSaver saver(loose.get());
        EXPECT_EQ(desktop->getActiveWindow(), window_);
    }
    EXPECT_EQ(desktop->getActiveWindow(), window_);
}

TEST_F(TrackingActivation, AWindowClosedDuringTheDragIsNotGivenBack)
{
    UDesktop* desktop = UDesktop::instance();
    UPoint point;
    UView* view = place(Tracker::kModalSlider, point);
    IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(500, 200, 600, 300), ConstString("other")));
    ASSERT_TRUE(other->open());
    ASSERT_EQ(desktop->getActiveWindow(), other.get());
    // The test's own reference keeps the object alive, so at the end of the drag the earlier
    // window is closed but not destroyed. The activation then stays with the control's window.
    press(view, point, {[&] { other->close(); }});
    EXPECT_EQ(desktop->getActiveWindow(), window_);
    EXPECT_TRUE(window_->isActive());
}

TEST_F(TrackingActivation, RemovingAKnobDuringItsDragGivesTheActivationBack)
{
    UDesktop* desktop = UDesktop::instance();
    UPoint point;
    auto* knob = static_cast<UKnob*>(place(Tracker::kKnob, point));
    IPtr<UWindow> other = IPtr<UWindow>::adopt(new UWindow(URect(500, 200, 600, 300), ConstString("other")));
    ASSERT_TRUE(other->open());
    // Without steps and without the release, press returns while the knob is still dragging.
    press(knob, point, {}, false);
    ASSERT_TRUE(knob->isDragging());
    ASSERT_EQ(desktop->getActiveWindow(), window_);
    ASSERT_TRUE(window_->removeView(knob));
    EXPECT_EQ(desktop->getActiveWindow(), other.get());
    EXPECT_TRUE(other->isActive());
    // removeView leaves us the reference that show had handed to the window.
    knob->release();
    // The button is still down on the display from the press above, so it is let go before the
    // test ends.
    display().injectMouseButton(display().mousePosition(), OsButton::kLeft, false);
    other->close();
}

} // namespace
} // namespace vorn
