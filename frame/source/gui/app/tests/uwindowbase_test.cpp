// Tests of the window base: the main view and the context-menu key, style changes once the
// native window exists, child windows following their parent's minimising, the restored place
// of a maximised document window, the child views' states kept across openings, the end of the
// only-repaint window and redraws asked for while the window paints.
#include "gui/app/uwindow.h"

#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/ukeycode.h"
#include "gui/menus/umenu.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/osmenu.h"
#include "storage/fdefaultpool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace vorn {
namespace {

using desktoptest::DesktopTest;
using desktoptest::TestWindow;

// A view that offers one item in its context menu.
class MenuView : public UView
{
public:
    explicit MenuView(const URect& frame) : UView(frame, ConstString("menu view")) {}
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("ContextMenu"))
            return UView::notify(message);
        ++asked;
        static_cast<UMenu*>(message->getObject("Menu"))->appendItem(u"Properties", 1, this);
        return 0;
    }
    int asked = 0;
};

// A view whose state (one number) is kept with its window's state.
class KeptView : public UView
{
public:
    explicit KeptView(const URect& frame) : UView(frame, ConstString("kept")) { setFlag(kStoreState, true); }
    bool store(FAttributes& attributes) const override
    {
        attributes.setInt("Value", value);
        return true;
    }
    bool restore(const FAttributes& attributes) override
    {
        int32_t read = 0;
        if (!attributes.getInt32("Value", read))
            return false;
        value = read;
        return true;
    }
    int32_t value = 0;
};

// Asks once, while it draws, for all of itself to be painted at once, and notes for each of its
// drawings how many of its drawings were under way when it began.
class RedrawingView : public UView
{
public:
    explicit RedrawingView(const URect& frame) : UView(frame, ConstString("redrawing")) {}
    bool drawContent(const URect&) override
    {
        depths.push_back(depth_);
        ++depth_;
        if (askOnce) {
            askOnce = false;
            updateRect(URect(0, 0, getWidth(), getHeight()));
        }
        --depth_;
        return true;
    }
    bool askOnce = false;
    std::vector<int> depths;

private:
    int depth_ = 0;
};

class WindowBaseTest : public DesktopTest
{
protected:
    void TearDown() override
    {
        osSetMenuIdleHandler({});
        UWindow::setChildrenFollowMinimize(false);
        FDefaultPool::instance().removeSection(kSection, 0);
        DesktopTest::TearDown();
    }
    static HeadlessDisplay& headless() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }
    static UKeyCode appKey()
    {
        UKeyCode key;
        key.type = UKeyType::kAppKey;
        return key;
    }
    static constexpr const char* kSection = "WindowBaseTestWindow";
};

TEST_F(WindowBaseTest, TheContextMenuKeyPopsUpTheMainViewsMenuAtTheView)
{
    TestWindow* window = openWindow(0, 1);
    auto* view = new MenuView(URect(20, 30, 60, 50));
    window->addView(view);
    // Without a main view the window's own menu is asked, which offers nothing.
    EXPECT_FALSE(window->keyDown(appKey()));
    EXPECT_EQ(view->asked, 0);

    window->setMainView(view);
    EXPECT_TRUE(window->isMainView(view));
    headless().injectMouseMove(Point(90, 70));
    Rect shownAt;
    bool shown = false;
    osSetMenuIdleHandler([&] {
        if (!shown)
            shownAt = headless().focusWindow()->clientRect();
        shown = true;
        headless().injectKey(0x1B, true);
    });
    EXPECT_TRUE(window->keyDown(appKey()));
    EXPECT_TRUE(shown);
    EXPECT_EQ(view->asked, 1);
    // At the view's corner on the screen, not at the mouse.
    const Point corner = window->clientToScreen(Point(20, 30));
    EXPECT_EQ(shownAt.left, corner.x);
    EXPECT_EQ(shownAt.top, corner.y);
    closeAndRelease({window});
}

TEST_F(WindowBaseTest, AMainViewLeavingTheWindowIsForgotten)
{
    TestWindow* window = openWindow(0, 1);
    auto* holder = new UView(URect(0, 0, 80, 60), ConstString("holder"));
    auto* view = new MenuView(URect(5, 5, 40, 40));
    holder->addView(view);
    window->addView(holder);
    window->setMainView(view);
    // The main view leaves with its parent.
    ASSERT_TRUE(window->removeView(holder));
    // removeView hands the window's reference back.
    IPtr<UView> removed = IPtr<UView>::adopt(holder);
    EXPECT_EQ(window->getMainView(), nullptr);
    EXPECT_FALSE(window->keyDown(appKey()));
    EXPECT_EQ(view->asked, 0);
    closeAndRelease({window});
}

TEST_F(WindowBaseTest, OnlyTheMaximiseBitChangesOnceTheNativeWindowExists)
{
    auto* window = new TestWindow(URect(0, 0, 100, 80), 1);
    window->setStyleFlag(UWindow::kResizable, true);
    EXPECT_EQ(window->getStyleFlags(), uint32_t(UWindow::kResizable));
    ASSERT_TRUE(window->open());
    window->setStyleFlag(UWindow::kResizable, false);
    window->setStyleFlag(UWindow::kTopmost, true);
    EXPECT_EQ(window->getStyleFlags(), uint32_t(UWindow::kResizable)) << "fixed once the native window exists";
    const uint32_t nativeBefore = window->getNativeWindow()->style();
    window->setStyleFlag(UWindow::kMaximizable, true);
    EXPECT_EQ(window->getStyleFlags(), uint32_t(UWindow::kResizable | UWindow::kMaximizable));
    EXPECT_EQ(window->getNativeWindow()->style(), nativeBefore | OsWindowStyle::kMaximizeBox);
    window->setStyleFlag(UWindow::kMaximizable, false);
    EXPECT_EQ(window->getNativeWindow()->style() & OsWindowStyle::kMaximizeBox, 0u);
    closeAndRelease({window});
}

TEST_F(WindowBaseTest, ChildWindowsFollowTheirParentsMinimising)
{
    struct Case
    {
        bool switchOn;
        // The size states of the plain child and of the child with the minimise caption after
        // the parent was minimised, and after it was restored.
        int32_t plainMinimised, captionMinimised, plainRestored, captionRestored;
    };
    const int32_t normal = UWindow::kRestored, small = UWindow::kMinimized;
    const Case cases[] = {
        {false, small, small, normal, small},
        {true, small, small, normal, normal},
    };
    for (const Case& c : cases) {
        UWindow::setChildrenFollowMinimize(c.switchOn);
        TestWindow* parent = openWindow(0, 0);
        TestWindow* plain = openWindow(200, 1);
        TestWindow* caption = openWindow(400, 1);
        caption->setStyleFlags(UWindow::kMinimizeCaption);
        parent->addChildWindow(plain);
        parent->addChildWindow(caption);
        // Without the switch minimising passes the children by: they are minimised by hand, to
        // see which of them restoring brings back.
        if (!c.switchOn) {
            plain->setSizeState(UWindow::kMinimized);
            caption->setSizeState(UWindow::kMinimized);
        }

        parent->onSizeStateChanged(UWindow::kMinimized);
        EXPECT_EQ(plain->getSizeState(), c.plainMinimised) << c.switchOn;
        EXPECT_EQ(caption->getSizeState(), c.captionMinimised) << c.switchOn;
        parent->onSizeStateChanged(UWindow::kRestored);
        EXPECT_EQ(plain->getSizeState(), c.plainRestored) << c.switchOn;
        EXPECT_EQ(caption->getSizeState(), c.captionRestored) << c.switchOn;
        EXPECT_EQ(plain->getNativeWindow()->sizeState(), OsSizeState::restored) << c.switchOn;
        closeAndRelease({plain, caption, parent});
    }
}

TEST_F(WindowBaseTest, MinimisingTheFrontDocumentWindowSendsItToTheBack)
{
    TestWindow* back = openWindow(0, 0);
    TestWindow* front = openWindow(200, 0);
    front->activate();
    ASSERT_TRUE(desktop->isFrontWindowOfType(front));
    front->onSizeStateChanged(UWindow::kMinimized);
    const std::vector<UWindow*>& windows = desktop->getWindows();
    const auto frontAt = std::find(windows.begin(), windows.end(), front);
    const auto backAt = std::find(windows.begin(), windows.end(), back);
    ASSERT_NE(frontAt, windows.end());
    ASSERT_NE(backAt, windows.end());
    EXPECT_GT(frontAt - windows.begin(), backAt - windows.begin());
    EXPECT_TRUE(desktop->isFrontWindowOfType(back));
    closeAndRelease({front, back});
}

TEST_F(WindowBaseTest, AMaximisedDocumentWindowKeepsItsRestoredPlace)
{
    const uint32_t style = UWindow::kResizable | UWindow::kMaximizable | UWindow::kStoreSize | UWindow::kStoreLocation;
    struct Case
    {
        int32_t kind;
        bool keepsRestored;
    };
    for (const Case& c : {Case{0, true}, Case{1, false}}) {
        FDefaultPool::instance().removeSection(kSection, 0);
        auto* window = new TestWindow(URect(100, 100, 300, 200), c.kind);
        window->setStyleFlags(style);
        window->setDefaultsName(ConstString(kSection), 0);
        ASSERT_TRUE(window->open());
        window->setSizeState(UWindow::kMaximized);
        ASSERT_GT(window->getWidth(), 200);
        auto state = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(window->store(*state));
        FAttributes* size = state->getAttributes("Size");
        ASSERT_TRUE(size);
        EXPECT_EQ(size->getIntValue("H") == 200, c.keepsRestored) << c.kind;
        ASSERT_TRUE(window->close());
        window->release();

        FDefaults* section = FDefaultPool::instance().getSection(kSection, 0, false);
        ASSERT_TRUE(section);
        auto* stored = static_cast<UPoint*>(section->getObject("Size", "UPoint"));
        auto* location = static_cast<UPoint*>(section->getObject("Location", "UPoint"));
        ASSERT_TRUE(stored && location);
        EXPECT_EQ(*stored == UPoint(200, 100), c.keepsRestored) << c.kind;
        if (c.keepsRestored) {
            EXPECT_EQ(*location, UPoint(100, 100));
        }
    }
}

TEST_F(WindowBaseTest, ChildViewStatesAreKeptWithTheStyleBit)
{
    // A window of the test's defaults section holding one kept view, not yet open.
    auto makeWindow = [](uint32_t style, KeptView*& view) {
        auto* window = new TestWindow(URect(0, 0, 200, 100), 1);
        window->setStyleFlags(style);
        window->setDefaultsName(ConstString(kSection), 0);
        view = new KeptView(URect(0, 0, 50, 50));
        window->addView(view);
        return window;
    };
    for (bool kept : {true, false}) {
        FDefaultPool::instance().removeSection(kSection, 0);
        const uint32_t style = kept ? UWindow::kStoreSubviews : UWindow::kStoreLocation;
        KeptView* view = nullptr;
        TestWindow* first = makeWindow(style, view);
        ASSERT_TRUE(first->open());
        view->value = 42;
        // A window layout keeps the same states in its own list.
        auto layout = IPtr<FAttributes>::adopt(new FAttributes());
        ASSERT_TRUE(first->store(*layout));
        EXPECT_EQ(layout->getListCount("SubViews") == 1, kept) << kept;
        ASSERT_TRUE(first->close());
        first->release();

        KeptView* again = nullptr;
        TestWindow* second = makeWindow(style, again);
        ASSERT_TRUE(second->open());
        EXPECT_EQ(again->value, kept ? 42 : 0) << kept;
        again->value = 0;
        ASSERT_TRUE(second->restore(*layout));
        EXPECT_EQ(again->value, kept ? 42 : 0) << kept;
        closeAndRelease({second});
    }
}

TEST_F(WindowBaseTest, EndingTheOnlyRepaintWindowRepaintsTheOthers)
{
    TestWindow* alone = openWindow(0, 1);
    TestWindow* other = openWindow(200, 1);
    alone->redraw();
    other->redraw();
    auto pendingOf = [](UWindow* window) { return static_cast<HeadlessWindow*>(window->getNativeWindow())->pendingUpdate().bounds(); };
    UWindow::setOnlyRepaintWindow(alone);
    EXPECT_FALSE(other->invalidate());
    EXPECT_TRUE(pendingOf(other).isEmpty());
    UWindow::setOnlyRepaintWindow(nullptr);
    EXPECT_EQ(pendingOf(other), Rect(0, 0, 100, 80)) << "what it refused is painted again";
    EXPECT_TRUE(pendingOf(alone).isEmpty());
    EXPECT_TRUE(FMessenger::instance()->hasMessages(desktop, "redrawWindow"));
    // Clearing it again changes nothing.
    other->redraw();
    UWindow::setOnlyRepaintWindow(nullptr);
    EXPECT_TRUE(pendingOf(other).isEmpty());
    FMessenger::instance()->cancelMessages(desktop);
    closeAndRelease({alone, other});
}

// A redraw asked for while the window paints paints nothing inside that paint: what it asked
// for is painted by the next redraw.
TEST_F(WindowBaseTest, ARedrawAskedWhileTheWindowPaintsWaitsForTheNextPaint)
{
    TestWindow* window = openWindow(0, 1);
    auto* view = new RedrawingView(URect(10, 20, 60, 50));
    window->addView(view);
    window->redraw();
    auto pendingOf = [](UWindow* w) { return static_cast<HeadlessWindow*>(w->getNativeWindow())->pendingUpdate().bounds(); };
    view->depths.clear();
    view->askOnce = true;
    view->invalidate();
    window->redraw();
    EXPECT_EQ(view->depths, std::vector<int>{0}) << "no paint inside the paint";
    EXPECT_EQ(pendingOf(window), Rect(10, 20, 60, 50)) << "what was asked for waits";
    window->redraw();
    EXPECT_EQ(view->depths, (std::vector<int>{0, 0}));
    EXPECT_TRUE(pendingOf(window).isEmpty());
    closeAndRelease({window});
}

} // namespace
} // namespace vorn
