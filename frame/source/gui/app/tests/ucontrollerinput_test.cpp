// Tests of the controller's input state: clicks, double clicks and drag detection from mouse
// input, modifier names and texts, the key dispatch to hooks and the application, and what
// deactivation does to a held key.
#include "gui/app/ucontroller.h"

#include "base/ftimer.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uapplication.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/os/keytable.h"
#include "gui/view/uview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

namespace vorn {

namespace {

using controllertest::ControllerTest;
using controllertest::ScriptedControllerTest;

// ---- modifier names

TEST(ControllerModifiers, TextNamesTheBitsInFixedOrder)
{
    // The bits are Shift 1, Alt 2, Ctrl 4 and Meta 8, but the text does not follow their value: 6
    // is Alt plus Ctrl and reads "Ctrl+Alt", and 15 reads "Shift+Ctrl+Alt+Meta". No bits give an
    // empty text.
    const struct
    {
        uint32_t bits;
        const char16_t* text;
    } cases[] = {{0, u""},          {1, u"Shift"},    {2, u"Alt"},      {4, u"Ctrl"},
                 {8, u"Meta"},      {6, u"Ctrl+Alt"}, {9, u"Shift+Meta"}, {15, u"Shift+Ctrl+Alt+Meta"}};
    for (const auto& c : cases)
        EXPECT_EQ(std::u16string(UController::modifierText(c.bits)), c.text) << c.bits;
}

TEST(ControllerModifiers, NamesAreFoundAnywhereCaseSensitively)
{
    // Parsing looks for each name as a substring, so "xMetax" still yields 8 and the order of the
    // names is irrelevant. "Command" counts as Ctrl and "Option" as Alt, giving 4 + 2 = 6, while
    // "Control" means Meta (8) and not Ctrl (4). Lower case matches nothing.
    const struct
    {
        const char16_t* text;
        uint32_t bits;
    } cases[] = {{u"Command+Option", 6}, {u"shift", 0},       {u"Shift", 1},      {u"Ctrl+Shift", 5},
                 {u"Control", 8},        {u"xMetax", 8},      {u"Alt+Ctrl+Shift+Meta", 15}, {u"", 0}};
    for (const auto& c : cases)
        EXPECT_EQ(UController::parseModifierNames(c.text), c.bits) << std::string(c.text, c.text + std::u16string(c.text).size());
    // Null stands outside the table because the loop's failure message builds a string from the
    // text, which needs a real pointer.
    EXPECT_EQ(UController::parseModifierNames(nullptr), 0u);
}

TEST(ControllerModifiers, OnlyTheThreeModifierKeyTypesAloneAreModifierKeys)
{
    // The initializer order is character, type, modifiers. A key counts as a lone modifier when
    // the character is 0 and the type is one of the three; the modifier bits, such as the 4 in the
    // next line, do not matter.
    EXPECT_TRUE(UController::isModifierKeyOnly({0, UKeyType::kShiftKey, 0}));
    EXPECT_TRUE(UController::isModifierKeyOnly({0, UKeyType::kControlKey, 4}));
    EXPECT_TRUE(UController::isModifierKeyOnly({0, UKeyType::kAltKey, 0}));
    // A character makes it an ordinary key even with a modifier's type.
    EXPECT_FALSE(UController::isModifierKeyOnly({u'a', UKeyType::kShiftKey, 0}));
    // A missing character is not enough either: other types are refused.
    EXPECT_FALSE(UController::isModifierKeyOnly({0, 53, 0}));
    EXPECT_FALSE(UController::isModifierKeyOnly({0, 57, 0}));
}

using ControllerMods = ControllerTest;

TEST_F(ControllerMods, RefreshReadsShiftAltCtrlFromTheKeyboardButNeverMeta)
{
    // These are Windows virtual key codes: 0x10 is Shift, 0x11 Ctrl and 0x5B the left Windows key.
    // The last is held down as well, yet the refreshed state must not contain Meta.
    display().injectKey(0x10, true);
    display().injectKey(0x11, true);
    display().injectKey(0x5B, true);
    EXPECT_EQ(controller().refreshModifiers(), UModifier::kShift | UModifier::kCtrl);
    display().injectKey(0x10, false);
    display().injectKey(0x11, false);
    display().injectKey(0x5B, false);
    EXPECT_EQ(controller().refreshModifiers(), 0u);

    // setModifiers replaces the whole state, while setModifierBits changes only the bits it is
    // given: 2, then 2 | 1 | 8 = 11, then 11 without 2 = 9.
    controller().setModifiers(UModifier::kAlt);
    controller().setModifierBits(UModifier::kShift | UModifier::kMeta, true);
    EXPECT_EQ(controller().getModifiers(), 11u);
    controller().setModifierBits(UModifier::kAlt, false);
    EXPECT_EQ(controller().getModifiers(), 9u);
}

// ---- drag detection with a scripted clock and mouse

class ControllerDrag : public ScriptedControllerTest
{
protected:
    // Starts each test just after a left press at (500, 400), with the mouse still there and the
    // button still held. isDragStarted compares the scripted mouse and buttons with this recorded
    // click, so both sides have to agree before a test changes one of them.
    ControllerDrag()
    {
        controller().setLastClick(UPoint(500, 400), 1);
        loop().buttons = 1;
        loop().mouse = Point(500, 400);
        start_ = loop().now;
    }

    // The mouse moves by the offset at the first yield; the button comes up at releaseAt.
    void script(Point offset, uint32_t releaseAt = 0)
    {
        // The offset and release time are copied because the script runs later, from the yields
        // inside isDragStarted. start_ is read through this at that time, so a test that restarts
        // the clock must set it before asking. A releaseAt of 0 keeps the button down for good.
        loop().script = [this, offset, releaseAt](uint32_t now) {
            loop().mouse = Point(500 + offset.x, 400 + offset.y);
            if (releaseAt && now - start_ >= releaseAt)
                loop().buttons = 0;
        };
    }
    // Time on the scripted clock, not real time, so the limits checked against it do not depend on
    // the speed of the machine.
    uint32_t elapsed() { return loop().now - start_; }

    // Clock value from which elapsed() and the scripted release count.
    uint32_t start_ = 0;
};

TEST_F(ControllerDrag, MovesStartADragAtOnceOrAfterTheDelayByDistance)
{
    // The limits are not symmetric, as in a rectangle whose right and bottom edges are excluded.
    // Offsets from -20 to 19 count as near enough to wait, so 20 and -21 start a drag at once but
    // -20 and 19 only after the delay. The inner square holds just -1 and 0: 1 and -2 are already
    // outside it and start a drag once the delay has passed.
    const struct
    {
        Point offset;
        bool afterDelay;
    } cases[] = {
        {Point(20, 0), false}, {Point(0, 20), false}, {Point(-21, 0), false}, {Point(0, -21), false},
        {Point(-20, 0), true}, {Point(19, 0), true},  {Point(5, 0), true},    {Point(1, 0), true},
        {Point(-2, 0), true},  {Point(0, -2), true},  {Point(0, 1), true},
    };
    for (const auto& c : cases) {
        // Each case needs a new press, because a drag once detected is kept and would answer yes
        // without looking at the next offset.
        controller().setLastClick(UPoint(500, 400), 1);
        loop().mouse = Point(500, 400);
        // The clock runs on from case to case, so the start has to be taken again for elapsed() to
        // measure this case alone.
        start_ = loop().now;
        script(c.offset);
        EXPECT_TRUE(controller().isDragStarted()) << c.offset.x << "," << c.offset.y;
        // Both kinds of case answer yes; only the time spent tells them apart.
        if (c.afterDelay)
            EXPECT_GT(elapsed(), uint32_t(UController::kDragStartDelay)) << c.offset.x << "," << c.offset.y;
        else
            EXPECT_LT(elapsed(), 10u) << c.offset.x << "," << c.offset.y;
    }
}

TEST_F(ControllerDrag, SmallMovesInsideTheNearSquareNeverStartADrag)
{
    // These four offsets are the whole inner square, -1 and 0 on each axis.
    for (Point offset : {Point(0, 0), Point(-1, 0), Point(0, -1), Point(-1, -1)}) {
        controller().setLastClick(UPoint(500, 400), 1);
        // The previous case's script left the button released, which would end the wait before it
        // began.
        loop().buttons = 1;
        start_ = loop().now;
        // Passing the delay does not settle the question while the mouse stays in the square, so
        // the wait goes on until the button comes up. Without the release at 1000 this call would
        // not return.
        script(offset, 1000);
        EXPECT_FALSE(controller().isDragStarted()) << offset.x << "," << offset.y;
        EXPECT_GE(elapsed(), 1000u);
    }
}

TEST_F(ControllerDrag, ReleaseBeforeMovingAnswersNoAndAskingAgainWaitsAgain)
{
    // The first call waits until the scripted release at 50. The second finds buttons 0 against
    // the click's 1 and answers no from that difference.
    script(Point(0, 0), 50);
    EXPECT_FALSE(controller().isDragStarted());
    EXPECT_FALSE(controller().isDragStarted()) << "the buttons differ from the click's now";
}

TEST_F(ControllerDrag, OtherButtonsThanTheClicksAnswerNoAtOnce)
{
    // The click was made with buttons 1. The comparison comes before any waiting, which the yield
    // count of 0 proves.
    loop().buttons = 4;
    EXPECT_FALSE(controller().isDragStarted());
    EXPECT_EQ(loop().yieldPumps, 0);
}

TEST_F(ControllerDrag, SuccessIsKeptUntilTheNextPress)
{
    script(Point(30, 0));
    ASSERT_TRUE(controller().isDragStarted());
    // The count is noted so that the second call can be shown to add no yields.
    const int pumps = loop().yieldPumps;
    // Released buttons would normally mean no, so the yes below can only come from the kept
    // result, which is looked at before the buttons.
    loop().buttons = 0;
    EXPECT_TRUE(controller().isDragStarted());
    EXPECT_EQ(loop().yieldPumps, pumps) << "no waiting the second time";

    // The new press records buttons 1 while the loop still reports 0. Once the kept drag is
    // dropped, that mismatch gives the no.
    controller().setLastClick(UPoint(500, 400), 1);
    EXPECT_FALSE(controller().isDragStarted()) << "a new press forgets the drag";
}

// ---- clicks and drags from injected mouse input

// A native window that reports its presses to the controller, as the window layer does.
class PressWindow : public OsWindowListener
{
public:
    // The window gets this object as its listener, so presses injected over its client area arrive
    // in onMouse. window_ is the last member and is therefore destroyed first, while the members
    // that onMouse uses still exist.
    PressWindow(HeadlessDisplay& display, UController& controller) : controller_(controller)
    {
        OsWindowParams params;
        params.clientRect = Rect(100, 100, 500, 400);
        window_ = display.createWindow(params, this);
        window_->show(OsShowCommand::show);
    }
    // Only presses are reported; moves and releases return early. The point arrives in client
    // coordinates and is converted, because the controller keeps click positions in screen
    // coordinates: a press injected at (200, 200) reads back as exactly that.
    void onMouse(OsWindow& window, const OsMouseEvent& event) override
    {
        if (event.type != OsMouseEventType::down)
            return;
        taken.push_back(controller_.setLastClick(UPoint(window.clientToScreen(event.point)), event.buttons));
    }

    // One entry per press with the answer of setLastClick: true for a new click, false when the
    // press was used up as the second half of a double click.
    std::vector<bool> taken;

private:
    UController& controller_;
    std::unique_ptr<OsWindow> window_;
};

// Runs an action once from a thread timer, that is from inside the controller's yield pump.
class OneShot
{
public:
    // The action is stored before the timer starts, so a tick always finds it. There is one slot
    // for the whole process, hence only one OneShot may be waiting at a time; a second would
    // overwrite the first one's action.
    OneShot(uint32_t milliseconds, std::function<void()> action)
    {
        pending() = std::move(action);
        id_ = setThreadTimer(milliseconds, &OneShot::fire);
    }
    // Stops a timer that has not fired yet, so that an action holding references to a test's
    // locals cannot run after they are gone.
    ~OneShot() { killThreadTimer(id_); }

private:
    // The timer callback is a plain function that receives nothing but the timer id, so the action
    // has to be reached through a static.
    static std::function<void()>& pending()
    {
        static std::function<void()> action;
        return action;
    }
    static void fire(uintptr_t id)
    {
        // The timer is stopped before the action runs, so it cannot tick again if the action takes
        // long or pumps messages itself.
        killThreadTimer(id);
        std::function<void()> action = std::move(pending());
        if (action)
            action();
    }

    uintptr_t id_;
};

using ControllerClicks = ControllerTest;

TEST_F(ControllerClicks, SecondPressNearTheFirstMakesADoubleClickAndIsTaken)
{
    PressWindow window(display(), controller());
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, true);
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, false);
    ASSERT_EQ(window.taken, std::vector<bool>{true});
    EXPECT_EQ(controller().getClickPosition(), UPoint(200, 200));
    EXPECT_EQ(controller().getClickButtons(), 1u);

    // isDoubleClick waits for a second press, so that press must arrive during the call, and the
    // timer delivers it there. It lies 2 and 1 pixels from the first, which is close enough. The
    // recorded click stays at (200, 200), not (202, 201).
    OneShot second(10, [&] { display().injectMouseButton(Point(202, 201), OsButton::kLeft, true); });
    EXPECT_TRUE(controller().isDoubleClick());
    EXPECT_EQ(window.taken, (std::vector<bool>{true, false})) << "the window drops the second press";
    EXPECT_EQ(controller().getClickPosition(), UPoint(200, 200));
    EXPECT_TRUE(controller().isDoubleClick()) << "the answer is kept";
    display().injectMouseButton(Point(202, 201), OsButton::kLeft, false);
}

TEST_F(ControllerClicks, NoSecondPressWithinTheDoubleClickTimeIsNoDoubleClick)
{
    PressWindow window(display(), controller());
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, true);
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, false);
    // Nothing is scheduled, so the first call runs through its whole wait. Asking again must not
    // turn the no into a yes.
    EXPECT_FALSE(controller().isDoubleClick());
    EXPECT_FALSE(controller().isDoubleClick());
}

TEST_F(ControllerClicks, SecondPressFarAwayIsANewClick)
{
    PressWindow window(display(), controller());
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, true);
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, false);
    // Four pixels to the side is too far, where two were accepted above. The press therefore
    // counts as a click of its own: setLastClick answers true and the recorded position moves to
    // (204, 200).
    OneShot second(10, [&] {
        display().injectMouseButton(Point(204, 200), OsButton::kLeft, true);
        display().injectMouseButton(Point(204, 200), OsButton::kLeft, false);
    });
    EXPECT_FALSE(controller().isDoubleClick());
    EXPECT_EQ(window.taken, (std::vector<bool>{true, true}));
    EXPECT_EQ(controller().getClickPosition(), UPoint(204, 200));
}

TEST_F(ControllerClicks, SecondaryPressIsNoSecondClick)
{
    PressWindow window(display(), controller());
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, true);
    display().injectMouseButton(Point(200, 200), OsButton::kLeft, false);
    // The spot is the same and only the button differs. The right press ends the wait with no and
    // replaces the recorded buttons.
    OneShot second(10, [&] { display().injectMouseButton(Point(200, 200), OsButton::kRight, true); });
    EXPECT_FALSE(controller().isDoubleClick());
    EXPECT_EQ(controller().getClickButtons(), OsButton::kRight);
    display().injectMouseButton(Point(200, 200), OsButton::kRight, false);
}

TEST_F(ControllerClicks, DragStartsWhenTheHeldMouseMovesFar)
{
    PressWindow window(display(), controller());
    // The mouse is put on the press point first, so the drag wait starts at distance 0.
    display().injectMouseMove(Point(300, 300));
    display().injectMouseButton(Point(300, 300), OsButton::kLeft, true);
    EXPECT_EQ(controller().getMouseButtons(), 1u);
    // 30 pixels is beyond the 20 that start a drag at once, so the move alone decides and the
    // delay plays no part.
    OneShot move(10, [&] { display().injectMouseMove(Point(330, 300)); });
    EXPECT_TRUE(controller().isDragStarted());
    display().injectMouseButton(Point(330, 300), OsButton::kLeft, false);
    EXPECT_EQ(controller().getMouseButtons(), 0u);
}

TEST_F(ControllerClicks, ReleasingTheButtonEndsTheDragWaitWithNo)
{
    PressWindow window(display(), controller());
    display().injectMouseMove(Point(300, 300));
    display().injectMouseButton(Point(300, 300), OsButton::kLeft, true);
    // The mouse never moves here, so the release is what ends the wait.
    OneShot up(10, [&] { display().injectMouseButton(Point(300, 300), OsButton::kLeft, false); });
    EXPECT_FALSE(controller().isDragStarted());
}

// ---- key dispatch

// Records the keys it sees and takes those it is told to.
class Hook : public IKeyboardHook
{
public:
    // The log is held by reference and shared between the hooks and the application of a test, so
    // one vector shows the order of calls across all of them. It has to outlive them, which is why
    // tests declare it first.
    Hook(std::string name, std::vector<std::string>& log) : name_(std::move(name)), log_(log) {}
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    // Hooks live on the test's stack, so the counts are fixed and release never deletes. A test
    // has to remove its hook from the controller before the hook goes out of scope.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    // The callback runs after logging and before the answer, so a test can change the list of
    // hooks in the middle of a dispatch.
    bool onKeyDown(const UKeyCode& key) override
    {
        log_.push_back(name_ + " down");
        keys.push_back(key);
        if (onDown)
            onDown();
        return takesDown;
    }
    bool onKeyUp(const UKeyCode& key) override
    {
        log_.push_back(name_ + " up");
        keys.push_back(key);
        return takesUp;
    }

    bool takesDown = false;
    bool takesUp = false;
    std::function<void()> onDown;
    // Keys from both downs and ups, in the order they came, with their modifiers.
    std::vector<UKeyCode> keys;

private:
    std::string name_;
    std::vector<std::string>& log_;
};

// Tests create it but never hand it to the controller: existing is enough for it to be asked. It
// is reference counted, so the destructor is protected and the tests hold it through an adopting
// IPtr.
class KeyApplication : public UApplication
{
public:
    explicit KeyApplication(std::vector<std::string>& log) : log_(log) {}
    bool handleKey(const UKeyCode& key) override
    {
        log_.push_back("application");
        return takes;
    }
    void onActivate(bool active) override { log_.push_back(active ? "active" : "inactive"); }
    // Whether handleKey claims the key. With the default of true, keyDown answers true whenever
    // the dispatch gets as far as the application.
    bool takes = true;

protected:
    ~KeyApplication() override = default;

private:
    std::vector<std::string>& log_;
};

using ControllerKeys = ScriptedControllerTest;

TEST_F(ControllerKeys, HooksAreAskedNewestFirstAndTheFirstTakerWins)
{
    std::vector<std::string> log;
    Hook older("older", log);
    Hook newer("newer", log);
    controller().addKeyboardHook(&older);
    controller().addKeyboardHook(&newer);
    IPtr<KeyApplication> application = IPtr<KeyApplication>::adopt(new KeyApplication(log));

    const UKeyCode key{u'a', UKeyType::kNone, UModifier::kCtrl | UModifier::kShift};
    EXPECT_TRUE(controller().keyDown(key));
    // Both hooks decline, so the application is asked last, and its yes is what keyDown returns.
    EXPECT_EQ(log, (std::vector<std::string>{"newer down", "older down", "application"}));
    ASSERT_EQ(older.keys.size(), 1u);
    EXPECT_EQ(older.keys[0], key) << "the modifiers travel with the key";
    EXPECT_EQ(controller().getLastKey(), key);

    log.clear();
    // Once the newer hook takes the key, neither the older hook nor the application hears of it.
    newer.takesDown = true;
    EXPECT_TRUE(controller().keyDown(key));
    EXPECT_EQ(log, std::vector<std::string>{"newer down"});

    controller().removeKeyboardHook(&newer);
    controller().removeKeyboardHook(&older);
}

TEST_F(ControllerKeys, KeyNobodyTakesAnswersFalse)
{
    std::vector<std::string> log;
    IPtr<KeyApplication> application = IPtr<KeyApplication>::adopt(new KeyApplication(log));
    // The application is still asked, but its no leaves the key without a taker.
    application->takes = false;
    EXPECT_FALSE(controller().keyDown({0, UKeyType::kTab, 0}));
    EXPECT_EQ(log, std::vector<std::string>{"application"});
}

TEST_F(ControllerKeys, HookRemovedByAnEarlierHookIsNotAsked)
{
    std::vector<std::string> log;
    Hook older("older", log);
    Hook newer("newer", log);
    controller().addKeyboardHook(&older);
    controller().addKeyboardHook(&newer);
    // The older hook is still listed when the dispatch starts and is removed before its turn. The
    // dispatch has to notice this, because a removed hook may already be destroyed.
    newer.onDown = [&] { controller().removeKeyboardHook(&older); };
    EXPECT_FALSE(controller().keyDown({u'x', 0, 0}));
    EXPECT_EQ(log, std::vector<std::string>{"newer down"});
    controller().removeKeyboardHook(&newer);
}

TEST_F(ControllerKeys, KeyUpClearsTheLastKeyAndSkipsTheApplication)
{
    std::vector<std::string> log;
    Hook hook("hook", log);
    controller().addKeyboardHook(&hook);
    IPtr<KeyApplication> application = IPtr<KeyApplication>::adopt(new KeyApplication(log));

    // The keyboard holds Escape (no window hears it) while the dispatch is told of it.
    display().injectKey(OsVirtualKey::kEscape, true);
    controller().keyDown({0, UKeyType::kEscape, 0});
    EXPECT_TRUE(controller().isEscapePressed());
    log.clear();
    // The hook declines and so the answer is no. The application would have said yes, but a key up
    // is not offered to it, as the log shows.
    EXPECT_FALSE(controller().keyUp({0, UKeyType::kEscape, 0}));
    EXPECT_EQ(log, std::vector<std::string>{"hook up"});
    EXPECT_TRUE(controller().getLastKey().isEmpty());
    EXPECT_FALSE(controller().isEscapePressed()) << "the key up counts, whatever the keyboard says";
    display().injectKey(OsVirtualKey::kEscape, false);
    controller().removeKeyboardHook(&hook);
}

TEST_F(ControllerKeys, DeactivationReleasesAHeldKeyAndClearsModifiers)
{
    std::vector<std::string> log;
    Hook hook("hook", log);
    controller().addKeyboardHook(&hook);
    IPtr<KeyApplication> application = IPtr<KeyApplication>::adopt(new KeyApplication(log));
    hook.takesDown = true;

    const UKeyCode key{u'q', 0, UModifier::kShift};
    controller().keyDown(key);
    // Set by hand so that the state is not empty beforehand and the clearing is visible.
    controller().setModifiers(UModifier::kShift);
    log.clear();
    // Losing activation sends a key up for the last key still held, so that no hook is left
    // believing it is down. The hooks get it before the application hears of the change, and it
    // carries the same key with its modifiers.
    controller().setApplicationActive(false);

    EXPECT_EQ(log, (std::vector<std::string>{"hook up", "inactive"}));
    EXPECT_EQ(hook.keys.back(), key);
    EXPECT_EQ(controller().getModifiers(), 0u);
    EXPECT_FALSE(controller().isApplicationActive());

    log.clear();
    controller().setApplicationActive(false);
    EXPECT_TRUE(log.empty()) << "no change, nothing told";
    controller().setApplicationActive(true);
    EXPECT_EQ(log, std::vector<std::string>{"active"});
    controller().removeKeyboardHook(&hook);
}

TEST_F(ControllerKeys, WaitForKeyReleaseYieldsUntilTheKeyComesUp)
{
    const UKeyCode key{u'k', 0, 0};
    EXPECT_FALSE(controller().waitForKeyRelease(key)) << "not held";
    display().injectKey('K', true, U'k');
    // The wait can only end through its own yields, so the script lifts the key in the third one.
    // A final count of 3 shows that the wait stops right there, without yielding once more.
    loop().script = [&](uint32_t now) {
        if (loop().yieldPumps == 3)
            display().injectKey('K', false);
    };
    EXPECT_TRUE(controller().waitForKeyRelease(key));
    EXPECT_EQ(loop().yieldPumps, 3);
}

// A view that logs the keys it is offered.
class KeyView : public UView
{
public:
    // The base is initialized before name_, so the name is still intact when its text is passed
    // on, and only then moved.
    KeyView(const URect& frame, std::string name, std::vector<std::string>& log, bool takes)
        : UView(frame, ConstString(name.c_str())), name_(std::move(name)), log_(log), takes_(takes)
    {
    }
    bool keyDown(const UKeyCode& key) override
    {
        log_.push_back(name_);
        return takes_;
    }
    bool keyUp(const UKeyCode& key) override
    {
        log_.push_back(name_ + " up");
        return takes_;
    }

private:
    std::string name_;
    std::vector<std::string>& log_;
    // The answer given for every key, down or up.
    bool takes_;
};

class ControllerKeyViews : public ScriptedControllerTest
{
protected:
    // The window starts at (100, 100), so the mouse at (130, 130) is at (30, 30) inside it, within
    // the first view's 10 to 60 and left of the second view. The hover window is set by hand
    // because no mouse events are sent. The first view takes keys and the second declines them.
    ControllerKeyViews()
        : window_(IPtr<UWindow>::adopt(new UWindow(URect(100, 100, 400, 300), ConstString("keys"))))
    {
        under_ = new KeyView(URect(10, 10, 60, 60), "under", log_, true);
        focus_ = new KeyView(URect(100, 10, 150, 60), "focus", log_, false);
        window_->addView(under_);
        window_->addView(focus_);
        window_->open();
        UDesktop::instance()->setHoverWindow(window_);
        loop().mouse = Point(130, 130); // over "under"
    }
    // The desktop is shared and outlives the test, so its focus and hover references are cleared
    // before the window is closed.
    ~ControllerKeyViews() override
    {
        UDesktop::instance()->setFocusView(nullptr);
        UDesktop::instance()->setHoverWindow(nullptr);
        window_->close();
    }

    std::vector<std::string> log_;
    IPtr<UWindow> window_;
    // Plain pointers to views handed to the window; the tests do not delete them.
    KeyView* under_;
    KeyView* focus_;
};

TEST_F(ControllerKeyViews, LoneModifierReachesTheViewUnderTheMouseBeforeTheFocusView)
{
    UDesktop::instance()->setFocusView(focus_);
    ASSERT_EQ(UDesktop::instance()->getFocusView(), focus_);

    // The view under the mouse takes the key, so the focus view is not even asked.
    EXPECT_TRUE(controller().keyDown({0, UKeyType::kShiftKey, UModifier::kShift}));
    EXPECT_EQ(log_, std::vector<std::string>{"under"});
    log_.clear();
    EXPECT_TRUE(controller().keyUp({0, UKeyType::kShiftKey, 0}));
    EXPECT_EQ(log_, std::vector<std::string>{"under up"});
}

TEST_F(ControllerKeyViews, OtherKeysGoToTheFocusViewBeforeTheApplication)
{
    UDesktop::instance()->setFocusView(focus_);
    IPtr<KeyApplication> application = IPtr<KeyApplication>::adopt(new KeyApplication(log_));
    // The mouse is still over the first view, but a letter does not go there. The focus view
    // declines and the application takes it. Only the first and last log entries are fixed, so
    // others may lie between them.
    EXPECT_TRUE(controller().keyDown({u'a', 0, 0}));
    ASSERT_GE(log_.size(), 2u);
    EXPECT_EQ(log_.front(), "focus");
    EXPECT_EQ(log_.back(), "application");
    EXPECT_EQ(std::count(log_.begin(), log_.end(), "under"), 0) << "only modifier keys go by the mouse";
}

TEST_F(ControllerKeyViews, TypingKeysStopAtTheFocusedTextControlNamedAndCommandKeysGoOn)
{
    UDesktop* desktop = UDesktop::instance();
    desktop->setFocusView(focus_);
    // The same view is now focus view and text control. It declines each key, so whatever stops
    // there stops because of the dispatch rule and not because the view took it.
    desktop->setFocusedTextControl(focus_);
    IPtr<KeyApplication> application = IPtr<KeyApplication>::adopt(new KeyApplication(log_));
    // Letter types count from '0', so 'C' is kCharacterKey + 19. Characters with a letter type or
    // no type stop at the text control, also with Shift. Ctrl or Alt turns the same letter into a
    // command that goes on, and so do keys with a named type, even where they carry a character,
    // like space and the keypad's '*'.
    const struct
    {
        UKeyCode key;
        bool reachesApplication;
    } cases[] = {
        {{u'c', uint8_t(UKeyType::kCharacterKey + ('C' - '0')), 0}, false},
        {{u'C', uint8_t(UKeyType::kCharacterKey + ('C' - '0')), UModifier::kShift}, false},
        {{u':', UKeyType::kNone, 0}, false},
        {{u'c', uint8_t(UKeyType::kCharacterKey + ('C' - '0')), UModifier::kCtrl}, true},
        {{u'c', uint8_t(UKeyType::kCharacterKey + ('C' - '0')), UModifier::kAlt}, true},
        {{u' ', UKeyType::kSpace, 0}, true},
        {{u'*', UKeyType::kPadMultiply, 0}, true},
        {{0, UKeyType::kF1, 0}, true},
    };
    for (const auto& c : cases) {
        log_.clear();
        // True in every case, since a typing key counts as handled although the view declined it,
        // and the application takes the others. Only the end of the log tells the two apart.
        EXPECT_TRUE(controller().keyDown(c.key));
        ASSERT_FALSE(log_.empty());
        EXPECT_EQ(log_.front(), "focus") << "the text control is asked first";
        EXPECT_EQ(log_.back() == "application", c.reachesApplication) << int(c.key.character) << " " << int(c.key.type);
    }
    // The view keeps the focus and only loses its role as text control; the first case then gets
    // through to the application.
    desktop->setFocusedTextControl(nullptr);
    log_.clear();
    EXPECT_TRUE(controller().keyDown(cases[0].key));
    EXPECT_EQ(log_.back(), "application") << "a focus view that is no text control passes the letter on";
}

TEST_F(ControllerKeyViews, TheFocusedTextControlIsForgottenWithItsWindow)
{
    UDesktop::instance()->setFocusedTextControl(focus_);
    // Closing alone has to clear the desktop's pointer, or it would go on naming a view of a
    // closed window. The fixture's destructor closes the window a second time.
    window_->close();
    EXPECT_EQ(UDesktop::instance()->getFocusedTextControl(), nullptr);
}

} // namespace

} // namespace vorn
