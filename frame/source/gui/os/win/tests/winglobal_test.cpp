// Tests of the frame window helpers and the system modal bracket: the dialog's owner, and the
// tool windows disabled for the outermost bracket only and given back as they were.
#include "gui/os/win/winglobal.h"

#include "gui/app/udesktop.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/win/mswindow.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {

namespace {

// Runs the WinGlobal helpers against a headless display and checks the effect on real window
// objects. The fixture installs that display, makes one window and registers it as the application
// frame; the tests add tool windows as they need them. The state under test is process-wide: the
// frame registration and modal root window in MsWindow, and the native modal count in UDesktop. So
// each begin in a test is paired with an end, and the fixture clears the registrations before its
// windows go.
class QuietListener : public OsWindowListener
{
};

class SystemModal : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Must come before makeWindow, which creates its windows through OsDisplay::instance().
        // The display returned is kept so that TearDown can put it back.
        previous_ = OsDisplay::install(std::make_unique<HeadlessDisplay>());
        // Styled as a tool window too, so that only its being the frame keeps it enabled.
        frame_ = makeWindow(OsWindowStyle::kToolWindow);
        MsWindow::setApplicationFrame(0, frame_->nativeHandle(), 0);
    }
    void TearDown() override
    {
        // The registration is cleared while the frame window still exists, so that MsWindow never
        // holds the handle of a destroyed window.
        MsWindow::setApplicationFrame(0, 0, 0);
        MsWindow::setModalRootWindow(nullptr);
        tools_.clear();
        frame_.reset();
        // The headless display comes back as the return value and is destroyed here, so the
        // windows it created have to be gone by now.
        OsDisplay::install(std::move(previous_));
    }
    std::unique_ptr<OsWindow> makeWindow(uint32_t style)
    {
        OsWindowParams params;
        params.clientRect = Rect(10, 10, 110, 110);
        params.style = style;
        std::unique_ptr<OsWindow> window = OsDisplay::instance().createWindow(params, &listener_);
        window->show(OsShowCommand::show);
        return window;
    }
    OsWindow* addTool()
    {
        // The pointer handed out stays valid when the vector grows: only the unique_ptr moves, not
        // the window.
        tools_.push_back(makeWindow(OsWindowStyle::kToolWindow | OsWindowStyle::kPopup));
        return tools_.back().get();
    }

    // Declared before the windows and so destroyed after them, since each window is created with
    // its address.
    QuietListener listener_;
    std::unique_ptr<OsDisplay> previous_;
    std::unique_ptr<OsWindow> frame_;
    std::vector<std::unique_ptr<OsWindow>> tools_;
};

} // namespace

TEST_F(SystemModal, NestedBracketsDisableTheToolWindowsUntilTheOutermostEnds)
{
    OsWindow* first = addTool();
    OsWindow* second = addTool();
    OsWindow* disabledBefore = addTool();
    disabledBefore->setEnabled(false);
    // The count outlives a single test; starting above 0, the bracket below would not be the
    // outermost one.
    ASSERT_EQ(UDesktop::instance()->getNativeModalCount(), 0);

    UWindow* outerSaved = nullptr;
    NativeHandle outerOwner = 0;
    WinGlobal::beginSystemModal(outerSaved, outerOwner);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    EXPECT_TRUE(frame_->isEnabled()) << "the frame window is left to the dialog";

    // A second dialog from within the first: nothing more is disabled, nothing comes back early.
    OsWindow* later = addTool();
    UWindow* innerSaved = nullptr;
    NativeHandle innerOwner = 0;
    WinGlobal::beginSystemModal(innerSaved, innerOwner);
    // Made after the outer bracket had disabled its windows, so it shows that the inner begin
    // disables none of its own.
    EXPECT_TRUE(later->isEnabled());
    WinGlobal::endSystemModal(innerSaved);
    // Two begins and one end leave one bracket open, so the tool windows must still be disabled.
    EXPECT_FALSE(first->isEnabled());

    WinGlobal::endSystemModal(outerSaved);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
    EXPECT_FALSE(disabledBefore->isEnabled()) << "a window disabled before stays disabled";
    EXPECT_EQ(UDesktop::instance()->getNativeModalCount(), 0);
    WinGlobal::endSystemModal(nullptr);
    EXPECT_EQ(UDesktop::instance()->getNativeModalCount(), 0) << "an unmatched end takes the depth no lower";
}

TEST_F(SystemModal, OwnerIsTheHoldersWindowElseTheFrameWindow)
{
    // The argument is both input and output: a nonzero handle is kept, a zero one is replaced.
    NativeHandle given = addTool()->nativeHandle();
    NativeHandle holder = given;
    WinGlobal::chooseDialogOwner(holder);
    EXPECT_EQ(holder, given);
    NativeHandle none = 0;
    WinGlobal::chooseDialogOwner(none);
    EXPECT_EQ(none, frame_->nativeHandle()) << "no window is open: the frame window owns the dialog";
}

TEST_F(SystemModal, FrameHelpersActOnTheFrameWindowInWindowModeZeroOnly)
{
    WinGlobal::enableMainWindow(false);
    EXPECT_FALSE(frame_->isEnabled());
    WinGlobal::enableMainWindow(true);
    EXPECT_TRUE(frame_->isEnabled());
    // Minimized serves as the probe: a helper that acts on the frame restores it, one that does
    // nothing leaves it so.
    frame_->setSizeState(OsSizeState::minimized);
    MsWindow::setApplicationFrame(3, frame_->nativeHandle(), 0);
    WinGlobal::bringMainWindowToFront();
    WinGlobal::activateMainWindow();
    EXPECT_EQ(frame_->sizeState(), OsSizeState::minimized);
    MsWindow::setApplicationFrame(0, frame_->nativeHandle(), 0);
    WinGlobal::bringMainWindowToFront();
    EXPECT_EQ(frame_->sizeState(), OsSizeState::restored);
    MsWindow::setApplicationFrame(0, 0, 0);
    WinGlobal::enableMainWindow(false);
    EXPECT_TRUE(frame_->isEnabled()) << "without a frame window nothing happens";
}

TEST_F(SystemModal, ModalWindowIsClearedForTheDialogAndRestoredAfterIt)
{
    // A mere marker that is compared and not dereferenced; there is no UWindow at address 1.
    auto* window = reinterpret_cast<UWindow*>(0x1);
    MsWindow::setModalRootWindow(window);
    UWindow* saved = nullptr;
    NativeHandle owner = 0;
    WinGlobal::beginSystemModal(saved, owner);
    EXPECT_EQ(saved, window);
    EXPECT_EQ(MsWindow::getModalRootWindow(), nullptr);
    WinGlobal::endSystemModal(saved);
    EXPECT_EQ(MsWindow::getModalRootWindow(), window);
}

} // namespace vorn
