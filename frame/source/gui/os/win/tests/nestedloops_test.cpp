// Tests of the nested loops of the platform layer (a modal window's loop, a popup menu's and a
// drag's): timers fire inside them, and a lost connection to the windowing system ends them.
#include "gui/os/win/mswindow.h"

#include "base/ftimer.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/keytable.h"
#include "gui/os/win/oledataexchange.h"
#include "gui/os/win/oledropsource.h"
#include "gui/os/win/oledroptarget.h"
#include "gui/os/win/osmenu.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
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

    BreakableDisplay* display_ = nullptr;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    DialogWindow* dialog_ = nullptr;
    uint32_t menuResult_ = 99;
    tresult dragResult_ = kResultOk;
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

TEST_P(NestedLoopTest, ALostConnectionEndsTheLoop)
{
    display_->loseAtPass = 3;
    run();
    EXPECT_TRUE(display_->lost);
    EXPECT_FALSE(display_->guarded) << "the loop ran on without its connection";
    expectCancelled();
}

INSTANTIATE_TEST_SUITE_P(Loops, NestedLoopTest, ::testing::Values(Loop::kModalWindow, Loop::kPopupMenu, Loop::kDrag),
                         [](const ::testing::TestParamInfo<Loop>& info) {
                             return info.param == Loop::kModalWindow ? "ModalWindow"
                                    : info.param == Loop::kPopupMenu ? "PopupMenu"
                                                                     : "Drag";
                         });

} // namespace vorn
