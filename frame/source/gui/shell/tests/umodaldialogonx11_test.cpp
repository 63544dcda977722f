// Tests of modal dialogs on a private X server without a window manager: when a dialog's run
// ends, the keyboard focus is back in the window that had it, on the server as well.
#include "gui/shell/umodaldialog.h"

#include "collect/fmessage.h"
#include "gui/app/tests/installedxserver.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/shell/mseventhandler.h"
#include "gui/shell/udocwindow.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>

namespace vorn {
namespace {

// Closes the dialog from an idle pass of its run once the dialog is the active window, or after
// 500 passes without.
class CloseWhenActive : public CmObject
{
public:
    explicit CloseWhenActive(UWindow* dialog) : dialog_(dialog) {}
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("Idle") || posted)
            return 0;
        tookFocus = UDesktop::instance()->getActiveWindow() == dialog_;
        if (tookFocus || ++passes == 500) {
            posted = true;
            dialog_->postClose();
        }
        return 0;
    }
    bool tookFocus = false;
    bool posted = false;

private:
    UWindow* dialog_;
    int passes = 0;
};

class ModalDialogOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x11_.install("1024x768x24"));
        MsEventHandler::instance().setCommandLine("\"vorn\"");
        application_ = new UApplication(0);
        controller_ = application_->getOwnController();
        frame_ = MsEventHandler::instance().getFrameWindow();
        ASSERT_NE(frame_, nullptr);
        frame_->setSizeState(UWindow::kRestored);
        frame_->setFrame(URect(0, 0, 900, 700), true);
        frame_->open();
    }
    void TearDown() override
    {
        if (document_)
            document_->release();
        if (controller_)
            controller_->setApplicationActive(true);
        controller_ = nullptr;
        if (application_)
            application_->release();
    }
    // Handles the server's events until done answers true, for at most 3 s; whether it did.
    bool pumpUntil(const std::function<bool()>& done)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (std::chrono::steady_clock::now() < end) {
            x11_.display().processEvents(20);
            if (done())
                return true;
        }
        return false;
    }
    // The window that has the keyboard focus, as the server has it.
    Window serverFocus()
    {
        XSync(x11_.display().display(), False);
        Window focus = 0;
        int revert = 0;
        XGetInputFocus(x11_.server().connection(), &focus, &revert);
        return focus;
    }

    SettingsSandbox sandbox_;
    InstalledXServer x11_;
    UApplication* application_ = nullptr;
    UController* controller_ = nullptr; // the application's
    UWindow* frame_ = nullptr;
    UDocWindow* document_ = nullptr;
};

// Run at once, as an alert is, or shown first and active before its run, as a prompt is.
TEST_F(ModalDialogOnX11, TheFocusIsBackInTheDocumentWindowWhenTheDialogsRunEnds)
{
    document_ = new UDocWindow(URect(10, 20, 310, 220), UWindow::kResizable, ConstString("Song"));
    document_->addRef();
    ASSERT_TRUE(document_->open());
    OsWindow* native = document_->getNativeWindow();
    ASSERT_NE(native, nullptr);
    for (const bool shownFirst : {false, true}) {
        SCOPED_TRACE(shownFirst ? "shown first" : "run at once");
        native->setFocus();
        ASSERT_TRUE(pumpUntil([&] { return UDesktop::instance()->getActiveWindow() == document_; }));
        ASSERT_EQ(serverFocus(), Window(document_->getNativeHandle()));
        auto* dialog = new UModalDialog(URect(0, 0, 300, 100), 0, ConstString("Alert"));
        IPtr<UModalDialog> held(dialog);
        dialog->makeStandardLayout(UModalDialog::kActionTag, UModalDialog::kCancelTag, nullptr);
        if (shownFirst) {
            ASSERT_TRUE(dialog->show());
            ASSERT_TRUE(pumpUntil([&] { return UDesktop::instance()->getActiveWindow() == dialog; }));
        }
        CloseWhenActive closer(dialog);
        controller_->addIdleClient(&closer);
        EXPECT_EQ(dialog->runModal(), UWindow::kModalCancelled);
        controller_->removeIdleClient(&closer);
        ASSERT_TRUE(closer.tookFocus) << "the dialog had the focus";
        EXPECT_TRUE(pumpUntil([&] { return OsDisplay::instance().focusWindow() == native; }));
        EXPECT_EQ(serverFocus(), Window(document_->getNativeHandle()));
        EXPECT_EQ(UDesktop::instance()->getActiveWindow(), document_);
    }
}

} // namespace
} // namespace vorn
