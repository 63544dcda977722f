// Tests of a window's own mouse handling on the headless display: right clicks with the
// "RightMouseClick" message and the context menu, and dragging a window by its background.
#include "gui/app/uwindow.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/os/keytable.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// A view that counts its presses, with the controller's modifiers at the last one, and the
// context-menu walks that reach it; it builds no menu (it answers -1), so no popup runs.
class ClickView : public UView
{
public:
    ClickView(const URect& frame, bool ownRightClicks) : UView(frame, ConstString("click"))
    {
        setFlag(kSecondaryMouseDown, ownRightClicks);
    }
    bool mouseDown(const UPoint&) override
    {
        ++presses;
        modifiersAtPress = UController::instance()->getModifiers();
        return true;
    }
    int64_t notify(FMessage* message) override
    {
        if (message->isId("ContextMenu")) {
            ++contextMenus;
            return -1;
        }
        return UView::notify(message);
    }
    int presses = 0;
    uint32_t modifiersAtPress = 0;
    int contextMenus = 0;
};

// Records "RightMouseClick" with its arguments and answers as told.
class RightClickController : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("RightMouseClick"))
            return 0;
        ++calls;
        window = message->getObject("Window");
        mouseView = message->getObject("MouseView");
        if (auto* point = dynamic_cast<UPoint*>(message->getObject("Position")))
            position = *point;
        return answer;
    }
    int64_t answer = 0;
    int calls = 0;
    CmObject* window = nullptr;
    CmObject* mouseView = nullptr;
    UPoint position;
};

// A window whose own press handling takes every press.
class OwnPressesWindow : public UWindow
{
public:
    using UWindow::UWindow;
    bool mouseDown(const UPoint&) override
    {
        ++presses;
        return true;
    }
    int presses = 0;
};

// A window at screen (100, 200) with a client area of 300 x 200 and the given style.
class WindowMouseTest : public ControllerTest
{
protected:
    void open(uint32_t style)
    {
        window_ = new UWindow(URect(100, 200, 400, 400), style, ConstString("mouse"));
        ASSERT_TRUE(window_->open());
    }
    void TearDown() override
    {
        if (window_) {
            window_->close();
            window_->release();
        }
    }
    ClickView* add(const URect& frame, bool ownRightClicks)
    {
        auto* view = new ClickView(frame, ownRightClicks);
        window_->addView(view);
        return view;
    }
    static Point screen(int32_t x, int32_t y) { return Point(100 + x, 200 + y); }
    void press(Point at, uint32_t button, bool down) { display().injectMouseButton(at, button, down); }
    // Moves the mouse to the point and clicks the right button there.
    void rightClickAt(Point at)
    {
        display().injectMouseMove(at);
        press(at, OsButton::kRight, true);
        press(at, OsButton::kRight, false);
    }

    UWindow* window_ = nullptr;
};

} // namespace

TEST_F(WindowMouseTest, ARightClickAsksTheControllerFirstAndItsAnswerOneKeepsTheMenuAway)
{
    open(0);
    ClickView* view = add(URect(10, 10, 110, 110), false);
    auto* controller = new RightClickController;
    window_->setController(controller);
    struct Case
    {
        int64_t answer;
        int contextMenus;
    };
    const Case cases[] = {{1, 0}, {0, 1}};
    for (const Case& c : cases) {
        controller->answer = c.answer;
        controller->calls = 0;
        view->contextMenus = 0;
        rightClickAt(screen(30, 40));
        EXPECT_EQ(controller->calls, 1) << "answer " << c.answer;
        EXPECT_EQ(controller->window, window_);
        EXPECT_EQ(controller->mouseView, view) << "the innermost view under the point";
        EXPECT_EQ(controller->position, UPoint(30, 40)) << "the client point";
        EXPECT_EQ(view->contextMenus, c.contextMenus) << "answer " << c.answer;
        EXPECT_EQ(view->presses, 0) << "a view without the right-click bit is not pressed";
    }
    window_->setController(nullptr);
    controller->release();
}

TEST_F(WindowMouseTest, AViewThatTakesRightClicksGetsThePressAndNoMessageIsSent)
{
    open(0);
    ClickView* view = add(URect(10, 10, 110, 110), true);
    auto* controller = new RightClickController;
    window_->setController(controller);
    rightClickAt(screen(30, 40));
    EXPECT_EQ(view->presses, 1);
    EXPECT_EQ(controller->calls, 0);
    EXPECT_EQ(view->contextMenus, 0);
    window_->setController(nullptr);
    controller->release();
}

TEST_F(WindowMouseTest, WithoutControllerARightClickOffersTheContextMenuOfTheViewUnderIt)
{
    open(0);
    ClickView* view = add(URect(10, 10, 110, 110), false);
    rightClickAt(screen(30, 40));
    EXPECT_EQ(view->contextMenus, 1);
}

TEST_F(WindowMouseTest, DraggingTheBackgroundMovesTheWindowByTheMouseMovementUntilTheRelease)
{
    open(UWindow::kDragByBackground);
    ClickView* view = add(URect(200, 100, 250, 150), false);
    const URect start(window_->getFrameRect());
    display().injectMouseMove(screen(20, 30));
    press(screen(20, 30), OsButton::kLeft, true);
    EXPECT_TRUE(window_->isDragging());
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), window_) << "the window holds the mouse";
    display().injectMouseMove(Point(100 + 20 + 35, 200 + 30 + 12));
    EXPECT_EQ(window_->getFrameRect().left, start.left + 35);
    EXPECT_EQ(window_->getFrameRect().top, start.top + 12);
    // Far outside the window, where the release also lands.
    display().injectMouseMove(Point(900, 700));
    const URect moved(window_->getFrameRect());
    EXPECT_EQ(moved.left - start.left, 900 - (100 + 20));
    EXPECT_EQ(moved.top - start.top, 700 - (200 + 30));
    press(Point(900, 700), OsButton::kLeft, false);
    EXPECT_FALSE(window_->isDragging());
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr);
    display().injectMouseMove(Point(950, 750));
    EXPECT_EQ(window_->getFrameRect().left, moved.left) << "no drag after the release";
    EXPECT_EQ(view->presses, 0);
}

TEST_F(WindowMouseTest, APressAViewTakesOrAWindowWithoutTheStyleStartsNoDrag)
{
    const uint32_t styles[] = {UWindow::kDragByBackground, 0};
    for (uint32_t style : styles) {
        open(style);
        ClickView* view = add(URect(10, 10, 110, 110), false);
        const Point at = style ? screen(30, 40) : screen(200, 150);
        display().injectMouseMove(at);
        press(at, OsButton::kLeft, true);
        EXPECT_FALSE(window_->isDragging()) << "style " << style;
        press(at, OsButton::kLeft, false);
        EXPECT_EQ(view->presses, style ? 1 : 0);
        window_->close();
        window_->release();
        window_ = nullptr;
    }
}

TEST_F(WindowMouseTest, AWindowThatTakesItsPressesItselfSeesRightClicksFirstAndIsNotDragged)
{
    auto* own = new OwnPressesWindow(URect(100, 200, 400, 400), UWindow::kDragByBackground, ConstString("own"));
    window_ = own;
    ASSERT_TRUE(window_->open());
    auto* controller = new RightClickController;
    window_->setController(controller);
    rightClickAt(screen(30, 40));
    EXPECT_EQ(own->presses, 1);
    EXPECT_EQ(controller->calls, 0);
    press(screen(30, 40), OsButton::kLeft, true);
    EXPECT_EQ(own->presses, 2);
    EXPECT_FALSE(window_->isDragging()) << "the press was taken";
    press(screen(30, 40), OsButton::kLeft, false);
    window_->setController(nullptr);
    controller->release();
}

TEST_F(WindowMouseTest, EndWindowDragStopsTheFollowing)
{
    open(UWindow::kDragByBackground);
    display().injectMouseMove(screen(20, 30));
    press(screen(20, 30), OsButton::kLeft, true);
    ASSERT_TRUE(window_->isDragging());
    window_->endWindowDrag();
    const URect stopped(window_->getFrameRect());
    display().injectMouseMove(screen(80, 90));
    EXPECT_EQ(window_->getFrameRect(), stopped);
    EXPECT_EQ(UDesktop::instance()->getCaptureWindow(), nullptr);
    press(screen(80, 90), OsButton::kLeft, false);
}

TEST_F(WindowMouseTest, APressAndItsReleaseRecordTheModifiersTheirEventsCarry)
{
    // The controller's state may be stale: a key released in another component's window or
    // while the program had no focus never reached it.
    open(0);
    ClickView* view = add(URect(10, 10, 110, 110), false);
    struct Case
    {
        uint8_t heldKey; // 0: none
        uint32_t stale;
        uint32_t expected;
    };
    const Case cases[] = {{0, UModifier::kShift, 0},
                          {OsVirtualKey::kShift, 0, UModifier::kShift},
                          {OsVirtualKey::kControl, UModifier::kShift | UModifier::kAlt, UModifier::kCtrl}};
    for (const Case& c : cases) {
        if (c.heldKey)
            display().injectKey(c.heldKey, true);
        display().injectMouseMove(screen(30, 40));
        controller().setModifiers(c.stale);
        press(screen(30, 40), OsButton::kLeft, true);
        EXPECT_EQ(view->modifiersAtPress, c.expected) << "key " << int(c.heldKey);
        controller().setModifiers(c.stale);
        press(screen(30, 40), OsButton::kLeft, false);
        EXPECT_EQ(controller().getModifiers(), c.expected) << "after the release, key " << int(c.heldKey);
        if (c.heldKey)
            display().injectKey(c.heldKey, false);
    }
}

} // namespace vorn
