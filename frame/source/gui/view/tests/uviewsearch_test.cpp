// Tests of the view searches: hit testing by point, filtered searches of the tree, the focus order
// and the stored and restored state of a view tree.
#include "gui/view/uview.h"

#include "collect/cmlinkedlist.h"
#include "collect/fattributes.h"
#include "gui/app/uviewfilter.h"
#include "gui/app/uwindow.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

URect rect(int32_t l, int32_t t, int32_t r, int32_t b)
{
    return URect(l, t, r, b);
}

// The new view carries one reference, which the caller must hand to addView or release.
UView* named(const char* name, const URect& frame = URect(0, 0, 10, 10))
{
    return new UView(frame, ConstString(name));
}

// Passes views whose name is in the list.
class NameFilter : public CmObjectFilter
{
public:
    explicit NameFilter(std::vector<std::string> names) : names_(std::move(names)) {}
    // The cast is unchecked, so this filter may only be given views.
    bool test(CmObject* item) override
    {
        auto* view = static_cast<UView*>(item);
        // The name can come back null, and comparing a std::string with a null pointer is
        // undefined, hence the test before the search.
        const char* name = view->getName().text8();
        return name && std::find(names_.begin(), names_.end(), name) != names_.end();
    }

private:
    std::vector<std::string> names_;
};

// Passes everything.
class AnyFilter : public CmObjectFilter
{
public:
    bool test(CmObject* item) override { return item != nullptr; }
};

// Passes views without children.
class LeafFilter : public CmObjectFilter
{
public:
    // The item must be a non-null view, as it is cast and used without a check.
    bool test(CmObject* item) override { return static_cast<UView*>(item)->countSubViews() == 0; }
};

// Joins the names in container order with single spaces, so one string comparison checks both
// content and order. An empty container gives an empty string; the items must all be views.
std::string namesOf(const CmContainer& container)
{
    std::string out;
    for (int32_t i = 0; i < container.count(); ++i) {
        if (!out.empty())
            out += ' ';
        out += static_cast<UView*>(container.at(i))->getName().text8();
    }
    return out;
}

// The fallback covers a null view, for which there is no name to read.
std::string nameOf(const UView* view)
{
    return view ? view->getName().text8() : "(none)";
}

// A tree under a root:
//   root: a (a1, a2 (a2x)), b, c (c1)
struct Tree
{
    // The order of the addView calls matters: siblings are searched in this order, and a later one
    // lies over an earlier one. In root coordinates a2 covers 20 to 60 and b covers 50 to 150, so
    // (55, 55) lies in a, a2 and b at once, which the hit tests rely on.
    Tree()
    {
        root = named("root", rect(0, 0, 200, 200));
        a = named("a", rect(0, 0, 100, 100));
        a1 = named("a1");
        a2 = named("a2", rect(20, 20, 60, 60));
        a2x = named("a2x", rect(5, 5, 15, 15));
        b = named("b", rect(50, 50, 150, 150));
        c = named("c", rect(150, 0, 200, 50));
        c1 = named("c1");
        root->addView(a);
        a->addView(a1);
        a->addView(a2);
        a2->addView(a2x);
        root->addView(b);
        root->addView(c);
        c->addView(c1);
    }
    // Releasing the root is enough, since each parent holds its children. A test that also puts
    // the root into a window must add a reference first.
    ~Tree() { root->release(); }

    UView* root;
    UView *a, *a1, *a2, *a2x, *b, *c, *c1;
};

// Stores and restores one integer, and notes its parent's client width when it restores.
class PersistentView : public UView
{
public:
    PersistentView(const URect& frame, int32_t value) : UView(frame, ConstString("persistent")), value(value)
    {
        // Marks the view as one whose state is stored. Views without the flag, such as the plain
        // boxes in the tests below, get no entry in the stored list.
        flags_ |= kStoreState;
    }
    bool store(FAttributes& attributes) const override { return attributes.setInt("Value", value); }
    bool restore(const FAttributes& attributes) override
    {
        // Read into a local first, so a missing entry leaves the old value in place.
        int32_t v = 0;
        if (!attributes.getInt32("Value", v))
            return false;
        value = v;
        // Records the width at this very moment, because the root has its own frame back by the
        // time restoreViewState returns. -1 stands for no parent.
        parentWidthAtRestore = getParent() ? getParent()->getWidth() : -1;
        return true;
    }
    int32_t value;
    int32_t parentWidthAtRestore = -1;
};

// A root of the frame with a child attached left and right across its width, which holds a
// persistent view of value 7.
UView* rootWithAttachedPersistent(const URect& frame, PersistentView*& view, UView*& attached)
{
    UView* root = named("root", frame);
    view = new PersistentView(rect(0, 0, 10, 10), 7);
    // Starts exactly as wide as the root, so both side margins are 0 and its width equals the
    // root's after every resize.
    attached = named("attached", rect(0, 0, frame.getWidth(), 20));
    attached->setAttachment(UView::kAttachLeft | UView::kAttachRight);
    root->addView(attached);
    attached->addView(view);
    // The caller gets the one reference to release. The two output pointers are borrowed and end
    // with the root.
    return root;
}

using ViewSearch = HeadlessTest;

} // namespace

TEST_F(ViewSearch, FindViewAtAnswersTheTopmostShownChild)
{
    UWindow* window = makeWindow(300, 300);
    Tree t;
    window->addView(t.root);
    // Both the window and the destructor of the tree release the root, so it needs a second
    // reference.
    t.root->addRef();
    ASSERT_TRUE(window->open());

    // b lies over a at (55, 55); the right and bottom edges are exclusive.
    EXPECT_EQ(t.root->findViewAt(UPoint(55, 55), false, nullptr), t.b);
    // The search is not deep, so it stops at the direct child a.
    EXPECT_EQ(t.root->findViewAt(UPoint(10, 10), false, nullptr), t.a);
    // (150, 150) is just past b's last pixel at 149 and below c, so no child is hit and the root
    // answers itself.
    EXPECT_EQ(t.root->findViewAt(UPoint(150, 150), false, nullptr), t.root);
    // Deep, the search goes inside: a2x at a2 (20, 20) + (5, 5).
    EXPECT_EQ(t.root->findViewAt(UPoint(27, 27), true, nullptr), t.a2x);
    // (45, 45) is (25, 25) inside a2, outside a2x with its range of 5 to 15, so the search ends at
    // a2.
    EXPECT_EQ(t.root->findViewAt(UPoint(45, 45), true, nullptr), t.a2);
    // A filter that passes only leaves gives the topmost leaf under the point.
    LeafFilter leaves;
    EXPECT_EQ(t.root->findViewAt(UPoint(27, 27), true, &leaves), t.a2x);
    // At (55, 55) b lies on top and has no children, so it passes as a leaf before a and a2 are
    // considered.
    EXPECT_EQ(t.root->findViewAt(UPoint(55, 55), true, &leaves), t.b);
    // Nothing but the root lies under this point, and the root has children, so the filter rejects
    // it and the answer is null.
    EXPECT_EQ(t.root->findViewAt(UPoint(190, 190), true, &leaves), nullptr);

    // With b hidden the same point falls through to a. It is (35, 35) inside a2, beyond a2x, so a2
    // is the innermost hit.
    t.b->hide();
    EXPECT_EQ(t.root->findViewAt(UPoint(55, 55), true, nullptr), t.a2);
    window->release();
}

TEST_F(ViewSearch, CollectViewsAtAddsOuterBeforeInner)
{
    UWindow* window = makeWindow(300, 300);
    Tree t;
    window->addView(t.root);
    t.root->addRef();
    ASSERT_TRUE(window->open());
    CmLinkedList deep;
    // The start view comes first, then the hit children from bottom to top, each followed by what
    // is hit inside it. b comes last because it is the topmost, the reverse of the priority in
    // findViewAt.
    EXPECT_TRUE(t.root->collectViewsAt(UPoint(55, 55), deep, true, nullptr));
    EXPECT_EQ(namesOf(deep), "root a a2 b");
    CmLinkedList flat;
    // The root is under the point too, but its name is not in the list, so it is left out.
    NameFilter onlyChildren({"a", "b"});
    EXPECT_TRUE(t.root->collectViewsAt(UPoint(55, 55), flat, false, &onlyChildren));
    EXPECT_EQ(namesOf(flat), "a b");
    CmLinkedList none;
    NameFilter nobody({});
    // The result tells whether anything was added, so a filter that rejects all views gives false
    // even though the point hits several.
    EXPECT_FALSE(t.root->collectViewsAt(UPoint(55, 55), none, true, &nobody));
    window->release();
}

TEST(UViewSearch, SubViewSearchesGoDepthFirstAViewBeforeItsDescendants)
{
    Tree t;
    NameFilter filter({"a2x", "c1", "b"});
    // Of the three names b is the one direct child, so the flat search finds it. The deep search
    // goes through all of a before it reaches b and so meets a2x first.
    EXPECT_EQ(t.root->findSubView(filter, false), t.b);
    EXPECT_EQ(t.root->findSubView(filter, true), t.a2x);
    NameFilter none({"zzz"});
    EXPECT_EQ(t.root->findSubView(none, true), nullptr);

    CmLinkedList all;
    AnyFilter any;
    EXPECT_TRUE(t.root->collectSubViews(any, all, true));
    // The root passes the filter as well but is missing here: a subview search leaves out the view
    // it starts from.
    EXPECT_EQ(namesOf(all), "a a1 a2 a2x b c c1");
    CmLinkedList children;
    t.root->collectSubViews(any, children, false);
    EXPECT_EQ(namesOf(children), "a b c");
    CmLinkedList empty;
    EXPECT_FALSE(t.root->collectSubViews(none, empty, true));

    CmLinkedList views;
    // The return value is a count, not a flag: the seven descendants of the root.
    EXPECT_EQ(t.root->collectSubViewsOfType("UView", views, true), 7);
    CmLinkedList windows;
    EXPECT_EQ(t.root->collectSubViewsOfType("UWindow", windows, true), 0);
}

TEST(UViewSearch, ChildSearchesWalkTheChildListInBothDirections)
{
    Tree t;
    // a1 passes the filter but is a grandchild, so it must never be an answer here.
    NameFilter ac({"a", "c", "a1"});
    EXPECT_EQ(t.root->findFirstChild(ac), t.a);
    EXPECT_EQ(t.root->findLastChild(ac), t.c);
    // The search starts behind the given child: b is rejected by the filter and c is next.
    EXPECT_EQ(t.root->findNextChild(ac, t.a), t.c);
    EXPECT_EQ(t.root->findNextChild(ac, t.c), nullptr);
    EXPECT_EQ(t.root->findPreviousChild(ac, t.c), t.a);
    EXPECT_EQ(t.root->findPreviousChild(ac, t.a), nullptr);
    // Not a child of root.
    EXPECT_EQ(t.root->findNextChild(ac, t.a1), nullptr);
    // A null start does not mean "from the beginning"; findFirstChild is there for that.
    EXPECT_EQ(t.root->findNextChild(ac, nullptr), nullptr);
}

TEST(UViewSearch, FocusOrderPutsDescendantsBeforeTheirParent)
{
    Tree t;
    AnyFilter any;
    // Forwards: a1 a2x a2 a b c1 c; the root is not a candidate.
    std::string forwards;
    // Each answer becomes the next start, and null ends the walk. The filter must stay the same
    // for the whole walk.
    for (UView* v = t.root->findDeepFirst(any); v; v = t.root->findNextInFocusOrder(any, v))
        forwards += nameOf(v) + " ";
    EXPECT_EQ(forwards, "a1 a2x a2 a b c1 c ");
    // Backwards every child list runs from its end, descendants still first.
    std::string backwards;
    // This is not the forward order reversed. Reversed, a would come before a2; here a parent
    // still follows its children, and just the siblings swap, so a2x and a2 come before a1 and a
    // comes last.
    for (UView* v = t.root->findDeepLast(any); v; v = t.root->findPreviousInFocusOrder(any, v))
        backwards += nameOf(v) + " ";
    EXPECT_EQ(backwards, "c1 c b a2x a2 a1 a ");

    NameFilter containers({"a", "c", "a2"});
    // a is met first on the way down, but its descendants are tried before it. a1 and a2x fail the
    // filter, so a2 wins.
    EXPECT_EQ(t.root->findDeepFirst(containers), t.a2);
    EXPECT_EQ(t.root->findNextInFocusOrder(containers, t.a2), t.a);
    // The subtree of the start lies before it: from a, a2 is not found again.
    EXPECT_EQ(t.root->findNextInFocusOrder(containers, t.a), t.c);
    EXPECT_EQ(t.root->findNextInFocusOrder(containers, t.c), nullptr);
    // The root is the limit of the search and has no siblings within it, so nothing follows it
    // even with a filter that passes everything.
    EXPECT_EQ(t.root->findNextInFocusOrder(any, t.root), nullptr);
}

TEST(UViewSearch, CollectInnermostViewsTakesAContainerOnlyWhenNothingBelowPasses)
{
    Tree t;
    // a, a2 and a2x all pass along one branch, so just the innermost, a2x, is taken. c is taken
    // itself because its child c1 does not pass, and b has no children.
    NameFilter filter({"a", "a2", "a2x", "c", "b"});
    CmLinkedList found;
    EXPECT_TRUE(t.root->collectInnermostViews(filter, found));
    EXPECT_EQ(namesOf(found), "a2x b c");
    NameFilter nothing({});
    CmLinkedList none;
    EXPECT_FALSE(t.root->collectInnermostViews(nothing, none));
    EXPECT_EQ(none.count(), 0);
}

TEST_F(ViewSearch, FocusSearchesSkipViewsThatCannotTakeTheFocus)
{
    UWindow* window = makeWindow(300, 300);
    UView* hiddenBox = named("hiddenBox", rect(0, 0, 100, 100));
    UView* disabledBox = named("disabledBox", rect(100, 0, 200, 100));
    // clip is 50 high while its child scrolledOut begins at 60, so no part of the child shows
    // inside its parent.
    UView* clip = named("clip", rect(0, 100, 100, 150));
    UView* inHidden = named("inHidden", rect(0, 0, 10, 10));
    UView* inDisabled = named("inDisabled", rect(0, 0, 10, 10));
    UView* scrolledOut = named("scrolledOut", rect(0, 60, 50, 80));
    UView* remoteless = named("remoteless", rect(200, 0, 220, 20));
    UView* plain = named("plain", rect(250, 0, 270, 20));
    // The containers are not given the wish for focus, so they cannot turn up as answers
    // themselves.
    for (UView* v : {inHidden, inDisabled, scrolledOut, remoteless, plain})
        v->setWantsFocus(true);
    // Leaves the view focusable under filter 0 but rules it out under kRemote, which is why the
    // two searches below differ.
    remoteless->setNoRemoteFocus(1, true);
    window->addView(hiddenBox);
    window->addView(disabledBox);
    window->addView(clip);
    // remoteless goes in before plain, and this order makes it the first and plain the last
    // focusable view.
    window->addView(remoteless);
    window->addView(plain);
    hiddenBox->addView(inHidden);
    disabledBox->addView(inDisabled);
    clip->addView(scrolledOut);
    ASSERT_TRUE(window->open());
    // The box is hidden and not the view in it: the filter has to look at the ancestors as well.
    // The same holds for the disabled box below.
    hiddenBox->hide();
    disabledBox->setEnabled(false);

    EXPECT_EQ(window->findFirstFocusable(0), remoteless);
    EXPECT_EQ(window->findFirstFocusable(UFocusableViewFilter::kRemote), plain);
    EXPECT_EQ(window->findLastFocusable(0), plain);
    UFocusableViewFilter filter(0);
    // The search does not wrap round: behind the last focusable view comes null, and likewise
    // before the first one below.
    EXPECT_EQ(window->findNextInFocusOrder(filter, plain), nullptr);
    EXPECT_EQ(window->findPreviousInFocusOrder(filter, plain), remoteless);
    EXPECT_EQ(window->findPreviousInFocusOrder(filter, remoteless), nullptr);
    window->release();
}

TEST(UViewState, StoreAndRestoreRoundTripsTheGeometryAndThePersistentViews)
{
    UView* root = named("root", rect(10, 20, 210, 120));
    UView* box = named("box", rect(0, 0, 100, 100));
    PersistentView* first = new PersistentView(rect(0, 0, 10, 10), 1);
    PersistentView* deep = new PersistentView(rect(0, 0, 10, 10), 2);
    PersistentView* second = new PersistentView(rect(20, 0, 30, 10), 3);
    // box is added before first, so a depth-first walk would store deep at the front. The order of
    // this list is what makes the breadth-first order visible.
    root->addView(box);
    box->addView(deep);
    root->addView(first);
    root->addView(second);

    FAttributes* state = new FAttributes();
    ASSERT_TRUE(root->storeViewState(*state));
    // The object comes with a reference for the caller, released below once its fields are read.
    CmObject* size = state->getObject("ClientSize", "UPoint");
    ASSERT_NE(size, nullptr);
    // The frame runs from 10 to 210 and from 20 to 120, so 200 by 100 is stored: the size without
    // the position.
    EXPECT_EQ(static_cast<UPoint*>(size)->x, 200);
    EXPECT_EQ(static_cast<UPoint*>(size)->y, 100);
    size->release();
    // box has no entry of its own, but it still counts as a level, which puts deep at depth 2.
    EXPECT_EQ(state->getListCount("SubViews"), 3);

    // Breadth first: first (depth 1), second (depth 1), then deep (depth 2).
    first->value = 10;
    second->value = 30;
    deep->value = 20;
    EXPECT_TRUE(root->restoreViewState(*state));
    EXPECT_EQ(first->value, 1);
    EXPECT_EQ(second->value, 3);
    EXPECT_EQ(deep->value, 2);
    EXPECT_EQ(root->getFrameRect(), rect(10, 20, 210, 120));
    state->release();
    root->release();
}

TEST(UViewState, ChildrenFollowTheStoredSizeDuringTheRestoreAndTheFrameComesBack)
{
    PersistentView* view = nullptr;
    UView* attached = nullptr;
    UView* root = rootWithAttachedPersistent(rect(0, 0, 300, 100), view, attached);
    // Stored while the root was 200 wide.
    root->setFrame(rect(0, 0, 200, 100), false);
    FAttributes* state = new FAttributes();
    root->storeViewState(*state);
    // Makes the current width differ from the stored one, so the restore has a size to switch to
    // and back from.
    root->setFrame(rect(0, 0, 300, 100), false);
    ASSERT_EQ(attached->getWidth(), 300);

    // Cleared so that the 7 checked below can have come from nowhere but the stored state.
    view->value = 0;
    EXPECT_TRUE(root->restoreViewState(*state));
    EXPECT_EQ(view->value, 7);
    // The restore sets the root to the stored 200 first, attached follows, and the view sees 200.
    // Then the frame goes back to 300. Restoring the views after that step would record 300 here.
    EXPECT_EQ(view->parentWidthAtRestore, 200);
    EXPECT_EQ(root->getFrameRect(), rect(0, 0, 300, 100));
    EXPECT_EQ(attached->getWidth(), 300);
    state->release();
    root->release();
}

// A damaged or hand-edited layout: a stored size that is negative or beyond what a stored
// window frame holds is not taken; the persistent views are still restored, at the view's own
// size. Every other size, 0 among them, is taken as stored.
TEST(UViewState, AStoredSizeBeyondAStoredFrameIsNotTaken)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    // Taken from UWindow, so the limit for a client size moves together with the one for stored
    // window frames.
    constexpr int32_t kLargest = UWindow::kMaxStoredCoordinate;
    const struct
    {
        int32_t width, height;
        // The width of attached while the view is restored: 200, the root's own, where the stored
        // size is refused, else the stored width.
        int32_t widthAtRestore;
    } cases[] = {{kMax, kMax, 200},   {kMax - 10, 100, 200}, {-50, 100, 200},       {100, -1, 200},
                 {kMin, kMin, 200},   {kLargest + 1, 5, 200}, {5, kLargest + 1, 200}, {0, 0, 0},
                 {kLargest, kLargest, kLargest}, {400, 100, 400}};
    for (const auto& each : cases) {
        PersistentView* view = nullptr;
        UView* attached = nullptr;
        UView* root = rootWithAttachedPersistent(rect(10, 20, 210, 120), view, attached);
        FAttributes* state = new FAttributes();
        root->storeViewState(*state);
        // Replaces just the size in a state that was stored normally, so the list of views in it
        // stays valid.
        state->setObject("ClientSize", new UPoint(each.width, each.height), true);

        view->value = 0;
        EXPECT_TRUE(root->restoreViewState(*state)) << each.width << " x " << each.height;
        EXPECT_EQ(view->value, 7) << each.width << " x " << each.height;
        // One bad dimension refuses the whole size: 100 by -1 gives 200 and not 100, and 5 by
        // kLargest + 1 gives 200 and not 5. A stored 0 by 0 is accepted and gives 0.
        EXPECT_EQ(view->parentWidthAtRestore, each.widthAtRestore) << each.width << " x " << each.height;
        EXPECT_EQ(root->getFrameRect(), rect(10, 20, 210, 120)) << each.width << " x " << each.height;
        state->release();
        root->release();
    }
}

TEST(UViewState, RestoreNeedsTheFrameAndTheSameNumberOfPersistentViews)
{
    UView* root = named("root", rect(0, 0, 100, 100));
    PersistentView* views[3];
    for (int i = 0; i < 3; ++i) {
        views[i] = new PersistentView(rect(0, 0, 10, 10), i + 1);
        root->addView(views[i]);
    }
    FAttributes* state = new FAttributes();
    root->storeViewState(*state);

    FAttributes* empty = new FAttributes();
    // Without a stored size there is nothing to restore from, and this is the case that is
    // reported as false.
    EXPECT_FALSE(root->restoreViewState(*empty));
    empty->release();

    for (PersistentView* v : views)
        v->value = 0;
    // Now four persistent views face three stored entries, and the entries could no longer be
    // matched to views by position.
    PersistentView* fourth = new PersistentView(rect(0, 0, 10, 10), 4);
    root->addView(fourth);
    // The size was found, so the call still answers true although no view was restored. The result
    // does not tell whether the views took their values.
    EXPECT_TRUE(root->restoreViewState(*state));
    for (PersistentView* v : views)
        EXPECT_EQ(v->value, 0);
    // The new view was never stored and keeps the value it was built with.
    EXPECT_EQ(fourth->value, 4);
    state->release();
    root->release();
}

TEST(UViewState, ADepthMismatchEndsTheRestoreThere)
{
    UView* root = named("root", rect(0, 0, 100, 100));
    UView* box = named("box", rect(0, 0, 50, 50));
    PersistentView* top = new PersistentView(rect(0, 0, 10, 10), 1);
    PersistentView* nested = new PersistentView(rect(0, 0, 10, 10), 2);
    PersistentView* last = new PersistentView(rect(0, 0, 10, 10), 3);
    // The stored depths are top 1, nested 2 and last 2.
    root->addView(top);
    root->addView(box);
    box->addView(nested);
    box->addView(last);
    FAttributes* state = new FAttributes();
    root->storeViewState(*state);

    // Move nested one level up: the order stays top, nested, last but nested's depth is now 1.
    box->removeView(nested);
    // Index 1 puts nested between top and box. It is handed on without addRef, so the reference
    // that box gave up passes to the root.
    root->insertView(1, nested);
    top->value = nested->value = last->value = 0;
    EXPECT_TRUE(root->restoreViewState(*state));
    EXPECT_EQ(top->value, 1);
    // The second entry was stored at depth 2 but meets nested at depth 1, so its value is not
    // applied.
    EXPECT_EQ(nested->value, 0);
    // last still has its stored depth of 2, yet it is not reached, because the mismatch ends the
    // loop and does not skip one entry.
    EXPECT_EQ(last->value, 0);
    state->release();
    root->release();
}

} // namespace vorn
