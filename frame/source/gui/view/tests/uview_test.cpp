// Tests of the view tree: ownership, attaching to and leaving an open window, visibility, state
// bits, lookups in the tree and coordinate conversions.
#include "gui/view/uview.h"

#include "gui/app/udesktop.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::ProbeView;

// Answers the class name the scroll-view searches look for.
class FakeScrollView : public UView
{
public:
    using UView::UView;
    const char* className() const override { return "UScrollView"; }
    // Matches the fake name first and then asks UView, so the object still counts as a UView as
    // well as a UScrollView.
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, "UScrollView") || UView::isTypeOf(name, askBase);
    }
};

// Counts its destruction.
class CountedView : public UView
{
public:
    // The counter is written in the destructor, so it has to outlive the view.
    explicit CountedView(int* destroyed) : UView(URect(0, 0, 10, 10), ConstString("")), destroyed_(destroyed) {}

protected:
    // Protected, so a test cannot delete the view directly or put it on the stack; its end has to
    // come through release().
    ~CountedView() override { ++*destroyed_; }

private:
    int* destroyed_;
};

// Removes a sibling from its parent when it is told it leaves.
class SiblingRemover : public ProbeView
{
public:
    SiblingRemover(const URect& frame, ProbeView* sibling) : ProbeView(frame, 0), sibling_(sibling) {}
    bool removed(UView* parent) override
    {
        // Without a parent there is no tree to take the sibling from, and the calls below would go
        // through null.
        if (getParent()) {
            closingSeen = getWindow()->isClosing();
            // Changes the parent's child list while the closing window is still telling its
            // children that they leave. The sibling comes later in that list and has not had its
            // turn yet.
            siblingTaken = getParent()->removeView(sibling_);
        }
        // The base class counts the call in removedCalls, so it must still be reached after the
        // sibling is gone.
        return ProbeView::removed(parent);
    }
    bool closingSeen = false;
    bool siblingTaken = false;

private:
    ProbeView* sibling_;
};

URect frame(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return URect(l, t, r, b);
}

using ViewTree = HeadlessTest;

} // namespace

TEST_F(ViewTree, NewViewIsVisibleButShownOnlyUnderAnOpenWindow)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* view = new ProbeView(frame(0, 0, 10, 10), 0);
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->isShown());
    EXPECT_FALSE(view->isAttached());
    // addView takes over the reference the view was created with. That is why the tests do not
    // release views they have added, and why releasing the window is enough to end the tree.
    ASSERT_TRUE(window->addView(view));
    EXPECT_FALSE(view->isShown());
    // Being added to a closed window is not attaching; open() delivers that call to the children
    // already present.
    EXPECT_EQ(view->attachedCalls, 0);
    ASSERT_TRUE(window->open());
    EXPECT_TRUE(view->isShown());
    EXPECT_TRUE(view->isAttached());
    EXPECT_EQ(view->attachedCalls, 1);
    EXPECT_EQ(view->getWindow(), window);
    window->release();
}

TEST_F(ViewTree, ChildOfHiddenParentIsAttachedWhenTheParentIsShown)
{
    UWindow* window = makeWindow(100, 80);
    ASSERT_TRUE(window->open());
    ProbeView* parent = new ProbeView(frame(0, 0, 50, 50), 0);
    ASSERT_TRUE(window->addView(parent));
    EXPECT_EQ(parent->attachedCalls, 1);
    // Hiding under an open window counts as leaving it: removed() is called although the view
    // stays in the child list.
    parent->hide();
    EXPECT_EQ(parent->removedCalls, 1);
    ProbeView* child = new ProbeView(frame(0, 0, 10, 10), 0);
    ProbeView* hiddenChild = new ProbeView(frame(0, 0, 10, 10), 0);
    // Hidden before it has a parent, so this just clears its visible state.
    hiddenChild->hide();
    ASSERT_TRUE(parent->addView(child));
    ASSERT_TRUE(parent->addView(hiddenChild));
    EXPECT_EQ(child->attachedCalls, 0);
    EXPECT_FALSE(child->isShown());

    // Showing a child under the hidden parent does not enter it into the window yet.
    hiddenChild->show();
    EXPECT_EQ(hiddenChild->attachedCalls, 0);
    hiddenChild->hide();

    parent->show();
    // The first call came from addView into the open window, the second from show().
    EXPECT_EQ(parent->attachedCalls, 2);
    EXPECT_EQ(child->attachedCalls, 1);
    // Its own visible state is off, so entering the window passes it by even though its parent is
    // now shown.
    EXPECT_EQ(hiddenChild->attachedCalls, 0);
    EXPECT_TRUE(child->isShown());
    window->release();
}

TEST_F(ViewTree, RemoveDuringCloseSkipsRemovedButHandsTheReferenceBack)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* second = new ProbeView(frame(0, 0, 10, 10), 0);
    SiblingRemover* first = new SiblingRemover(frame(0, 0, 10, 10), second);
    window->addView(first);
    window->addView(second);
    ASSERT_TRUE(window->open());
    // Keeps the sibling alive after it has been taken out, so its counters and parent can still be
    // read.
    second->addRef();
    ASSERT_TRUE(window->close());
    EXPECT_TRUE(first->closingSeen);
    EXPECT_TRUE(first->siblingTaken);
    EXPECT_EQ(first->removedCalls, 1);
    // The window is already closing when the sibling is taken out, so removeView unlinks it
    // without calling removed(), and the close does not reach it afterwards.
    EXPECT_EQ(second->removedCalls, 0);
    EXPECT_EQ(second->getParent(), nullptr);
    EXPECT_EQ(window->countSubViews(), 1);
    // One reference handed back by removeView, one of our own.
    EXPECT_EQ(second->release(), 1u);
    second->release();
    window->release();
}

TEST_F(ViewTree, RemoveFromOpenWindowTellsRemovedAndInvalidatesTheFrame)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* view = new ProbeView(frame(10, 20, 30, 40), 0);
    window->addView(view);
    ASSERT_TRUE(window->open());
    // Painting empties the update region, so whatever is pending later was caused by removeView
    // alone.
    window->redraw();
    ASSERT_TRUE(nativeOf(window)->pendingUpdate().isEmpty());
    ASSERT_TRUE(window->removeView(view));
    EXPECT_EQ(view->removedCalls, 1);
    // The view is a direct child of the window, so its frame is already in window coordinates.
    EXPECT_EQ(nativeOf(window)->pendingUpdate().bounds(), Rect(10, 20, 30, 40));
    // The view is no longer a child, so the second call is refused and hands back no further
    // reference; one release below is enough.
    EXPECT_FALSE(window->removeView(view));
    view->release();
    window->release();
}

TEST_F(ViewTree, HideOfHiddenViewChangesNothing)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* view = new ProbeView(frame(0, 0, 10, 10), 0);
    window->addView(view);
    window->open();
    view->hide();
    uint32_t flags = view->getFlags();
    // Clears the area the first hide() invalidated, so the check below sees just the effect of the
    // second.
    window->redraw();
    // Hiding a hidden view still answers true: the result tells that the view is hidden, not that
    // something changed.
    EXPECT_TRUE(view->hide());
    EXPECT_EQ(view->getFlags(), flags);
    EXPECT_EQ(view->removedCalls, 1);
    EXPECT_TRUE(nativeOf(window)->pendingUpdate().isEmpty());
    window->release();
}

TEST_F(ViewTree, HiddenChildIsNotToldItLeavesWhenRemoved)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* view = new ProbeView(frame(0, 0, 10, 10), 0);
    window->addView(view);
    ASSERT_TRUE(window->open());
    view->hide();
    ASSERT_EQ(view->removedCalls, 1);
    ASSERT_TRUE(window->removeView(view));
    // hide() has already told the view that it leaves. A second removed() would break the pairing
    // with attached().
    EXPECT_EQ(view->removedCalls, 1);
    view->release();
    window->release();
}

TEST_F(ViewTree, EnablingRedrawsTheFrameOnlyWhenTheStateChanges)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* view = new ProbeView(frame(5, 5, 15, 15), 0);
    window->addView(view);
    ASSERT_TRUE(window->open());
    window->redraw();
    // Views start enabled, so this call changes nothing and must leave the update region empty.
    EXPECT_TRUE(view->setEnabled(true));
    EXPECT_TRUE(nativeOf(window)->pendingUpdate().isEmpty());
    EXPECT_TRUE(view->setEnabled(false));
    EXPECT_FALSE(view->isEnabled());
    // The state is stored inverted: the bit is set while the view is disabled.
    EXPECT_NE(view->getFlags() & UView::kDisabled, 0u);
    EXPECT_EQ(nativeOf(window)->pendingUpdate().bounds(), Rect(5, 5, 15, 15));
    view->setEnabled(true);
    EXPECT_TRUE(view->isEnabled());
    window->release();
}

TEST(UViewBits, SetAttachmentReplacesOnlyTheAttachBits)
{
    UView* view = new UView(URect(0, 0, 5, 5), ConstString("v"));
    view->setAttachment(0x100);
    view->setLayoutLocked(true, false);
    view->setAttachment(0x500);
    // The attach bits are now 0x500, the layout lock contributes 0x20 and the view was created
    // visible. The last two must survive setAttachment, which shares the flag word with them.
    EXPECT_EQ(view->getFlags(), 0x520u | UView::kVisible);
    EXPECT_EQ(view->getAttachment(), 0x500u);
    // The first argument selects what is changed: with 2 this flag stays clear, with 1 it is set.
    view->setNoRemoteFocus(2, true);
    EXPECT_EQ(view->getFlags() & UView::kNoRemoteFocus, 0u);
    view->setNoRemoteFocus(1, true);
    EXPECT_NE(view->getFlags() & UView::kNoRemoteFocus, 0u);
    view->release();
}

TEST(UViewBits, DeepLayoutLockReachesEveryDescendant)
{
    UView* root = new UView(URect(0, 0, 50, 50), ConstString("r"));
    UView* child = new UView(URect(0, 0, 20, 20), ConstString("c"));
    UView* grandchild = new UView(URect(0, 0, 5, 5), ConstString("g"));
    root->addView(child);
    child->addView(grandchild);
    // With false as second argument the lock stops at the view itself.
    root->setLayoutLocked(true, false);
    EXPECT_EQ(child->getFlags() & UView::kLayoutLocked, 0u);
    // The root is locked already, so the deep call has to go down the tree even where a view's own
    // bit does not change.
    root->setLayoutLocked(true, true);
    EXPECT_NE(grandchild->getFlags() & UView::kLayoutLocked, 0u);
    root->release();
}

TEST(UViewTree, FindScrollViewLooksAtMostThreeLevelsUp)
{
    FakeScrollView* scroll = new FakeScrollView(URect(0, 0, 100, 100), ConstString("s"));
    UView* chain[4];
    UView* parent = scroll;
    // Builds a single line of views, scroll > chain[0] > chain[1] > chain[2] > chain[3], by making
    // each new view the parent of the next. The loop variable is a reference so that the array
    // gets filled.
    for (UView*& v : chain) {
        v = new UView(URect(0, 0, 10, 10), ConstString(""));
        parent->addView(v);
        parent = v;
    }
    EXPECT_EQ(chain[0]->findScrollView(), scroll);
    // Three steps up: chain[1], chain[0], scroll. From chain[3] it takes four, so findScrollView
    // gives up, while findAncestorOfClass has no such limit.
    EXPECT_EQ(chain[2]->findScrollView(), scroll);
    EXPECT_EQ(chain[3]->findScrollView(), nullptr);
    EXPECT_EQ(chain[3]->findAncestorOfClass("UScrollView"), scroll);
    // The nearest match wins, and the search begins at the parent, so a view does not find itself.
    EXPECT_EQ(chain[3]->findAncestorOfClass("UView"), chain[2]);
    EXPECT_EQ(scroll->findAncestorOfClass("UScrollView"), nullptr);
    // The depth counts the ancestors: three chain views and the scroll view.
    EXPECT_EQ(chain[3]->getDepth(), 4);
    EXPECT_TRUE(chain[3]->isDescendantOf(scroll));
    EXPECT_TRUE(scroll->containsView(chain[3]));
    EXPECT_FALSE(chain[3]->containsView(scroll));
    scroll->release();
}

TEST(UViewTree, InsertTakesIndicesFromZeroToCountAndRefusesOthers)
{
    UView* root = new UView(URect(0, 0, 50, 50), ConstString("r"));
    UView* a = new UView(URect(0, 0, 1, 1), ConstString("a"));
    UView* b = new UView(URect(0, 0, 1, 1), ConstString("b"));
    UView* c = new UView(URect(0, 0, 1, 1), ConstString("c"));
    UView* stray = new UView(URect(0, 0, 1, 1), ConstString("x"));
    EXPECT_FALSE(root->insertView(0, nullptr));
    EXPECT_TRUE(root->insertView(0, b));
    EXPECT_TRUE(root->insertView(1, c));
    EXPECT_TRUE(root->insertView(0, a));
    // With three children the valid indices are 0 to 3, where 3 would append. A refused insert
    // leaves the reference with the caller, so stray is released by hand below.
    EXPECT_FALSE(root->insertView(4, stray));
    EXPECT_FALSE(root->insertView(-1, stray));
    EXPECT_EQ(stray->getParent(), nullptr);
    // A view already in a tree is not taken a second time.
    EXPECT_FALSE(root->addView(a));
    // Accepting this would close a loop, and both the walks up the parents and the releases down
    // the tree would have no end.
    EXPECT_FALSE(a->addView(root)) << "a view cannot become its own ancestor";
    EXPECT_FALSE(a->addView(a));
    ASSERT_EQ(root->countSubViews(), 3);
    EXPECT_EQ(root->getFirstSubView(), a);
    EXPECT_EQ(root->getLastSubView(), c);
    EXPECT_EQ(root->getNextSubView(a), b);
    EXPECT_EQ(root->getNextSubView(c), nullptr);
    EXPECT_EQ(root->getPreviousSubView(b), a);
    EXPECT_EQ(root->getPreviousSubView(a), nullptr);
    EXPECT_EQ(root->getNextSubView(stray), nullptr);
    EXPECT_EQ(root->indexOfSubView(c), 2);
    EXPECT_EQ(root->indexOfSubView(stray), -1);
    EXPECT_EQ(root->indexOfSubView(nullptr), -1);
    // Front means the end of the child list, back its beginning. The order goes from a, b, c to b,
    // c, a and then to c, b, a.
    root->moveToFront(a);
    EXPECT_EQ(root->getLastSubView(), a);
    root->moveToBack(c);
    EXPECT_EQ(root->getFirstSubView(), c);
    // A view that is not a child is ignored rather than inserted.
    root->moveToBack(stray);
    EXPECT_EQ(root->countSubViews(), 3);
    stray->release();
    root->release();
}

TEST(UViewTree, DestroyingAParentReleasesEachChildOnce)
{
    int destroyed = 0;
    UView* root = new UView(URect(0, 0, 50, 50), ConstString("r"));
    CountedView* kept = new CountedView(&destroyed);
    CountedView* dropped = new CountedView(&destroyed);
    root->addView(kept);
    root->addView(dropped);
    // With this second reference the view survives its parent, while dropped has just the parent's
    // reference and goes with it.
    kept->addRef();
    root->release();
    EXPECT_EQ(destroyed, 1);
    // The dying parent clears the link, so a surviving child does not point at a destroyed view.
    EXPECT_EQ(kept->getParent(), nullptr);
    kept->release();
    EXPECT_EQ(destroyed, 2);
}

TEST(UViewTree, RemoveAllViewsReleasesTheChildren)
{
    int destroyed = 0;
    UView* root = new UView(URect(0, 0, 50, 50), ConstString("r"));
    for (int i = 0; i < 3; ++i)
        root->addView(new CountedView(&destroyed));
    // Unlike removeView, which hands the reference back to the caller, this releases the children
    // itself, so nothing is left for the test to release.
    root->removeAllViews();
    EXPECT_EQ(destroyed, 3);
    EXPECT_EQ(root->countSubViews(), 0);
    root->release();
}

TEST(UViewTree, CloneCopiesStateButNotTheTree)
{
    UView* root = new UView(URect(0, 0, 50, 50), ConstString("r"));
    UView* view = new UView(URect(5, 6, 25, 16), ConstString("name"));
    root->addView(view);
    view->addView(new UView(URect(0, 0, 2, 2), ConstString("")));
    view->setTooltip(ConstString("tip"));
    view->setTooltipExId(ConstString("ext"));
    view->setWantsFocus(true);
    // The copy comes with a reference of its own and no parent, so it is released separately from
    // the root.
    UView* copy = static_cast<UView*>(view->clone());
    EXPECT_EQ(copy->getParent(), nullptr);
    EXPECT_EQ(copy->countSubViews(), 0);
    EXPECT_EQ(copy->getFlags(), view->getFlags());
    EXPECT_TRUE(copy->getFrameRect().equals(view->getFrameRect()));
    EXPECT_TRUE(copy->getName().compare(ConstString("name")) == 0);
    EXPECT_TRUE(copy->getTooltipExId().compare(ConstString("ext")) == 0);
    String tip;
    copy->getTooltip(tip, UPoint(0, 0));
    EXPECT_TRUE(tip.compare(ConstString("tip")) == 0);
    copy->release();
    root->release();
}

TEST(UViewTree, TooltipCountsTheExtendedKeyToo)
{
    UView* view = new UView(URect(0, 0, 5, 5), ConstString(""));
    EXPECT_FALSE(view->hasTooltip());
    // Either text alone is enough for hasTooltip; no ordinary tooltip is set at this point.
    view->setTooltipExId(ConstString("key"));
    EXPECT_TRUE(view->hasTooltip());
    view->setTooltipExId(ConstString(""));
    EXPECT_FALSE(view->hasTooltip());
    view->setTooltip(ConstString("t"));
    EXPECT_TRUE(view->hasTooltip());
    view->release();
}

TEST_F(ViewTree, DrawDeviceThreeLevelsDownIsTheWindowsWithTheOffsetsAdded)
{
    UWindow* window = makeWindow(200, 200);
    ASSERT_TRUE(window->open());
    UView* a = new UView(URect(10, 20, 150, 150), ConstString("a"));
    UView* b = new UView(URect(5, 5, 100, 100), ConstString("b"));
    // A view with a border keeps its client area inset in its frame.
    UView* c = new viewtest::InsetView(URect(1, 2, 50, 50), 2, 3, 2, 2, 0);
    window->addView(a);
    a->addView(b);
    b->addView(c);
    UView* d = new UView(URect(3, 4, 20, 20), ConstString("d"));
    c->addView(d);
    UPoint origin(0, 0);
    // Each level adds its offset to origin on the way up, until the window supplies its device.
    // The caller gets a reference to that device and has to release it.
    UDrawDevice* device = d->getDrawDevice(origin);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(device->isA("UScreen"));
    // Terms in order: the frames of a, b and c, the left inset of c, then the frame of d, giving
    // 21. The vertical sum is 34 with a top inset of 3.
    EXPECT_EQ(origin.x, 10 + 5 + 1 + 2 + 3);
    EXPECT_EQ(origin.y, 20 + 5 + 2 + 3 + 4);
    UPoint own(0, 0);
    window->getDrawDevice(own)->release();
    EXPECT_EQ(own.x, 0);
    device->release();

    UPoint p(1, 1);
    // Local (1, 1) moved by the offset (21, 34) gives (22, 35).
    d->localToWindow(p);
    EXPECT_EQ(p.x, 22);
    EXPECT_EQ(p.y, 35);
    d->windowToLocal(p);
    EXPECT_EQ(p.x, 1);
    UPoint s(0, 0);
    d->localToScreen(s);
    // The headless window's client area starts at (100, 200) on the screen, which is added to the
    // offset within the window.
    EXPECT_EQ(s.x, 100 + 21);
    EXPECT_EQ(s.y, 200 + 34);
    d->screenToLocal(s);
    EXPECT_EQ(s.x, 0);
    EXPECT_EQ(s.y, 0);
    UPoint o(0, 0);
    // Own coordinates start at the corner of the frame, local ones at the client area. The inset
    // of c is therefore left out: 10 + 5 + 1 = 16 and 20 + 5 + 2 = 27.
    c->ownToWindow(o);
    EXPECT_EQ(o.x, 16);
    EXPECT_EQ(o.y, 27);
    c->windowToOwn(o);
    EXPECT_EQ(o.x, 0);
    window->release();
}

TEST_F(ViewTree, LeavingTheWindowMakesTheDesktopAndWindowForgetTheView)
{
    UWindow* window = makeWindow(100, 80);
    ProbeView* view = new ProbeView(URect(0, 0, 10, 10), 0);
    window->addView(view);
    ASSERT_TRUE(window->open());
    UDesktop* desktop = UDesktop::instance();
    // Three places outside the tree now refer to the view. Leaving the window has to clear them
    // all, or they would go on pointing at a view that is no longer shown.
    desktop->setFocusView(view);
    desktop->setCursorOwner(view);
    window->setTrackingView(view);
    ASSERT_EQ(window->getTrackingView(), view);
    view->hide();
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    EXPECT_EQ(desktop->getCursorOwner(), nullptr);
    EXPECT_EQ(window->getTrackingView(), nullptr);
    // Only the window's child reference is left.
    EXPECT_EQ(view->addRef(), 2u) << "the window gave back its tracking reference";
    view->release();
    window->release();
}

TEST_F(ViewTree, OpenAndCloseRegisterTheWindowWithTheDesktop)
{
    UWindow* window = makeWindow(100, 80);
    UDesktop* desktop = UDesktop::instance();
    ASSERT_TRUE(window->open());
    EXPECT_EQ(std::count(desktop->getWindows().begin(), desktop->getWindows().end(), window), 1);
    EXPECT_TRUE(window->close());
    // A window that is already closed refuses and has nothing left to unregister.
    EXPECT_FALSE(window->close());
    EXPECT_EQ(std::count(desktop->getWindows().begin(), desktop->getWindows().end(), window), 0);
    window->release();
}

TEST(UViewTree, ListenerViewsLeaveTheDesktopWithTheView)
{
    UView* view = new UView(URect(0, 0, 5, 5), ConstString(""));
    view->setRegistryListener(true);
    EXPECT_TRUE(UDesktop::instance()->isListenerView(view));
    view->setRegistryListener(false);
    EXPECT_FALSE(UDesktop::instance()->isListenerView(view));
    // Registered once more so that the view's destruction itself has to take it off the desktop's
    // list.
    view->setRegistryListener(true);
    view->release();
    EXPECT_FALSE(UDesktop::instance()->isListenerView(view));
}

} // namespace vorn
