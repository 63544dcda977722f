// Tests of the scoped wait cursor: on while it lives, and an outer wait cursor stays on.
#include "graphed/gwaitcursor.h"

#include "gui/app/tests/controllertesting.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using WaitCursorTest = controllertest::ScriptedControllerTest;

TEST_F(WaitCursorTest, ShowsTheWaitCursorWhileItLivesAndLeavesAnOuterOneOn)
{
    UDesktop* desktop = UDesktop::instance();
    ASSERT_FALSE(desktop->isWaitCursor());
    {
        GWaitCursor wait;
        EXPECT_TRUE(desktop->isWaitCursor());
        {
            GWaitCursor inner;
            EXPECT_TRUE(desktop->isWaitCursor());
        }
        EXPECT_TRUE(desktop->isWaitCursor()) << "the inner one leaves the outer wait cursor on";
    }
    EXPECT_FALSE(desktop->isWaitCursor());
}

} // namespace
} // namespace vorn
