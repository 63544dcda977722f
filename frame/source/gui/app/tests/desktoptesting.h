// Helpers of the desktop tests: a fresh process-wide desktop on a headless display, windows of
// chosen kinds and classes that record what reaches them, and a change listener.
#pragma once

#include "base/updatehandler.h"
#include "collect/fmessage.h"
#include "gui/app/udesktop.h"
#include "gui/app/uwindow.h"
#include "gui/view/tests/viewtesting.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace vorn::desktoptest {

// A window of a chosen kind and class name that records messages, mouse exits and focus losses,
// answers "ModelCompare" for its model, and can refuse to close.
class TestWindow : public UWindow
{
public:
    TestWindow(const URect& frame, int32_t kind, const char* className = "UWindow", CmObject* model = nullptr)
        : UWindow(frame, ConstString("test")), kind_(kind), className_(className), model_(model)
    {
    }

    int32_t getWindowKind() const override { return kind_; }
    const char* className() const override { return className_; }
    bool isTypeOf(const char* name, bool askBase = true) const override
    {
        return classNameIs(name, className_) || UWindow::isTypeOf(name, askBase);
    }
    int64_t notify(FMessage* message) override
    {
        messages.push_back(message->getId().text8());
        if (message->isId("ModelCompare") && model_) {
            if (message->getObject("Model") == model_)
                return 1;
            CmObject* list = message->getObject("Models");
            if (list && list->isTypeOf("CmContainer", true) && static_cast<CmContainer*>(list)->containsObject(model_))
                return 1;
            return 0;
        }
        if (onNotify)
            onNotify(message);
        return 0;
    }
    bool mouseExited(const UPoint& point) override
    {
        exits.push_back(point);
        return true;
    }
    void onFocusLost() override { ++focusLost; }
    bool close(bool byUser = false) override
    {
        ++closeCalls;
        if (refuseClose)
            return false;
        return UWindow::close(byUser);
    }

    std::vector<std::string> messages;
    std::vector<UPoint> exits;
    int focusLost = 0;
    int closeCalls = 0;
    bool refuseClose = false;
    std::function<void(FMessage*)> onNotify;

private:
    int32_t kind_;
    const char* className_;
    CmObject* model_;
};

// Records the messages an object announces to its dependents.
class ChangeRecorder : public FObject
{
public:
    void update(FUnknown* changedObject, int32_t message) override { messages.push_back(message); }
    std::vector<int32_t> messages;
};

// A headless display and a fresh process-wide desktop for each test, so that no state leaks from
// one test to the next. The windows a test opens it closes and releases itself.
class DesktopTest : public viewtest::HeadlessTest
{
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        // Dependents hear of changes only through the change hub, which the program always has.
        UpdateHandler::instance();
        if (UDesktop* old = UDesktop::peek())
            old->release();
        desktop = new UDesktop();
        ASSERT_EQ(UDesktop::peek(), desktop);
    }
    void TearDown() override
    {
        desktop->release();
        HeadlessTest::TearDown();
    }

    // An open window at (x, 0) of 100 x 80; released by the test.
    TestWindow* openWindow(int32_t x, int32_t kind, const char* className = "UWindow", CmObject* model = nullptr)
    {
        TestWindow* window = new TestWindow(URect(x, 0, x + 100, 80), kind, className, model);
        EXPECT_TRUE(window->open());
        return window;
    }
    static void closeAndRelease(std::initializer_list<UWindow*> windows)
    {
        for (UWindow* window : windows) {
            window->close();
            window->release();
        }
    }
    static std::string cursorOf(UWindow* window)
    {
        return static_cast<HeadlessWindow*>(window->getNativeWindow())->cursor();
    }

    UDesktop* desktop = nullptr;
};

} // namespace vorn::desktoptest
