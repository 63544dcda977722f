// Tests of UChildWindow and UWrapViewIntoChildWindow: native child windows placed in their
// parent's coordinates, registered while attached, reached by events; views wrapped and unwrapped.
#include "gui/os/win/uchildwindow.h"

#include "gui/app/udesktop.h"
#include "gui/os/win/mswindow.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::ProbeView;

// Places native child windows under a parent window on a headless display and checks position,
// painting, mouse input and lifetime. The fixture opens a parent whose client area starts at
// screen (100, 200), and the expected coordinates are offsets from that point. A child gets its
// native window on entering a shown window and loses it on removal, or can be shown alone under a
// given native parent. The wrapping tests move a view into such a child, leave a placeholder in
// its old place and check that both follow each other until the view returns. RecordingChildWindow
// notes presses and then passes events on to the normal handling.
class RecordingChildWindow : public UChildWindow
{
public:
    using UChildWindow::UChildWindow;
    void onMouseEvent(int32_t kind, const UPoint& point, uint32_t buttons, uint32_t modifiers) override
    {
        if (kind == kMouseDown)
            presses.push_back(point);
        UChildWindow::onMouseEvent(kind, point, buttons, modifiers);
    }
    std::vector<Point> presses;
};

class ChildWindowTest : public HeadlessTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, as the parent window needs its display to open on. TearDown
        // runs the other way round and releases the window before the display goes.
        HeadlessTest::SetUp();
        // The frame is given as edges, not as a size: 400 wide and 300 high, with its corner at
        // (100, 200).
        window = new UWindow(URect(100, 200, 500, 500), ConstString("parent"));
        ASSERT_TRUE(window->open());
    }
    void TearDown() override
    {
        window->release();
        HeadlessTest::TearDown();
    }
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    UWindow* window = nullptr;
};

TEST_F(ChildWindowTest, IdentifiesAsAChildWindow)
{
    IPtr<UChildWindow> child = IPtr<UChildWindow>::adopt(new UChildWindow());
    EXPECT_EQ(child->getWindowKind(), 7);
    EXPECT_FALSE(child->keepsInsideMonitor());
    // The second argument tells whether base classes count, so UWindow matches with true and not
    // with false.
    EXPECT_TRUE(child->isTypeOf("UChildWindow", false));
    EXPECT_TRUE(child->isTypeOf("UWindow", true));
    EXPECT_FALSE(child->isTypeOf("UWindow", false));
    EXPECT_FALSE(child->isVisible());
    EXPECT_EQ(child->getInitialSize(), UPoint(800, 600));
    EXPECT_EQ(child->getSizeLimits(), URect(0, 0, INT32_MAX, INT32_MAX));
    EXPECT_NE(child->getFlags() & UView::kWantsAncestorSize, 0u);
    EXPECT_NE(child->getFlags() & UView::kWantsAncestorMove, 0u);
}

TEST_F(ChildWindowTest, AddedToAShownWindowItGetsANativeChildWindowAndIsListed)
{
    auto* child = new RecordingChildWindow(0, URect(10, 20, 60, 70), 0, ConstString("child"));
    // Keeps the child usable after removal. The parent takes over one reference in addView and
    // removeView leaves it to the caller, so together with this one two releases are due at the
    // end.
    child->addRef();
    window->addView(child);
    OsWindow* native = child->getNativeWindow();
    ASSERT_NE(native, nullptr);
    // Saved as a value, because the native object is gone after the removal and only its handle
    // can still be looked up.
    const NativeHandle handle = native->nativeHandle();
    EXPECT_EQ(native->parent(), window->getNativeWindow());
    EXPECT_EQ(native->clientRect(), Rect(10, 20, 60, 70));
    // The parent's client corner (100, 200) plus the child's (10, 20) gives (110, 220).
    EXPECT_EQ(child->clientToScreen(Point(0, 0)), Point(110, 220));
    EXPECT_EQ(child->getNativeParent(), window->getNativeHandle());
    EXPECT_TRUE(UDesktop::instance()->containsWindow(child));

    // Its own views paint into it.
    child->addView(new ProbeView(URect(0, 0, 50, 50), viewtest::kRed));
    // Painting happens while events are processed, so the surface is not up to date before this
    // call. The mask on the next line drops the alpha byte and compares colour alone.
    OsDisplay::instance().processEvents(0);
    EXPECT_EQ(native->surface().pixelAt(25, 25) & 0xFFFFFFu, viewtest::kRed);

    // A press over it reaches it, in its own coordinates.
    display().injectMouseButton(Point(115, 230), OsButton::kLeft, true);
    // Screen (115, 230) less the child's corner at (110, 220) leaves (5, 10).
    ASSERT_EQ(child->presses.size(), 1u);
    EXPECT_EQ(child->presses[0], Point(5, 10));

    // Moving it moves the native window in the parent's coordinates.
    child->setFrame(URect(30, 40, 90, 100), true);
    EXPECT_EQ(child->getNativeWindow()->clientRect(), Rect(30, 40, 90, 100));

    ASSERT_TRUE(window->removeView(child));
    EXPECT_EQ(child->getNativeWindow(), nullptr);
    EXPECT_EQ(child->getNativeParent(), 0u);
    EXPECT_FALSE(UDesktop::instance()->containsWindow(child));
    EXPECT_EQ(OsDisplay::instance().findWindow(handle), nullptr);
    child->release();
    child->release();
}

TEST_F(ChildWindowTest, ConstructedWithANativeParentItKeepsThatParent)
{
    auto* holder = new UView(URect(0, 0, 400, 300), ConstString("holder"));
    window->addView(holder);
    OsWindowParams params;
    params.style = OsWindowStyle::kChild;
    params.parent = window->getNativeWindow();
    params.clientRect = Rect(200, 100, 300, 200);
    // This native window belongs to no UWindow; it stands for a parent supplied from elsewhere.
    // The test owns it and it must outlive the child placed under it.
    std::unique_ptr<OsWindow> foreign = OsDisplay::instance().createWindow(params, nullptr);
    foreign->show(OsShowCommand::showNoActivate);

    auto* child = new UChildWindow(foreign->nativeHandle(), URect(5, 5, 55, 45), 0, ConstString());
    child->addRef();
    holder->addView(child);
    ASSERT_NE(child->getNativeWindow(), nullptr);
    // The view tree leads to the main window, but the handle given at construction takes
    // precedence over it.
    EXPECT_EQ(child->getNativeWindow()->parent(), foreign.get());
    EXPECT_EQ(child->getNativeParent(), foreign->nativeHandle());
    // The holder adds nothing, being at (0, 0). The offsets are 100 + 200 + 5 across and 200 + 100
    // + 5 down, so (305, 305).
    EXPECT_EQ(child->clientToScreen(Point(0, 0)), Point(100 + 205, 200 + 105));
    holder->removeView(child);
    // Removal clears the parent handle even though it was given at construction and not found
    // through the view tree.
    EXPECT_EQ(child->getNativeParent(), 0u);
    child->release();
    child->release();
}

TEST_F(ChildWindowTest, ShownOnItsOwnUnderANativeParent)
{
    IPtr<UChildWindow> child =
        IPtr<UChildWindow>::adopt(new UChildWindow(window->getNativeHandle(), URect(0, 0, 40, 30), 0, ConstString()));
    // No view holds this child, so the handle alone tells show() where to create the native
    // window. The orphan below has handle 0 and no parent view, so its show() must fail.
    ASSERT_TRUE(child->show());
    ASSERT_NE(child->getNativeWindow(), nullptr);
    EXPECT_TRUE(child->getNativeWindow()->isVisible());
    EXPECT_EQ(child->getNativeWindow()->parent(), window->getNativeWindow());
    child->close();
    IPtr<UChildWindow> orphan = IPtr<UChildWindow>::adopt(new UChildWindow(0, URect(0, 0, 40, 30), 0, ConstString()));
    EXPECT_FALSE(orphan->show());
}

TEST_F(ChildWindowTest, WrappingNeedsAParentInAWindow)
{
    auto* loose = new UView(URect(0, 0, 10, 10), ConstString("loose"));
    IPtr<UWrapViewIntoChildWindow> noParent = IPtr<UWrapViewIntoChildWindow>::adopt(new UWrapViewIntoChildWindow(loose));
    // A view without a parent has no place to leave a placeholder in. As nothing was wrapped,
    // unwrap() has nothing to undo and fails as well.
    EXPECT_FALSE(noParent->wrap());
    EXPECT_FALSE(noParent->unwrap());

    auto* outside = new UView(URect(0, 0, 100, 100), ConstString("outside"));
    outside->addView(loose);
    IPtr<UWrapViewIntoChildWindow> noWindow = IPtr<UWrapViewIntoChildWindow>::adopt(new UWrapViewIntoChildWindow(loose));
    // There is a parent now, but it is in no window, so no native parent can be found. The refusal
    // must come before the view is moved, as the next check shows.
    EXPECT_FALSE(noWindow->wrap());
    EXPECT_EQ(loose->getParent(), outside);
    // The wrappers go first because both were given the view, which is destroyed together with its
    // parent below.
    noParent.reset();
    noWindow.reset();
    outside->release();
}

TEST_F(ChildWindowTest, WrapMovesTheViewIntoAChildWindowThatFollowsThePlaceholder)
{
    auto* container = new UView(URect(20, 30, 320, 230), ConstString("container"));
    window->addView(container);
    auto* view = new ProbeView(URect(5, 6, 45, 36), viewtest::kBlue);
    view->setAttachment(UView::kAttachRight | UView::kAttachBottom);
    container->addView(view);

    auto* wrapper = new UWrapViewIntoChildWindow(view);
    ASSERT_TRUE(wrapper->wrap());
    // A second wrap() must fail without disturbing the first; the checks that follow would show a
    // view moved twice.
    EXPECT_FALSE(wrapper->wrap());
    EXPECT_EQ(view->getParent(), wrapper);
    // Inside the wrapper the view starts at the origin and keeps its size of 40 by 30. Its attach
    // bits pass to the placeholder, which now does the moving on its behalf.
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 40, 30));
    EXPECT_EQ(view->getAttachment(), 0u);
    // The wrapper's frame is in window coordinates: the container's corner (20, 30) plus the
    // view's (5, 6) gives (25, 36), and adding 40 by 30 gives the far corner (65, 66).
    EXPECT_EQ(wrapper->getFrameRect(), URect(25, 36, 65, 66));
    UView* placeholder = wrapper->getPlaceholder();
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->getParent(), container);
    EXPECT_EQ(placeholder->getFrameRect(), URect(5, 6, 45, 36));
    EXPECT_EQ(placeholder->getAttachment(), uint32_t(UView::kAttachRight | UView::kAttachBottom));

    // The placeholder entered a shown window: the child window is there, in window coordinates.
    OsWindow* native = wrapper->getNativeWindow();
    ASSERT_NE(native, nullptr);
    EXPECT_TRUE(native->isVisible());
    EXPECT_EQ(native->parent(), window->getNativeWindow());
    EXPECT_EQ(native->clientRect(), Rect(25, 36, 65, 66));
    OsDisplay::instance().processEvents(0);
    EXPECT_EQ(native->surface().pixelAt(20, 15) & 0xFFFFFFu, viewtest::kBlue);

    // Resizing the container moves the placeholder by its attach bits, and the window follows.
    container->setFrame(URect(20, 30, 330, 240), true);
    // The container grew by 10 both ways. Being attached right and bottom, the placeholder shifts
    // by 10 and keeps its size, and the native window is at (20 + 15, 30 + 16) = (35, 46).
    EXPECT_EQ(placeholder->getFrameRect(), URect(15, 16, 55, 46));
    EXPECT_EQ(native->clientRect(), Rect(35, 46, 75, 76));
    // This changes the size too, from 40 by 30 to 50 by 40. The view must be resized with its
    // window although its own attach bits are 0.
    placeholder->setFrame(URect(10, 10, 60, 50), true);
    EXPECT_EQ(native->clientRect(), Rect(30, 40, 80, 80));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 50, 40));

    placeholder->hide();
    EXPECT_FALSE(native->isVisible());
    placeholder->show();
    EXPECT_TRUE(native->isVisible());

    // Unwrapping gives the view back at the placeholder's frame with its attach bits and closes
    // the window (which gives up the wrapper's reference).
    ASSERT_TRUE(wrapper->unwrap());
    // The wrapper gave up its reference when it closed, so it must not be used from here on; only
    // the view and the container are checked.
    EXPECT_EQ(view->getParent(), container);
    // The view returns to where the placeholder is now, not to the frame it had when it was
    // wrapped.
    EXPECT_EQ(view->getFrameRect(), URect(10, 10, 60, 50));
    EXPECT_EQ(view->getAttachment(), uint32_t(UView::kAttachRight | UView::kAttachBottom));
    // One subview means that the view is back and the placeholder has been removed.
    EXPECT_EQ(container->countSubViews(), 1);
}

TEST_F(ChildWindowTest, ReleasingAWrappedWindowPutsTheViewBack)
{
    auto* container = new UView(URect(0, 0, 200, 200), ConstString("container"));
    window->addView(container);
    auto* view = new ProbeView(URect(10, 20, 60, 70), viewtest::kGreen);
    view->setAttachment(UView::kAttachLeft | UView::kAttachBottom);
    container->addView(view);
    auto* wrapper = new UWrapViewIntoChildWindow(view);
    ASSERT_TRUE(wrapper->wrap());
    // Taken before the release, since the wrapper cannot be asked for its handle afterwards.
    NativeHandle handle = wrapper->getNativeHandle();
    ASSERT_NE(OsDisplay::instance().findWindow(handle), nullptr);
    // Drops the wrapper without calling unwrap() first. Its destruction must do the same work, or
    // the view would be lost with it and the placeholder would stay in the container.
    wrapper->release();
    EXPECT_EQ(view->getParent(), container);
    EXPECT_EQ(view->getFrameRect(), URect(10, 20, 60, 70));
    EXPECT_EQ(view->getAttachment(), uint32_t(UView::kAttachLeft | UView::kAttachBottom));
    EXPECT_EQ(container->countSubViews(), 1);
    EXPECT_EQ(OsDisplay::instance().findWindow(handle), nullptr);
}

} // namespace

} // namespace vorn
