// Tests of the object filters (identity, class, macro, view and window filters) and of the
// desktop's window searches built from them.
#include "gui/app/uviewfilter.h"

#include "collect/cmassociation.h"
#include "collect/cmlinkedlist.h"
#include "collect/cmstring.h"
#include "gui/app/cmobjectfilters.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/controls/ucontrol.h"
#include "gui/values/uvalue.h"

#include <gtest/gtest.h>

namespace vorn {

namespace {

using desktoptest::DesktopTest;
using desktoptest::TestWindow;
using viewtest::HeadlessTest;

// Answers a fixed result and counts how often it was asked.
class FixedFilter : public CmObjectFilter
{
public:
    explicit FixedFilter(bool result) : result_(result) {}
    // Never looks at the object, so tests may pass null to it.
    bool test(CmObject*) override
    {
        ++calls;
        return result_;
    }
    // Public so that a test can read whether a macro filter reached this filter before it stopped.
    int calls = 0;

private:
    bool result_;
};

// A view that answers another class name (with UView's names as its bases).
class NamedView : public UView
{
public:
    NamedView(const char* className, const char* name)
        : UView(URect(0, 0, 20, 20), ConstString(name)), className_(className)
    {
    }
    const char* className() const override { return className_; }
    // Compares the view's own name first and goes on to UView's names only when askBase is set. A
    // view named "UControl" therefore answers "UView" with bases but not without them.
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, className_) || (askBase && UView::isTypeOf(name, true));
    }

private:
    // Only the pointer is kept, so the text must outlive the view; the tests pass string literals.
    const char* className_;
};

// A window that cannot be closed and stays registered whatever is done to it.
class StuckWindow : public TestWindow
{
public:
    using TestWindow::TestWindow;
    // Refuses without calling the base class, so the window remains open and registered. A test
    // that uses it has to end it through UWindow::close.
    bool close(bool) override
    {
        ++closeCalls;
        return false;
    }
    // Shares the counter with close(), so the total is right whichever of the two the desktop
    // calls.
    void cancel() override { ++closeCalls; }
};

using ObjectFilter = HeadlessTest;
using WindowSearch = DesktopTest;

} // namespace

// The two class filters differ in how they treat bases: CmIsAFilter wants the object's own class,
// CmTypeFilter takes base classes too. The view named "UControl" therefore fails isView but passes
// typeView, and a plain view fails the is-a filter for "CmObject".
TEST(CmObjectFilters, IdentityAndClassFiltersTable)
{
    UView* view = new UView(URect(0, 0, 5, 5), ConstString("v"));
    // Has the same frame and name as the first view, so the identity filter can tell them apart
    // only as objects.
    UView* other = new UView(URect(0, 0, 5, 5), ConstString("v"));
    NamedView* derived = new NamedView("UControl", "c");
    CmIdentityFilter identity(view);
    CmIsAFilter isView("UView");
    CmTypeFilter typeView("UView");
    CmTypeFilter typeControl("UControl");
    CmIsAFilter isCmObject("CmObject");
    struct Case
    {
        CmObjectFilter* filter;
        CmObject* object;
        bool passes;
    } cases[] = {
        {&identity, view, true},      {&identity, other, false},      {&identity, nullptr, false},
        {&isView, view, true},        {&isView, derived, false},      {&isView, nullptr, false},
        {&typeView, derived, true},   {&typeView, view, true},        {&typeView, nullptr, false},
        {&typeControl, view, false},  {&typeControl, derived, true},  {&isCmObject, view, false},
    };
    // The rows carry no names, so a failure prints the row's index instead.
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(cases[i].filter->test(cases[i].object), cases[i].passes) << "case " << i;
    view->release();
    other->release();
    derived->release();
}

// With no filter to ask, an "any" macro has found none that passes and an "all" macro has found
// none that fails. That settles the answer, whatever the object is, null included.
TEST(CmObjectFilters, MacroFilterWithoutFiltersPassesAllOrNothing)
{
    CmMacroFilter any(true);
    CmMacroFilter all(false);
    UView* view = new UView();
    EXPECT_FALSE(any.test(view));
    EXPECT_FALSE(any.test(nullptr));
    EXPECT_TRUE(all.test(view));
    EXPECT_TRUE(all.test(nullptr));
    // A null filter is refused and not counted, so the macro is still an empty one afterwards.
    EXPECT_FALSE(all.addFilter(nullptr));
    EXPECT_EQ(all.countFilters(), 0);
    view->release();
}

// Filters are asked in the order they were added until one decides: the first true for "any", the
// first false for "all". In the first row a answers false and b true, so the macro passes after
// two calls and d is never asked.
TEST(CmObjectFilters, MacroFilterStopsAtTheFirstDecidingFilter)
{
    struct Case
    {
        bool any;
        bool results[3];
        bool passes;
        int callsAsked[3];
    } cases[] = {
        {true, {false, true, true}, true, {1, 1, 0}},
        {true, {false, false, false}, false, {1, 1, 1}},
        {false, {true, false, true}, false, {1, 1, 0}},
        {false, {true, true, true}, true, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        // New filters for each row start their counters at 0. They are declared before the macro
        // that points to them, so they outlive it.
        FixedFilter a(c.results[0]), b(c.results[1]), d(c.results[2]);
        CmMacroFilter macro(c.any);
        macro.addFilter(&a);
        macro.addFilter(&b);
        macro.addFilter(&d);
        EXPECT_EQ(macro.test(nullptr), c.passes);
        EXPECT_EQ(a.calls, c.callsAsked[0]);
        EXPECT_EQ(b.calls, c.callsAsked[1]);
        EXPECT_EQ(d.calls, c.callsAsked[2]);
    }
}

TEST_F(ObjectFilter, ViewFiltersPassOnlyViewsThatMatch)
{
    UView* view = new UView(URect(0, 0, 5, 5), ConstString("Title"));
    // A CmObject that is no view: the title filter must answer false for it, just as it does for
    // null.
    CmString* notAView = new CmString();
    UViewTitleFilter title{ConstString("Title")};
    UViewTitleFilter lower{ConstString("title")};
    UViewTitleFilter prefix{ConstString("Tit")};
    // The same title as UTF-16 text, which must match a name that was given as narrow text.
    UViewTitleFilter wide{ConstString(u"Title")};
    UCanFocusFilter canFocus;
    EXPECT_TRUE(title.test(view));
    EXPECT_TRUE(wide.test(view));
    EXPECT_FALSE(lower.test(view)) << "case-sensitive";
    EXPECT_FALSE(prefix.test(view)) << "the whole name";
    EXPECT_FALSE(title.test(nullptr));
    EXPECT_FALSE(title.test(notAView));
    EXPECT_FALSE(canFocus.test(view));
    // The same filter object is asked before and after this change, so it has to read the view's
    // state at each test.
    view->setWantsFocus(true);
    EXPECT_TRUE(canFocus.test(view));
    EXPECT_FALSE(canFocus.test(nullptr));
    view->release();
    notAView->release();
}

// Each failing row departs from the passing "plain" row in one condition, except the remote row,
// which needs both the view's flag and mode 1. The row before it shows that the flag alone does no
// harm in mode 0.
TEST_F(ObjectFilter, FocusableViewFilterTable)
{
    UWindow* window = makeWindow(200, 200);
    // The group is smaller than the window on purpose. The "outside the parent" frame, 150 to 160,
    // still lies inside the 200 by 200 window but beyond the group's 100 by 100, so it is the
    // parent's area that rules it out.
    UView* group = new UView(URect(0, 0, 100, 100), ConstString("group"));
    window->addView(group);
    ASSERT_TRUE(window->open());
    struct Case
    {
        const char* what;
        bool wantsFocus;
        bool shown;
        bool disabled;
        bool groupDisabled;
        bool noRemote;
        URect frame;
        uint32_t mode;
        bool passes;
    } cases[] = {
        {"plain", true, true, false, false, false, URect(0, 0, 10, 10), 0, true},
        {"no focus wanted", false, true, false, false, false, URect(0, 0, 10, 10), 0, false},
        {"hidden", true, false, false, false, false, URect(0, 0, 10, 10), 0, false},
        {"disabled", true, true, true, false, false, URect(0, 0, 10, 10), 0, false},
        {"disabled ancestor", true, true, false, true, false, URect(0, 0, 10, 10), 0, false},
        {"no remote focus, local move", true, true, false, false, true, URect(0, 0, 10, 10), 0, true},
        {"no remote focus, remote move", true, true, false, false, true, URect(0, 0, 10, 10), 1, false},
        {"outside the parent", true, true, false, false, false, URect(150, 150, 160, 160), 0, false},
        {"empty", true, true, false, false, false, URect(5, 5, 5, 5), 0, false},
    };
    for (const Case& c : cases) {
        UView* view = new UView(c.frame, ConstString("v"));
        view->setWantsFocus(c.wantsFocus);
        view->setNoRemoteFocus(1, c.noRemote);
        group->addView(view);
        if (!c.shown)
            view->hide();
        view->setEnabled(!c.disabled);
        group->setEnabled(!c.groupDisabled);
        UFocusableViewFilter filter(c.mode);
        EXPECT_EQ(filter.test(view), c.passes) << c.what;
        // The group serves all rows, so each row leaves it enabled and empty and the rows do not
        // depend on their order.
        group->setEnabled(true);
        // removeView hands the group's reference back, and the release after it gives that one up.
        group->removeView(view);
        view->release();
    }
    window->close();
    window->release();
}

TEST_F(WindowSearch, WindowFiltersByKindAndByModel)
{
    CmString* model = new CmString();
    CmString* otherModel = new CmString();
    // The second argument is the window kind, here 1, which the type filters below compare; the
    // last one is the model.
    TestWindow* panel = openWindow(0, 1, "UWindow", model);
    UView* view = new UView();
    UWindowTypeFilter panels(1);
    UWindowTypeFilter documents(0);
    EXPECT_TRUE(panels.test(panel));
    EXPECT_FALSE(documents.test(panel));
    EXPECT_FALSE(panels.test(view));
    EXPECT_FALSE(panels.test(nullptr));

    // Without a model this filter sets no condition, so even null and a plain view pass. Once it
    // has one, as below, both are refused.
    UWindowModelFilter none(static_cast<CmObject*>(nullptr));
    EXPECT_FALSE(none.hasModel());
    EXPECT_TRUE(none.test(nullptr)) << "without a model everything passes";
    EXPECT_TRUE(none.test(view));
    UWindowModelFilter same(model);
    UWindowModelFilter other(otherModel);
    EXPECT_TRUE(same.test(panel));
    EXPECT_FALSE(other.test(panel));
    EXPECT_FALSE(same.test(view));
    EXPECT_FALSE(same.test(nullptr));
    // With a list, a window passes when its model is among the entries. The second filter is built
    // after the list has grown, so the test does not depend on whether a filter copies its list.
    CmLinkedList models;
    models.add(otherModel);
    UWindowModelFilter listWithout(&models);
    EXPECT_FALSE(listWithout.test(panel));
    models.add(model);
    UWindowModelFilter listWith(&models);
    EXPECT_TRUE(listWith.test(panel));

    view->release();
    // The window goes before the models, since it was opened with one of them.
    closeAndRelease({panel});
    model->release();
    otherModel->release();
}

// The window opened last stands in front, so the three are met in the order b, panel, a.
TEST_F(WindowSearch, FindAndCollectWalkFrontToBack)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* panel = openWindow(200, 1);
    TestWindow* b = openWindow(400, 0);
    FixedFilter all(true);
    FixedFilter none(false);
    EXPECT_EQ(desktop->findWindow(all), b);
    EXPECT_EQ(desktop->findWindow(none), nullptr);
    CmLinkedList found;
    EXPECT_TRUE(desktop->collectWindows(all, found));
    ASSERT_EQ(found.count(), 3);
    EXPECT_EQ(found.at(0), b);
    EXPECT_EQ(found.at(1), panel);
    EXPECT_EQ(found.at(2), a);
    // The list still holds the three windows from before, so the result tells whether this search
    // passed a window, not whether the list has entries.
    EXPECT_FALSE(desktop->collectWindows(none, found));
    EXPECT_EQ(desktop->findWindowByType(1), panel);
    EXPECT_EQ(desktop->findWindowByType(2), nullptr);
    // Being in front is judged within a window's own kind: b hides a, both being of kind 0, while
    // panel is the first of kind 1 although b stands before it.
    EXPECT_TRUE(desktop->isFrontWindowOfType(b));
    EXPECT_FALSE(desktop->isFrontWindowOfType(a));
    EXPECT_TRUE(desktop->isFrontWindowOfType(panel));
    EXPECT_FALSE(desktop->isFrontWindowOfType(nullptr));
    closeAndRelease({a, panel, b});
    EXPECT_EQ(desktop->findWindow(all), nullptr) << "an empty registry";
}

TEST_F(WindowSearch, TitleSearchComparesTheWholeNameWithCase)
{
    TestWindow* a = openWindow(0, 0);
    a->setName(ConstString("Mixer"));
    EXPECT_EQ(desktop->findWindowByTitle("Mixer"), a);
    EXPECT_EQ(desktop->findWindowByTitle(u"Mixer"), a);
    EXPECT_EQ(desktop->findWindowByTitle("mixer"), nullptr);
    EXPECT_EQ(desktop->findWindowByTitle("Mix"), nullptr);
    // A bare nullptr would fit both character types, so the casts choose one each. A null title
    // finds nothing, whereas a null class name further down drops the condition.
    EXPECT_EQ(desktop->findWindowByTitle(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(desktop->findWindowByTitle(static_cast<const char16_t*>(nullptr)), nullptr);
    closeAndRelease({a});
}

// A window counts as being of a class when it answers the name itself, as own does, or when its
// top view does, as in byTopView. The third window does neither and, opened last, is the front
// one, so it shows up where a search has no condition left.
TEST_F(WindowSearch, ClassSearchesLookAtTheWindowAndItsTopView)
{
    CmString* model = new CmString();
    TestWindow* own = openWindow(0, 0, "UMixerWindow");
    TestWindow* byTopView = openWindow(200, 0, "UWindow", model);
    byTopView->addView(new NamedView("UMixerView", "top"));
    TestWindow* plain = openWindow(400, 0);

    CmLinkedList found;
    EXPECT_TRUE(desktop->collectWindowsOfClass("UMixerWindow", found));
    EXPECT_EQ(found.count(), 1);
    // Emptied between searches so that each count speaks for one search alone.
    found.removeAll();
    EXPECT_TRUE(desktop->collectWindowsOfClass("UMixerView", found));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0), byTopView);
    found.removeAll();
    EXPECT_FALSE(desktop->collectWindowsOfClass("UNothing", found));
    EXPECT_TRUE(desktop->collectWindowsOfClass(nullptr, found));
    EXPECT_EQ(found.count(), 3) << "no class name: every window";

    EXPECT_EQ(desktop->findWindowByModel("UMixerView", model), byTopView);
    // The window of this class has no model, and the window with the model is of another class, so
    // no single window meets both conditions.
    EXPECT_EQ(desktop->findWindowByModel("UMixerWindow", model), nullptr) << "class and model must both pass";
    EXPECT_EQ(desktop->findWindowByModel("UMixerWindow", nullptr), own) << "a null model: a class search";
    EXPECT_EQ(desktop->findWindowByModel(nullptr, model), byTopView);
    EXPECT_EQ(desktop->findWindowByModel(nullptr, nullptr), plain) << "the front window";

    CmLinkedList models;
    models.add(model);
    EXPECT_EQ(desktop->findWindowByModels("UMixerView", &models), byTopView);
    EXPECT_EQ(desktop->findWindowByModels("UMixerWindow", nullptr), own);

    found.removeAll();
    // Collecting differs from finding here: findWindowByModel drops the model condition when the
    // model is null, while collecting by model then passes no window. The variants that take a
    // list of models behave the same way.
    EXPECT_FALSE(desktop->collectWindowsByModel("UMixerView", found, nullptr));
    EXPECT_EQ(found.count(), 0) << "a null model adds nothing, even where windows of the class exist";
    EXPECT_TRUE(desktop->collectWindowsByModel(nullptr, found, model));
    EXPECT_EQ(found.count(), 1);
    found.removeAll();
    EXPECT_FALSE(desktop->collectWindowsByModels("UMixerView", found, nullptr));
    EXPECT_TRUE(desktop->collectWindowsByModels("UMixerView", found, &models));
    EXPECT_EQ(found.count(), 1);

    closeAndRelease({own, byTopView, plain});
    model->release();
}

TEST_F(WindowSearch, CancelWindowsClosesEveryPassingWindow)
{
    TestWindow* a = openWindow(0, 1);
    TestWindow* b = openWindow(200, 0);
    TestWindow* c = openWindow(400, 1);
    // Cancelling gives up the windows' first references. These extra ones keep a and c alive so
    // that isOpen() can still be asked afterwards.
    a->addRef();
    c->addRef();
    UWindowTypeFilter panels(1);
    // The result tells whether a window was cancelled: true while a and c are there, false on the
    // second call, when only b of kind 0 is left.
    EXPECT_TRUE(desktop->cancelWindows(panels));
    EXPECT_EQ(desktop->getWindows(), std::vector<UWindow*>{b});
    EXPECT_FALSE(desktop->cancelWindows(panels)) << "none left";
    EXPECT_FALSE(a->isOpen());
    EXPECT_FALSE(c->isOpen());
    a->release();
    c->release();
    closeAndRelease({b});
}

// Each round finds the stuck window again because closing never takes it out of the registry. The
// limit on rounds is what ends the loop, and the result is still true although the window stays.
TEST_F(WindowSearch, CancelWindowsGivesUpAfterAThousandRounds)
{
    StuckWindow* stuck = new StuckWindow(URect(0, 0, 50, 50), 0);
    ASSERT_TRUE(stuck->open());
    CmIdentityFilter filter(stuck);
    EXPECT_TRUE(desktop->cancelWindows(filter));
    EXPECT_EQ(stuck->closeCalls, 1000);
    EXPECT_TRUE(desktop->containsWindow(stuck));
    // The override never leaves the registry, so the window is taken out by hand. The qualified
    // call then goes past the override to the real close.
    desktop->windowRemoved(stuck);
    stuck->UWindow::close(false);
    stuck->release();
}

TEST_F(WindowSearch, ControllerSearchesCompareTheObjectOrItsClass)
{
    // The controllers are two collections of different classes; a controller need only be a
    // CmObject, and different classes let the class search tell them apart.
    CmAssociation* first = new CmAssociation();
    CmLinkedList* second = new CmLinkedList();
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    TestWindow* none = openWindow(400, 0);
    a->setController(first);
    b->setController(second);
    EXPECT_EQ(desktop->findWindowByController(first), a);
    EXPECT_EQ(desktop->findWindowByController(second), b);
    // A null controller matches nothing, not even the window that has none. A null class name, in
    // contrast, sets no condition and yields the front window.
    EXPECT_EQ(desktop->findWindowByController(nullptr), nullptr);
    EXPECT_EQ(desktop->findWindowByControllerClass("CmContainer"), b) << "with base classes";
    EXPECT_EQ(desktop->findWindowByControllerClass("CmAssociation"), a);
    EXPECT_EQ(desktop->findWindowByControllerClass(nullptr), none) << "no name: the front window";
    CmLinkedList found;
    EXPECT_TRUE(desktop->collectWindowsByControllerClass("CmObject", found));
    EXPECT_EQ(found.count(), 2) << "the window without controller does not pass";
    closeAndRelease({a, b, none});
    first->release();
    second->release();
}

// The back window holds its mixer view inside a group, the front window holds one directly. Only
// the search with the last argument true reaches the one in the group.
TEST_F(WindowSearch, CollectViewsOfClassAsksEveryWindowFrontToBack)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    UView* group = new UView(URect(0, 0, 50, 50), ConstString("group"));
    NamedView* deepMixer = new NamedView("UMixerView", "deep");
    group->addView(deepMixer);
    a->addView(group);
    NamedView* topMixer = new NamedView("UMixerView", "top");
    b->addView(topMixer);
    CmLinkedList found;
    EXPECT_TRUE(desktop->collectViewsOfClass("UMixerView", found, false));
    ASSERT_EQ(found.count(), 1);
    EXPECT_EQ(found.at(0), topMixer);
    found.removeAll();
    EXPECT_TRUE(desktop->collectViewsOfClass("UMixerView", found, true));
    ASSERT_EQ(found.count(), 2);
    EXPECT_EQ(found.at(0), topMixer) << "the front window first";
    EXPECT_EQ(found.at(1), deepMixer);
    EXPECT_FALSE(desktop->collectViewsOfClass("UNothing", found, true));
    closeAndRelease({a, b});
}

// A view passes when it is a control on the given value and is shown. kAlsoHidden lifts the demand
// to be shown and kMustWantFocus adds one; neither helps a plain view, which has no value.
TEST_F(ObjectFilter, ViewFromValueFilterTable)
{
    UWindow* window = makeWindow(200, 200);
    UValue* value = new UValue();
    UValue* other = new UValue();
    UControl* shown = new UControl(URect(0, 0, 20, 20), ConstString("shown"), value, 0);
    UControl* hidden = new UControl(URect(30, 0, 50, 20), ConstString("hidden"), value, 0);
    UControl* focusing = new UControl(URect(60, 0, 80, 20), ConstString("focusing"), value, 0);
    UControl* elsewhere = new UControl(URect(90, 0, 110, 20), ConstString("elsewhere"), other, 0);
    UView* plain = new UView(URect(120, 0, 140, 20), ConstString("plain"));
    focusing->setWantsFocus(true);
    // The casts give the braced list a single element type, without which the loop would not
    // compile.
    for (UView* v : {static_cast<UView*>(shown), static_cast<UView*>(hidden), static_cast<UView*>(focusing),
                     static_cast<UView*>(elsewhere), plain})
        window->addView(v);
    ASSERT_TRUE(window->open());
    hidden->hide();
    using F = UViewFromValueFilter;
    struct Case
    {
        UView* view;
        uint32_t options;
        bool passes;
    } cases[] = {
        {shown, 0, true},
        {hidden, 0, false},
        {hidden, F::kAlsoHidden, true},
        {shown, F::kMustWantFocus, false},
        {focusing, F::kMustWantFocus, true},
        {elsewhere, 0, false},
        {plain, F::kAlsoHidden, false},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        UViewFromValueFilter filter(value, cases[i].options);
        EXPECT_EQ(filter.test(cases[i].view), cases[i].passes) << "case " << i;
    }
    window->close();
    window->release();
    value->release();
    other->release();
}

} // namespace vorn
