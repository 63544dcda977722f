// Tests of view frames and layout: the attach rules, partial redraws of frame changes, size checks,
// growing around the children, resizing with the ancestors, making room among siblings and the
// ancestor size and move notices.
#include "gui/view/uview.h"

#include "base/updatehandler.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <climits>

namespace vorn {

namespace {

using viewtest::HeadlessTest;
using viewtest::InsetView;
using viewtest::ProbeView;

// Counts the layout and notice calls it gets.
class LayoutProbe : public UView
{
public:
    explicit LayoutProbe(const URect& frame) : UView(frame, ConstString("probe")) {}

    // Counts and keeps the argument before the base class runs, so the test sees the size as it
    // was handed over.
    bool sizeChanged(const URect& previousSize) override
    {
        ++sizeChangedCalls;
        lastPreviousSize = previousSize;
        return UView::sizeChanged(previousSize);
    }
    void ancestorSizeChanged() override { ++ancestorSizeCalls; }
    bool ancestorMoved() override
    {
        ++ancestorMovedCalls;
        return UView::ancestorMoved();
    }
    // Sets the bits without any registration. Tests that ask for ancestor notices do this before
    // the view is attached, since attaching is what enters it with its ancestors.
    void setFlagBits(uint32_t bits) { flags_ |= bits; }

    int sizeChangedCalls = 0;
    int ancestorSizeCalls = 0;
    int ancestorMovedCalls = 0;
    URect lastPreviousSize;
};

// Accepts no client width above a maximum; counts the proposals it sees.
class WidthLimited : public UView
{
public:
    WidthLimited(const URect& frame, int32_t maxWidth) : UView(frame, ConstString("")), maxWidth_(maxWidth) {}

    // A proposal that is too wide is corrected in place and refused. With a maximum of 60, a
    // proposal from 0 to 80 comes back as 0 to 60; the left edge and the height stay as proposed.
    // Accepted proposals are counted too.
    bool checkSize(URect& proposed) override
    {
        ++checks;
        if (proposed.getWidth() <= maxWidth_)
            return true;
        proposed.right = proposed.left + maxWidth_;
        return false;
    }
    int checks = 0;

private:
    int32_t maxWidth_;
};

// Hears kMsgSizeChanged from the views it watches.
class SizeListener : public FObject
{
public:
    // The sender is ignored, so one listener that watches several views gets a single total.
    void update(FUnknown* changedUnknown, int32_t message) override
    {
        if (message == UView::kMsgSizeChanged)
            ++sizeMessages;
    }
    int sizeMessages = 0;
};

// Takes a sibling out of the parent when it is told that it leaves.
class SiblingRemover : public UView
{
public:
    // The sibling is not owned; its reference passes to the test once removeView has succeeded.
    SiblingRemover(const URect& frame, UView* sibling) : UView(frame, ConstString("")), sibling_(sibling) {}
    bool removed(UView* parent) override
    {
        // Runs while the view still has its parent. The flag prevents a second removal after a
        // successful one, since removed may be called again later.
        if (getParent() && !siblingTaken)
            siblingTaken = getParent()->removeView(sibling_);
        return UView::removed(parent);
    }
    bool siblingTaken = false;

private:
    UView* sibling_;
};

URect rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return URect(l, t, r, b);
}

using ViewLayout = HeadlessTest;

} // namespace

// An edge attached on one side only shifts the whole child: with kAttachRight alone both x edges
// move by 10, from 20 and 40 to 30 and 50. With both sides attached only the far edge moves, so
// the child stretches from 40 to 50.
TEST(UViewLayout, ChildrenFollowTheirAttachBitsWhenTheParentIsResized)
{
    struct Case
    {
        uint32_t attach;
        // The frame in parent coordinates after the resize. Whether sizeChanged is expected is
        // derived from it: a frame that only moved counts as well, so kAttachRight alone expects
        // one call although the size stays 20 by 20.
        URect expected;
    };
    // The parent grows by 10 in width and 6 in height; every child starts at (20, 30, 40, 50).
    const Case cases[] = {
        {0, rect(20, 30, 40, 50)},
        {UView::kAttachLeft, rect(20, 30, 40, 50)},
        {UView::kAttachRight, rect(30, 30, 50, 50)},
        {UView::kAttachLeft | UView::kAttachRight, rect(20, 30, 50, 50)},
        {UView::kAttachTop, rect(20, 30, 40, 50)},
        {UView::kAttachBottom, rect(20, 36, 40, 56)},
        {UView::kAttachTop | UView::kAttachBottom, rect(20, 30, 40, 56)},
        {UView::kAttachRight | UView::kAttachBottom, rect(30, 36, 50, 56)},
        {UView::kAttachAll, rect(20, 30, 50, 56)},
    };
    for (const Case& c : cases) {
        UView* parent = new UView(rect(0, 0, 100, 100), ConstString("parent"));
        LayoutProbe* child = new LayoutProbe(rect(20, 30, 40, 50));
        child->setAttachment(uint16_t(c.attach));
        parent->addView(child);
        parent->setFrame(rect(0, 0, 110, 106), false);
        EXPECT_EQ(child->getFrameRect(), c.expected) << "attach 0x" << std::hex << c.attach;
        // The size rectangle has to follow the frame and start at zero, since these views have no
        // border.
        EXPECT_EQ(child->getSizeRect(), rect(0, 0, c.expected.getWidth(), c.expected.getHeight()));
        // A child without attach bits is not touched at all.
        EXPECT_EQ(child->sizeChangedCalls, c.attach == 0 ? 0 : (c.expected == rect(20, 30, 40, 50) ? 0 : 1));
        // Releases the child along with the parent, so each case starts from new views.
        parent->release();
    }
}

TEST(UViewLayout, ResizesAcrossTheCoordinateRangeWrapInsteadOfOverflowing)
{
    // A skin may give any extents: from a height of about -2^31 to about +2^31 the change does
    // not fit 32 bits, and the attached edges wrap around as every coordinate sum does.
    UView* parent = new UView(rect(0, 0, 100, -2147483000), ConstString("parent"));
    LayoutProbe* child = new LayoutProbe(rect(20, 30, 40, 50));
    child->setAttachment(uint16_t(UView::kAttachTop | UView::kAttachBottom));
    parent->addView(child);
    parent->setFrame(rect(0, 0, 100, 2147483000), false);
    // The height grows by 4294966000, which wraps to -1296 in 32 bits, so the bottom edge becomes
    // 50 - 1296 = -1246. The top edge stays at 30 because both edges are attached. The expected
    // value is worked out in 64 bits so that the test itself does not overflow.
    EXPECT_EQ(child->getFrameRect(), rect(20, 30, 40, int32_t(int64_t(50) + 2 * 2147483000LL - (1LL << 32))));
    parent->release();
}

TEST(UViewLayout, AlwaysNotifySizeChildHearsSizeChangedWithItsUnchangedSize)
{
    UView* parent = new UView(rect(0, 0, 100, 100), ConstString("parent"));
    LayoutProbe* notified = new LayoutProbe(rect(10, 10, 30, 30));
    // Without attach bits the child's frame cannot change, so the one call it gets comes from this
    // setting alone. The previous size it receives equals its current one.
    notified->setAlwaysNotifySize(true);
    LayoutProbe* plain = new LayoutProbe(rect(10, 10, 30, 30));
    parent->addView(notified);
    parent->addView(plain);
    parent->setFrame(rect(0, 0, 150, 120), false);
    EXPECT_EQ(notified->sizeChangedCalls, 1);
    EXPECT_EQ(notified->lastPreviousSize, rect(0, 0, 20, 20));
    EXPECT_EQ(notified->getFrameRect(), rect(10, 10, 30, 30));
    EXPECT_EQ(plain->sizeChangedCalls, 0);
    parent->release();
}

TEST(UViewLayout, LayoutLockedViewKeepsItsChildren)
{
    UView* parent = new UView(rect(0, 0, 100, 100), ConstString("parent"));
    UView* child = new UView(rect(10, 10, 30, 30), ConstString("child"));
    child->setAttachment(UView::kAttachAll);
    parent->addView(child);
    parent->setLayoutLocked(true, false);
    parent->setFrame(rect(0, 0, 200, 200), false);
    EXPECT_EQ(child->getFrameRect(), rect(10, 10, 30, 30));
    parent->setLayoutLocked(false, false);
    // The layout works from the change since the last frame: 10 wider and 5 higher move the edges
    // to 40 and 35. The growth of 100 missed under the lock is not made up later.
    parent->setFrame(rect(0, 0, 210, 205), false);
    EXPECT_EQ(child->getFrameRect(), rect(10, 10, 40, 35));
    parent->release();
}

TEST(UViewLayout, HiddenChildStaysWhenTheLayoutSkipsHiddenChildren)
{
    // Runs both ways, so the test also shows that a hidden child is laid out like any other unless
    // the parent has the flag.
    for (bool skipHidden : {false, true}) {
        LayoutProbe* parent = new LayoutProbe(rect(0, 0, 100, 100));
        if (skipHidden)
            parent->setFlagBits(UView::kLayoutSkipsHidden);
        UView* hidden = new UView(rect(60, 0, 80, 20), ConstString("hidden"));
        hidden->setAttachment(UView::kAttachRight);
        hidden->hide();
        parent->addView(hidden);
        parent->setFrame(rect(0, 0, 110, 100), false);
        // The parent grows by 10, which takes the right-attached child from 60 to 70 unless it is
        // skipped.
        EXPECT_EQ(hidden->getFrameRect().left, skipHidden ? 60 : 70);
        parent->release();
    }
}

TEST(UViewLayout, SizeChangeIsAnnouncedToTheDependents)
{
    // A change hub of this test's own.
    // The process-wide hub is made first, so that the one put back afterwards is the hub later
    // tests find.
    UpdateHandler::instance();
    IUpdateHandler* previous = FObject::getUpdateHandler();
    // The shared hub is taken off before the test makes its own, and the block below ends before
    // it is put back, so the two are never mixed.
    FObject::setUpdateHandler(nullptr);
    {
        IPtr<UpdateHandler> hub = IPtr<UpdateHandler>::adopt(new UpdateHandler);
        UView* view = new UView(rect(0, 0, 10, 10), ConstString("v"));
        SizeListener listener;
        FObject::addDependent(view, &listener);
        view->setFrame(rect(0, 0, 20, 10), false);
        // The second call sets the frame the view already has and must not announce anything,
        // hence one message in all.
        view->setFrame(rect(0, 0, 20, 10), false);
        EXPECT_EQ(listener.sizeMessages, 1);
        // The listener lives on the stack, so it has to be taken off the view before the block
        // ends.
        FObject::removeDependent(view, &listener);
        view->release();
    }
    FObject::setUpdateHandler(previous);
}

TEST_F(ViewLayout, FrameChangesRedrawOnlyWhatChanged)
{
    struct Case
    {
        const char* what;
        URect before;
        URect after;
        Rect expectedBounds;
    };
    // A plain view (no border): the strips reach one pixel over the old edge.
    const Case cases[] = {
        {"narrowed by 20", rect(10, 10, 60, 40), rect(10, 10, 40, 40), Rect(39, 10, 60, 40)},
        {"widened by 20", rect(10, 10, 60, 40), rect(10, 10, 80, 40), Rect(59, 10, 80, 40)},
        {"lowered by 15", rect(10, 10, 60, 40), rect(10, 10, 60, 55), Rect(10, 39, 60, 55)},
        {"moved", rect(10, 10, 60, 40), rect(20, 30, 70, 60), Rect(10, 10, 70, 60)},
    };
    for (const Case& c : cases) {
        // A new window for each case keeps the area left by one change out of the next.
        UWindow* window = makeWindow(200, 100);
        ProbeView* view = new ProbeView(c.before, viewtest::kRed);
        window->addView(view);
        ASSERT_TRUE(window->open());
        window->redraw();
        ASSERT_TRUE(nativeOf(window)->pendingUpdate().isEmpty());
        // The old or new edge, whichever is further in, sets where a strip starts. Narrowing to 40
        // gives 40 - 1 = 39 up to the old edge 60; widening from 60 gives 59 up to the new edge
        // 80. A moved view needs both its old and its new frame.
        view->setFrame(c.after, true);
        // Bounds give only the enclosing rectangle, so they would not show a hole or an extra
        // patch within it; the next test checks single points for that.
        EXPECT_EQ(nativeOf(window)->pendingUpdate().bounds(), c.expectedBounds) << c.what;
        window->release();
    }
}

TEST_F(ViewLayout, NarrowingAndLoweringRedrawsTwoStripsOnly)
{
    UWindow* window = makeWindow(200, 100);
    ProbeView* view = new ProbeView(rect(10, 10, 60, 40), viewtest::kRed);
    window->addView(view);
    ASSERT_TRUE(window->open());
    window->redraw();
    view->setFrame(rect(10, 10, 40, 60), true);
    const OsRegion& pending = nativeOf(window)->pendingUpdate();
    // Strip A: x 39..60 down to the bottom of the old (wider) frame; strip B: left to the new
    // right edge, y 39..60. The rest of the old frame is not repainted.
    EXPECT_TRUE(pending.contains(Point(39, 10)));
    EXPECT_TRUE(pending.contains(Point(59, 39)));
    EXPECT_TRUE(pending.contains(Point(10, 59)));
    // (20, 20) is left of strip A and above strip B: its content did not change.
    EXPECT_FALSE(pending.contains(Point(20, 20)));
    // (50, 50) is right of the new frame and below the old one, so it belonged to the view neither
    // before nor after.
    EXPECT_FALSE(pending.contains(Point(50, 50)));
    window->redraw();
    // (35, 55) is newly covered by the view, while (45, 20) was given up and must show the
    // window's background again.
    EXPECT_EQ(pixel(window, 35, 55), viewtest::kRed);
    EXPECT_EQ(pixel(window, 45, 20), viewtest::kWhite);
    window->release();
}

TEST_F(ViewLayout, ResizedPanelRepaintsWithItsChildrenInTheirNewPlaces)
{
    UWindow* window = makeWindow(200, 100);
    ProbeView* panel = new ProbeView(rect(0, 0, 100, 50), viewtest::kGreen);
    ProbeView* badge = new ProbeView(rect(80, 0, 100, 20), viewtest::kRed);
    // Attached to the right only, so the badge keeps its width and travels by the panel's growth
    // of 50, from 80 to 130.
    badge->setAttachment(UView::kAttachRight);
    window->addView(panel);
    panel->addView(badge);
    ASSERT_TRUE(window->open());
    window->redraw();
    ASSERT_EQ(pixel(window, 90, 10), viewtest::kRed);
    panel->setFrame(rect(0, 0, 150, 50), true);
    window->redraw();
    EXPECT_EQ(badge->getFrameRect(), rect(130, 0, 150, 20));
    EXPECT_EQ(pixel(window, 140, 10), viewtest::kRed);
    // The badge's old place has to be painted over by the panel, although the panel covered this
    // point before and after the resize.
    EXPECT_EQ(pixel(window, 90, 10), viewtest::kGreen);
    EXPECT_EQ(pixel(window, 120, 40), viewtest::kGreen);
    EXPECT_EQ(pixel(window, 160, 10), viewtest::kWhite);
    window->release();
}

TEST_F(ViewLayout, StripsOfAViewWithABorderReachOverTheBorder)
{
    UWindow* window = makeWindow(200, 100);
    // The four numbers are the left, top, right and bottom border.
    InsetView* view = new InsetView(rect(10, 10, 60, 40), 2, 2, 3, 4, viewtest::kRed);
    window->addView(view);
    ASSERT_TRUE(window->open());
    window->redraw();
    // The right border moves with the edge, so its new place lies inside the old client area and
    // must be repainted: the strip starts at 50 - 3 - 1 = 46 and ends at the old edge 60.
    view->setFrame(rect(10, 10, 50, 40), true);
    // Right border 3 plus one pixel to the left of the new right edge.
    EXPECT_EQ(nativeOf(window)->pendingUpdate().bounds(), Rect(46, 10, 60, 40));
    window->release();
}

TEST(UViewLayout, CheckSizeStopsAtTheFirstChildThatCorrects)
{
    UView* parent = new UView(rect(0, 0, 100, 100), ConstString("parent"));
    WidthLimited* first = new WidthLimited(rect(0, 0, 50, 20), 60);
    WidthLimited* second = new WidthLimited(rect(0, 30, 50, 50), 1000);
    // Already wider than its own maximum of 10, so it would object if asked. It is added first,
    // but without attach bits its size does not depend on the parent and it is never consulted.
    WidthLimited* unattached = new WidthLimited(rect(0, 60, 50, 80), 10);
    first->setAttachment(UView::kAttachLeft | UView::kAttachRight);
    second->setAttachment(UView::kAttachLeft | UView::kAttachRight);
    parent->addView(unattached);
    parent->addView(first);
    parent->addView(second);

    URect fits(0, 0, 110, 100);
    // The parent would grow by 10, so first would be 60 wide, exactly its maximum, and accepts.
    // Only then is second asked as well.
    EXPECT_TRUE(parent->checkSize(fits));
    EXPECT_EQ(fits, rect(0, 0, 110, 100));
    EXPECT_EQ(first->checks, 1);
    EXPECT_EQ(second->checks, 1);

    // The first child takes at most 60 of the 80 it would get: the proposal shrinks by 20.
    URect tooWide(0, 0, 130, 100);
    // The parent's proposal is 30 wider, which would make first 80. The 20 it refuses is taken off
    // the parent's 130, leaving 110.
    EXPECT_FALSE(parent->checkSize(tooWide));
    EXPECT_EQ(tooWide, rect(0, 0, 110, 100));
    EXPECT_EQ(first->checks, 2);
    // Still 1: the check ended at first, so the corrected proposal has not been confirmed by
    // second. A caller that needs everyone's consent has to ask again.
    EXPECT_EQ(second->checks, 1);
    EXPECT_EQ(unattached->checks, 0);

    // A height change does not reach children that are attached only left and right.
    URect taller(0, 0, 100, 150);
    EXPECT_TRUE(parent->checkSize(taller));
    // The width in this proposal equals the present one, so first has nothing to judge.
    EXPECT_EQ(first->checks, 2);
    parent->release();
}

TEST(UViewLayout, SizeToSubViewsWithNegativeExtraWidthChangesOnlyTheHeight)
{
    UView* root = new UView(rect(0, 0, 300, 300), ConstString("root"));
    InsetView* view = new InsetView(rect(5, 5, 105, 105), 2, 3, 4, 5, 0);
    root->addView(view);
    UView* low = new UView(rect(0, 10, 20, 70), ConstString("low"));
    // Reaches furthest down, to 120, but is hidden and must not count.
    UView* lower = new UView(rect(0, 60, 20, 120), ConstString("hidden lower"));
    UView* attached = new UView(rect(30, 0, 50, 20), ConstString("attached"));
    attached->setAttachment(UView::kAttachAll);
    lower->hide();
    view->addView(low);
    view->addView(lower);
    view->addView(attached);

    // A negative extra leaves that direction as it is, here the width. The height comes from the
    // lowest visible child edge, 70 of low, plus the extra 4.
    view->sizeToSubViews(-1, 4);
    // Client height 70 + 4; frame = client + top border 3 + bottom border 5.
    EXPECT_EQ(view->getFrameRect(), rect(5, 5, 105, 5 + 74 + 8));
    EXPECT_EQ(view->getHeight(), 74);
    // The children keep their places: the layout was locked while the frame changed.
    EXPECT_EQ(attached->getFrameRect(), rect(30, 0, 50, 20));
    // The lock is only held during the call; if it stayed on, later resizes would leave the
    // children behind.
    EXPECT_EQ(view->getFlags() & UView::kLayoutLocked, 0u);

    view->sizeToSubViews(6, -1);
    // The furthest right edge is 50, of attached, and the extra 6 makes 56. The frame adds the
    // left and right borders, 2 + 4.
    EXPECT_EQ(view->getWidth(), 56);
    EXPECT_EQ(view->getFrameRect().getWidth(), 56 + 6);
    root->release();
}

TEST(UViewLayout, SizeToSubViewsWithoutVisibleChildrenDoesNothing)
{
    UView* view = new UView(rect(0, 0, 40, 40), ConstString("v"));
    UView* hidden = new UView(rect(0, 0, 100, 100), ConstString("h"));
    hidden->hide();
    view->addView(hidden);
    // With no visible child there is no edge to measure from, and taking that as zero would
    // collapse the view. It keeps its frame instead.
    view->sizeToSubViews(0, 0);
    EXPECT_EQ(view->getFrameRect(), rect(0, 0, 40, 40));
    view->release();
}

// Skin files may place views anywhere in the coordinate range: the new edges stay at its ends.
TEST(UViewLayout, SizeToSubViewsHoldsEdgesAtTheCoordinateRange)
{
    UView* view = new UView(rect(3, 10, 13, 20), ConstString("v"));
    UView* far = new UView(rect(0, 0, INT_MAX, INT_MAX), ConstString("far"));
    view->addView(far);
    // Both INT_MAX + 5 and the frame origin added to the new size would go past the range; the far
    // edges stop at INT_MAX and the top-left corner stays put.
    view->sizeToSubViews(5, 5);
    EXPECT_EQ(view->getFrameRect(), rect(3, 10, INT_MAX, INT_MAX));
    view->release();
}

TEST(UViewLayout, ResizeWithAncestorsGrowsEveryLevelAndKeepsTheViewInPlace)
{
    UView* root = new UView(rect(0, 0, 200, 200), ConstString("root"));
    UView* parent = new UView(rect(10, 10, 110, 110), ConstString("parent"));
    parent->setAttachment(UView::kAttachAll);
    UView* before = new UView(rect(0, 0, 10, 10), ConstString("before"));
    UView* view = new UView(rect(50, 50, 90, 70), ConstString("view"));
    UView* after = new UView(rect(0, 80, 10, 90), ConstString("after"));
    view->setAttachment(UView::kAttachRight | UView::kAttachBottom);
    UView* inner = new UView(rect(0, 0, 10, 10), ConstString("inner"));
    inner->setAttachment(UView::kAttachRight);
    root->addView(parent);
    parent->addView(before);
    parent->addView(view);
    parent->addView(after);
    view->addView(inner);

    // The view goes from 40 by 20 to 50 by 35, and the change of 10 and 15 is added at each level
    // above: parent 110 to 120 and 125, root 200 to 210 and 215.
    UView::resizeWithAncestors(view, rect(0, 0, 50, 35), false);
    EXPECT_EQ(root->getFrameRect(), rect(0, 0, 210, 215));
    EXPECT_EQ(parent->getFrameRect(), rect(10, 10, 120, 125));
    // Not moved by the parent's attach layout, only resized.
    EXPECT_EQ(view->getFrameRect(), rect(50, 50, 100, 85));
    // The view must come back to its old place between before and after, because the order among
    // siblings decides which is drawn on top and which gets clicks first.
    EXPECT_EQ(parent->indexOfSubView(view), 1);
    EXPECT_EQ(view->getParent(), parent);
    // The view's own children follow its attach layout.
    EXPECT_EQ(inner->getFrameRect(), rect(10, 0, 20, 10));

    // The last argument keeps the view's own children out of the layout: the view grows by another
    // 10, yet the right-attached inner stays at 10, while the call above moved it.
    UView::resizeWithAncestors(view, rect(0, 0, 60, 35), true);
    EXPECT_EQ(view->getFrameRect(), rect(50, 50, 110, 85));
    EXPECT_EQ(inner->getFrameRect(), rect(10, 0, 20, 10));
    // The view must not stay locked after the call, or its children would stop following later
    // resizes.
    EXPECT_EQ(view->getFlags() & UView::kLayoutLocked, 0u);
    root->release();
}

TEST_F(ViewLayout, ResizeWithAncestorsKeepsTheFocus)
{
    UWindow* window = makeWindow(200, 200);
    UView* parent = new UView(rect(10, 10, 110, 110), ConstString("parent"));
    UView* view = new UView(rect(10, 10, 50, 30), ConstString("view"));
    view->setWantsFocus(true);
    window->addView(parent);
    parent->addView(view);
    ASSERT_TRUE(window->open());
    ASSERT_TRUE(view->takeFocus());
    ASSERT_TRUE(view->hasFocus());
    // The width grows by 20, so the parent's right edge goes from 110 to 130. The focus has to
    // survive however the view is kept in place while its parents grow.
    UView::resizeWithAncestors(view, rect(0, 0, 60, 20), false);
    EXPECT_EQ(view->getFrameRect(), rect(10, 10, 70, 30));
    EXPECT_EQ(parent->getFrameRect(), rect(10, 10, 130, 110));
    EXPECT_TRUE(view->hasFocus());
    window->release();
}

TEST(UViewLayout, InsertingBelowMovesTheSiblingsAndAStretchingSiblingShrinks)
{
    UView* parent = new UView(rect(0, 0, 200, 400), ConstString("parent"));
    UView* top = new UView(rect(0, 0, 100, 20), ConstString("top"));
    UView* first = new UView(rect(0, 40, 100, 60), ConstString("first"));
    UView* stretching = new UView(rect(0, 70, 100, 200), ConstString("stretching"));
    stretching->setAttachment(UView::kAttachTop | UView::kAttachBottom);
    UView* below = new UView(rect(0, 210, 100, 230), ConstString("below"));
    UView* aside = new UView(rect(150, 50, 190, 70), ConstString("aside"));
    for (UView* v : {top, first, stretching, below, aside})
        parent->addView(v);

    UView* inserted = new UView(rect(0, 30, 100, 60), ConstString("inserted"));
    // The inserted view covers 30 to 60 and first starts at 40, so they overlap. Everything that
    // follows in the same column moves by the height plus the gap, 30 + 2 = 32: first from 40 to
    // 72.
    ASSERT_TRUE(parent->insertViewMakingRoom(inserted, 2, UView::kGapVertical | UView::kGapForwards));
    EXPECT_EQ(inserted->getParent(), parent);
    EXPECT_EQ(top->getFrameRect(), rect(0, 0, 100, 20));
    EXPECT_EQ(first->getFrameRect(), rect(0, 72, 100, 92));
    // Attached at top and bottom, so only its top edge moves, from 70 to 102. It takes up the
    // whole shift by shrinking, which is why below keeps its place.
    EXPECT_EQ(stretching->getFrameRect(), rect(0, 102, 100, 200));
    EXPECT_EQ(below->getFrameRect(), rect(0, 210, 100, 230));
    // Overlaps the inserted view in height but not in width (150 to 190 against 0 to 100), so it
    // is not in the way.
    EXPECT_EQ(aside->getFrameRect(), rect(150, 50, 190, 70));

    // Taking it out again closes the gap the same way.
    ASSERT_TRUE(parent->removeViewClosingGap(inserted, UView::kGapVertical | UView::kGapForwards));
    EXPECT_EQ(inserted->getParent(), nullptr);
    // Closing is not the exact reverse of inserting: the nearest follower moves up to where the
    // removed view began, from 72 to 30, a shift of 42. First ends at 30, not at its original 40,
    // and stretching moves by the same 42.
    EXPECT_EQ(first->getFrameRect(), rect(0, 30, 100, 50));
    EXPECT_EQ(stretching->getFrameRect(), rect(0, 60, 100, 200));
    EXPECT_EQ(below->getFrameRect(), rect(0, 210, 100, 230));
    // Removal hands the view back to the test, which has to release it separately from the parent.
    inserted->release();
    parent->release();
}

TEST(UViewLayout, InsertingToTheLeftMovesTheSiblingsLeft)
{
    UView* parent = new UView(rect(0, 0, 400, 100), ConstString("parent"));
    UView* left = new UView(rect(10, 0, 50, 20), ConstString("left"));
    UView* nearer = new UView(rect(60, 0, 100, 20), ConstString("nearer"));
    UView* right = new UView(rect(200, 0, 240, 20), ConstString("right"));
    for (UView* v : {left, nearer, right})
        parent->addView(v);
    UView* inserted = new UView(rect(80, 0, 120, 20), ConstString("inserted"));
    // Without either flag the gap is horizontal and opens backwards. The shift is the width plus
    // the gap, 40 + 5 = 45, to the left.
    ASSERT_TRUE(parent->insertViewMakingRoom(inserted, 5, 0));
    EXPECT_EQ(nearer->getFrameRect(), rect(15, 0, 55, 20));
    // Moves by the same 45 although it did not overlap, so the spacing to nearer is kept. The
    // result may be negative: views are allowed to leave the parent's area.
    EXPECT_EQ(left->getFrameRect(), rect(-35, 0, 5, 20));
    EXPECT_EQ(right->getFrameRect(), rect(200, 0, 240, 20));
    parent->release();
}

TEST(UViewLayout, InsertingWhereNothingOverlapsOnlyAdds)
{
    UView* parent = new UView(rect(0, 0, 200, 200), ConstString("parent"));
    UView* sibling = new UView(rect(0, 100, 50, 120), ConstString("sibling"));
    parent->addView(sibling);
    UView* inserted = new UView(rect(0, 0, 50, 20), ConstString("inserted"));
    // The inserted view ends at 20, and with the gap at 22, well before the sibling at 100, so no
    // room has to be made.
    ASSERT_TRUE(parent->insertViewMakingRoom(inserted, 2, UView::kGapVertical | UView::kGapForwards));
    EXPECT_EQ(sibling->getFrameRect(), rect(0, 100, 50, 120));
    EXPECT_EQ(parent->countSubViews(), 2);
    // A null view is refused; this call comes after the count above.
    EXPECT_FALSE(parent->insertViewMakingRoom(nullptr, 2, 0));
    parent->release();
}

TEST_F(ViewLayout, DeepViewHearsEachAncestorSizeChangeOnceAndRelaysAreClearedWhenItGoes)
{
    UWindow* window = makeWindow(300, 300);
    UView* outer = new UView(rect(0, 0, 200, 200), ConstString("outer"));
    UView* middle = new UView(rect(10, 10, 150, 150), ConstString("middle"));
    UView* inner = new UView(rect(10, 10, 100, 100), ConstString("inner"));
    LayoutProbe* deep = new LayoutProbe(rect(0, 0, 10, 10));
    // Set before the view joins the tree, so that its ancestors are marked as relays by the time
    // the window has been opened.
    deep->setFlagBits(UView::kWantsAncestorSize | UView::kWantsAncestorMove);
    window->addView(outer);
    outer->addView(middle);
    middle->addView(inner);
    inner->addView(deep);
    ASSERT_TRUE(window->open());
    EXPECT_NE(inner->getFlags() & UView::kAncestorSizeRelay, 0u);
    EXPECT_NE(middle->getFlags() & UView::kAncestorSizeRelay, 0u);
    EXPECT_NE(outer->getFlags() & UView::kAncestorMoveRelay, 0u);

    // Middle and inner do not change here, yet deep must hear of it, once and not once per level.
    // The origin stays the same, so there is no move notice.
    outer->setFrame(rect(0, 0, 220, 200), false);
    EXPECT_EQ(deep->ancestorSizeCalls, 1);
    EXPECT_EQ(deep->ancestorMovedCalls, 0);
    // Middle is moved by 10 and stays 140 wide. Deep still gets a size notice along with the move
    // notice, so a size notice does not prove that a size has changed.
    middle->setFrame(rect(20, 10, 160, 150), false);
    EXPECT_EQ(deep->ancestorSizeCalls, 2);
    EXPECT_EQ(deep->ancestorMovedCalls, 1);

    // A second dependent on the way keeps the relays while the first one goes.
    LayoutProbe* other = new LayoutProbe(rect(20, 20, 30, 30));
    // Asks only for size notices, so once deep has gone the size relays are still needed and the
    // move relays are not.
    other->setFlagBits(UView::kWantsAncestorSize);
    inner->addView(other);
    // An extra reference keeps deep alive for the later checks. Together with the one that
    // removeView hands back, it explains the two releases at the end.
    deep->addRef();
    ASSERT_TRUE(inner->removeView(deep));
    EXPECT_NE(inner->getFlags() & UView::kAncestorSizeRelay, 0u);
    EXPECT_EQ(inner->getFlags() & UView::kAncestorMoveRelay, 0u);
    // Clearing has to go all the way up: outer loses the move relay as well, not just the direct
    // parent.
    EXPECT_EQ(outer->getFlags() & UView::kAncestorMoveRelay, 0u);
    ASSERT_TRUE(inner->removeView(other));
    EXPECT_EQ(inner->getFlags() & (UView::kAncestorSizeRelay | UView::kAncestorMoveRelay), 0u);
    EXPECT_EQ(middle->getFlags() & UView::kAncestorSizeRelay, 0u);
    EXPECT_EQ(outer->getFlags() & UView::kAncestorSizeRelay, 0u);
    other->release();

    outer->setFrame(rect(0, 0, 240, 200), false);
    // Still 2 after outer was resized: a view that has been taken out is no longer notified.
    EXPECT_EQ(deep->ancestorSizeCalls, 2);
    deep->release();
    deep->release();
    window->release();
}

TEST_F(ViewLayout, ViewTakenOutWhileTheWindowClosesLeavesTheNoticeLists)
{
    UWindow* window = makeWindow(300, 300);
    UView* outer = new UView(rect(0, 0, 200, 200), ConstString("outer"));
    LayoutProbe* deep = new LayoutProbe(rect(0, 0, 10, 10));
    deep->setFlagBits(UView::kWantsAncestorSize);
    SiblingRemover* remover = new SiblingRemover(rect(20, 20, 30, 30), deep);
    window->addView(outer);
    // The remover is added before deep, so that it is told first when the window closes; the test
    // depends on this order.
    outer->addView(remover);
    outer->addView(deep);
    ASSERT_TRUE(window->open());
    ASSERT_NE(outer->getFlags() & UView::kAncestorSizeRelay, 0u);
    // The remover takes deep out before the closing window tells deep that it leaves.
    window->close();
    ASSERT_TRUE(remover->siblingTaken);
    // The relay must be cleared although deep left the tree in the middle of the notices.
    // Otherwise the resize below would reach a view that has been destroyed.
    EXPECT_EQ(outer->getFlags() & UView::kAncestorSizeRelay, 0u);
    deep->release();
    // No list names the destroyed view any more.
    outer->setFrame(rect(0, 0, 210, 200), false);
    window->release();
}

TEST(UViewLayout, CloneDoesNotCopyTheNoticeLists)
{
    UView* parent = new UView(rect(0, 0, 100, 100), ConstString("parent"));
    UView* root = new UView(rect(0, 0, 200, 200), ConstString("root"));
    root->addView(parent);
    LayoutProbe* child = new LayoutProbe(rect(0, 0, 10, 10));
    child->setFlagBits(UView::kWantsAncestorSize);
    parent->addView(child);
    // Called by hand because there is no window to open here; this is the step that enters the
    // child in its parent's notice list.
    child->attached(parent);
    // The list is kept as a named object inside the view, which is why it can be looked up by name
    // and why a clone could easily carry it along.
    ASSERT_NE(parent->find("AncestorSizeDependents"), nullptr);
    UView* copy = static_cast<UView*>(parent->clone());
    EXPECT_EQ(copy->find("AncestorSizeDependents"), nullptr);
    EXPECT_EQ(copy->getFlags() & UView::kAncestorSizeRelay, 0u);
    // Had the list been copied, resizing the copy would notify the child of the original.
    copy->setFrame(rect(0, 0, 50, 50), false);
    EXPECT_EQ(child->ancestorSizeCalls, 0);
    // Cloning must leave the original's list working, so the same resize on the original does
    // reach the child.
    parent->setFrame(rect(0, 0, 50, 50), false);
    EXPECT_EQ(child->ancestorSizeCalls, 1);
    copy->release();
    root->release();
}

} // namespace vorn
