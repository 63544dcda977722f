// Tests of the workspace organizer as the program's default skin pack builds it: a panel with a
// caption and a close box, which the window manager frames and gives the keys.
#include "gui/workspace/uwindowmanager.h"

#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uiwizard.h"
#include "programskin.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace vorn {
namespace {

class DefaultSkinOrganizer : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        skin_.emplace();
        ASSERT_TRUE(skin_->loaded()) << skin_->message();
    }
    void TearDown() override
    {
        for (UWindow* window : std::vector<UWindow*>(UDesktop::instance()->getWindows()))
            window->cancel();
        skin_.reset();
        UWindowManager::releaseInstance();
    }

    std::optional<testing::ProgramSkin> skin_;
};

TEST_F(DefaultSkinOrganizer, OpensAsAPanelWithACaptionAndACloseBox)
{
    ASSERT_TRUE(UWindowManager::instance().openOrganizer());
    UWindow* organizer = UDesktop::instance()->findWindowByControllerClass("UWindowManagerController");
    ASSERT_NE(organizer, nullptr);
    EXPECT_EQ(organizer->getWindowKind(), 1) << "a panel";
    // Without a caption the window is a bare pop-up: no frame to move it by, no close box, and
    // on X11 no window manager gives it the keys.
    const uint32_t style = organizer->getStyleFlags();
    EXPECT_NE(style & UWindow::kCaption, 0u);
    EXPECT_NE(style & UWindow::kFramed, 0u);
    EXPECT_NE(style & UWindow::kSystemCaption, 0u) << "the system menu with its close box";
}

} // namespace
} // namespace vorn
