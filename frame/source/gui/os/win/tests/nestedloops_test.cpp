// Tests of the nested loops of the platform layer (a modal window's loop, a popup menu's and a
// drag's): timers fire inside them, a lost connection to the windowing system ends them, a quit
// asked inside them is asked once they have returned (a menu or a drag it ends), and a menu whose
// owner goes meanwhile ends (on a private X server, whose menus are made in front of the owner).
#include "gui/os/win/mswindow.h"

#include "base/ftimer.h"
#include "collect/fmessenger.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/tests/installedxserver.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/keytable.h"
#include "gui/os/win/oledataexchange.h"
#include "gui/os/win/oledropsource.h"
#include "gui/os/win/oledroptarget.h"
#include "gui/os/win/osmenu.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace vorn {

namespace {

// A headless display whose connection the test can break, with a guard: a loop that still
// polls it after many passes is ended from here, so that a loop that would run on forever makes
// the test fail instead of hanging it.
class BreakableDisplay : public HeadlessDisplay
{
public:
    static constexpr int kGuardPasses = 2000;

    bool isConnectionLost() const override { return lost; }
    bool processEvents(int32_t timeoutMs) override
    {
        ++passes;
        if (passes == loseAtPass)
            lost = true;
        if (passes == kGuardPasses && guard) {
            guarded = true;
            guard();
        }
        return HeadlessDisplay::processEvents(timeoutMs);
    }

    bool lost = false;
    int loseAtPass = 0; // 0: never
    int passes = 0;
    bool guarded = false;
    std::function<void()> guard;
};

class TimerAction : public ITimerCallback
{
public:
    void onTimer(Timer* timer) override
    {
        ++calls;
        timer->stop();
        if (action)
            action();
    }
    int calls = 0;
    std::function<void()> action;
};

// A timer's handler that runs a nested loop on its first call, counting how deep its calls nest.
class NestingTimerAction : public ITimerCallback
{
public:
    void onTimer(Timer*) override
    {
        ++calls;
        ++depth;
        deepest = std::max(deepest, depth);
        if (calls == 1 && action)
            action();
        --depth;
    }
    int calls = 0;
    int depth = 0;
    int deepest = 0;
    std::function<void()> action;
};

// An application that agrees to quit and records how it was asked.
class QuitRecorder : public UApplication
{
public:
    bool canQuit(bool logonEnding) override
    {
        ++quitQuestions;
        lastLogonEnding = logonEnding;
        return true;
    }
    int quitQuestions = 0;
    bool lastLogonEnding = false;

protected:
    ~QuitRecorder() override = default;
};

class DialogWindow : public UWindow
{
public:
    explicit DialogWindow(const URect& frame) : UWindow(frame, 0, ConstString("dialog")) {}
    int32_t getWindowKind() const override { return 2; }
};

enum class Loop
{
    kModalWindow,
    kPopupMenu,
    kDrag,
};

// How a quit is asked inside the loop.
enum class Ask
{
    kTerminateSignal,
    // The controller's request, as the frame's close box and the "Quit" command make it.
    kQuitRequest,
};

class NestedLoopTest : public ::testing::TestWithParam<Loop>
{
protected:
    void SetUp() override
    {
        auto display = std::make_unique<BreakableDisplay>();
        display_ = display.get();
        previousDisplay_ = OsDisplay::install(std::move(display));
        previousLoop_ = UEventLoop::install(std::make_unique<UEventLoop>());
        MsWindow::setApplicationFrame(0, 0, 0);
        // On a headless display the menu and drag loops end at once unless input can arrive.
        osSetMenuIdleHandler([] {});
        setDragLoopIdleHandler([] {});
        display_->guard = [this] { end(); };
    }
    void TearDown() override
    {
        osSetMenuIdleHandler({});
        setDragLoopIdleHandler(nullptr);
        if (dialog_) {
            dialog_->getPlatformWindow()->setModalState(MsWindow::kNotModal);
            dialog_->release();
        }
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    // Runs the loop of the parameter; returns once it returned.
    void run()
    {
        switch (GetParam()) {
        case Loop::kModalWindow:
            dialog_ = new DialogWindow(URect(200, 0, 300, 100));
            ASSERT_TRUE(dialog_->open());
            dialog_->getPlatformWindow()->setModalState(MsWindow::kModalLoop);
            break;
        case Loop::kPopupMenu: {
            auto menu = std::make_shared<OsMenu>(false);
            OsMenuItem item;
            item.id = 7;
            item.text = u"Item";
            menu->insertItem(-1, item);
            menuResult_ = osTrackPopupMenu(menu, Point(50, 50), 0, nullptr);
            break;
        }
        case Loop::kDrag: {
            display_->injectMouseButton(Point(20, 20), OsButton::kLeft, true);
            IPtr<PlatformDataObject> data = IPtr<PlatformDataObject>::adopt(new PlatformDataObject(1));
            IPtr<OleDropSource> source = IPtr<OleDropSource>::adopt(new OleDropSource());
            uint32_t effect = 0;
            dragResult_ = doDragDrop(data.get(), source.get(), DropEffect::kCopy, effect);
            break;
        }
        }
    }

    // Ends the loop as its user would.
    void end()
    {
        if (GetParam() == Loop::kModalWindow)
            dialog_->getPlatformWindow()->setModalState(MsWindow::kNotModal);
        else
            display_->injectKey(OsVirtualKey::kEscape, true);
    }

    // The loop that returned answered as cancelled.
    void expectCancelled()
    {
        if (GetParam() == Loop::kPopupMenu) {
            EXPECT_EQ(menuResult_, 0u);
        } else if (GetParam() == Loop::kDrag) {
            EXPECT_EQ(dragResult_, kDragDropCancel);
        }
    }

    // In a child process, which a terminate signal would end were it not caught: runs the loop
    // from the main loop, asks a quit inside it and ends with 0 when the quit was asked once, as
    // asked, after the loop had returned, and ended the main loop. A modal window waits for the
    // quit until a timer ends it; a menu or a drag the quit must end, not the guard. Inside a modal
    // window, a menu or a drag the quit ended leaves the window open and the quit waiting for it,
    // and a second one opened meanwhile runs until its user ends it. While a signal's quit waits,
    // a second signal is not caught: it ends the process at once.
    [[noreturn]] void quitInsideTheLoop(Ask ask, bool insideAModalWindow = false)
    {
        const bool tracking = GetParam() != Loop::kModalWindow;
        SettingsSandbox sandbox;
        auto controller = std::make_unique<UController>();
        IPtr<QuitRecorder> application = IPtr<QuitRecorder>::adopt(new QuitRecorder());
        TimerAction asking;
        asking.action = [&] { controller->requestQuit(false); };
        TimerAction ending;
        ending.action = [this] { end(); };
        int askedInside = -1;
        bool cancelled = false;
        bool signalCaught = true;
        const auto askAndRun = [&] {
            if (ask == Ask::kTerminateSignal)
                std::raise(SIGTERM);
            IPtr<Timer> askTimer;
            if (ask == Ask::kQuitRequest)
                askTimer = IPtr<Timer>::adopt(Timer::create(&asking, 20));
            // After the frame's idle timer had its turns inside the loop.
            IPtr<Timer> endTimer;
            if (!tracking)
                endTimer = IPtr<Timer>::adopt(Timer::create(&ending, 50));
            run();
            askedInside = application->quitQuestions;
            struct sigaction terminate{};
            ::sigaction(SIGTERM, nullptr, &terminate);
            signalCaught = terminate.sa_handler != SIG_DFL;
            cancelled = GetParam() == Loop::kPopupMenu ? menuResult_ == 0u
                        : GetParam() == Loop::kDrag    ? dragResult_ == kDragDropCancel
                                                       : true;
        };
        TimerAction endingTheSecond;
        endingTheSecond.action = [this] { end(); };
        bool secondEndedByItsUser = !insideAModalWindow;
        int askedWhileTheWindowRan = insideAModalWindow ? -1 : 0;
        TimerAction closing;
        closing.action = [&] {
            askedWhileTheWindowRan = application->quitQuestions;
            dialog_->getPlatformWindow()->setModalState(MsWindow::kNotModal);
        };
        IPtr<Timer> closeTimer;
        TimerAction inTheWindow;
        inTheWindow.action = [&] {
            askAndRun();
            IPtr<Timer> endTimer = IPtr<Timer>::adopt(Timer::create(&endingTheSecond, 50));
            run();
            secondEndedByItsUser = endingTheSecond.calls == 1;
            // After the frame's idle timer had its turns in the window with no loop inside it.
            closeTimer = IPtr<Timer>::adopt(Timer::create(&closing, 50));
        };
        bool returned = false;
        controllertest::Recorder runner;
        runner.reaction = [&](FMessage*) {
            if (insideAModalWindow) {
                dialog_ = new DialogWindow(URect(200, 0, 300, 100));
                if (dialog_->open()) {
                    IPtr<Timer> openTimer = IPtr<Timer>::adopt(Timer::create(&inTheWindow, 20));
                    dialog_->getPlatformWindow()->setModalState(MsWindow::kModalLoop);
                }
            } else {
                askAndRun();
            }
            returned = true;
        };
        // Ends a main loop whose quit never comes, not as the quit asked would.
        int passesAfter = 0;
        controllertest::Recorder opener;
        opener.reaction = [&](FMessage*) {
            if (opener.ids.size() == 1)
                FMessenger::instance()->postMessage(&runner, new FMessage("RunLoop"));
            else if (returned && ++passesAfter == 2000)
                controller->requestQuit(false);
        };
        controller->addIdleClient(&opener);
        controller->runMainLoop(application.get());
        controller->removeIdleClient(&opener);
        const bool ok = returned && askedInside == 0 && signalCaught == (ask == Ask::kQuitRequest) &&
                        askedWhileTheWindowRan == 0 && secondEndedByItsUser && application->quitQuestions == 1 &&
                        application->lastLogonEnding == (ask == Ask::kTerminateSignal) && passesAfter < 2000 &&
                        !display_->guarded && cancelled && ending.calls == (tracking ? 0 : 1);
        if (!ok)
            std::fprintf(stderr,
                         "returned %d, asked inside %d, signal caught %d, asked while the window ran %d, "
                         "second ended by its user %d, asked %d (logon ending %d), passes after %d, guarded %d, "
                         "cancelled %d, ended %d\n",
                         returned, askedInside, signalCaught, askedWhileTheWindowRan, secondEndedByItsUser,
                         application->quitQuestions, application->lastLogonEnding, passesAfter, display_->guarded,
                         cancelled, ending.calls);
        std::error_code error;
        std::filesystem::remove_all(sandbox.temp().native(), error);
        std::_Exit(ok ? 0 : 3);
    }

    BreakableDisplay* display_ = nullptr;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    DialogWindow* dialog_ = nullptr;
    uint32_t menuResult_ = 99;
    tresult dragResult_ = kResultOk;
};

// The loops that a quit asked inside them ends: a popup menu's and a drag's.
using TrackingLoopTest = NestedLoopTest;

class MenuOnX11 : public ::testing::Test
{
protected:
    // Passes of the menu loop after which the test stops it: a menu that would stay open fails
    // the test instead of hanging it.
    static constexpr int kGuardPasses = 500;

    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x11_.install("800x600x24"));
        controller_ = std::make_unique<UController>();
        osSetMenuIdleHandler([this] {
            if (++passes_ == kGuardPasses) {
                guarded_ = true;
                UEventLoop::instance().stop();
            }
        });
    }
    void TearDown() override
    {
        osSetMenuIdleHandler({});
        controller_.reset();
    }

    SettingsSandbox sandbox_;
    InstalledXServer x11_;
    std::unique_ptr<UController> controller_;
    int passes_ = 0;
    bool guarded_ = false;
};

// A window that its close box destroys.
class ClosedByItsBox : public UWindow
{
public:
    using UWindow::UWindow;
    bool close(bool) override
    {
        cancel();
        return true;
    }
};

} // namespace

TEST_P(NestedLoopTest, ATimerFiresInsideTheLoopAndCanEndIt)
{
    TimerAction ending;
    ending.action = [this] { end(); };
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&ending, 20));
    ASSERT_NE(timer, nullptr);
    run();
    EXPECT_EQ(ending.calls, 1);
    EXPECT_FALSE(display_->guarded) << "the loop ran on without the timer";
    expectCancelled();
}

TEST_P(NestedLoopTest, ATimerWhoseHandlerRunsTheLoopIsNotCalledAgainInsideIt)
{
    // As an alert opened from a timer's handler: the same timer goes on ticking while the loop
    // runs, and another timer ends the loop.
    TimerAction ending;
    ending.action = [this] { end(); };
    NestingTimerAction opening;
    bool returned = false;
    opening.action = [&] {
        IPtr<Timer> endTimer = IPtr<Timer>::adopt(Timer::create(&ending, 80));
        ASSERT_NE(endTimer, nullptr);
        run();
        returned = true;
    };
    IPtr<Timer> openTimer = IPtr<Timer>::adopt(Timer::create(&opening, 10));
    ASSERT_NE(openTimer, nullptr);
    for (int pass = 0; pass < 1000 && !returned; ++pass)
        UEventLoop::instance().dispatchOne();
    ASSERT_TRUE(returned);
    EXPECT_EQ(opening.deepest, 1);
    EXPECT_EQ(opening.calls, 1);
    EXPECT_EQ(ending.calls, 1);
    EXPECT_FALSE(display_->guarded) << "the loop ran on without the timer";
    expectCancelled();
}

TEST_P(NestedLoopTest, ALostConnectionEndsTheLoop)
{
    display_->loseAtPass = 3;
    run();
    EXPECT_TRUE(display_->lost);
    EXPECT_FALSE(display_->guarded) << "the loop ran on without its connection";
    EXPECT_TRUE(UEventLoop::instance().isStopped()) << "the main loop would run on";
    expectCancelled();
}

TEST_P(NestedLoopTest, ATerminateSignalInsideTheLoopIsAskedOnceItHasReturned)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitInsideTheLoop(Ask::kTerminateSignal), ::testing::ExitedWithCode(0), "");
}

TEST_P(TrackingLoopTest, AQuitRequestInsideTheLoopEndsItAndIsAskedOnceItHasReturned)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(quitInsideTheLoop(Ask::kQuitRequest), ::testing::ExitedWithCode(0), "");
}

// A quit asked inside a menu or a drag that a modal window opened ends that loop and waits for
// the window; a menu or a drag opened while it waits runs as usual.
TEST_P(TrackingLoopTest, AQuitInsideTheLoopOfAModalWindowEndsItAndWaitsForTheWindow)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (Ask ask : {Ask::kTerminateSignal, Ask::kQuitRequest})
        EXPECT_EXIT(quitInsideTheLoop(ask, true), ::testing::ExitedWithCode(0), "")
            << (ask == Ask::kTerminateSignal ? "terminate signal" : "quit request");
}

// A quit held while a menu runs ends only the loops that run then: a menu opened while the quit
// waits (for a modal window to close, say) runs as usual.
TEST_P(TrackingLoopTest, AHeldQuitEndsOnlyTheLoopsThatRanWhenItWasAsked)
{
    TimerAction asking;
    asking.action = [] { UEventLoop::instance().holdQuit(false); };
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&asking, 20));
    ASSERT_NE(timer, nullptr);
    run();
    EXPECT_EQ(asking.calls, 1);
    EXPECT_FALSE(display_->guarded) << "the held quit did not end the loop";
    expectCancelled();

    menuResult_ = 99;
    dragResult_ = kResultOk;
    display_->passes = 0;
    TimerAction ending;
    ending.action = [this] { end(); };
    IPtr<Timer> endTimer = IPtr<Timer>::adopt(Timer::create(&ending, 20));
    ASSERT_NE(endTimer, nullptr);
    run();
    EXPECT_EQ(ending.calls, 1) << "the loop opened later ended before its user ended it";
    bool logonEnding = true;
    EXPECT_TRUE(UEventLoop::instance().takeHeldQuit(logonEnding)) << "the quit is held for the main loop";
    EXPECT_FALSE(logonEnding);
}

// An exception that leaves the loop ends its announcement too: later quits are not held for a
// loop that is gone.
TEST_P(TrackingLoopTest, AnExceptionLeavingTheLoopEndsItsTracking)
{
    const auto throwing = [] { throw std::runtime_error("handler failed"); };
    osSetMenuIdleHandler(throwing);
    setDragLoopIdleHandler(throwing);
    EXPECT_THROW(run(), std::runtime_error);
    EXPECT_FALSE(UEventLoop::instance().isTracking());
}

// A modal window that the loop opened runs on while a quit held inside it waits for it, and a menu
// or a drag it opens meanwhile runs until its user ends it; once the window has closed, the quit
// ends the loop that ran when it was held.
TEST_P(TrackingLoopTest, AModalWindowInsideTheLoopRunsOnWhileAHeldQuitWaitsForIt)
{
    TimerAction holding;
    holding.action = [] { UEventLoop::instance().holdQuit(false); };
    TimerAction endingTheInner;
    endingTheInner.action = [this] { end(); };
    TimerAction closing;
    closing.action = [this] { dialog_->getPlatformWindow()->setModalState(MsWindow::kNotModal); };
    IPtr<Timer> closeTimer;
    TimerAction inTheWindow;
    inTheWindow.action = [&] {
        IPtr<Timer> endTimer = IPtr<Timer>::adopt(Timer::create(&endingTheInner, 50));
        run();
        closeTimer = IPtr<Timer>::adopt(Timer::create(&closing, 20));
    };
    IPtr<Timer> holdTimer;
    IPtr<Timer> openTimer;
    bool windowRanUntilClosed = false;
    TimerAction opening;
    opening.action = [&] {
        dialog_ = new DialogWindow(URect(200, 0, 300, 100));
        ASSERT_TRUE(dialog_->open());
        holdTimer = IPtr<Timer>::adopt(Timer::create(&holding, 20));
        openTimer = IPtr<Timer>::adopt(Timer::create(&inTheWindow, 50));
        dialog_->getPlatformWindow()->setModalState(MsWindow::kModalLoop);
        windowRanUntilClosed = closing.calls == 1;
    };
    IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&opening, 20));
    ASSERT_NE(timer, nullptr);
    run();
    EXPECT_EQ(holding.calls, 1);
    EXPECT_TRUE(windowRanUntilClosed) << "the held quit ended the modal window";
    EXPECT_EQ(endingTheInner.calls, 1) << "the loop opened in the window ended before its user ended it";
    EXPECT_FALSE(display_->guarded) << "the held quit did not end the loop once the window had closed";
    expectCancelled();
    bool logonEnding = true;
    EXPECT_TRUE(UEventLoop::instance().takeHeldQuit(logonEnding)) << "the quit is held for the main loop";
}

// A quit held twice is taken once, as for the session's end when either was.
TEST(HeldQuit, HeldTwiceItIsTakenOnce)
{
    struct Case
    {
        bool first;
        bool second;
        bool logonEnding;
    };
    const Case cases[] = {{false, false, false}, {false, true, true}, {true, false, true}};
    for (const Case& c : cases) {
        UEventLoop loop;
        loop.holdQuit(c.first);
        loop.holdQuit(c.second);
        bool logonEnding = !c.logonEnding;
        EXPECT_TRUE(loop.takeHeldQuit(logonEnding)) << c.first << c.second;
        EXPECT_EQ(logonEnding, c.logonEnding) << c.first << c.second;
        EXPECT_FALSE(loop.takeHeldQuit(logonEnding)) << c.first << c.second;
        EXPECT_FALSE(logonEnding) << c.first << c.second;
    }
}

INSTANTIATE_TEST_SUITE_P(Loops, NestedLoopTest, ::testing::Values(Loop::kModalWindow, Loop::kPopupMenu, Loop::kDrag),
                         [](const ::testing::TestParamInfo<Loop>& info) {
                             return info.param == Loop::kModalWindow ? "ModalWindow"
                                    : info.param == Loop::kPopupMenu ? "PopupMenu"
                                                                     : "Drag";
                         });
INSTANTIATE_TEST_SUITE_P(Loops, TrackingLoopTest, ::testing::Values(Loop::kPopupMenu, Loop::kDrag),
                         [](const ::testing::TestParamInfo<Loop>& info) {
                             return info.param == Loop::kPopupMenu ? "PopupMenu" : "Drag";
                         });

// The owner goes while its menu is open: destroyed by a timer, or closed by the window manager
// in the same batch of events in which the pointer reaches a submenu, which would open in front
// of it. Either way the menu ends with no choice.
TEST_F(MenuOnX11, AMenuWhoseOwnerGoesEndsWithNoChoice)
{
    struct Case
    {
        const char* name;
        bool byTheWindowManager;
    };
    const Case cases[] = {
        {"destroyed by a timer", false},
        {"closed by the window manager as the pointer reaches a submenu", true},
    };
    auto submenu = std::make_shared<OsMenu>(false);
    OsMenuItem inner;
    inner.id = 9;
    inner.text = u"Inner";
    submenu->insertItem(-1, inner);
    auto menu = std::make_shared<OsMenu>(false);
    OsMenuItem opener;
    opener.id = 8;
    opener.text = u"More";
    opener.submenu = submenu;
    menu->insertItem(-1, opener);
    const Point corner(200, 200);
    const Point onTheOpener(corner.x + 30, corner.y + OsMenuMetric::kFrame + OsMenuMetric::kItemHeight / 2);

    for (const Case& c : cases) {
        passes_ = 0;
        guarded_ = false;
        UEventLoop::install(std::make_unique<UEventLoop>());
        // Beside the window's own reference, which its cancelling gives up.
        IPtr<UWindow> window(new ClosedByItsBox(URect(100, 100, 400, 300), ConstString("owner")));
        ASSERT_TRUE(window->open()) << c.name;
        auto* platform = static_cast<MsWindow*>(window->getPlatformWindow());
        ASSERT_NE(platform, nullptr) << c.name;
        OsWindow* owner = platform->getOsWindow();
        ASSERT_NE(owner, nullptr) << c.name;
        const uintptr_t ownerHandle = owner->nativeHandle();
        x11_.display().warpPointer(Point(20, 20));

        TimerAction going;
        going.action = [&] {
            if (!c.byTheWindowManager) {
                window->cancel();
                return;
            }
            // The close message and the pointer's move wait together in the queue.
            Display* x = x11_.display().display();
            XEvent message{};
            message.xclient.type = ClientMessage;
            message.xclient.window = Window(ownerHandle);
            message.xclient.message_type = XInternAtom(x, "WM_PROTOCOLS", False);
            message.xclient.format = 32;
            message.xclient.data.l[0] = long(XInternAtom(x, "WM_DELETE_WINDOW", False));
            message.xclient.data.l[1] = CurrentTime;
            XSendEvent(x, message.xclient.window, False, NoEventMask, &message);
            x11_.display().warpPointer(onTheOpener);
            XSync(x, False);
        };
        IPtr<Timer> timer = IPtr<Timer>::adopt(Timer::create(&going, 20));
        ASSERT_NE(timer, nullptr) << c.name;

        const uint32_t answer = osTrackPopupMenu(menu, corner, 0, owner);

        EXPECT_EQ(going.calls, 1) << c.name;
        EXPECT_EQ(x11_.display().findWindow(ownerHandle), nullptr) << c.name << ": the owner is still there";
        EXPECT_FALSE(guarded_) << c.name << ": the menu stayed open after its owner had gone";
        EXPECT_EQ(answer, 0u) << c.name;
        window->cancel();
    }
}

} // namespace vorn
