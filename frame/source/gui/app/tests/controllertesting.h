// Helpers of the controller tests: a headless display, a fresh event loop (optionally with a
// scripted clock and input) and a controller for one test, and objects that record messages.
#pragma once

#include "collect/fmessage.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ueventloop.h"
#include "gui/app/uwindow.h"
#include "gui/os/headlessbackend.h"
#include "gui/os/keytable.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace vorn::controllertest {

// An event loop whose clock and input the test writes: sleeping advances the clock, and the
// script runs on every yield pump with the current time.
class ScriptedLoop : public UEventLoop
{
public:
    uint32_t getTicks() override { return now; }
    void sleep(uint32_t milliseconds) override
    {
        slept.push_back(milliseconds);
        now += milliseconds;
    }
    void yieldPump() override
    {
        ++yieldPumps;
        if (script)
            script(now);
    }
    bool dispatchPending() override
    {
        ++dispatches;
        return false;
    }
    uint32_t getMouseButtons() override { return buttons; }
    uint32_t getModifierKeys() override { return modifiers; }
    Point getMousePosition() override { return mouse; }
    bool createMainWindow(int32_t) override { return allowMainWindow; }

    uint32_t now = 1000;
    std::vector<uint32_t> slept;
    int yieldPumps = 0;
    int dispatches = 0;
    uint32_t buttons = 0;
    uint32_t modifiers = 0;
    Point mouse;
    bool allowMainWindow = true;
    std::function<void(uint32_t now)> script;
};

// Holds exactly the modifier keys of the bits (1 Shift, 2 Alt, 4 Ctrl) on the display, as a
// user would: each key that changes goes down or up through the focus window, and the mouse
// events that follow carry the held keys.
inline void holdModifierKeys(HeadlessDisplay& display, uint32_t bits)
{
    struct Key
    {
        uint32_t bit;
        uint8_t virtualKey;
    };
    const Key keys[] = {{UModifier::kShift, OsVirtualKey::kShift},
                        {UModifier::kAlt, OsVirtualKey::kMenu},
                        {UModifier::kCtrl, OsVirtualKey::kControl}};
    for (const Key& key : keys) {
        const bool down = (bits & key.bit) != 0;
        if (display.isKeyHeld(key.virtualKey) != down)
            display.injectKey(key.virtualKey, down);
    }
}

// A headless display, the given loop and a controller, for one test; the settings folder lies
// in a temporary folder.
class ControllerTest : public ::testing::Test
{
protected:
    explicit ControllerTest(std::unique_ptr<UEventLoop> loop = std::make_unique<UEventLoop>())
        : previousDisplay_(OsDisplay::install(std::make_unique<HeadlessDisplay>())),
          previousLoop_(UEventLoop::install(std::move(loop))), controller_(std::make_unique<UController>())
    {
    }
    ~ControllerTest() override
    {
        controller_.reset();
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    UController& controller() { return *controller_; }
    // Runs the idle pass until done is set, at most 10 s; whether it was set.
    bool idleUntil(const std::atomic<bool>& done)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!done.load() && std::chrono::steady_clock::now() < deadline) {
            controller().idle(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return done.load();
    }
    HeadlessDisplay& display() { return static_cast<HeadlessDisplay&>(OsDisplay::instance()); }

    SettingsSandbox sandbox_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    std::unique_ptr<UController> controller_;
};

// A fixture whose loop is a ScriptedLoop.
class ScriptedControllerTest : public ControllerTest
{
protected:
    ScriptedControllerTest() : ControllerTest(std::make_unique<ScriptedLoop>()) {}
    ScriptedLoop& loop() { return static_cast<ScriptedLoop&>(UEventLoop::instance()); }
};

// A window that records the identifiers of the messages it is sent.
class RecordingWindow : public UWindow
{
public:
    using UWindow::UWindow;
    int64_t notify(FMessage* message) override
    {
        messages.push_back(message->getId().text8());
        return UWindow::notify(message);
    }
    std::vector<std::string> messages;
};

// Records the messages it is sent, with an optional reaction.
class Recorder : public CmObject
{
public:
    explicit Recorder(std::string name = "", std::vector<std::string>* log = nullptr) : name_(std::move(name)), log_(log) {}

    int64_t notify(FMessage* message) override
    {
        ids.push_back(message->getId().text8());
        ticks.push_back(message->getInt("CurrentTicks"));
        if (log_)
            log_->push_back(name_);
        if (reaction)
            reaction(message);
        return 1;
    }

    std::vector<std::string> ids;
    std::vector<int64_t> ticks;
    std::function<void(FMessage*)> reaction;

private:
    std::string name_;
    std::vector<std::string>* log_;
};

} // namespace vorn::controllertest
