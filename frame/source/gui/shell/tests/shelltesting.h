// Helpers of the application shell tests: a controller fixture that posts user input for the
// modal runs to dispatch, a controller object with scripted answers and a key recorder.
#pragma once

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/ucontroller.h"
#include "gui/app/ukeycode.h"
#include "gui/app/uwindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vorn::shelltest {

// Windows virtual keys the tests press.
constexpr uint8_t kVkTab = 0x09;
constexpr uint8_t kVkReturn = 0x0D;
constexpr uint8_t kVkEscape = 0x1B;

// Input posted here waits until a modal run (or another pump) dispatches it, in order.
class ShellTest : public controllertest::ControllerTest
{
protected:
    using controllertest::ControllerTest::ControllerTest;

    void pressKey(uint8_t virtualKey, char32_t character = 0)
    {
        display().postKey(virtualKey, true, character);
        display().postKey(virtualKey, false, character);
    }
    // A press and release of the primary button at the middle of the view (shown in a window).
    void click(UView* view)
    {
        UPoint centre(view->getWidth() / 2, view->getHeight() / 2);
        view->localToWindow(centre);
        const Point screen = view->getWindow()->clientToScreen(Point(centre.x, centre.y));
        display().postMouseMove(screen);
        display().postMouseButton(screen, OsButton::kLeft, true);
        display().postMouseButton(screen, OsButton::kLeft, false);
    }
};

// Records the ids of the messages it is sent and answers from a table (0 for ids not in it);
// a reaction runs before the answer.
class AnsweringController : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        const std::string id = message->getId().text8();
        ids.push_back(id);
        if (reaction)
            reaction(message);
        auto it = answers.find(id);
        return it == answers.end() ? 0 : it->second;
    }
    void onChanged(CmObject* changedObject, int32_t message) override
    {
        if (changed)
            changed(changedObject);
    }
    int count(const std::string& id) const { return int(std::count(ids.begin(), ids.end(), id)); }

    std::vector<std::string> ids;
    std::map<std::string, int64_t> answers;
    std::function<void(FMessage*)> reaction;
    std::function<void(CmObject*)> changed;
};

// A key hook that takes every key and records it.
class KeyRecorder final : public IKeyboardHook
{
public:
    tresult queryInterface(const uint8_t*, void** obj) override
    {
        *obj = nullptr;
        return kNoInterface;
    }
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }
    bool onKeyDown(const UKeyCode& key) override
    {
        downs.push_back(key);
        return true;
    }
    bool onKeyUp(const UKeyCode& key) override
    {
        ups.push_back(key);
        return true;
    }
    std::vector<UKeyCode> downs;
    std::vector<UKeyCode> ups;
};

} // namespace vorn::shelltest
