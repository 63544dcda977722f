// Tests of the guard around one dispatch of the message loop: an exception raised in a handler
// is reported, the user is told, and the loop goes on handling input.
#include "gui/shell/mseventhandler.h"

#include "gui/app/crashreporter.h"
#include "gui/app/ucontroller.h"
#include "gui/app/uwindow.h"
#include "gui/shell/tests/shelltesting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace vorn {
namespace {

namespace fs = std::filesystem;

// Its presses read past the end of an empty vector: the standard library throws.
class ThrowingView : public UView
{
public:
    explicit ThrowingView(const URect& frame) : UView(frame, ConstString("throwing")) {}
    bool mouseDown(const UPoint&) override
    {
        ++presses;
        if (UController* controller = UController::instance())
            controller->setSuspended(true);
        return values.at(size_t(presses)) != 0;
    }
    std::vector<int> values;
    int presses = 0;
};

// The messages the guard shows, answered as told.
std::vector<std::u16string> gMessages;
bool gSuppress = false;
bool recordMessage(const char16_t* message)
{
    gMessages.emplace_back(message);
    return gSuppress;
}

// A window at screen (100, 200) with the throwing view, the crash handler installed with its
// reports in a temporary documents folder, and the recording alert.
class DispatchGuard : public shelltest::ShellTest
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/vorn-guard-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        folder_ = pattern;
        if (const char* previous = std::getenv("XDG_DOCUMENTS_DIR"))
            previousDocuments_ = previous;
        ::setenv("XDG_DOCUMENTS_DIR", folder_.c_str(), 1);
        CrashReporter::installCrashHandler();
        gMessages.clear();
        gSuppress = false;
        previousAlert_ = CrashReporter::setDispatchAlert(&recordMessage);
        window_ = new UWindow(URect(100, 200, 400, 400), 0, ConstString("guarded"));
        ASSERT_TRUE(window_->open());
        view_ = new ThrowingView(URect(10, 10, 110, 110));
        window_->addView(view_);
    }
    void TearDown() override
    {
        if (window_) {
            window_->close();
            window_->release();
        }
        CrashReporter::setDispatchAlert(previousAlert_);
        CrashReporter::removeCrashHandler();
        if (previousDocuments_.empty())
            ::unsetenv("XDG_DOCUMENTS_DIR");
        else
            ::setenv("XDG_DOCUMENTS_DIR", previousDocuments_.c_str(), 1);
        fs::remove_all(folder_);
    }

    // A press and release on the view, dispatched by the loop's guarded pump.
    void clickAndPump()
    {
        const Point at(100 + 50, 200 + 50);
        display().postMouseMove(at);
        display().postMouseButton(at, OsButton::kLeft, true);
        display().postMouseButton(at, OsButton::kLeft, false);
        for (int i = 0; i < 4 && display().hasPendingEvents(); ++i)
            EXPECT_TRUE(MsEventHandler::instance().pumpOne());
        EXPECT_FALSE(display().hasPendingEvents());
    }
    std::string reportText() const
    {
        std::ifstream in(CrashReporter::getReportPath(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }
    static size_t countOf(const std::string& text, const std::string& part)
    {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    std::string folder_;
    std::string previousDocuments_;
    CrashReporter::DispatchAlert previousAlert_ = nullptr;
    UWindow* window_ = nullptr;
    ThrowingView* view_ = nullptr;
};

std::u16string utf16(const char* text)
{
    String converted;
    converted.assignUtf8(text);
    return std::u16string(converted.text16());
}

} // namespace

// The report and the choice to suppress hold for the rest of the process: each of these runs in
// a child of its own, which names what it found wrong and ends with 1, else with 0.
TEST_F(DispatchGuard, AnExceptionIsReportedTheUserToldAndLaterInputHandledAgain)
{
    EXPECT_EXIT(
        {
            std::string wrong;
            auto check = [&wrong](bool ok, const char* what) {
                if (!ok)
                    wrong += std::string(what) + "\n";
            };
            clickAndPump();
            check(view_->presses == 1, "the press reached the view");
            check(gMessages.size() == 1, "one message");
            const std::u16string message = gMessages.empty() ? std::u16string() : gMessages[0];
            check(message.find(u"A serious problem has occurred: Please try to save your project under another name "
                               u"and then restart gui_tests. ") == 0,
                  "the message names the program");
            check(message.find(utf16(CrashReporter::getReportPath()) + u".\n\nClick 'OK' to be informed") !=
                      std::u16string::npos,
                  "the message names the report and offers the choice");
            check(CrashReporter::hasCrashed(), "crashed");
            const std::string report = reportText();
            check(countOf(report, "Exception code: E06D7363 vector::_M_range_check") == 1, "the report names the exception");
            check(report.find("Stack:") != std::string::npos, "the report has the stack");
            check(!controller().isIdleSuspended(), "the handler's suspension is cleared");
            check(!controller().isMousePressInProgress(), "the press in progress is cleared");
            // The loop goes on: the next click reaches the view again and is reported again.
            clickAndPump();
            check(view_->presses == 2, "the next press reached the view");
            check(gMessages.size() == 2, "a second message");
            check(countOf(reportText(), "Exception code: E06D7363") == 2, "a second report");
            std::fputs(wrong.c_str(), stderr);
            std::_Exit(wrong.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DispatchGuard, CancelSuppressesTheLaterMessagesAndReports)
{
    EXPECT_EXIT(
        {
            gSuppress = true;
            clickAndPump();
            clickAndPump();
            const bool ok = view_->presses == 2 && gMessages.size() == 1 &&
                            countOf(reportText(), "Exception code: E06D7363") == 1;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(DispatchGuard, TheShellsMessageOffersOkAndCancel)
{
    CrashReporter::DispatchAlert shell = previousAlert_;
    ASSERT_NE(shell, nullptr);
    pressKey(shelltest::kVkReturn);
    EXPECT_FALSE(shell(u"Failed.")) << "OK keeps the messages";
    EXPECT_FALSE(display().hasPendingEvents()) << "the box took the key";
    pressKey('C', U'c');
    EXPECT_TRUE(shell(u"Failed.")) << "Cancel suppresses them";
    EXPECT_FALSE(display().hasPendingEvents());
}

} // namespace vorn
