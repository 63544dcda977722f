// Tests of the desktop: the window registry and its order, activation, hover and capture,
// re-activation at idle, messages to every window, listener views and the cursors.
#include "gui/app/udesktop.h"

#include "collect/cmlinkedlist.h"
#include "gui/app/tests/desktoptesting.h"
#include "gui/app/ucursor.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {

namespace {

using desktoptest::ChangeRecorder;
using desktoptest::DesktopTest;
using desktoptest::TestWindow;

using Desktop = DesktopTest;

// Builds the expected window order inside an EXPECT_EQ. The call's parentheses keep the commas
// from splitting the macro's arguments, and the element type matches what getWindows() is compared
// with.
std::vector<UWindow*> listOf(std::initializer_list<UWindow*> windows)
{
    return std::vector<UWindow*>(windows);
}

int32_t countOf(const std::vector<int32_t>& messages, int32_t message)
{
    return int32_t(std::count(messages.begin(), messages.end(), message));
}

// A view that counts its idle calls in a shared log.
class IdleView : public UView
{
public:
    IdleView(std::vector<IdleView*>* log) : UView(URect(0, 0, 10, 10), ConstString("idle")), log_(log) {}
    void onIdle() override { log_->push_back(this); }

private:
    // Not owned: the vector must outlive the last idle call to a view that points at it.
    std::vector<IdleView*>* log_;
};

} // namespace

TEST_F(Desktop, IsAWindowOfKindFiveAndTheProcessWideDesktop)
{
    EXPECT_EQ(desktop->getWindowKind(), 5);
    EXPECT_TRUE(desktop->isTypeOf("UWindow", true));
    EXPECT_TRUE(desktop->isA("UDesktop"));
    EXPECT_EQ(UDesktop::instance(), desktop);
    // The desktop is a window itself but does not appear in its own registry.
    EXPECT_FALSE(desktop->containsWindow(desktop));
}

TEST_F(Desktop, ShownWindowsComeFirstAndActivationAndMinimisingReorderThem)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    TestWindow* c = openWindow(400, 0);
    // A newly shown window goes to the front, so opening a, b, c gives c, b, a.
    EXPECT_EQ(desktop->getWindows(), listOf({c, b, a}));

    // Moving one window keeps the relative order of the others: c, b, a becomes a, c, b. The
    // result tells whether the order changed, which is why the repeated call answers false.
    EXPECT_TRUE(desktop->bringToFront(a));
    EXPECT_EQ(desktop->getWindows(), listOf({a, c, b}));
    EXPECT_FALSE(desktop->bringToFront(a)) << "already first";
    EXPECT_TRUE(desktop->sendToBack(c));
    EXPECT_EQ(desktop->getWindows(), listOf({a, b, c}));
    EXPECT_FALSE(desktop->sendToBack(c)) << "already last";
    EXPECT_EQ(desktop->findWindowByType(0), a);

    // The order is now b, c, a, and the search by kind 0 takes the first match from the front.
    desktop->sendToBack(a);
    EXPECT_EQ(desktop->findWindowByType(0), b) << "the most recently activated window that is not minimised";

    closeAndRelease({a, b});
    EXPECT_EQ(desktop->getWindows(), listOf({c}));
    EXPECT_FALSE(desktop->bringToFront(a)) << "no longer registered";
    closeAndRelease({c});
    EXPECT_TRUE(desktop->getWindows().empty());
}

TEST_F(Desktop, ActivationByTheDisplayMakesTheActiveWindowAndAnnouncesIt)
{
    ASSERT_NE(UpdateHandler::instance(), nullptr);
    ChangeRecorder recorder;
    // The recorder lives on the stack, so it has to be removed from the dependents before the test
    // ends.
    FObject::addDependent(desktop, &recorder);
    TestWindow* document = openWindow(0, 0);
    EXPECT_EQ(desktop->getActiveWindow(), document) << "shown and activated";
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgActiveWindowChanged), 1);
    TestWindow* other = openWindow(200, 0);
    EXPECT_EQ(desktop->getActiveWindow(), other);
    document->activate();
    EXPECT_EQ(desktop->getActiveWindow(), document);
    // One message for opening the first window, one for opening the second and one for activating
    // the first again.
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgActiveWindowChanged), 3);

    recorder.messages.clear();
    TestWindow* popup = openWindow(400, 3, "UPopupWindow");
    EXPECT_NE(desktop->getActiveWindow(), popup);
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgActiveWindowChanged), 0) << "a popup is never the active window";

    FObject::removeDependent(desktop, &recorder);
    closeAndRelease({document, other, popup});
}

TEST_F(Desktop, AWindowClosedWhileActiveIsNoLongerActiveAndIsActivatedWhenReopened)
{
    TestWindow* window = openWindow(0, 0);
    ASSERT_TRUE(window->isActive());
    ASSERT_EQ(desktop->getActiveWindow(), window);
    // Closing keeps the object alive because the test still holds its reference, so the same
    // window can be opened again below.
    window->close();
    EXPECT_FALSE(window->isActive());
    EXPECT_EQ(desktop->getActiveWindow(), nullptr);
    ASSERT_TRUE(window->open());
    EXPECT_TRUE(window->isActive());
    EXPECT_EQ(desktop->getActiveWindow(), window);
    closeAndRelease({window});
}

TEST_F(Desktop, WindowsJoiningOrLeavingTheRegistryAreAnnounced)
{
    ChangeRecorder recorder;
    FObject::addDependent(desktop, &recorder);
    TestWindow* window = openWindow(0, 0);
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgWindowsChanged), 1);
    // Called directly to repeat a registration that opening the window has already made. Only a
    // real change of the registry is announced, so the count stays at 1.
    desktop->windowShown(window);
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgWindowsChanged), 1) << "shown again: no change";
    window->close();
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgWindowsChanged), 2);
    // The window left the registry when it closed, so this second removal finds nothing and sends
    // nothing.
    desktop->windowRemoved(window);
    EXPECT_EQ(countOf(recorder.messages, UDesktop::kMsgWindowsChanged), 2) << "removed twice: no change";
    FObject::removeDependent(desktop, &recorder);
    closeAndRelease({window});
}

TEST_F(Desktop, RestoreActivationActivatesAnOpenWindowUnlessFocusIsSuspended)
{
    TestWindow* owner = openWindow(0, 0);
    TestWindow* other = openWindow(200, 0);
    // Kind 8 is the offscreen kind in these tests.
    TestWindow* offscreen = openWindow(400, 8);
    other->activate();
    ASSERT_EQ(desktop->getActiveWindow(), other);

    // A request made during the suspension is dropped, not kept: lifting it does not activate the
    // owner, as the check after the null call shows.
    desktop->setFocusSuspended(true);
    desktop->restoreActivation(owner);
    EXPECT_EQ(desktop->getActiveWindow(), other) << "nothing while focus handling is suspended";
    desktop->setFocusSuspended(false);
    desktop->restoreActivation(offscreen);
    EXPECT_NE(desktop->getActiveWindow(), offscreen) << "never an offscreen window";
    // Null names no window to activate and leaves the active one as it is.
    desktop->restoreActivation(nullptr);
    EXPECT_EQ(desktop->getActiveWindow(), other);
    desktop->restoreActivation(owner);
    EXPECT_EQ(desktop->getActiveWindow(), owner);

    closeAndRelease({offscreen});
    closeAndRelease({owner, other});
}

TEST_F(Desktop, TheMainWindowIsForgottenWhenItCloses)
{
    EXPECT_EQ(desktop->getMainWindow(), nullptr);
    TestWindow* main = openWindow(0, 0);
    TestWindow* other = openWindow(200, 0);
    desktop->setMainWindow(main);
    // The main window is cleared by its own closing, not by that of another window.
    other->close();
    EXPECT_EQ(desktop->getMainWindow(), main);
    main->close();
    EXPECT_EQ(desktop->getMainWindow(), nullptr);
    // Both windows are closed already, so only the references are left to give back.
    main->release();
    other->release();
}

TEST_F(Desktop, ActivatingADocumentWindowAnnouncesItOnceAndPopupsAreNotActiveWindows)
{
    TestWindow* document = openWindow(0, 0);
    TestWindow* popup = openWindow(200, 3, "UPopupWindow");
    TestWindow* fullScreen = openWindow(400, 4, "UFullScreenWindow");
    // Puts the desktop into a known state without an active window. The recorder is attached
    // afterwards, so it does not see the messages sent while the windows were opened.
    desktop->activationChanged(document, false);
    ASSERT_EQ(desktop->getActiveWindow(), nullptr);
    ChangeRecorder recorder;
    FObject::addDependent(desktop, &recorder);

    desktop->activationChanged(document, true);
    EXPECT_EQ(desktop->getActiveWindow(), document);
    // Comparing the whole list proves that this one message arrived and no other.
    EXPECT_EQ(recorder.messages, std::vector<int32_t>{UDesktop::kMsgActiveWindowChanged});

    // Kinds 3 and 4 can gain the activation on the display, yet the desktop keeps its document
    // window as the active one and announces nothing.
    desktop->activationChanged(popup, true);
    desktop->activationChanged(fullScreen, true);
    EXPECT_EQ(desktop->getActiveWindow(), document);
    EXPECT_EQ(recorder.messages.size(), 1u);

    // Only a deactivation of the window that is currently active clears it. Otherwise a closing
    // popup would take the active state from the document.
    desktop->activationChanged(popup, false);
    EXPECT_EQ(desktop->getActiveWindow(), document) << "another window's deactivation";
    desktop->activationChanged(document, false);
    EXPECT_EQ(desktop->getActiveWindow(), nullptr);
    EXPECT_EQ(recorder.messages.size(), 1u) << "deactivation sends nothing";

    FObject::removeDependent(desktop, &recorder);
    closeAndRelease({document, popup, fullScreen});
}

TEST_F(Desktop, ClosingADocumentWindowReactivatesTheFrontDocumentWindowAtIdle)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    TestWindow* panel = openWindow(400, 1);
    TestWindow* c = openWindow(600, 0);
    // The order becomes a, c, panel, b. Once the panel and c have closed, a is the front document
    // window and the one that onIdle() must activate.
    desktop->bringToFront(a);
    panel->close();
    EXPECT_EQ(desktop->getDesktopFlags() & UDesktop::kReactivatePending, 0u) << "a panel is no document window";
    // Closing a window of kind 0 only sets the pending flag. The activation itself waits for the
    // next onIdle().
    c->close();
    EXPECT_NE(desktop->getDesktopFlags() & UDesktop::kReactivatePending, 0u);

    desktop->onIdle();
    EXPECT_EQ(desktop->getDesktopFlags() & UDesktop::kReactivatePending, 0u);
    EXPECT_EQ(OsDisplay::instance().activeWindow(), a->getNativeWindow());

    // While a native modal loop runs the pending re-activation is dropped without activating.
    b->activate();
    ASSERT_EQ(OsDisplay::instance().activeWindow(), b->getNativeWindow());
    TestWindow* d = openWindow(800, 0);
    // With a in front again, closing d makes a the candidate, so an activation that was wrongly
    // carried out would be visible.
    desktop->bringToFront(a);
    d->close();
    OsWindow* before = OsDisplay::instance().activeWindow();
    // If a were active already, the check after onIdle() could not tell a dropped re-activation
    // from a performed one.
    ASSERT_NE(before, a->getNativeWindow());
    desktop->countNativeModal(true);
    EXPECT_TRUE(desktop->isInModalState());
    desktop->onIdle();
    // The flag is cleared although nothing was activated, so the request does not come back when
    // the modal loop ends.
    EXPECT_EQ(desktop->getDesktopFlags() & UDesktop::kReactivatePending, 0u);
    EXPECT_EQ(OsDisplay::instance().activeWindow(), before);
    desktop->countNativeModal(false);
    EXPECT_FALSE(desktop->isInModalState());

    closeAndRelease({a, b, panel, c, d});
}

TEST_F(Desktop, HoverIgnoresOffscreenWindowsAndCaptureTellsTheHoverWindowTheMouseLeft)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    TestWindow* offscreen = openWindow(400, 8);

    desktop->setHoverWindow(b);
    // The call is ignored, so b remains the hover window instead of being replaced or cleared.
    desktop->setHoverWindow(offscreen);
    EXPECT_EQ(desktop->getHoverWindow(), b);

    // The capture goes to a while the mouse is over b, so b is told that the mouse left, with the
    // point (0, 0).
    desktop->setCaptureWindow(a);
    EXPECT_EQ(desktop->getCaptureWindow(), a);
    ASSERT_EQ(b->exits.size(), 1u);
    EXPECT_EQ(b->exits[0], UPoint(0, 0));
    desktop->setCaptureWindow(a);
    EXPECT_EQ(b->exits.size(), 1u) << "the capture did not change";
    desktop->setCaptureWindow(offscreen);
    EXPECT_EQ(desktop->getCaptureWindow(), a) << "an offscreen window keeps the previous capture";
    // The capture moves from a to b, but b is also the hover window, so it gets no further exit
    // and the count stays at 1.
    desktop->setCaptureWindow(b);
    EXPECT_EQ(b->exits.size(), 1u) << "the hover window is the new capture window";
    desktop->setCaptureWindow(nullptr);
    EXPECT_EQ(desktop->getCaptureWindow(), nullptr);

    desktop->setCaptureWindow(a);
    // Closing a window also clears the desktop's hover and capture pointers to it, which would
    // otherwise refer to a window that is gone.
    b->close();
    EXPECT_EQ(desktop->getHoverWindow(), nullptr);
    a->close();
    EXPECT_EQ(desktop->getCaptureWindow(), nullptr);
    // A lower bound is enough: the window must hear that it lost the focus, however often.
    EXPECT_GE(a->focusLost, 1);
    closeAndRelease({a, b, offscreen});
}

TEST_F(Desktop, SetActiveWindowSwitchesTheActivationAndAnswersTheWindowActiveBefore)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    TestWindow* offscreen = openWindow(400, 8);
    TestWindow* closed = openWindow(600, 0);
    closed->close();
    b->activate();
    ASSERT_EQ(desktop->getActiveWindow(), b);
    // Making b the hover window lets the switch to a be seen as an exit on b.
    desktop->setHoverWindow(b);

    EXPECT_EQ(desktop->setActiveWindow(a), b);
    EXPECT_EQ(desktop->getActiveWindow(), a);
    EXPECT_TRUE(a->isActive());
    EXPECT_FALSE(b->isActive()) << "the old window heard that it lost the activation";
    EXPECT_EQ(b->exits.size(), 1u) << "the mouse left the hover window";

    desktop->setHoverWindow(a);
    EXPECT_EQ(desktop->setActiveWindow(a), a) << "already active";
    EXPECT_TRUE(a->exits.empty()) << "the hover window is the active one";
    // An offscreen or closed window is refused. The answer is still the window active before, so
    // the result alone does not tell a refusal from activating a again; the caller has to ask
    // getActiveWindow().
    for (UWindow* refused : {static_cast<UWindow*>(offscreen), static_cast<UWindow*>(closed)}) {
        EXPECT_EQ(desktop->setActiveWindow(refused), a);
        EXPECT_EQ(desktop->getActiveWindow(), a);
    }

    // Null takes the activation away. The hover window a differs from the new active window, none,
    // and so gets its first exit.
    EXPECT_EQ(desktop->setActiveWindow(nullptr), a);
    EXPECT_EQ(desktop->getActiveWindow(), nullptr);
    EXPECT_FALSE(a->isActive());
    EXPECT_EQ(a->exits.size(), 1u) << "no window is under the mouse";
    EXPECT_EQ(desktop->setActiveWindow(b), nullptr);
    EXPECT_TRUE(b->isActive());
    // The hover window is still a while b becomes active, so a gets a second exit.
    EXPECT_EQ(a->exits.size(), 2u);
    closeAndRelease({a, b, offscreen, closed});
}

TEST_F(Desktop, ActivatingAControlsWindowHoldsTheActiveWindowUntilItIsGivenBack)
{
    TestWindow* control = openWindow(0, 0);
    TestWindow* other = openWindow(200, 0);
    TestWindow* offscreen = openWindow(400, 8);
    UView* inWindow = new UView(URect(0, 0, 10, 10), ConstString("in window"));
    UView* inOffscreen = new UView(URect(0, 0, 10, 10), ConstString("in offscreen"));
    control->addView(inWindow);
    offscreen->addView(inOffscreen);
    // This view is not added to a window, so the test keeps the reference itself.
    auto loose = IPtr<UView>::adopt(new UView(URect(0, 0, 10, 10), ConstString("loose")));
    // One row gives the control and the window active before the call, then the window expected in
    // the holder and the one expected to be active until it is given back.
    struct Case
    {
        const char* name;
        UView* view;
        UWindow* activeBefore;
        UWindow* held;
        UWindow* activeDuring;
    };
    // The holder receives the window active before only if the control has a window. In the
    // offscreen row the activation is refused, yet the holder still gets the previous window, so
    // giving it back changes nothing.
    const Case cases[] = {
        {"another window active", inWindow, other, other, control},
        {"none active", inWindow, nullptr, nullptr, control},
        {"already active", inWindow, control, control, control},
        {"without a window", loose.get(), other, nullptr, other},
        {"null control", nullptr, other, nullptr, other},
        {"offscreen window refused", inOffscreen, other, other, other},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        desktop->setActiveWindow(c.activeBefore);
        ASSERT_EQ(desktop->getActiveWindow(), c.activeBefore);
        // Starts with a window in it, so the rows that expect null prove that the call overwrites
        // old content instead of leaving it.
        IPtr<UWindow> holder(control);
        desktop->activateControlWindow(holder, c.view);
        EXPECT_EQ(holder.get(), c.held);
        EXPECT_EQ(desktop->getActiveWindow(), c.activeDuring);
        // Giving back an empty holder leaves no window active, even where the call had not changed
        // the activation: in the row without a window, other is active during the call and none
        // afterwards.
        desktop->setActiveWindow(holder.get());
        EXPECT_EQ(desktop->getActiveWindow(), c.held);
    }

    desktop->setActiveWindow(other);
    IPtr<UWindow> holder;
    desktop->activateControlWindow(holder, inWindow);
    // The holder's reference keeps the closed window's object alive, so passing it on is possible.
    // It is refused for being closed, and the control's window stays active.
    other->close();
    EXPECT_EQ(desktop->setActiveWindow(holder.get()), control);
    EXPECT_EQ(desktop->getActiveWindow(), control) << "a window that closed meanwhile is refused";
    closeAndRelease({control, other, offscreen});
}

TEST_F(Desktop, ClosingAWindowForgetsItsFocusViewAndInlineEdit)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    UView* edit = new UView(URect(0, 0, 20, 20), ConstString("edit"));
    a->addView(edit);
    desktop->setFocusView(edit);
    desktop->setInlineEdit(edit);
    ASSERT_EQ(desktop->getFocusView(), edit);
    // Called for b although b is still open, to show that the desktop checks which window the
    // focus view belongs to before it forgets it.
    desktop->windowRemoved(b);
    EXPECT_EQ(desktop->getFocusView(), edit) << "another window's views stay";
    a->close();
    EXPECT_EQ(desktop->getFocusView(), nullptr);
    EXPECT_EQ(desktop->getInlineEdit(), nullptr);
    closeAndRelease({a, b});
}

TEST_F(Desktop, NotifyReachesEveryWindowThatIsStillRegistered)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    TestWindow* c = openWindow(400, 0);
    // c is asked first and closes b, which then must not be asked.
    c->onNotify = [b](FMessage*) { b->close(); };
    FMessage message("Ping");
    // The answer is 1 although both c and a received the message, so it is not a count of
    // receivers.
    EXPECT_EQ(desktop->notify(&message), 1);
    EXPECT_EQ(c->messages, std::vector<std::string>{"Ping"});
    EXPECT_TRUE(b->messages.empty());
    EXPECT_EQ(a->messages, std::vector<std::string>{"Ping"});
    closeAndRelease({a, b, c});
}

TEST_F(Desktop, ListenerViewsGetIdleCallsInOrder)
{
    std::vector<IdleView*> log;
    IdleView* first = new IdleView(&log);
    IdleView* second = new IdleView(&log);
    desktop->setListener(first, true);
    desktop->setListener(second, true);
    // Registering a view a second time neither adds it twice nor moves it: the log holds first,
    // then second, once each.
    desktop->setListener(first, true);
    desktop->onIdle();
    EXPECT_EQ(log, (std::vector<IdleView*>{first, second}));
    desktop->setListener(first, false);
    log.clear();
    desktop->onIdle();
    EXPECT_EQ(log, std::vector<IdleView*>{second});
    // The first view is no longer a listener here, but the second still is. Its destruction must
    // remove it from the list, or the next onIdle() would call a view that no longer exists.
    first->release();
    second->release();
    log.clear();
    desktop->onIdle();
    EXPECT_TRUE(log.empty()) << "a destroyed view leaves the listeners";
}

TEST_F(Desktop, CloseAllWindowsStopsWhenAWindowRefuses)
{
    TestWindow* a = openWindow(0, 0);
    TestWindow* b = openWindow(200, 0);
    // The order is b, a, so the window in front refuses and a is left open as well.
    b->refuseClose = true;
    EXPECT_FALSE(desktop->closeAllWindows());
    // A refusal has to clear the flag again, since the desktop goes on running with its windows.
    EXPECT_EQ(desktop->getDesktopFlags() & UDesktop::kClosingAllWindows, 0u);
    EXPECT_EQ(desktop->getWindows(), listOf({b, a}));

    b->refuseClose = false;
    EXPECT_TRUE(desktop->closeAllWindows());
    EXPECT_TRUE(desktop->getWindows().empty());
    EXPECT_NE(desktop->getDesktopFlags() & UDesktop::kClosingAllWindows, 0u) << "the flag stays set";
    // Closing kind 0 windows one by one would set this flag; while all of them are being closed it
    // stays clear.
    EXPECT_EQ(desktop->getDesktopFlags() & UDesktop::kReactivatePending, 0u) << "nothing to re-activate at quit";
    closeAndRelease({a, b});
}

TEST_F(Desktop, CloneCopiesTheStateButNeverBecomesTheProcessWideDesktop)
{
    TestWindow* a = openWindow(0, 0);
    desktop->setCursor(UCursor::getNamed("cross"), nullptr);
    UDesktop* copy = static_cast<UDesktop*>(desktop->clone());
    // The copy has its own window list with the same entries. Releasing it must neither empty the
    // original's registry nor clear the process-wide pointer, as the checks below show.
    EXPECT_EQ(copy->getWindows(), listOf({a}));
    EXPECT_EQ(copy->getCurrentCursor(), UCursor::getNamed("cross"));
    EXPECT_EQ(UDesktop::peek(), desktop);
    copy->release();
    EXPECT_EQ(UDesktop::peek(), desktop);
    EXPECT_TRUE(desktop->containsWindow(a));
    desktop->setCursor(nullptr, nullptr);
    closeAndRelease({a});
}

// ---------------------------------------------------------------------------------------------
// Cursors

TEST_F(Desktop, SetCursorShowsTheCursorOnTheWindowsAndRefusesMinusOne)
{
    TestWindow* a = openWindow(0, 0);
    UView* owner = new UView(URect(0, 0, 5, 5), ConstString("owner"));
    EXPECT_TRUE(desktop->setCursor(UCursor::getNamed("beam"), owner));
    EXPECT_EQ(cursorOf(a), "text");
    EXPECT_EQ(desktop->getCursorOwner(), owner);
    // The value -1 is not a cursor and has to be refused before it is used as a pointer. The
    // current cursor stays unchanged.
    EXPECT_FALSE(desktop->setCursor(reinterpret_cast<UCursor*>(intptr_t(-1)), owner));
    EXPECT_EQ(desktop->getCurrentCursor(), UCursor::getNamed("beam"));

    TestWindow* b = openWindow(200, 0);
    EXPECT_EQ(cursorOf(b), "text") << "a window shown later gets the current cursor";

    // The owner passed along is dropped, so the desktop does not keep a view that has no cursor to
    // answer for.
    EXPECT_TRUE(desktop->setCursor(nullptr, owner));
    EXPECT_EQ(desktop->getCursorOwner(), nullptr) << "a null cursor has no owner";
    EXPECT_EQ(cursorOf(a), "default");
    // The view was not added to a window, so the test releases it.
    owner->release();
    closeAndRelease({a, b});
}

TEST_F(Desktop, WaitCursorIsAStateThatHidesCursorChangesUntilItEnds)
{
    TestWindow* a = openWindow(0, 0);
    UCursor* cross = UCursor::getNamed("cross");
    desktop->setWaitCursor(true);
    // Switching on twice does not nest, so the single off further down ends the state.
    desktop->setWaitCursor(true);
    EXPECT_TRUE(desktop->isWaitCursor());
    EXPECT_EQ(cursorOf(a), "wait");

    desktop->setCursor(cross, nullptr);
    EXPECT_EQ(cursorOf(a), "wait") << "stored, not shown";
    // A refresh prefers the current cursor even in the wait state. It shows the wait cursor only
    // when no current cursor is set, as the next refresh does.
    desktop->refreshCursor();
    EXPECT_EQ(cursorOf(a), "crosshair") << "a refresh shows the current cursor";
    desktop->setCursor(nullptr, nullptr);
    desktop->refreshCursor();
    EXPECT_EQ(cursorOf(a), "wait");
    desktop->setCursor(cross, nullptr);

    // The cross stored during the wait state becomes visible now, without another setCursor().
    desktop->setWaitCursor(false);
    EXPECT_FALSE(desktop->isWaitCursor()) << "one off ends two ons";
    EXPECT_EQ(cursorOf(a), "crosshair");

    desktop->setCursor(nullptr, nullptr);
    UCursor* own = new UCursor("watch");
    desktop->setWaitCursor(true, own);
    // The desktop must hold its own reference to the cursor, because the test gives up its own
    // while the cursor is still shown.
    own->release();
    EXPECT_EQ(cursorOf(a), "watch");
    desktop->setWaitCursor(false);
    EXPECT_EQ(cursorOf(a), "default");
    // The refresh proves that the special wait cursor is not shown again after the state has
    // ended.
    desktop->refreshCursor();
    EXPECT_EQ(cursorOf(a), "default");
    closeAndRelease({a});
}

TEST_F(Desktop, PopCursorRestoresWhatPushCursorSaved)
{
    TestWindow* a = openWindow(0, 0);
    EXPECT_FALSE(desktop->popCursor()) << "no stack yet";
    UView* first = new UView(URect(0, 0, 5, 5), ConstString("first"));
    UView* second = new UView(URect(0, 0, 5, 5), ConstString("second"));
    desktop->setCursor(UCursor::getNamed("beam"), first);
    // Saves the beam with its owner before the cross takes over. Cursor and owner are saved and
    // restored as a pair.
    EXPECT_TRUE(desktop->pushCursor(UCursor::getNamed("cross"), second));
    EXPECT_EQ(cursorOf(a), "crosshair");
    EXPECT_EQ(desktop->getCursorOwner(), second);
    // Pushing null saves an entry too, so the two pops give back first the cross with second, then
    // the beam with first.
    EXPECT_TRUE(desktop->pushCursor(nullptr, nullptr));

    EXPECT_TRUE(desktop->popCursor());
    EXPECT_EQ(desktop->getCurrentCursor(), UCursor::getNamed("cross"));
    EXPECT_EQ(desktop->getCursorOwner(), second);
    EXPECT_TRUE(desktop->popCursor());
    EXPECT_EQ(desktop->getCurrentCursor(), UCursor::getNamed("beam"));
    EXPECT_EQ(desktop->getCursorOwner(), first);
    EXPECT_EQ(cursorOf(a), "text");
    // An empty stack is reported with false and leaves the current cursor alone.
    EXPECT_FALSE(desktop->popCursor()) << "the stack is empty";
    EXPECT_EQ(desktop->getCurrentCursor(), UCursor::getNamed("beam"));

    desktop->setCursor(nullptr, nullptr);
    first->release();
    second->release();
    closeAndRelease({a});
}

TEST_F(Desktop, ACursorOwnerThatGoesLeavesTheArrowUnlessTheWaitCursorIsOn)
{
    TestWindow* a = openWindow(0, 0);
    UView* owner = new UView(URect(0, 0, 5, 5), ConstString("owner"));
    desktop->setCursor(UCursor::getNamed("size-all"), owner);
    EXPECT_EQ(cursorOf(a), "move");
    // Releasing the last reference destroys the view, and the desktop then drops both the cursor
    // and its owner.
    owner->release();
    EXPECT_EQ(desktop->getCurrentCursor(), nullptr);
    EXPECT_EQ(desktop->getCursorOwner(), nullptr);
    EXPECT_EQ(cursorOf(a), "default");

    owner = new UView(URect(0, 0, 5, 5), ConstString("owner"));
    desktop->setCursor(UCursor::getNamed("size-all"), owner);
    desktop->setWaitCursor(true);
    // The cursor is dropped here as well, but the windows keep showing the wait cursor. That the
    // drop happened shows when the state ends: the arrow appears, not the move cursor.
    owner->release();
    EXPECT_EQ(cursorOf(a), "wait");
    desktop->setWaitCursor(false);
    EXPECT_EQ(cursorOf(a), "default");

    // A saved owner that goes is forgotten on the stack too.
    owner = new UView(URect(0, 0, 5, 5), ConstString("owner"));
    desktop->setCursor(UCursor::getNamed("help"), owner);
    desktop->pushCursor(UCursor::getNamed("copy"), nullptr);
    // A saved entry loses only its owner, not its cursor: the pop brings back the help cursor
    // without an owner. A current cursor, by contrast, goes together with its owner.
    owner->release();
    EXPECT_TRUE(desktop->popCursor());
    EXPECT_EQ(desktop->getCurrentCursor(), UCursor::getNamed("help"));
    EXPECT_EQ(desktop->getCursorOwner(), nullptr);
    desktop->setCursor(nullptr, nullptr);
    closeAndRelease({a});
}

TEST_F(Desktop, HiddenPointerShowsNoCursorUntilShownAgain)
{
    TestWindow* a = openWindow(0, 0);
    desktop->setCursor(UCursor::getNamed("cross"), nullptr);
    // The count may start at any value, so the test compares with this one. Two hides lower it by
    // two, and one show leaves it one short, still hidden; the second show reaches the start value
    // again.
    int32_t count = UCursor::getShowCount();
    desktop->showCursor(false);
    desktop->showCursor(false);
    EXPECT_EQ(cursorOf(a), "");
    desktop->showCursor(true);
    EXPECT_EQ(cursorOf(a), "") << "the count decides";
    desktop->showCursor(true);
    EXPECT_EQ(UCursor::getShowCount(), count);
    EXPECT_EQ(cursorOf(a), "crosshair");
    desktop->setCursor(nullptr, nullptr);
    closeAndRelease({a});
}

TEST(UCursor, NamedCursorsAreCachedAndUnknownNamesGiveNull)
{
    // Pairs of a cursor name and the platform name it maps to. Different names can share a
    // platform name, such as arrow and copy, so the platform name does not identify a cursor.
    const char* names[][2] = {
        {"arrow", "default"}, {"cross", "crosshair"}, {"help", "help"}, {"beam", "text"},
        {"size-horizontal", "ew-resize"}, {"size-vertical", "ns-resize"}, {"size-nw-se", "nwse-resize"},
        {"size-sw-ne", "nesw-resize"}, {"size-all", "move"}, {"wait", "wait"}, {"copy", "default"},
        {"pointhand", "pointer"}, {"movehand", "pointer"}, {"split-horizontal", "ew-resize"},
        {"split-vertical", "ns-resize"}, {"pencil", "pointer"},
    };
    for (const auto& entry : names) {
        UCursor* cursor = UCursor::getNamed(entry[0]);
        ASSERT_NE(cursor, nullptr) << entry[0];
        EXPECT_EQ(cursor->getPlatformName(), entry[1]);
        // Comparing pointers shows that a second lookup returns the same object instead of
        // creating a new one.
        EXPECT_EQ(UCursor::getNamed(entry[0]), cursor) << "cached";
    }
    // Names are matched by case, so the capital letter makes this one unknown. A null name is
    // accepted and also gives null.
    EXPECT_EQ(UCursor::getNamed("Arrow"), nullptr);
    EXPECT_EQ(UCursor::getNamed(nullptr), nullptr);
    EXPECT_FALSE(UCursor::setNamed("no-such-cursor"));
}

} // namespace vorn
