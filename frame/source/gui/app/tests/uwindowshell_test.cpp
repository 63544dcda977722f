// Tests of the window members the rest of the program calls: the close request and its vetoes,
// cancelling once, the posted close, child windows, the focus controller, the window name and
// the desktop's search by name and model, schemes, centring, the messages a window passes on, the
// closing keys, the close listeners, the activation's message and following child windows, and
// the messages of the size states the user changes, hiding and showing again.
#include "gui/app/uwindow.h"

#include "collect/fmessenger.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/os/oswindow.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/view/tests/viewtesting.h"
#include "gui/view/ubaseview.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// Records the ids it is sent and answers from a table.
class Answering : public CmObject
{
public:
    VORN_DECLARE_TYPE(Answering, CmObject)

    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        if (reaction)
            reaction(message);
        auto it = answers.find(message->getId().text8());
        return it == answers.end() ? 0 : it->second;
    }
    int count(const std::string& id) const { return int(std::count(ids.begin(), ids.end(), id)); }

    std::vector<std::string> ids;
    std::map<std::string, int64_t> answers;
    std::function<void(FMessage*)> reaction;
};

// A modal-kind window whose refusal to close the test sets.
class Window : public UWindow
{
public:
    Window(const URect& frame, int32_t kind = 1) : UWindow(frame, 0, ConstString("w")), kind_(kind) {}
    int32_t getWindowKind() const override { return kind_; }
    bool canClose() override { return allowClose; }
    bool allowClose = true;

private:
    int32_t kind_;
};

// A top view of a class of its own.
class EditorView : public UBaseView
{
public:
    VORN_DECLARE_TYPE(EditorView, UBaseView)
    EditorView() : UBaseView(URect(0, 0, 50, 50), 0, ConstString("editor")) {}
};

class WindowShellTest : public ControllerTest
{
protected:
    // An open window the test holds a reference to, besides the window's own.
    IPtr<Window> openWindow(int32_t x, int32_t kind = 1)
    {
        IPtr<Window> window(new Window(URect(x, 0, x + 100, 100), kind));
        EXPECT_TRUE(window->open());
        return window;
    }
};

TEST_F(WindowShellTest, CloseAsksTheWindowTheControllerAndTheChildren)
{
    IPtr<Window> window = openWindow(0);
    IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
    Answering& recorder = *recorderHeld;
    window->setController(static_cast<CmObject*>(&recorder));

    window->allowClose = false;
    EXPECT_FALSE(window->close());
    EXPECT_EQ(recorder.count("MsgCloseRequest"), 0) << "canClose is asked first";
    window->allowClose = true;

    recorder.answers["MsgCloseRequest"] = -1;
    EXPECT_FALSE(window->close());
    EXPECT_TRUE(window->isOpen());
    recorder.answers["MsgCloseRequest"] = 0;

    IPtr<Window> first = openWindow(200);
    IPtr<Window> refusing = openWindow(400);
    window->addChildWindow(first);
    window->addChildWindow(refusing);
    refusing->allowClose = false;
    EXPECT_FALSE(window->close());
    EXPECT_FALSE(first->isOpen()) << "children closed before the refusing one stay closed";
    EXPECT_TRUE(refusing->isOpen());
    EXPECT_TRUE(window->isOpen());

    refusing->allowClose = true;
    EXPECT_TRUE(window->close());
    EXPECT_FALSE(refusing->isOpen());
    EXPECT_FALSE(window->isOpen());
    EXPECT_FALSE(UDesktop::instance()->containsWindow(window));
    window->cancel();
    first->cancel();
    refusing->cancel();
}

TEST_F(WindowShellTest, CancelRunsOnceAndTellsTheControllerWhetherTheWindowWasShown)
{
    const struct
    {
        bool shown;
        const char* message;
    } cases[] = {{true, "Before Close"}, {false, "Window Canceled"}};
    for (const auto& c : cases) {
        IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
        IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
        Answering& recorder = *recorderHeld;
        window->setController(static_cast<CmObject*>(&recorder));
        if (c.shown) {
            ASSERT_TRUE(window->open());
            EXPECT_EQ(recorder.count("Before Open"), 1) << "the opening's own message";
            recorder.ids.clear();
        }
        const uint32_t before = window->getRefCount();
        window->cancel();
        EXPECT_EQ(window->getRefCount(), before - 1) << "the window's own reference";
        EXPECT_TRUE(window->isCanceled());
        EXPECT_FALSE(window->isOpen());
        EXPECT_EQ(window->getPlatformWindow(), nullptr);
        window->cancel();
        EXPECT_EQ(window->getRefCount(), before - 1) << "a second cancel does nothing";
        // The activation's own message is tested on its own.
        std::vector<std::string> closing = recorder.ids;
        std::erase(closing, std::string("MsgWindowOnActivate"));
        EXPECT_EQ(closing, std::vector<std::string>{c.message});
    }
}

TEST_F(WindowShellTest, ARefusedModalRunGivesUpTheOwnReferenceOfAWindowThatIsNotOpen)
{
    // No modal run while the program quits.
    ASSERT_TRUE(controller().requestQuit(false));
    const struct
    {
        int32_t kind;
        bool openFirst;
        bool given;
    } cases[] = {{2, false, true}, {1, false, true}, {2, true, false}, {0, false, false}};
    for (const auto& c : cases) {
        IPtr<Window> window(new Window(URect(0, 0, 100, 100), c.kind));
        if (c.openFirst) {
            ASSERT_TRUE(window->open());
        }
        const uint32_t before = window->getRefCount();
        EXPECT_EQ(window->runModal(), UWindow::kModalRefused) << c.kind;
        EXPECT_EQ(window->getRefCount(), c.given ? before - 1 : before) << c.kind << " open " << c.openFirst;
        EXPECT_EQ(window->isCanceled(), c.given) << c.kind << " open " << c.openFirst;
        EXPECT_EQ(window->isOpen(), c.openFirst) << "a refused run shows nothing and closes nothing";
        window->cancel();
    }
}

TEST_F(WindowShellTest, PostedCloseClosesOnDeliveryAndRespectsVetoes)
{
    IPtr<Window> window = openWindow(0);
    IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
    Answering& recorder = *recorderHeld;
    window->setController(static_cast<CmObject*>(&recorder));
    recorder.answers["MsgCloseRequest"] = -1;
    EXPECT_TRUE(window->postClose());
    EXPECT_TRUE(window->isOpen()) << "nothing happens before the delivery";
    controller().flushDeferred();
    EXPECT_TRUE(window->isOpen());
    EXPECT_EQ(recorder.count("MsgCloseRequest"), 1);
    recorder.answers["MsgCloseRequest"] = 0;
    window->postClose();
    controller().flushDeferred();
    EXPECT_FALSE(window->isOpen());

    // A window that goes takes its queued close with it.
    IPtr<Window> other = openWindow(200);
    other->postClose();
    other->cancel();
    Window* raw = other.get();
    other = nullptr;
    EXPECT_FALSE(FMessenger::instance()->hasMessages(raw));
    window->cancel();
}

TEST_F(WindowShellTest, ChildWindowsAreListedOnceAndFreedFromAParentThatGoes)
{
    IPtr<Window> parent(new Window(URect(0, 0, 100, 100)));
    IPtr<Window> other(new Window(URect(0, 0, 100, 100)));
    IPtr<Window> child(new Window(URect(0, 0, 100, 100)));
    parent->addChildWindow(child);
    parent->addChildWindow(child);
    parent->addChildWindow(parent);
    EXPECT_EQ(parent->getChildWindows().size(), 1u);
    EXPECT_EQ(child->getParentWindow(), parent.get());
    other->addChildWindow(child);
    EXPECT_TRUE(parent->getChildWindows().empty()) << "a child has one parent";
    EXPECT_EQ(child->getParentWindow(), other.get());
    EXPECT_FALSE(parent->removeChildWindow(child));
    other->cancel();
    other = nullptr;
    EXPECT_EQ(child->getParentWindow(), nullptr);
    EXPECT_TRUE(child->isCanceled());
    parent->cancel();
}

TEST_F(WindowShellTest, FocusControllerHearsResetAndSet)
{
    IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
    IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
    Answering& recorder = *recorderHeld;
    IPtr<Answering> firstHeld = IPtr<Answering>::adopt(new Answering());
    Answering& first = *firstHeld;
    IPtr<Answering> secondHeld = IPtr<Answering>::adopt(new Answering());
    Answering& second = *secondHeld;
    window->setController(static_cast<CmObject*>(&recorder));
    window->setFocusController(static_cast<CmObject*>(&first));
    EXPECT_EQ(first.ids, std::vector<std::string>{"SetControllerFocus"});
    window->setFocusController(static_cast<CmObject*>(&first));
    EXPECT_EQ(first.ids.size(), 1u) << "unchanged: nothing";
    window->setFocusController(static_cast<CmObject*>(&second));
    EXPECT_EQ(first.ids.back(), "ResetControllerFocus");
    EXPECT_EQ(second.ids, std::vector<std::string>{"SetControllerFocus"});
    window->setFocusController(static_cast<CmObject*>(&recorder));
    EXPECT_EQ(window->getFocusController(), nullptr) << "the controller itself counts as null";
    EXPECT_EQ(second.ids.back(), "ResetControllerFocus");
    EXPECT_EQ(recorder.ids, std::vector<std::string>{"SetControllerFocus"});

    // The focus controller sees messages first; its answer is final.
    window->setFocusController(static_cast<CmObject*>(&first));
    first.answers["Command"] = 3;
    FMessage command("Command");
    EXPECT_EQ(window->notify(&command), 3);
    EXPECT_EQ(recorder.count("Command"), 0);
    first.answers["Command"] = 0;
    recorder.answers["Command"] = 5;
    EXPECT_EQ(window->notify(&command), 5);
    window->setFocusController(nullptr);
    window->cancel();
}

TEST_F(WindowShellTest, WindowNameFollowsTheExplicitNameTheTopViewTheControllerOrTheClass)
{
    IPtr<Window> named(new Window(URect(0, 0, 100, 100)));
    named->setDefaultsName(ConstString("Mixer"), 2);
    EXPECT_EQ(std::string(named->getWindowName().text8()), "Mixer");
    EXPECT_EQ(named->getDefaultsIndex(), 2);

    IPtr<Window> withView(new Window(URect(0, 0, 100, 100)));
    withView->addView(new EditorView());
    EXPECT_EQ(std::string(withView->getWindowName().text8()), "EditorView");

    IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
    Answering& recorder = *recorderHeld;
    IPtr<Window> withController(new Window(URect(0, 0, 100, 100)));
    withController->addView(new UBaseView(URect(0, 0, 10, 10), 0, ConstString("plain")));
    withController->setController(static_cast<CmObject*>(&recorder));
    EXPECT_EQ(std::string(withController->getWindowName().text8()), "Answering");

    IPtr<Window> bare(new Window(URect(0, 0, 100, 100)));
    EXPECT_EQ(std::string(bare->getWindowName().text8()), "UWindow");
    named->cancel();
    withView->cancel();
    withController->cancel();
    bare->cancel();
}

TEST_F(WindowShellTest, DesktopFindsAWindowByNameAndModel)
{
    CmObject* model = new CmObject();
    IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
    Answering& recorder = *recorderHeld;
    recorder.reaction = [model, &recorder](FMessage* message) {
        if (message->isId("ModelCompare"))
            recorder.answers["ModelCompare"] = message->getObject("Model") == model ? 1 : 0;
    };
    IPtr<Window> mixer = openWindow(0);
    mixer->setDefaultsName(ConstString("Mixer"), 0);
    mixer->setController(static_cast<CmObject*>(&recorder));
    IPtr<Window> other = openWindow(200);
    other->setDefaultsName(ConstString("Mixer"), 0);
    UDesktop* desktop = UDesktop::instance();
    desktop->bringToFront(other);
    CmObject* unknown = new CmObject();
    EXPECT_EQ(desktop->findWindowByNameAndModel(ConstString("Mixer"), model), mixer.get());
    EXPECT_EQ(desktop->findWindowByNameAndModel(ConstString("Mixer"), nullptr), other.get()) << "the front one";
    EXPECT_EQ(desktop->findWindowByNameAndModel(ConstString("mixer"), nullptr), nullptr) << "case-sensitive";
    EXPECT_EQ(desktop->findWindowByNameAndModel(ConstString("Mixer"), unknown), nullptr);
    mixer->cancel();
    other->cancel();
    model->release();
    unknown->release();
}

TEST_F(WindowShellTest, SchemeIsTheOwnOneElseTheClassDefault)
{
    IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
    EXPECT_EQ(window->getScheme(), UDelegatingScheme::getDefaultScheme());
    IPtr<UScheme> own = IPtr<UScheme>::adopt(new UDelegatingScheme(UDelegatingScheme::getDefaultScheme()));
    window->setScheme(own);
    EXPECT_EQ(window->getScheme(), own.get());
    const uint32_t held = own->getRefCount();
    window->setScheme(nullptr);
    EXPECT_EQ(own->getRefCount(), held - 1) << "the window held a reference";
    EXPECT_EQ(window->getScheme(), UDelegatingScheme::getDefaultScheme());
    window->cancel();
}

TEST_F(WindowShellTest, CenterBeforeOpeningCentresWhenTheWindowOpens)
{
    IPtr<Window> window(new Window(URect(0, 0, 200, 100)));
    window->center();
    EXPECT_TRUE(window->isCenteredOnOpen());
    ASSERT_TRUE(window->open());
    EXPECT_FALSE(window->isCenteredOnOpen());
    const Rect screen = OsDisplay::instance().virtualScreen();
    const URect& frame = window->getFrameRect();
    EXPECT_NEAR((frame.left + frame.right) / 2, (screen.left + screen.right) / 2, 20);
    EXPECT_NEAR((frame.top + frame.bottom) / 2, (screen.top + screen.bottom) / 2, 30);
    window->cancel();
}

TEST_F(WindowShellTest, MessagesReachTheControllerOrTheTopView)
{
    IPtr<Window> window = openWindow(0);
    FMessage activate("Activate");
    EXPECT_EQ(window->notify(&activate), 1);
    FMessage redraw("redrawWindow");
    EXPECT_EQ(window->notify(&redraw), 1);
    FMessage close("closeWindow");
    EXPECT_EQ(window->notify(&close), 1);
    EXPECT_FALSE(window->isOpen());

    IPtr<Answering> recorderHeld = IPtr<Answering>::adopt(new Answering());
    Answering& recorder = *recorderHeld;
    recorder.answers["ModelCompare"] = 1;
    window->setController(static_cast<CmObject*>(&recorder));
    FMessage compare("ModelCompare");
    EXPECT_EQ(window->notify(&compare), 1);
    window->setController(static_cast<CmObject*>(window.get()));
    EXPECT_EQ(window->getController(), nullptr) << "never its own controller";

    IPtr<Answering> sizingHeld = IPtr<Answering>::adopt(new Answering());
    Answering& sizing = *sizingHeld;
    window->setController(static_cast<CmObject*>(&sizing));
    window->beginSizing();
    EXPECT_NE(window->getState() & UWindow::kSizing, 0u);
    window->endSizing();
    EXPECT_EQ(window->getState() & UWindow::kSizing, 0u);
    EXPECT_EQ(sizing.ids, (std::vector<std::string>{"MsgWindowSizeStart", "MsgWindowSizeEnd"}));
    window->cancel();
}

TEST_F(WindowShellTest, CloseKeysAskTheControllerAndCloseUnlessItAnswersOne)
{
    const struct
    {
        UKeyCode key;
        uint32_t style;
        int64_t answer;
        const char* message; // null: the controller hears nothing
        bool handled;
        bool closes;
    } cases[] = {
        {UKeyCode(0, UKeyType::kEscape, 0), UWindow::kCloseKeys, 0, "MsgCloseEscape", true, true},
        {UKeyCode(0, UKeyType::kEscape, 0), UWindow::kCloseKeys, 1, "MsgCloseEscape", true, false},
        {UKeyCode(0, UKeyType::kReturn, 0), UWindow::kCloseKeys, 0, "MsgCloseEnter", true, true},
        {UKeyCode(0, UKeyType::kEnter, 0), UWindow::kCloseKeys, 1, "MsgCloseEnter", true, false},
        {UKeyCode(0, UKeyType::kEscape, UModifier::kShift), UWindow::kCloseKeys, 0, nullptr, false, false},
        {UKeyCode(0, UKeyType::kEscape, 0), 0, 0, nullptr, false, false},
        {UKeyCode(0, UKeyType::kTab, 0), UWindow::kCloseKeys, 0, nullptr, false, false},
    };
    int x = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key.type);
        IPtr<Window> window = openWindow(x += 120);
        window->setStyleFlags(c.style);
        IPtr<Answering> recorder = IPtr<Answering>::adopt(new Answering());
        window->setController(static_cast<CmObject*>(recorder.get()));
        CmObject* seenWindow = nullptr;
        recorder->reaction = [&seenWindow](FMessage* message) {
            if (!message->isId("MsgCloseRequest"))
                seenWindow = message->getObject("Window");
        };
        if (c.message)
            recorder->answers[c.message] = c.answer;
        EXPECT_EQ(window->keyDown(c.key), c.handled);
        EXPECT_TRUE(window->isOpen()) << "the window closes on the delivery, not at once";
        controller().flushDeferred();
        EXPECT_EQ(window->isOpen(), !c.closes);
        if (c.message) {
            EXPECT_EQ(recorder->count(c.message), 1);
            EXPECT_EQ(seenWindow, static_cast<CmObject*>(window.get()));
        } else {
            EXPECT_TRUE(recorder->ids.empty());
        }
        window->cancel();
    }
}

// Records the windows it hears of, and may remove another listener of the same window.
class CloseRecorder : public ICloseWindowNotification
{
public:
    void windowClosing(IWindow* window) override
    {
        heard.push_back(window);
        order->push_back(this);
        if (removeOther)
            window->removeCloseListener(removeOther);
    }
    std::vector<IWindow*> heard;
    std::vector<CloseRecorder*>* order = nullptr;
    CloseRecorder* removeOther = nullptr;
};

TEST_F(WindowShellTest, AHiddenWindowStaysOpenButIsNotShownUntilShownAgain)
{
    IPtr<Window> unopened(new Window(URect(0, 0, 100, 100)));
    EXPECT_FALSE(unopened->hide()) << "no native window to hide";
    unopened->cancel();

    IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
    auto* counter = new viewtest::ProbeView(URect(0, 0, 20, 20), viewtest::kWhite);
    window->addView(counter);
    ASSERT_TRUE(window->open());
    ASSERT_EQ(counter->attachedCalls, 1);
    OsWindow* native = window->getNativeWindow();
    ASSERT_NE(native, nullptr);
    ASSERT_TRUE(native->isVisible());
    EXPECT_TRUE(window->hide());
    EXPECT_FALSE(window->isShown());
    EXPECT_TRUE(window->isOpen()) << "a hidden window stays registered";
    EXPECT_FALSE(native->isVisible());
    EXPECT_EQ(counter->removedCalls, 0) << "its views stay attached";
    EXPECT_TRUE(window->hide()) << "hiding a hidden window changes nothing";
    EXPECT_TRUE(window->show());
    EXPECT_TRUE(window->isShown());
    EXPECT_TRUE(native->isVisible());
    EXPECT_EQ(counter->attachedCalls, 1) << "showing again attaches nothing twice";
    EXPECT_TRUE(window->hide());
    window->cancel();
    EXPECT_EQ(counter->removedCalls, 1) << "a hidden window's views leave when it closes";
}

TEST_F(WindowShellTest, EachShowingTellsTheControllerBeforeOpenWithTheViewsAttachedAndTheWindowNotYetOnScreen)
{
    IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
    auto* probe = new viewtest::ProbeView(URect(0, 0, 20, 20), viewtest::kWhite);
    window->addView(probe);
    IPtr<Answering> controller = IPtr<Answering>::adopt(new Answering());
    std::vector<std::string> seen;
    controller->reaction = [&](FMessage* message) {
        if (!message->isId("Before Open"))
            return;
        OsWindow* native = window->getNativeWindow();
        seen.push_back(std::string(message->getObject("Window") == window.get() ? "window" : "other") +
                       (probe->attachedCalls == 1 ? ", views attached" : ", views not attached") +
                       (native && native->isVisible() ? ", on screen" : ", not on screen"));
    };
    window->setController(controller.get());
    ASSERT_TRUE(window->open());
    EXPECT_EQ(seen, std::vector<std::string>{"window, views attached, not on screen"});
    EXPECT_TRUE(window->show());
    EXPECT_EQ(seen.size(), 1u) << "showing a shown window changes nothing";
    ASSERT_TRUE(window->hide());
    EXPECT_TRUE(window->show());
    EXPECT_EQ(seen, (std::vector<std::string>{"window, views attached, not on screen",
                                              "window, views attached, not on screen"}))
        << "showing a hidden window again tells it again";
    window->setController(nullptr);
    window->cancel();
}

TEST_F(WindowShellTest, CloseListenersAreToldOnceInOrder)
{
    std::vector<CloseRecorder*> order;
    CloseRecorder first, second, removed, skipped;
    for (CloseRecorder* r : {&first, &second, &removed, &skipped})
        r->order = &order;
    IPtr<Window> window = openWindow(0);
    window->addCloseListener(&first);
    window->addCloseListener(&second);
    window->addCloseListener(&first);
    window->addCloseListener(&removed);
    window->addCloseListener(&skipped);
    window->removeCloseListener(&removed);
    second.removeOther = &skipped;
    window->cancel();
    EXPECT_EQ(order, (std::vector<CloseRecorder*>{&first, &second})) << "once each, a removed one not at all";
    EXPECT_EQ(first.heard, std::vector<IWindow*>{window->asWindowInterface()}) << "the window's interface";
    EXPECT_EQ(UWindow::fromInterface(first.heard.front()), window.get());
    window->cancel();
    EXPECT_EQ(order.size(), 2u) << "a second cancel tells nobody";

    // A window that never opened tells its listeners as well.
    IPtr<Window> unopened(new Window(URect(0, 0, 100, 100)));
    CloseRecorder late;
    late.order = &order;
    unopened->addCloseListener(&late);
    unopened->cancel();
    EXPECT_EQ(late.heard, std::vector<IWindow*>{unopened->asWindowInterface()});
}

TEST_F(WindowShellTest, ActivationTellsTheControllerAndShowsTheChildrenThatFollowIt)
{
    IPtr<Window> parent = openWindow(0);
    IPtr<Window> follower = openWindow(200);
    IPtr<Window> plain = openWindow(400);
    follower->setStyleFlags(UWindow::kShownWithParent);
    parent->addChildWindow(follower);
    parent->addChildWindow(plain);
    IPtr<Answering> recorder = IPtr<Answering>::adopt(new Answering());
    parent->setController(static_cast<CmObject*>(recorder.get()));
    std::vector<int64_t> states;
    recorder->reaction = [&states, &parent](FMessage* message) {
        if (message->isId("MsgWindowOnActivate")) {
            EXPECT_EQ(message->getObject("Window"), static_cast<CmObject*>(parent.get()));
            states.push_back(message->getInt("State"));
        }
    };
    OsWindow* followerNative = follower->getNativeWindow();
    OsWindow* plainNative = plain->getNativeWindow();
    ASSERT_TRUE(followerNative && plainNative);

    parent->setActive(true);
    parent->setActive(true);
    EXPECT_EQ(states, std::vector<int64_t>{1}) << "activating the active window says nothing";
    EXPECT_TRUE(followerNative->isVisible());
    parent->setActive(false);
    EXPECT_EQ(states, (std::vector<int64_t>{1, 0}));
    EXPECT_FALSE(followerNative->isVisible()) << "the follower hides with its parent's deactivation";
    EXPECT_TRUE(plainNative->isVisible());
    parent->setActive(true);
    EXPECT_TRUE(followerNative->isVisible());
    parent->cancel();
}

TEST_F(WindowShellTest, SizeStatesTheUserChangesTellTheControllerWhatWasLeftAndEntered)
{
    const struct
    {
        int32_t from;
        int32_t to;
        std::vector<std::string> messages; // id and state
    } cases[] = {
        {UWindow::kRestored, UWindow::kMinimized, {"MsgWindowMinimized 1"}},
        {UWindow::kRestored, UWindow::kMaximized, {"MsgWindowMaximized 1"}},
        {UWindow::kMinimized, UWindow::kMaximized, {"MsgWindowMinimized 0", "MsgWindowMaximized 1"}},
        {UWindow::kMaximized, UWindow::kMinimized, {"MsgWindowMaximized 0", "MsgWindowMinimized 1"}},
        {UWindow::kMinimized, UWindow::kRestored, {"MsgWindowMinimized 0"}},
        {UWindow::kMaximized, UWindow::kRestored, {"MsgWindowMaximized 0"}},
        {UWindow::kMaximized, UWindow::kMaximized, {}},
        {UWindow::kRestored, 3, {}},
        {UWindow::kRestored, -1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
        window->setSizeState(c.from);
        IPtr<Answering> recorder = IPtr<Answering>::adopt(new Answering());
        window->setController(static_cast<CmObject*>(recorder.get()));
        std::vector<std::string> heard;
        recorder->reaction = [&heard, &window](FMessage* message) {
            if (!message->isId("MsgWindowMinimized") && !message->isId("MsgWindowMaximized"))
                return;
            EXPECT_EQ(message->getObject("Window"), static_cast<CmObject*>(window.get()));
            heard.push_back(message->getId().text8() + std::string(" ") + std::to_string(message->getInt("state")));
        };
        window->onSizeStateChanged(c.to);
        EXPECT_EQ(heard, c.messages);
        EXPECT_EQ(window->getSizeState(), c.messages.empty() ? c.from : c.to);
        window->cancel();
    }
}

TEST_F(WindowShellTest, TheNativeMinimiseReachesTheControllerAndAProgrammaticOneDoesNot)
{
    IPtr<Window> window(new Window(URect(0, 0, 100, 100)));
    ASSERT_TRUE(window->open());
    IPtr<Answering> recorder = IPtr<Answering>::adopt(new Answering());
    window->setController(static_cast<CmObject*>(recorder.get()));
    window->getNativeWindow()->setSizeState(OsSizeState::minimized); // as the user's minimise box
    EXPECT_TRUE(window->isMinimized());
    EXPECT_EQ(recorder->count("MsgWindowMinimized"), 1);
    window->setSizeState(UWindow::kRestored);
    EXPECT_EQ(window->getNativeWindow()->sizeState(), OsSizeState::restored);
    EXPECT_EQ(recorder->count("MsgWindowMinimized"), 1) << "setSizeState sends no message";
    window->cancel();
}

} // namespace

} // namespace vorn
