// A test helper: the alerts a freeze shows, answered as the user would, on a headless display.
#pragma once

#include "gui/dialogs/tests/dialogtesting.h"

#include <memory>
#include <string>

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

} // namespace vorn::testing
