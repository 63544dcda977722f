// Tests of the desktop's keyboard focus (focus changes, window focus, inline edits), focus
// navigation with Tab, Shift+Tab and the arrows, and the routing of mouse-wheel turns.
#include "gui/app/udesktop.h"

#include "gui/app/ifocusnavigator.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/ueventloop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/view/uscrollview.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

namespace vorn {

namespace {

using desktoptest::DesktopTest;
using desktoptest::TestWindow;

// A view that wants the focus, of a chosen class name, recording what reaches it.
class FocusView : public UView
{
public:
    // The view keeps the className pointer itself, not a copy, so the string must live as long as
    // the view. The literals passed by the tests do.
    FocusView(const URect& frame, const char* name, const char* className = "UView")
        : UView(frame, ConstString(name)), className_(className)
    {
        setWantsFocus(true);
    }
    const char* className() const override { return className_; }
    // The chosen name counts as a type besides the real base classes, so a view made with
    // "UControl" passes a check by name for a control without deriving from one. With askBase
    // false, just the chosen name matches.
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, className_) || (askBase && UView::isTypeOf(name, true));
    }
    void onFocusGained() override
    {
        // The callback runs while the desktop is still inside its focus change, which lets a test
        // ask for another focus change from there.
        ++gained;
        if (onGained)
            onGained();
    }
    void onFocusLost() override { ++lost; }
    bool keyDown(const UKeyCode& key) override
    {
        // The key is recorded before the answer is given, so a test can tell a view that was asked
        // and declined from one that was not asked.
        keys.push_back(key.type);
        return takesKeys;
    }
    int64_t notify(FMessage* message) override
    {
        if (!message->isId("Wheel"))
            return 0;
        // Each wheel message becomes an (axis, distance) pair. In the tests below axis 1 carries
        // the vertical distance and axis 2 the horizontal one.
        wheel.emplace_back(int32_t(message->getInt("Axis")), message->getFloat("Distance"));
        return takesWheel ? 1 : 0;
    }

    int gained = 0;
    int lost = 0;
    std::function<void()> onGained;
    std::vector<uint8_t> keys;
    bool takesKeys = false;
    std::vector<std::pair<int32_t, double>> wheel;
    bool takesWheel = false;

private:
    const char* className_;
};

// A container that decides the next focus itself.
class NavigatorView : public FocusView, public IFocusNavigator
{
public:
    // The container gives up the focus wish set by FocusView, so navigation stops at its children
    // and not at the container itself.
    NavigatorView(const URect& frame) : FocusView(frame, "navigator") { setWantsFocus(false); }
    tresult queryInterface(const uint8_t* iid, void** obj) override
    {
        if (IFocusNavigator::iid().equals(iid)) {
            // The caller receives a counted reference and releases it later; without this addRef
            // that release would take away a reference held by someone else. The cast matters too,
            // as the IFocusNavigator base sits at another address than the view.
            FocusView::addRef();
            *obj = static_cast<IFocusNavigator*>(this);
            return kResultOk;
        }
        return FocusView::queryInterface(iid, obj);
    }
    // Both base classes declare addRef and release. Forwarding both to FocusView keeps one count
    // for the object, whichever interface a reference was taken through.
    uint32_t addRef() override { return FocusView::addRef(); }
    uint32_t release() override { return FocusView::release(); }
    // The arguments are ignored: the preset answer is given whatever the direction or kind of
    // move. Null leaves the decision to the desktop.
    UView* getNextFocus(UView* focus, bool forward, bool withinGroup, int32_t kind) override
    {
        ++asked;
        return answer;
    }
    // A borrowed pointer: the view must stay alive in the window for as long as it may be given as
    // an answer.
    UView* answer = nullptr;
    int asked = 0;
};

// An event loop whose clock the test sets.
class ClockLoop : public UEventLoop
{
public:
    uint32_t getTicks() override { return now; }
    // Time stands still until a test raises this, so two wheel turns with no change in between
    // happen at the same tick.
    uint32_t now = 5000;
};

// Takes wheel turns when told to and records what it saw.
class RecordingHook : public IInputHook
{
public:
    // Just the window is recorded; position and distances are dropped. The return value decides
    // whether the turn goes on to the views.
    bool onWheel(UWindow* window, int32_t x, int32_t y, double horizontal, double vertical) override
    {
        wheelWindows.push_back(window);
        return takesWheel;
    }
    void onApplicationActivated(bool active) override { activations.push_back(active); }
    bool onKeyDown(const UKeyCode& key) override
    {
        ++keys;
        return takesKeys;
    }
    std::vector<UWindow*> wheelWindows;
    std::vector<bool> activations;
    bool takesWheel = false;
    bool takesKeys = false;
    int keys = 0;
};

// Sets the type and the modifiers and leaves the other fields as UKeyCode's constructor made them.
UKeyCode key(uint8_t type, uint8_t modifiers = 0)
{
    UKeyCode k;
    k.type = type;
    k.modifiers = modifiers;
    return k;
}

class Focus : public DesktopTest
{
protected:
    // A 300 x 300 window with two groups: group1 {a, b} and group2 {c}, each view 20 x 20.
    void SetUp() override
    {
        DesktopTest::SetUp();
        // Views are handed over to their parents by addView, so the tests release just the
        // windows, and those views they remove or never add.
        window = new TestWindow(URect(0, 0, 300, 300), 0);
        ASSERT_TRUE(window->open());
        group1 = new UView(URect(0, 0, 60, 30), ConstString("group1"));
        group2 = new UView(URect(0, 40, 60, 70), ConstString("group2"));
        // a and b pass as controls while c keeps the plain "UView" name. The arrow key test
        // depends on this difference.
        a = new FocusView(URect(0, 0, 20, 20), "a", "UControl");
        b = new FocusView(URect(30, 0, 50, 20), "b", "UControl");
        c = new FocusView(URect(0, 0, 20, 20), "c");
        group1->addView(a);
        group1->addView(b);
        group2->addView(c);
        window->addView(group1);
        window->addView(group2);
    }
    void TearDown() override
    {
        // The window goes before the base fixture is torn down, the reverse of the order in SetUp.
        closeAndRelease({window});
        DesktopTest::TearDown();
    }

    TestWindow* window = nullptr;
    UView* group1 = nullptr;
    UView* group2 = nullptr;
    FocusView* a = nullptr;
    FocusView* b = nullptr;
    FocusView* c = nullptr;
};

using Wheel = Focus;

} // namespace

TEST_F(Focus, SetFocusViewTellsBothViewsAndTheirWindowAndRemembersThePrevious)
{
    desktop->setFocusView(a);
    EXPECT_EQ(a->gained, 1);
    // Drops what opening the window and focusing a have recorded, so the comparison below sees the
    // messages of the change from a to b alone.
    window->messages.clear();
    desktop->setFocusView(b);
    EXPECT_EQ(a->lost, 1);
    EXPECT_EQ(b->gained, 1);
    EXPECT_EQ(desktop->getPreviousFocusView(), a);
    // The order counts: the old view's loss is reported before the new view's gain.
    EXPECT_EQ(window->messages, (std::vector<std::string>{"OnViewLooseFocus", "OnViewTakeFocus"}));
    desktop->setFocusView(b);
    EXPECT_EQ(b->gained, 1) << "already the focus view";
    // Clearing forgets the previous view as well, so a later restore cannot return to a.
    desktop->clearFocus();
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    EXPECT_EQ(desktop->getPreviousFocusView(), nullptr);
}

TEST_F(Focus, FocusChangesFromInsideAFocusChangeAreIgnored)
{
    // The request for c arrives while b is gaining the focus. It is dropped and not queued: c
    // gains nothing even after the outer change has finished.
    b->onGained = [this] { desktop->setFocusView(c); };
    desktop->setFocusView(b);
    EXPECT_EQ(desktop->getFocusView(), b);
    EXPECT_EQ(c->gained, 0);
}

TEST_F(Focus, FocusMovedWhileTheApplicationIsInactiveKeepsThePreviousFocusView)
{
    desktop->setFocusView(a);
    desktop->windowActivated(false);
    EXPECT_EQ(desktop->getFocusView(), nullptr) << "leaving the application clears the focus";
    // Two moves while inactive: b hands over to c, which would normally make b the previous view,
    // yet none is recorded.
    desktop->setFocusView(b);
    desktop->setFocusView(c);
    EXPECT_EQ(desktop->getPreviousFocusView(), nullptr);
    // Once the application is active again recording resumes, and c, focused in the meantime,
    // becomes the previous view when a takes over.
    desktop->windowActivated(true);
    desktop->setFocusView(a);
    EXPECT_EQ(desktop->getPreviousFocusView(), c);
}

TEST_F(Focus, AWindowGetsItsFocusViewBackWhenActivatedAgain)
{
    // focusView makes b the focus view of its window as well as of the desktop. The window's own
    // record survives deactivation and is what brings b back below.
    ASSERT_TRUE(desktop->focusView(b));
    EXPECT_EQ(window->getFocusView(), b);
    EXPECT_EQ(desktop->getFocusView(), b);
    TestWindow* other = openWindow(300, 0);
    EXPECT_EQ(desktop->getFocusView(), nullptr) << "the window was deactivated";
    window->activate();
    EXPECT_EQ(desktop->getFocusView(), b);

    // While suspended, a change of activation touches the focus in neither direction: deactivating
    // does not clear it and activating does not restore it.
    desktop->setFocusSuspended(true);
    desktop->activationChanged(window, false);
    EXPECT_EQ(desktop->getFocusView(), b) << "focus handling suspended";
    // Emptied by hand first, since with b still focused a wrongly made restore would go unnoticed.
    desktop->setFocusView(nullptr);
    desktop->activationChanged(window, true);
    EXPECT_EQ(desktop->getFocusView(), nullptr) << "nor restored";
    desktop->setFocusSuspended(false);
    EXPECT_FALSE(desktop->focusView(nullptr));
    // A pointer with all bits set is turned down like null, which has to happen before anything
    // reads through it.
    EXPECT_FALSE(desktop->focusView(reinterpret_cast<UView*>(intptr_t(-1))));
    UView* loose = new FocusView(URect(0, 0, 5, 5), "loose");
    EXPECT_FALSE(desktop->focusView(loose)) << "no window";
    // This view was never added to a parent, so the test still owns it.
    loose->release();
    closeAndRelease({other});
}

TEST_F(Focus, InlineEditEndsOnlyForItsWindowAndFocusReturnsToTheEnclosingView)
{
    FocusView* edit = new FocusView(URect(0, 0, 10, 10), "edit");
    // The edit sits inside b, which makes b both its ancestor and, after the two focus calls, the
    // previous focus view. Restoring needs both.
    b->addView(edit);
    desktop->focusView(b);
    desktop->focusView(edit);
    desktop->setInlineEdit(edit);
    TestWindow* other = new TestWindow(URect(300, 0, 400, 80), 0);
    desktop->endInlineEdit(other);
    EXPECT_EQ(desktop->getInlineEdit(), edit) << "not in that window";
    desktop->restorePreviousFocus();
    EXPECT_EQ(desktop->getFocusView(), b) << "the previous focus view encloses the edit";

    // The restore above moved the focus to b, so the edit is focused again to show that ending it
    // takes the focus away.
    desktop->focusView(edit);
    // A null window stands for no restriction: the edit ends wherever it is. The focus is cleared
    // in the desktop and in the edit's window, so activating that window later does not return to
    // the edit.
    desktop->endInlineEdit(nullptr);
    EXPECT_EQ(desktop->getInlineEdit(), nullptr);
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    EXPECT_EQ(window->getFocusView(), nullptr);

    // A previous focus view outside the focus view's ancestors is forgotten: the focus goes.
    desktop->focusView(c);
    // c lies in group2 and the edit in group1, so the previous view does not enclose the edit and
    // the restore ends with no focus at all.
    desktop->focusView(edit);
    desktop->restorePreviousFocus();
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    other->release();
}

TEST_F(Focus, ShowingAWindowEndsTheInlineEditUnlessItIsAChildWindow)
{
    desktop->focusView(a);
    desktop->setInlineEdit(a);
    TestWindow* child = new TestWindow(URect(0, 0, 50, 50), 7);
    // The child window is announced without being opened, and leaves both the edit and the focus
    // as they were.
    desktop->windowShown(child);
    EXPECT_EQ(desktop->getInlineEdit(), a);
    ASSERT_EQ(desktop->getFocusView(), a);
    TestWindow* other = new TestWindow(URect(400, 0, 500, 80), 0);
    desktop->windowShown(other);
    EXPECT_EQ(desktop->getInlineEdit(), nullptr);
    EXPECT_EQ(desktop->getFocusView(), nullptr) << "the edit held the focus";
    EXPECT_EQ(window->getFocusView(), nullptr);
    EXPECT_EQ(desktop->getWindows().front(), other);
    // windowShown put these windows in the desktop's list. They are taken out before their
    // release, or the list would keep pointers to deleted windows.
    desktop->windowRemoved(other);
    desktop->windowRemoved(child);
    other->release();
    child->release();
}

TEST_F(Focus, TabWalksTheFocusOrderAndWrapsAroundTheWindow)
{
    desktop->focusView(a);
    // Each step starts from the focus the step before it left. Tab goes from a to b, to c and
    // round to a; Shift+Tab goes from a back round to c, then to b. The last three keys are not
    // navigation here, so they are reported as unhandled and b stays focused.
    struct Step
    {
        UKeyCode key;
        bool handled;
        FocusView* focus;
    } steps[] = {
        {key(UKeyType::kTab), true, b},
        {key(UKeyType::kTab), true, c},
        {key(UKeyType::kTab), true, a},
        {key(UKeyType::kTab, UModifier::kShift), true, c},
        {key(UKeyType::kTab, UModifier::kShift), true, b},
        {key(UKeyType::kTab, UModifier::kCtrl), false, b},
        {key(UKeyType::kTab, UModifier::kAlt), false, b},
        {key(UKeyType::kReturn), false, b},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        EXPECT_EQ(desktop->handleFocusKey(steps[i].key), steps[i].handled) << "step " << i;
        EXPECT_EQ(desktop->getFocusView(), steps[i].focus) << "step " << i;
    }
}

TEST_F(Focus, WithoutAFocusViewTabFocusesTheFirstViewOfTheFrontWindow)
{
    // Nothing is focused yet, so the search starts at the front window's first focusable view.
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kTab)));
    EXPECT_EQ(desktop->getFocusView(), a);
    desktop->clearFocus();
    // The second argument confines the move to the group of the focus view. With no focus view
    // there is no such group, and the move fails instead of falling back to the first view.
    EXPECT_FALSE(desktop->moveFocus(true, true, 0, 0)) << "a move within a group needs a focus view";
}

TEST_F(Focus, ArrowsMoveWithinTheGroupOfAControlAndWrapThere)
{
    // b is the last view of group1. Tab would go on to c from here, so landing on a shows that
    // arrows stay within the group.
    desktop->focusView(b);
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kRight)));
    EXPECT_EQ(desktop->getFocusView(), a) << "wrapped inside the group";
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kLeft)));
    EXPECT_EQ(desktop->getFocusView(), b);
    // c does not pass as a control, so the arrow is reported as unhandled and remains free for
    // other uses.
    desktop->focusView(c);
    EXPECT_FALSE(desktop->handleFocusKey(key(UKeyType::kRight))) << "not a control";
    EXPECT_EQ(desktop->getFocusView(), c);
}

TEST_F(Focus, ADisabledContainerHidesItsChildrenFromNavigation)
{
    // Just the container is disabled; c itself stays enabled. Tab from b would otherwise reach c,
    // but goes on past it and wraps to a.
    group2->setEnabled(false);
    desktop->focusView(b);
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kTab)));
    EXPECT_EQ(desktop->getFocusView(), a) << "c was passed over";
}

TEST_F(Focus, AFocusNavigatorOverridesTheTabOrderUnlessItAnswersNull)
{
    NavigatorView* navigator = new NavigatorView(URect(0, 80, 60, 110));
    FocusView* inner = new FocusView(URect(0, 0, 20, 20), "inner");
    navigator->addView(inner);
    window->addView(navigator);
    desktop->focusView(inner);
    // inner is the last view in the focus order, so the plain order would wrap to a. Answering b
    // makes the navigator's choice distinguishable from it.
    navigator->answer = b;
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kTab)));
    EXPECT_EQ(desktop->getFocusView(), b);
    EXPECT_EQ(navigator->asked, 1);

    // The navigator is still asked, as the second count shows, but null hands the decision back to
    // the desktop's own order.
    navigator->answer = nullptr;
    desktop->focusView(inner);
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kTab)));
    EXPECT_EQ(navigator->asked, 2);
    EXPECT_EQ(desktop->getFocusView(), a) << "the desktop decided: wrapped to the first view";
}

TEST_F(Focus, TheViewAFocusNavigatorChoosesIsScrolledIntoView)
{
    // The content is 1000 high and the scroll view shows 100 of it, so far, at 500 to 520, starts
    // well out of sight.
    NavigatorView* navigator = new NavigatorView(URect(0, 0, 100, 1000));
    FocusView* top = new FocusView(URect(0, 0, 20, 20), "top");
    FocusView* far = new FocusView(URect(0, 500, 20, 520), "far");
    navigator->addView(top);
    navigator->addView(far);
    UScrollView* scroll = new UScrollView(URect(100, 100, 200, 200), 0, navigator, 0);
    window->addView(scroll);
    desktop->focusView(top);
    navigator->answer = far;
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kTab)));
    EXPECT_EQ(desktop->getFocusView(), far);
    // The bottom of far is at 520 and the visible height is 100, so the position becomes 520 - 100
    // = 420, the smallest scroll that shows the whole view.
    EXPECT_EQ(scroll->getVerticalPosition(), 420) << "the chosen view's bottom at the visible bottom";
}

TEST_F(Focus, TheViewTheTabOrderOrADirectionChoosesIsScrolledIntoView)
{
    // The next view stands half below the visible bottom of the scroll view.
    struct Move
    {
        const char* name;
        bool forward;
        int32_t kind;
    } moves[] = {{"tab", true, 0}, {"down", true, 2}};
    // Each round builds its own scroll view and removes it at the end, so the second move does not
    // meet the views of the first.
    for (const Move& move : moves) {
        UView* content = new UView(URect(0, 0, 100, 1000), ConstString("content"));
        FocusView* top = new FocusView(URect(0, 0, 20, 20), "top");
        // The view spans 90 to 110 while 0 to 100 is visible. Showing it whole takes 110 - 100 =
        // 10 pixels of scrolling.
        FocusView* next = new FocusView(URect(0, 90, 20, 110), "next");
        content->addView(top);
        content->addView(next);
        UScrollView* scroll = new UScrollView(URect(100, 100, 200, 200), 0, content, 0);
        window->addView(scroll);
        desktop->focusView(top);
        EXPECT_TRUE(desktop->moveFocus(move.forward, false, move.kind, 0)) << move.name;
        EXPECT_EQ(desktop->getFocusView(), next) << move.name;
        EXPECT_EQ(scroll->getVerticalPosition(), 10) << move.name << ": the view's bottom at the visible bottom";
        // The focus is cleared while the view still exists, before its scroll view is removed and
        // released.
        desktop->clearFocus();
        window->removeView(scroll);
        // removeView gives the reference back to the caller, who has to release it.
        scroll->release();
    }
}

TEST_F(Focus, AnInlineEditHandsNavigationKeysToItsParentFirst)
{
    FocusView* edit = new FocusView(URect(0, 0, 10, 10), "edit");
    b->addView(edit);
    desktop->focusView(edit);
    desktop->setInlineEdit(edit);
    b->takesKeys = true;
    // b takes the key, so it counts as handled and no navigation follows: the focus stays in the
    // edit.
    EXPECT_TRUE(desktop->handleFocusKey(key(UKeyType::kDown)));
    EXPECT_EQ(b->keys, std::vector<uint8_t>{UKeyType::kDown});
    EXPECT_EQ(desktop->getFocusView(), edit);
    b->takesKeys = false;
    // b is asked again and declines, which the second recorded key shows. The desktop makes no
    // move for Page Up either, so the key is unhandled.
    EXPECT_FALSE(desktop->handleFocusKey(key(UKeyType::kPageUp)));
    EXPECT_EQ(b->keys.size(), 2u);
}

TEST_F(Focus, DirectionalMovesTakeTheNearestViewOnThatSide)
{
    // c lies below a (window coordinates (0, 40)); b right of a.
    FocusView* far = new FocusView(URect(200, 0, 220, 20), "far");
    window->addView(far);
    desktop->focusView(a);
    // Kind 1 is the horizontal direction and kind 2 the vertical one; the first argument picks
    // right or down when true, left or up when false.
    EXPECT_TRUE(desktop->moveFocus(true, false, 1, 0));
    EXPECT_EQ(desktop->getFocusView(), b) << "the nearest view on the right";
    EXPECT_TRUE(desktop->moveFocus(true, false, 1, 0));
    EXPECT_EQ(desktop->getFocusView(), far);
    // A directional move fails at the edge and does not wrap, unlike Tab or the arrow keys within
    // a group.
    EXPECT_FALSE(desktop->moveFocus(true, false, 1, 0)) << "nothing further right";
    desktop->focusView(a);
    EXPECT_TRUE(desktop->moveFocus(true, false, 2, 0));
    EXPECT_EQ(desktop->getFocusView(), c);
    // c's corner is at (0, 40). The corner of a at (0, 0) is 40 pixels away and that of b at (30,
    // 0) is 50, so a wins although both stand above c.
    EXPECT_TRUE(desktop->moveFocus(false, false, 2, 0));
    EXPECT_EQ(desktop->getFocusView(), a) << "the nearest above, by top-left corners";
}

// ---------------------------------------------------------------------------------------------
// Wheel

TEST_F(Wheel, TheInnermostViewThatTakesTheTurnGetsIt)
{
    // install returns the loop that was in place. Each wheel test keeps it and puts it back at its
    // end, so the test clock does not leak into later tests.
    auto previous = UEventLoop::install(std::make_unique<ClockLoop>());
    FocusView* outer = new FocusView(URect(100, 100, 200, 200), "outer");
    // The frame is relative to outer, so inner covers 110 to 150 in the window, and the first turn
    // at (120, 120) falls inside it.
    FocusView* inner = new FocusView(URect(10, 10, 50, 50), "inner");
    outer->addView(inner);
    window->addView(outer);
    outer->takesWheel = true;
    // A distance of zero sends no message for its axis, so each view sees the vertical turn alone.
    EXPECT_TRUE(desktop->routeWheel(0.0, -2.0, UPoint(120, 120), window));
    ASSERT_EQ(inner->wheel.size(), 1u) << "asked first, declined";
    ASSERT_EQ(outer->wheel.size(), 1u);
    EXPECT_EQ(outer->wheel[0], std::make_pair(1, -2.0)) << "only the vertical message";
    EXPECT_EQ(desktop->getWheelTarget(), outer);

    inner->takesWheel = true;
    outer->wheel.clear();
    inner->wheel.clear();
    // A turn along both axes is sent as two messages, the horizontal one first. The point lies 60
    // pixels from the last one, inside outer but beyond inner's edge at 150.
    EXPECT_TRUE(desktop->routeWheel(1.0, 1.0, UPoint(180, 180), window));
    EXPECT_TRUE(inner->wheel.empty()) << "outside inner";
    EXPECT_EQ(outer->wheel, (std::vector<std::pair<int32_t, double>>{{2, 1.0}, {1, 1.0}}));
    // The point lies below group2, which ends at 70, and left of outer. A turn without a taker
    // also clears the remembered target.
    EXPECT_FALSE(desktop->routeWheel(1.0, 1.0, UPoint(5, 75), window)) << "nobody takes it";
    EXPECT_EQ(desktop->getWheelTarget(), nullptr);
    UEventLoop::install(std::move(previous));
}

TEST_F(Wheel, ASeriesOfTurnsStaysWithTheFirstTakerForASecondAndFivePixels)
{
    auto loop = std::make_unique<ClockLoop>();
    // The plain pointer is taken before ownership moves into install, as the test still has to
    // advance the clock. It is valid while that loop is installed.
    ClockLoop* clock = loop.get();
    auto previous = UEventLoop::install(std::move(loop));
    FocusView* left = new FocusView(URect(100, 100, 150, 150), "left");
    FocusView* right = new FocusView(URect(150, 100, 200, 150), "right");
    left->takesWheel = right->takesWheel = true;
    window->addView(left);
    window->addView(right);
    // Time runs from the latest turn and not from the first: the third comes 1600 ms after the
    // first but 800 ms after the second, and still goes to left although its point lies over
    // right. The fourth, at the same point, comes 1200 ms later and goes to the view under the
    // mouse.
    struct Turn
    {
        uint32_t after;
        UPoint point;
        FocusView* taker;
    } turns[] = {
        {0, UPoint(148, 120), left},
        {800, UPoint(151, 121), left},   // 800 ms and about 3 pixels on: still the same view
        {800, UPoint(152, 124), left},
        {1200, UPoint(152, 124), right}, // too late: routed afresh
        {100, UPoint(140, 124), left},   // 12 pixels away: routed afresh
    };
    for (size_t i = 0; i < std::size(turns); ++i) {
        clock->now += turns[i].after;
        left->wheel.clear();
        right->wheel.clear();
        EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, turns[i].point, window)) << "turn " << i;
        EXPECT_EQ(turns[i].taker->wheel.size(), 1u) << "turn " << i;
        EXPECT_EQ((turns[i].taker == left ? right : left)->wheel.size(), 0u) << "turn " << i;
    }
    // left took the last turn and is the current target. Removing it has to clear the desktop's
    // pointer, which would otherwise outlive the view.
    window->removeView(left);
    left->release();
    EXPECT_EQ(desktop->getWheelTarget(), nullptr) << "a target that goes is forgotten";
    UEventLoop::install(std::move(previous));
}

TEST_F(Wheel, TurnsOverAChildOfADisabledViewGoToItsAncestorsOnly)
{
    auto previous = UEventLoop::install(std::make_unique<ClockLoop>());
    FocusView* outer = new FocusView(URect(100, 100, 200, 200), "outer");
    FocusView* middle = new FocusView(URect(0, 0, 80, 80), "middle");
    FocusView* inner = new FocusView(URect(0, 0, 40, 40), "inner");
    middle->addView(inner);
    outer->addView(middle);
    window->addView(outer);
    // All three would take the turn, and the point lies in all three. inner is itself enabled, but
    // having a disabled parent rules it out along with middle.
    inner->takesWheel = middle->takesWheel = outer->takesWheel = true;
    middle->setEnabled(false);
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(110, 110), window));
    EXPECT_TRUE(inner->wheel.empty());
    EXPECT_TRUE(middle->wheel.empty());
    EXPECT_EQ(outer->wheel.size(), 1u);
    UEventLoop::install(std::move(previous));
}

TEST_F(Wheel, NoTurnIsTakenWhileAnotherWindowHoldsTheCaptureOrTheWindowIsDisabled)
{
    auto previous = UEventLoop::install(std::make_unique<ClockLoop>());
    FocusView* view = new FocusView(URect(100, 100, 200, 200), "view");
    view->takesWheel = true;
    window->addView(view);
    TestWindow* other = openWindow(300, 0);
    desktop->setCaptureWindow(other);
    EXPECT_FALSE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    EXPECT_TRUE(view->wheel.empty());
    // A capture by the window under the mouse does not block the turn; a capture by a different
    // window does.
    desktop->setCaptureWindow(window);
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    // The capture is released first, so that the refusal that follows can come from the disabled
    // window alone.
    desktop->setCaptureWindow(nullptr);
    window->setEnabled(false);
    EXPECT_FALSE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    window->setEnabled(true);
    EXPECT_FALSE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), nullptr));
    closeAndRelease({other});
    UEventLoop::install(std::move(previous));
}

// A plug-in's editor may hand over a turn whose distance is no finite number: it is no turn, and
// the control under the mouse keeps its value.
TEST_F(Wheel, ATurnOfADistanceThatIsNoFiniteNumberIsNoTurn)
{
    auto previous = UEventLoop::install(std::make_unique<ClockLoop>());
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(100, 1000));
    value->setValue(400);
    auto* control = new UControl(URect(100, 100, 200, 200), ConstString("control"), value.get(), 0);
    window->addView(control);
    // NaN compares unequal to everything, itself included, so a mere test for a zero distance
    // would let it through.
    const double distances[] = {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                                -std::numeric_limits<double>::infinity()};
    for (double distance : distances) {
        EXPECT_FALSE(desktop->routeWheel(0.0, distance, UPoint(150, 150), window)) << distance;
        EXPECT_EQ(value->getValue(), 400) << distance;
        // A refused turn must not open an edit on the value either, because nothing would follow
        // to end it.
        EXPECT_FALSE(value->isEditing()) << distance;
    }
    // The same point with a finite distance changes the value, which proves that the refusals
    // above came from the distance and not from the position.
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window)) << "a turn of one notch";
    EXPECT_NE(value->getValue(), 400);
    UEventLoop::install(std::move(previous));
}

TEST_F(Wheel, AnInlineEditTakesEveryTurn)
{
    auto previous = UEventLoop::install(std::make_unique<ClockLoop>());
    FocusView* view = new FocusView(URect(100, 100, 200, 200), "view");
    view->takesWheel = true;
    window->addView(view);
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    ASSERT_EQ(desktop->getWheelTarget(), view);
    // a covers (0, 0) to (20, 20), far from the mouse. The clock has not moved, so view would get
    // this turn as part of its series; the inline edit comes before both the position and the
    // series.
    a->takesWheel = true;
    desktop->setInlineEdit(a);
    view->wheel.clear();
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    EXPECT_EQ(a->wheel.size(), 1u);
    EXPECT_TRUE(view->wheel.empty());
    EXPECT_EQ(desktop->getWheelTarget(), nullptr);
    UEventLoop::install(std::move(previous));
}

TEST_F(Wheel, InputHooksSeeTurnsAndActivationFirst)
{
    auto previous = UEventLoop::install(std::make_unique<ClockLoop>());
    FocusView* view = new FocusView(URect(100, 100, 200, 200), "view");
    view->takesWheel = true;
    window->addView(view);
    RecordingHook hook;
    // The registry keeps the plain pointer to this local object, so the hook must be removed
    // before the test returns.
    InputHookRegistry::instance().addHook(&hook);
    hook.takesWheel = true;
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    EXPECT_EQ(hook.wheelWindows, std::vector<UWindow*>{window});
    EXPECT_TRUE(view->wheel.empty()) << "the hook took the turn";
    hook.takesWheel = false;
    EXPECT_TRUE(desktop->routeWheel(0.0, 1.0, UPoint(150, 150), window));
    EXPECT_EQ(view->wheel.size(), 1u);

    // Both changes reach the hook, in the order they happened.
    desktop->windowActivated(false);
    desktop->windowActivated(true);
    EXPECT_EQ(hook.activations, (std::vector<bool>{false, true}));
    InputHookRegistry::instance().removeHook(&hook);
    UEventLoop::install(std::move(previous));
}

TEST(InputHookRegistry, EveryHookSeesTheEventAndAnyTakerConsumesIt)
{
    RecordingHook first, second;
    InputHookRegistry& registry = InputHookRegistry::instance();
    ASSERT_EQ(InputHookRegistry::get(), &registry);
    // The registry is shared by the whole process and may already hold hooks, so the test compares
    // with this count instead of with zero.
    int32_t before = registry.countHooks();
    registry.addHook(&first);
    registry.addHook(&second);
    registry.addHook(&first);
    // A null hook is ignored: the three counted additions are first, second and first again.
    registry.addHook(nullptr);
    EXPECT_EQ(registry.countHooks(), before + 3) << "a hook added twice is listed twice";
    UKeyCode k = key(UKeyType::kReturn);
    EXPECT_FALSE(registry.keyDown(k));
    first.takesKeys = true;
    EXPECT_TRUE(registry.keyDown(k));
    // first is listed twice and asked twice for each of the two keys, making 4. second is listed
    // once, making 2.
    EXPECT_EQ(first.keys, 4);
    EXPECT_EQ(second.keys, 2) << "told even after another hook took it";
    // One removal takes out one listing, so a hook added twice needs two removals.
    registry.removeHook(&first);
    EXPECT_EQ(registry.countHooks(), before + 2);
    registry.removeHook(&first);
    // The registry goes with its last hook.
    InputHookRegistry::unregisterHook(&second);
    // get answers null when no registry exists, so the reference held above must not be used from
    // here on.
    InputHookRegistry* left = InputHookRegistry::get();
    EXPECT_EQ(left ? left->countHooks() : 0, before);
}

} // namespace vorn
