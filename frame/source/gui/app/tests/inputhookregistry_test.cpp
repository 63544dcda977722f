// Tests of the input hooks: the registry that comes and goes with its hooks, hooks that remove
// themselves while told, and what windows hand the hooks before their own handling.
#include "gui/app/inputhookregistry.h"

#include "base/onetimeprocedure.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"
#include "gui/view/tests/viewtesting.h"

#include "freshprocess.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vorn {

namespace {

using viewtest::HeadlessTest;

// Records every event it is told as a short text; takes presses, releases and tracking when told.
class LoggingHook : public IInputHook
{
public:
    bool onKeyDown(const UKeyCode&) override
    {
        log.push_back("key");
        if (removeOnKey)
            InputHookRegistry::unregisterHook(this);
        return takes;
    }
    bool onMouseDown(UWindow*, const UPoint& point, uint32_t buttons) override
    {
        log.push_back("down " + std::to_string(point.x) + "," + std::to_string(point.y) + " " + std::to_string(buttons));
        return takes;
    }
    bool onMouseUp(UWindow*, const UPoint&, uint32_t) override
    {
        log.push_back("up");
        return takes;
    }
    bool onMouseTrack(UWindow*) override
    {
        log.push_back("track");
        return takes;
    }
    void onMouseExit(UWindow*) override { log.push_back("exit"); }
    void onWindowMoved(UWindow*, int32_t x, int32_t y) override
    {
        log.push_back("moved " + std::to_string(x) + "," + std::to_string(y));
    }
    void onWindowResized(UWindow* window) override
    {
        log.push_back("resized " + std::to_string(window->getWidth()) + "x" + std::to_string(window->getHeight()));
    }
    void onWindowShown(UWindow*, bool shown) override { log.push_back(shown ? "shown" : "closed"); }

    std::vector<std::string> log;
    bool takes = false;
    bool removeOnKey = false;
};

// Counts the presses and releases routed to it.
class ClickView : public UView
{
public:
    explicit ClickView(const URect& frame) : UView(frame, ConstString("click")) {}
    bool mouseDown(const UPoint&) override
    {
        ++downs;
        return true;
    }
    bool mouseUp(const UPoint&) override
    {
        ++ups;
        return true;
    }
    int downs = 0;
    int ups = 0;
};

UKeyCode returnKey()
{
    UKeyCode k;
    k.type = UKeyType::kReturn;
    return k;
}

} // namespace

TEST(InputHooks, RegistryComesWithTheFirstHookAndGoesWithTheLast)
{
    runInFreshProcess([] {
        ASSERT_EQ(InputHookRegistry::get(), nullptr) << "a fresh process has no hooks";
        LoggingHook first, second;
        InputHookRegistry::registerHook(&first);
        ASSERT_NE(InputHookRegistry::get(), nullptr);
        InputHookRegistry::registerHook(&second);
        InputHookRegistry::unregisterHook(&first);
        EXPECT_EQ(InputHookRegistry::get()->countHooks(), 1);
        InputHookRegistry::unregisterHook(&second);
        EXPECT_EQ(InputHookRegistry::get(), nullptr);
        InputHookRegistry::unregisterHook(&second);
        InputHookRegistry::registerHook(&first);
        ASSERT_NE(InputHookRegistry::get(), nullptr);
        EXPECT_TRUE(InputHookRegistry::get()->keyDown(returnKey()) == false);
        EXPECT_EQ(first.log, std::vector<std::string>{"key"});
        InputHookRegistry::unregisterHook(&first);
        EXPECT_EQ(InputHookRegistry::get(), nullptr);
    });
}

TEST(InputHooks, HookRemovingItselfLeavesTheOthersTheEventAndTheLastOneEndsTheRegistryAfterIt)
{
    runInFreshProcess([] {
        LoggingHook leaving, after;
        leaving.removeOnKey = true;
        after.takes = true;
        InputHookRegistry::registerHook(&leaving);
        InputHookRegistry::registerHook(&after);
        EXPECT_TRUE(InputHookRegistry::get()->keyDown(returnKey()));
        EXPECT_EQ(after.log, std::vector<std::string>{"key"}) << "the hook after the leaving one still hears the key";
        EXPECT_EQ(InputHookRegistry::get()->countHooks(), 1);
        InputHookRegistry::unregisterHook(&after);

        // The only hook leaves during the event: the registry stays until the event is handed out.
        LoggingHook alone;
        alone.removeOnKey = true;
        alone.takes = true;
        InputHookRegistry::registerHook(&alone);
        EXPECT_TRUE(InputHookRegistry::get()->keyDown(returnKey()));
        EXPECT_EQ(InputHookRegistry::get(), nullptr);
    });
}

TEST(InputHooks, AHookAddedTwiceIsToldTwiceUntilRemovedAsOften)
{
    runInFreshProcess([] {
        LoggingHook twice, once;
        InputHookRegistry::registerHook(&twice);
        InputHookRegistry::registerHook(&once);
        InputHookRegistry::registerHook(&twice);
        InputHookRegistry::registerHook(nullptr);
        ASSERT_NE(InputHookRegistry::get(), nullptr);
        EXPECT_EQ(InputHookRegistry::get()->countHooks(), 3);
        InputHookRegistry::get()->keyDown(returnKey());
        EXPECT_EQ(twice.log.size(), 2u);
        EXPECT_EQ(once.log.size(), 1u);

        InputHookRegistry::unregisterHook(&twice);
        ASSERT_NE(InputHookRegistry::get(), nullptr);
        InputHookRegistry::get()->keyDown(returnKey());
        EXPECT_EQ(twice.log.size(), 3u) << "one removal leaves it listed once";

        // Leaving during its first call: its second entry is gone before its turn.
        twice.removeOnKey = true;
        InputHookRegistry::registerHook(&twice);
        InputHookRegistry::get()->keyDown(returnKey());
        EXPECT_EQ(twice.log.size(), 4u) << "its second entry went before its turn";
        EXPECT_EQ(once.log.size(), 3u);
        InputHookRegistry::unregisterHook(&twice);
        InputHookRegistry::unregisterHook(&once);
        EXPECT_EQ(InputHookRegistry::get(), nullptr);
    });
}

TEST(InputHooks, TheShutDownProcedureFreesTheRegistry)
{
    runInFreshProcess([] {
        static LoggingHook kept;
        InputHookRegistry::registerHook(&kept);
        OneTimeProcedure::runInit(0);
        OneTimeProcedure::runTerm();
        EXPECT_EQ(InputHookRegistry::get(), nullptr);
    });
}

class InputHookWindow : public HeadlessTest
{
protected:
    void TearDown() override
    {
        InputHookRegistry::unregisterHook(&hook);
        HeadlessTest::TearDown();
    }
    LoggingHook hook;
};

TEST_F(InputHookWindow, PressesAndReleasesTakenByAHookSkipTheViews)
{
    UWindow* window = makeWindow(200, 100);
    ClickView* view = new ClickView(URect(0, 0, 200, 100));
    window->addView(view);
    ASSERT_TRUE(window->open());
    InputHookRegistry::registerHook(&hook);
    window->onMouseEvent(UWindow::kMouseDown, UPoint(20, 30), 1, 0);
    window->onMouseEvent(UWindow::kMouseUp, UPoint(20, 30), 0, 0);
    EXPECT_EQ(view->downs, 1);
    EXPECT_EQ(view->ups, 1);
    hook.takes = true;
    window->onMouseEvent(UWindow::kMouseDown, UPoint(21, 31), 4, 0);
    window->onMouseEvent(UWindow::kMouseUp, UPoint(21, 31), 0, 0);
    EXPECT_EQ(view->downs, 1);
    EXPECT_EQ(view->ups, 1);
    EXPECT_EQ(hook.log, (std::vector<std::string>{"down 20,30 1", "up", "down 21,31 4", "up"}));
    window->close();
    window->release();
}

TEST_F(InputHookWindow, TrackingExitsMovesSizesShowingAndClosingReachTheHooks)
{
    UWindow* window = makeWindow(200, 100);
    InputHookRegistry::registerHook(&hook);
    ASSERT_TRUE(window->open());
    window->onMouseEvent(UWindow::kMouseMoved, UPoint(5, 5), 0, 0);
    window->onMouseEvent(UWindow::kMouseLeft, UPoint(0, 0), 0, 0);
    window->setPosition(UPoint(150, 250));
    window->setSize(UPoint(300, 120));
    window->close();
    EXPECT_EQ(hook.log, (std::vector<std::string>{"shown", "track", "exit", "moved 150,250", "resized 300x120", "closed"}));
    window->release();
}

} // namespace vorn
