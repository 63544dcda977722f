// Tests of the main frame window on a private X server: when the server goes, or another
// program destroys the frame, the main loop ends and the frame's placement is saved as on
// quitting.
#include "gui/shell/mseventhandler.h"

#include "storage/tests/settingssandbox.h"
#include "collect/fmessage.h"
#include "gui/app/tests/installedxserver.h"
#include "gui/app/uapplication.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <functional>
#include <memory>

namespace vorn {
namespace {

class CountingApplication : public UApplication
{
public:
    CountingApplication() : UApplication(0) {}
    bool canQuit(bool) override
    {
        ++quitQuestions;
        return true;
    }
    int quitQuestions = 0;
};

// Runs the action once on the third "Idle" message; stops the loop after about 20 s so that a
// loop that never ends fails instead of hanging.
class IdleAction : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("Idle"))
            return 0;
        ++passes;
        if (passes == 3)
            action();
        if (passes == 2000) {
            timedOut = true;
            MsEventHandler::instance().stopLoop();
        }
        return 0;
    }
    std::function<void()> action;
    int passes = 0;
    bool timedOut = false;
};

// A private server as the display, a settings folder of its own, an application and its
// controller with the frame window.
class FrameOnX11 : public ::testing::Test
{
protected:
    void SetUp() override
    {
        if (!PrivateXServer::isInstalled())
            GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_TRUE(x11_.install("640x480x24"));
        MsEventHandler::instance().setCommandLine("\"vorn\"");
        application_ = new CountingApplication();
        controller_ = application_->getOwnController();
        ASSERT_NE(MsEventHandler::instance().getFrameWindow(), nullptr);
    }

    void TearDown() override
    {
        if (controller_) {
            controller_->removeIdleClient(&idle_);
            controller_->setApplicationActive(true);
        }
        controller_ = nullptr;
        if (application_)
            application_->release();
    }

    // Runs the main loop with the action on its third idle pass; then the program ends.
    void runWith(std::function<void()> action)
    {
        idle_.action = std::move(action);
        controller_->addIdleClient(&idle_);
        controller_->runMainLoop(application_);
        EXPECT_FALSE(idle_.timedOut) << "the main loop ran on";
        controller_->removeIdleClient(&idle_);
        // The application's end ends its controller; the test reads what the application saw.
        controller_ = nullptr;
        quitQuestions_ = application_->quitQuestions;
        application_->release();
        application_ = nullptr;
    }

    bool frameFileExists() const { return std::filesystem::exists(sandbox_.settingsFile("Frame.xml")); }

    SettingsSandbox sandbox_;
    InstalledXServer x11_;
    CountingApplication* application_ = nullptr;
    UController* controller_ = nullptr; // the application's
    int quitQuestions_ = 0;
    IdleAction idle_;
};

// The server shut down (SIGTERM) or dying (SIGKILL).
class FrameOnEndingX11 : public FrameOnX11, public ::testing::WithParamInterface<int>
{
};

} // namespace

TEST_P(FrameOnEndingX11, TheMainLoopEndsAndThePlacementIsSavedAsOnQuitting)
{
    ASSERT_FALSE(frameFileExists());
    runWith([&] { x11_.server().stop(GetParam()); });
    EXPECT_TRUE(x11_.display().isConnectionLost());
    EXPECT_TRUE(frameFileExists());
}

INSTANTIATE_TEST_SUITE_P(Signals, FrameOnEndingX11, ::testing::Values(SIGTERM, SIGKILL));

TEST_F(FrameOnX11, AFrameDestroyedByAnotherProgramQuitsAsItsCloseBoxDoes)
{
    const Window frame = Window(MsEventHandler::instance().getFrameWindow()->getNativeHandle());
    runWith([&] {
        XDestroyWindow(x11_.server().connection(), frame);
        XSync(x11_.server().connection(), False);
    });
    EXPECT_EQ(quitQuestions_, 1);
    EXPECT_FALSE(x11_.display().isConnectionLost());
    EXPECT_TRUE(frameFileExists());
}

} // namespace vorn
