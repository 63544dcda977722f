// Tests of the desktop's screens: monitors and placement on one and two monitors, the largest
// document size, the mouse position, the parameter under the mouse and the access interface.
#include "gui/app/udesktop.h"

#include "base/classfactory.h"
#include "base/stringobject.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/udesktopaccess.h"
#include "gui/controls/utextdisplay.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/platforminfo.h"
#include "gui/values/ivalue.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using desktoptest::DesktopTest;

// The tests replace the monitors of the headless display with known ones, so the expected
// rectangles can be worked out by hand.
class DesktopScreens : public DesktopTest
{
protected:
    // The cast holds just while the headless backend supplies the display; with another backend it
    // would be wrong.
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    // A primary monitor at the origin and a second one to its right.
    void twoMonitors(int32_t primaryWidth = 1000)
    {
        OsMonitor primary;
        primary.rect = Rect(0, 0, primaryWidth, 800);
        // The work area is 40 pixels shorter than the monitor, so results show which of the two
        // rectangles was used. On the second monitor both are the same.
        primary.workArea = Rect(0, 0, primaryWidth, 760);
        primary.primary = true;
        OsMonitor second;
        second.rect = Rect(primaryWidth, 0, primaryWidth + 1200, 900);
        second.workArea = second.rect;
        display().setMonitors({primary, second});
    }
};

} // namespace

TEST_F(DesktopScreens, MonitorsAreFoundByIndexAndByPoint)
{
    twoMonitors();
    EXPECT_EQ(desktop->getMonitorCount(), 2);
    EXPECT_EQ(desktop->getPrimaryMonitor(), 0);
    URect rect;
    EXPECT_FALSE(desktop->getMonitorRect(-1, false, rect));
    EXPECT_FALSE(desktop->getMonitorRect(2, false, rect));
    // The flag asks for the work area, hence a height of 760 and not 800.
    ASSERT_TRUE(desktop->getMonitorRect(0, true, rect));
    EXPECT_EQ(rect, Rect(0, 0, 1000, 760));
    // Right and bottom edges belong to the next monitor or to none: x = 999 is on the first, 1000
    // on the second, 2200 on neither. (500, 800) is below the first monitor and gives -1, although
    // the virtual screen reaches down to 900.
    const struct
    {
        UPoint point;
        int32_t monitor;
    } cases[] = {
        {UPoint(0, 0), 0}, {UPoint(999, 799), 0}, {UPoint(1000, 0), 1}, {UPoint(2199, 899), 1},
        {UPoint(2200, 0), -1}, {UPoint(500, 800), -1}, {UPoint(-1, 5), -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(desktop->getMonitorAt(c.point), c.monitor) << c.point.x << "," << c.point.y;
}

TEST_F(DesktopScreens, FittingMovesARectangleIntoTheInsetMonitorWhenItFits)
{
    twoMonitors();
    // The inset is 10 on each side. In the second case the monitor ends at (2200, 900), so the 100
    // x 100 rectangle may reach (2190, 890) and moves to (2090, 790). In the third, 990 is more
    // than the 980 left, so the rectangle stays put.
    const struct
    {
        UPoint point;
        URect rect;
        bool answer;
        URect after;
    } cases[] = {
        {UPoint(10, 10), URect(-50, -20, 50, 80), true, URect(10, 10, 110, 110)},
        {UPoint(1500, 10), URect(2150, 850, 2250, 950), true, URect(2090, 790, 2190, 890)},
        {UPoint(10, 10), URect(0, 0, 990, 100), true, URect(0, 0, 990, 100)}, // wider than the inset monitor
        {UPoint(5000, 10), URect(-50, -20, 50, 80), false, URect(-50, -20, 50, 80)},
    };
    for (const auto& c : cases) {
        URect rect = c.rect;
        // The answer tells whether the point lies on a monitor, not whether the rectangle was
        // moved: the third case is true without a change.
        EXPECT_EQ(desktop->fitRectToMonitor(c.point, rect, 10), c.answer);
        EXPECT_EQ(rect, c.after);
    }
}

TEST_F(DesktopScreens, LargestDocumentSizeKeepsToThePrimaryMonitorUnlessThatLeavesTooLittle)
{
    Rect insets;
    // The frame insets are asked from the platform, so the sizes expected below do not depend on
    // fixed frame widths.
    ASSERT_TRUE(PlatformInfo::instance()->getFrameInsets(0, 0xFD, insets));
    const int32_t framesWide = insets.left + insets.right;
    const int32_t framesHigh = insets.top + insets.bottom;
    twoMonitors(1000);
    EXPECT_EQ(desktop->getMainScreenRect(), Rect(0, 0, 2200, 900)) << "no main frame: the virtual screen";
    // The height starts from the monitor's full 800, not from the work area's 760.
    EXPECT_EQ(desktop->getMaxDocumentSize(), Rect(0, 0, 1000 - framesWide, 800 - framesHigh));

    // The main frame overlaps the primary monitor by 80 pixels only: the whole main area.
    twoMonitors(1000);
    UWindow* frame = openWindow(920, 0);
    frame->setPosition(UPoint(920, 0));
    // The frame spans 920 to 1520 and the primary monitor ends at 1000, which leaves the overlap
    // of 80.
    frame->setSize(UPoint(600, 500));
    desktop->setMainWindow(frame);
    const Rect main = desktop->getMainScreenRect();
    ASSERT_EQ(main, frame->getFrameRect());
    EXPECT_EQ(desktop->getMaxDocumentSize(),
              Rect(0, 0, main.getWidth() - framesWide, main.getHeight() - framesHigh));
    // The desktop lets go of the main window before that window is released.
    desktop->setMainWindow(nullptr);
    closeAndRelease({frame});
}

TEST_F(DesktopScreens, CentringFollowsTheMouseMonitorOrTheMainArea)
{
    OsMonitor only;
    only.rect = Rect(0, 0, 800, 600);
    only.workArea = only.rect;
    only.primary = true;
    display().setMonitors({only});
    URect rect(0, 0, 100, 50);
    desktop->centerOnMouseMonitor(rect);
    // The centre of an 800 x 600 monitor is (400, 300); half of 100 x 50 to each side gives 350 to
    // 450 and 275 to 325.
    EXPECT_EQ(rect, Rect(350, 275, 450, 325));

    twoMonitors();
    display().warpPointer(Point(1600, 100));
    rect = URect(0, 0, 100, 50);
    desktop->centerOnMouseMonitor(rect);
    EXPECT_EQ(rect, Rect(1550, 425, 1650, 475));
    display().warpPointer(Point(5000, 5000));
    rect = URect(0, 0, 100, 50);
    desktop->centerOnMouseMonitor(rect);
    // The primary monitor's centre is (500, 400), taken from its full height. The work area would
    // have put the top at 355 and not at 375.
    EXPECT_EQ(rect, Rect(450, 375, 550, 425)) << "off every monitor: the primary one";
}

TEST_F(DesktopScreens, ScreenBoundsAreTheVirtualScreen)
{
    twoMonitors();
    // The width is 1000 + 1200, and the height is that of the taller second monitor.
    EXPECT_EQ(desktop->getScreenBounds(), Rect(0, 0, 2200, 900));
    EXPECT_EQ(desktop->getSizeRect(), Rect(0, 0, 2200, 900));
    IPtr<UDesktop> made = IPtr<UDesktop>::adopt(new UDesktop());
    EXPECT_EQ(made->getFrameRect(), Rect(0, 0, 2200, 900)) << "a new desktop reads the screens at once";
}

TEST_F(DesktopScreens, ParameterUnderTheMouseComesAsAProxyThroughTheAccessInterface)
{
    UWindow* window = openWindow(200, 0);
    auto* value = new UIntValue(0, 10);
    value->setInt(3);
    // A display: its clicks edit nothing, so only the search without the hit test finds it.
    auto* shown = new UTextDisplay(URect(10, 10, 60, 30), 0, value, ConstString("Level"), 0);
    // The test gives up its own reference, and the display keeps the value alive. The plain
    // pointer is used again below, which is fine until the window is closed.
    value->release();
    window->addView(shown);

    FUnknown* made = ClassFactory::instance()->createInstance(IDesktopAccess::secondIid().data());
    ASSERT_NE(made, nullptr);
    auto access = IPtr<IDesktopAccess>::adopt(static_cast<IDesktopAccess*>(made));
    // The class factory makes the access object under each of the interface's three ids, the
    // second having been used above.
    for (const FUID* id : {&IDesktopAccess::iid(), &IDesktopAccess::thirdIid()}) {
        auto other = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstance(id->data()));
        EXPECT_TRUE(other);
    }
    EXPECT_EQ(access->getFrontDocumentWindow(), static_cast<FUnknown*>(window->asWindowInterface()));
    EXPECT_EQ(access->getFrontPanel(), nullptr);

    IValue2* slot = nullptr;
    EXPECT_EQ(access->findValueUnderMouse(&slot, nullptr), kResultFalse) << "the mouse is over no window";
    const Rect frame = window->getFrameRect();
    // The point is (20, 15) within the window, inside the display's rectangle from (10, 10) to
    // (60, 30).
    display().injectMouseMove(Point(frame.left + 20, frame.top + 15));
    ASSERT_EQ(desktop->getHoverWindow(), window);
    int32_t x = 0, y = 0;
    ASSERT_EQ(access->getMousePosition(x, y), kResultOk);
    EXPECT_EQ(x, frame.left + 20);
    EXPECT_EQ(y, frame.top + 15);

    EXPECT_EQ(access->getValueUnderMouse(), nullptr) << "with the hit test a display gives nothing";
    // The slot starts with a pointer that must not be used, so a call that failed to overwrite it
    // would show up.
    slot = reinterpret_cast<IValue2*>(uintptr_t(1));
    auto name = IPtr<StringObject>::adopt(new StringObject);
    ASSERT_EQ(access->findValueUnderMouse(&slot, name.get()), kResultOk);
    ASSERT_NE(slot, nullptr);
    auto proxy = IPtr<IValue2>::adopt(slot);
    EXPECT_EQ(proxy->getInt(), 3) << "the proxy mirrors the parameter";
    // The change is made after the proxy was handed out, so the proxy has to follow the parameter
    // and not hold a copy of its value.
    value->setInt(7);
    EXPECT_EQ(proxy->getInt(), 7);
    EXPECT_FALSE(String(name->getText16()).isEmpty());

    EXPECT_EQ(access->setMousePosition(5, 6), kResultOk);
    EXPECT_EQ(display().mousePosition(), Point(5, 6));
    // The proxy is let go before the window is closed, as closing ends the life of the display
    // that holds the parameter.
    proxy.reset();
    closeAndRelease({window});
}

TEST_F(DesktopScreens, WithoutADesktopTheAccessCannotBeMade)
{
    desktop->release();
    desktop = nullptr;
    EXPECT_EQ(ClassFactory::instance()->createInstance(IDesktopAccess::iid().data()), nullptr);
    // A new desktop takes the place of the released one, so the fixture's tear-down finds one
    // again.
    desktop = new UDesktop();
}

} // namespace vorn
