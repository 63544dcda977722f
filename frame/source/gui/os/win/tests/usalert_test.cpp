// Tests of the script global alert: warn shows a warning box for a text and nothing otherwise.
#include "gui/os/win/uiscriptcontext.h"

#include "gui/os/win/tests/scripttesting.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/ualertbox.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

class ScriptAlert : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        shelltest::ShellTest::SetUp();
        ASSERT_TRUE(UIScriptContext::ensureGlobal());
        UIScriptContext::global()->setConsole(engine.console);
    }
    void TearDown() override
    {
        UIScriptContext::releaseGlobal();
        shelltest::ShellTest::TearDown();
    }

    bool run(const char* source)
    {
        IPtr<UIScript> script = IPtr<UIScript>::adopt(UIScript::compile(source, -1, "alert test"));
        return script && script->run();
    }

    ScriptEngineSandbox engine;
};

// A box that warn shows takes the Return pressed before it; without a box it stays queued.
TEST_F(ScriptAlert, WarnShowsABoxThatTakesTheNextKey)
{
    pressKey(shelltest::kVkReturn);
    ASSERT_GT(display().countPendingEvents(), 0);
    ASSERT_TRUE(run("alert.warn('Careful');")) << engine.console->written;
    EXPECT_EQ(display().countPendingEvents(), 0);
}

TEST_F(ScriptAlert, WarnWithoutTextShowsNothing)
{
    pressKey(shelltest::kVkReturn);
    const int32_t queued = display().countPendingEvents();
    ASSERT_GT(queued, 0);
    ASSERT_TRUE(run("alert.warn(''); alert.warn(); alert.warn(5);")) << engine.console->written;
    EXPECT_EQ(display().countPendingEvents(), queued);
    EXPECT_EQ(showAlert(u"Probe", kAlertInformation), 1) << "the Return is still there for the probe";
}

} // namespace
} // namespace vorn
