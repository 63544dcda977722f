// Helpers of the common-dialog tests: a headless display that plays a user's script whenever a
// modal loop waits for input, a controller, a temporary folder and the user defaults the dialogs
// keep, reset for each test.
#pragma once

#include "gui/app/ucontroller.h"
#include "gui/app/udesktop.h"
#include "gui/app/ueventloop.h"
#include "collect/cmarray.h"
#include "gui/app/uwindow.h"
#include "gui/os/headlessbackend.h"
#include "gui/shell/ualertbox.h"
#include "gui/values/uvalue.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/tests/filetesting.h"
#include "storage/tests/settingssandbox.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <sys/stat.h>

namespace vorn::dialogtest {

namespace key {
constexpr uint8_t kBack = 0x08;
constexpr uint8_t kTab = 0x09;
constexpr uint8_t kReturn = 0x0D;
constexpr uint8_t kShift = 0x10;
constexpr uint8_t kControl = 0x11;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kUp = 0x26;
constexpr uint8_t kDown = 0x28;
constexpr uint8_t kF4 = 0x73;
} // namespace key

// Each step runs when a loop asks for events and none wait: one step per idle turn, so that a
// step sees the dialog as the previous one left it. When the steps are used up and a modal
// window is still open after many turns, the front one is closed through its close box and
// exhausted is set (a test that ends so has failed).
class ScriptedDisplay : public HeadlessDisplay
{
public:
    using Step = std::function<void()>;

    // With screen set, the display stands for one a user sits at: code that asks only where
    // someone can answer asks here too.
    bool isHeadless() const override { return !screen; }

    bool processEvents(int32_t timeoutMs) override
    {
        if (!hasPendingEvents()) {
            if (!steps.empty()) {
                Step step = std::move(steps.front());
                steps.pop_front();
                step();
            } else if (++idleTurns > 1000) {
                idleTurns = 0;
                exhausted = true;
                if (UWindow* window = frontModal())
                    injectCloseRequest(*window->getNativeWindow());
            }
        }
        return HeadlessDisplay::processEvents(timeoutMs);
    }

    // The front modal window (kind 2), or null.
    static UWindow* frontModal()
    {
        UDesktop* desktop = UDesktop::peek();
        return desktop ? desktop->findWindowByType(2) : nullptr;
    }

    void clickAt(UWindow* window, Point client, uint32_t button = OsButton::kLeft)
    {
        const Point screen = window->clientToScreen(client);
        injectMouseMove(screen);
        injectMouseButton(screen, button, true);
        injectMouseButton(screen, button, false);
    }
    void typeKey(uint8_t virtualKey, char32_t character = 0)
    {
        injectKey(virtualKey, true, character);
        injectKey(virtualKey, false, 0);
    }
    // Letters, digits, blanks and the punctuation of path names, as the keys that type them.
    void typeText(const std::string& text)
    {
        for (char c : text) {
            uint8_t virtualKey = 0xBA;
            if (c >= 'a' && c <= 'z')
                virtualKey = uint8_t(c - 'a' + 'A');
            else if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ')
                virtualKey = uint8_t(c);
            else if (c == '.')
                virtualKey = 0xBE;
            else if (c == '-' || c == '_')
                virtualKey = 0xBD;
            else if (c == '/')
                virtualKey = 0xBF;
            typeKey(virtualKey, char32_t(c));
        }
    }

    std::deque<Step> steps;
    bool screen = false;
    int idleTurns = 0;
    bool exhausted = false;
};

// A scripted display whose button follows the mouse while it is held: a press's release comes
// the first time a control that tracks the mouse waits for events, as a user lets go of it.
class TrackingDisplay : public ScriptedDisplay
{
public:
    bool yieldEvents() override
    {
        if (releaseAt) {
            const Point at = *releaseAt;
            releaseAt.reset();
            injectMouseButton(at, OsButton::kLeft, false);
        }
        return ScriptedDisplay::yieldEvents();
    }
    // Moves to the point and presses; the release follows while the control tracks the mouse,
    // or at once when it does not.
    void press(const Point& at)
    {
        releaseAt = at;
        injectMouseMove(at);
        injectMouseButton(at, OsButton::kLeft, true);
        if (releaseAt) {
            releaseAt.reset();
            injectMouseButton(at, OsButton::kLeft, false);
        }
    }

    std::optional<Point> releaseAt;
};

// The front modal dialog's view of the class (or derived) with the name; null when the dialog or
// the view is missing.
template <class View>
View* namedView(const char* className, const char* name)
{
    UWindow* window = ScriptedDisplay::frontModal();
    if (!window)
        return nullptr;
    CmArray views;
    window->collectSubViewsOfType(className, views, true);
    for (int32_t i = 0; i < views.count(); ++i) {
        auto* view = static_cast<View*>(views.at(i));
        String text(view->getName());
        text.toMultiByte(65001);
        if (text.text8() && std::string(text.text8()) == name)
            return view;
    }
    return nullptr;
}

// The message of the alert box in front, which is then answered with Return; empty (and nothing
// typed) when no alert box is in front.
inline std::string answerAlert(ScriptedDisplay& display)
{
    UWindow* alert = ScriptedDisplay::frontModal();
    auto* shown = alert ? static_cast<CmObject*>(alert->getController()) : nullptr;
    if (!shown || !shown->isTypeOf("UAlertController", true))
        return {};
    String text;
    static_cast<UAlertController*>(shown)->getValue("message")->toString(text);
    display.typeKey(key::kReturn);
    return text.text8();
}

// Answers the alert box in front as answerAlert does, its message kept in alerted; while none is
// in front, tries again at the next turns of the script, a thousand at most.
inline void answerAlertWhenShown(ScriptedDisplay& display, std::string& alerted, int32_t turns = 0)
{
    if (!ScriptedDisplay::frontModal()) {
        if (turns < 1000)
            display.steps.push_front(
                [&display, &alerted, turns] { answerAlertWhenShown(display, alerted, turns + 1); });
        return;
    }
    alerted = answerAlert(display);
}

// A click at the middle of the view, as the user's mouse gives it.
inline void clickMiddle(TrackingDisplay& display, UView* view)
{
    const URect size = view->getSizeRect();
    UPoint middle((size.left + size.right) / 2, (size.top + size.bottom) / 2);
    view->localToWindow(middle);
    display.press(view->getWindow()->clientToScreen(Point(middle.x, middle.y)));
}

// A scripted headless display, an event loop and a controller for one test, the settings in a
// temporary folder, and a second temporary folder for the files the dialogs show. The dialog
// positions and the default paths of the extensions used here are cleared before and after.
class DialogTest : public ::testing::Test
{
protected:
    DialogTest()
        : previousDisplay_(OsDisplay::install(std::make_unique<ScriptedDisplay>())),
          previousLoop_(UEventLoop::install(std::make_unique<UEventLoop>())), controller_(std::make_unique<UController>())
    {
        clearDefaults();
    }
    ~DialogTest() override
    {
        clearDefaults();
        controller_.reset();
        UEventLoop::install(std::move(previousLoop_));
        OsDisplay::install(std::move(previousDisplay_));
    }

    static void clearDefaults()
    {
        FDefaultPool& pool = FDefaultPool::instance();
        for (const char* section : {"UFileSelector", "UColorSelector"})
            if (FDefaults* defaults = pool.getSection(section, 0, false))
                defaults->removeKey("Location");
        if (FDefaults* paths = pool.getSection("Default Paths", 0, false)) {
            for (const char* key : {"wav", "tst", "mid", "Default Path for \".tst\" Files",
                                    "Default Path for \".wav\" Files", "Default Path for \".mid\" Files"})
                paths->removeKey(key);
        }
    }

    ScriptedDisplay& display() { return static_cast<ScriptedDisplay&>(OsDisplay::instance()); }
    // Adds a step to the user's script.
    void then(ScriptedDisplay::Step step) { display().steps.push_back(std::move(step)); }
    // Makes a read-only file of the content in the files' folder and adds the steps of a user
    // who types its path into the file dialog in front, confirms it and answers the two alerts
    // that follow: whether to replace the file, then the outcome; their messages go to asked
    // and told.
    void thenSaveOverReadOnlyFile(const std::string& name, const std::string& content, std::string& asked,
                                  std::string& told)
    {
        temp_.write(name, content);
        ASSERT_EQ(::chmod(temp_.native(name).c_str(), 0444), 0);
        then([this, name] {
            ASSERT_NE(ScriptedDisplay::frontModal(), nullptr) << "the file dialog";
            display().typeText(temp_.native(name));
        });
        then([this] { display().typeKey(key::kReturn); });
        then([this, &asked] { asked = answerAlert(display()); });
        then([this, &told] { told = answerAlert(display()); });
    }
    // After those steps ran: no dialog was left open, the user was asked whether to replace the
    // file, then told the message with the reason of a read-only file, which kept its content.
    void expectReadOnlyFileKept(const std::string& name, const std::string& content, const std::string& asked,
                                const std::string& told, const std::string& message)
    {
        EXPECT_FALSE(display().exhausted);
        EXPECT_EQ(asked, "Do you want to replace " + name + "?");
        String reason;
        FNFileSystem::describeFileError(EROFS, reason);
        EXPECT_EQ(told, message + "\n" + reason.text8());
        EXPECT_EQ(temp_.read(name), content);
    }

    SettingsSandbox sandbox_;
    TempFolder temp_;
    std::unique_ptr<OsDisplay> previousDisplay_;
    std::unique_ptr<UEventLoop> previousLoop_;
    std::unique_ptr<UController> controller_;
};

} // namespace vorn::dialogtest
