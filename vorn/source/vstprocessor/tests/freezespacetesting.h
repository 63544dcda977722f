// Test helpers of the freezes' disk-space check: the alerts a freeze shows, answered as the user
// would on a headless display, and a freeze run where the free space cannot hold it.
#pragma once

#include "vstprocessor/tests/channelgraphfixture.h"

#include "failingcalls.h"
#include "gui/dialogs/tests/dialogtesting.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <system_error>

namespace vorn::testing {

// A headless display that plays the user's answers whenever a modal loop waits, under an event
// loop and a controller of its own, with the settings in a folder of their own, for one scope.
class AnsweredAlerts
{
public:
    AnsweredAlerts()
        : previousDisplay_(OsDisplay::install(std::make_unique<dialogtest::ScriptedDisplay>())),
          previousLoop_(UEventLoop::install(std::make_unique<UEventLoop>())), controller_(std::make_unique<UController>())
    {
    }
    ~AnsweredAlerts()
    {
        controller_.reset();
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }
    AnsweredAlerts(const AnsweredAlerts&) = delete;
    AnsweredAlerts& operator=(const AnsweredAlerts&) = delete;

    // The next alert is answered with Return once it shows, its message kept in alerted.
    void answerNext()
    {
        alerted.clear();
        display().steps.push_back([this] { dialogtest::answerAlertWhenShown(display(), alerted); });
    }
    // Whether a modal window was left open until the display closed it.
    bool leftOpen() { return display().exhausted; }

    std::string alerted;

private:
    dialogtest::ScriptedDisplay& display() { return static_cast<dialogtest::ScriptedDisplay&>(OsDisplay::instance()); }

    SettingsSandbox sandbox_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    std::unique_ptr<UController> controller_;
};

// Seconds of stereo 32-bit frames at the channel rate twice as many as the free space of the
// folder's disk holds, and a minute: the free space moves while other programs write beside
// the test. 0 when the free space is not known.
inline double secondsBeyondTheFreeSpace(const std::string& folder)
{
    std::error_code error;
    const std::filesystem::space_info space = std::filesystem::space(folder, error);
    return error ? 0.0 : 2.0 * double(space.available) / (kChannelRate * 2 * 4) + 60.0;
}

// What a freeze the disk has no room for did.
struct FreezeWithoutRoom
{
    bool done = true;
    std::string alerted;
    bool alertLeftOpen = false;
    int64_t written = 0;
};

// Runs the freeze with the next alert answered and the writes below the folder given a megabyte
// of room, so that a freeze the check lets through fails there rather than filling the disk.
template <class Freeze>
FreezeWithoutRoom freezeWithoutRoom(const std::string& folder, Freeze freeze)
{
    FreezeWithoutRoom result;
    FailingCalls calls(folder);
    calls.setRoom(1 << 20);
    AnsweredAlerts alerts;
    alerts.answerNext();
    result.done = freeze();
    result.alerted = alerts.alerted;
    result.alertLeftOpen = alerts.leftOpen();
    result.written = calls.bytesWritten();
    return result;
}

} // namespace vorn::testing
