// Tests of the framework's start-up and shut-down procedures: the window browser's default
// placement, the key command hooks of the user defaults, and the end of the browser object.
#include "graphed/gframeworkstartup.h"

#include "gui/dialogs/ghtmlbrowser.h"
#include "storage/fdefaultpool.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace vorn {
namespace {

TEST(FrameworkStartup, WindowBrowserPlacementDefaultsKeepStoredValues)
{
    FDefaults* section = FDefaultPool::instance().getSection("GWindowsBrowser", 0, true);
    ASSERT_NE(section, nullptr);
    // The pool lives for the process: earlier tests may have stored a placement.
    for (const char* key : {"Height", "XPos", "YPos"})
        section->removeKey(key);
    section->setInt("Width", 500);
    EXPECT_TRUE(initWindowsBrowserDefaults());
    EXPECT_EQ(section->getInt("Width"), 500);
    EXPECT_EQ(section->getInt("Height"), 350);
    EXPECT_EQ(section->getInt("XPos"), -1);
    EXPECT_EQ(section->getInt("YPos"), -1);
}

TEST(FrameworkStartup, KeyCommandsSaveBeforeTheUserDefaults)
{
    const size_t before = FDefaultPool::getBeforeSaveCallbacks().size();
    EXPECT_TRUE(registerKeyCommandHooks());
    EXPECT_EQ(FDefaultPool::getBeforeSaveCallbacks().size(), before + 1);
}

TEST(FrameworkStartup, ShutDownReleasesTheBrowserObject)
{
    new GHTMLBrowser(2);
    ASSERT_NE(GHTMLBrowser::instance(), nullptr);
    EXPECT_TRUE(endHtmlBrowser());
    EXPECT_EQ(GHTMLBrowser::instance(), nullptr);
    EXPECT_TRUE(endHtmlBrowser());
}

} // namespace
} // namespace vorn
