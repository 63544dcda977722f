// Tests of the tip-id spy key: Alt+Control+F1 shows the id of the view under the pointer, makes
// one up in spy mode, offers to copy it, and does nothing outside spy mode.
#include "gui/app/utooltiphandler.h"

#include "collect/cmstring.h"
#include "gui/app/inputhookregistry.h"
#include "gui/app/udesktop.h"
#include "gui/app/ukeycode.h"
#include "gui/controls/ucontrol.h"
#include "gui/dialogs/tests/dialogtesting.h"
#include "gui/shell/ualertbox.h"
#include "gui/shell/umodaldialog.h"
#include "gui/values/uvalue.h"
#include "gui/view/clipboardshortcuts.h"
#include "storage/fnpath.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace vorn {
namespace {

using dialogtest::DialogTest;
using dialogtest::ScriptedDisplay;

// Both modifiers are combined as bits. Control with F1 alone is a different key and is not taken.
const UKeyCode kSpyKey(0, UKeyType::kF1, uint8_t(UModifier::kAlt | UModifier::kCtrl));

class TipSpyTest : public DialogTest
{
protected:
    TipSpyTest()
    {
        window_ = new UWindow(URect(100, 100, 400, 300), ConstString("spy"));
        named_ = new UView(URect(10, 10, 110, 110), ConstString("n"));
        named_->setTooltipExId(ConstString(u"Mixer/Fader"));
        window_->addView(named_);
        plain_ = new UView(URect(150, 10, 250, 110), ConstString("p"));
        window_->addView(plain_);
        // ASSERT macros return from the function and cannot be used in a constructor, so a failure
        // to open is only recorded here.
        EXPECT_TRUE(window_->open());
    }
    ~TipSpyTest() override
    {
        // The spy and its mode are static and outlive the test, so both are undone. The result is
        // ignored, since a test may have removed the spy already.
        UToolTipHandler::removeSpy();
        UToolTipHandler::setSpyMode(false);
        window_->close();
        window_->release();
    }
    void pointAt(int32_t x, int32_t y)
    {
        display().injectMouseMove(Point(100 + x, 100 + y));
        // The spy key takes its window from the desktop's hover window, so a pointer move is not
        // enough and the window is set by hand.
        UDesktop::instance()->setHoverWindow(window_);
    }
    // The next alert's message, answered with the button.
    void answerAlert(std::string& message, int32_t button)
    {
        // Must be queued before the key press, because the alert is answered while keyDown is
        // still running. message is captured by reference and has to outlive that call.
        then([&message, button] {
            auto* dialog = static_cast<UModalDialog*>(ScriptedDisplay::frontModal());
            // A failed assertion leaves only this step; message then stays empty and the caller's
            // comparison fails too.
            ASSERT_NE(dialog, nullptr);
            auto* alert = static_cast<UAlertController*>(toCmObject(dialog->getController()));
            String text;
            alert->getValue("message")->toString(text);
            message = text.text8();
            // Buttons count from 1, so button 2 has the tag kButton1Tag + 1. Setting its value to
            // 1 stands for the click.
            dialog->findControlByTag(UAlertController::kButton1Tag + button - 1)->getValue()->setInt(1, true);
        });
    }

    UWindow* window_ = nullptr;
    UView* named_ = nullptr;
    UView* plain_ = nullptr;
};

TEST_F(TipSpyTest, TheKeyShowsTheIdAndCopyPutsItOnTheClipboard)
{
    // The mode has to come first, as installSpy refuses outside spy mode.
    UToolTipHandler::setSpyMode(true);
    ASSERT_TRUE(UToolTipHandler::installSpy());
    pointAt(20, 20);
    std::string message;
    // Button 2 is the one that copies; the other tests answer with button 1.
    answerAlert(message, 2);
    EXPECT_TRUE(InputHookRegistry::instance().keyDown(kSpyKey));
    EXPECT_FALSE(display().exhausted);
    EXPECT_EQ(message, "TipExID: Mixer/Fader");
    CmObject* copied = getClipboardObject("CmString");
    ASSERT_NE(copied, nullptr);
    // The cast relies on the clipboard having been asked for this very type.
    EXPECT_EQ(String(ConstString(static_cast<CmString*>(copied)->text16())).text8(), std::string("Mixer/Fader"));
}

TEST_F(TipSpyTest, AViewWithoutIdOrCommandGetsNoTipEx)
{
    UToolTipHandler::setSpyMode(true);
    ASSERT_TRUE(UToolTipHandler::installSpy());
    pointAt(160, 20);
    std::string message;
    answerAlert(message, 1);
    EXPECT_TRUE(InputHookRegistry::instance().keyDown(kSpyKey));
    EXPECT_EQ(message, "No TipEx");
    // The key press leaves an attribute of this name on the view, so asking for an id can change
    // the view.
    EXPECT_TRUE(plain_->find(ConstString(u"NoTipExAutoAssign")) != nullptr) << "marked on the way";
}

TEST_F(TipSpyTest, OtherKeysNoWindowAndNoSpyModeDoNothing)
{
    // Spy mode is off here because nothing in this test has switched it on and the destructor
    // switches it off after each one.
    EXPECT_FALSE(UToolTipHandler::installSpy()) << "only in spy mode";
    pointAt(20, 20);
    EXPECT_FALSE(InputHookRegistry::instance().keyDown(kSpyKey));
    UToolTipHandler::setSpyMode(true);
    ASSERT_TRUE(UToolTipHandler::installSpy());
    EXPECT_FALSE(InputHookRegistry::instance().keyDown(UKeyCode(0, UKeyType::kF1, uint8_t(UModifier::kCtrl))));
    // The spy is installed and the key is right, so only the missing window can make the press go
    // unhandled.
    UDesktop::instance()->setHoverWindow(nullptr);
    EXPECT_FALSE(InputHookRegistry::instance().keyDown(kSpyKey)) << "no window under the pointer";
    // The result tells whether there was a spy to remove: true the first time, false the second.
    EXPECT_TRUE(UToolTipHandler::removeSpy());
    EXPECT_FALSE(UToolTipHandler::removeSpy());
}

TEST_F(TipSpyTest, AMarkerFileInOneOfTheFoldersSwitchesTheSpyOnWithItsKey)
{
    // mkdtemp writes the final name over the X characters, so this has to be a writable array.
    char pattern[] = "/tmp/vorn-tipexspy-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path base(pattern);
    std::filesystem::create_directories(base / "program");
    std::filesystem::create_directories(base / "settings");
    const FNPath program(ConstString((base / "program").c_str()), kFolder);
    const FNPath settings(ConstString((base / "settings").c_str()), kFolder);

    // A null folder in the list is skipped, and without a marker neither the mode nor the key is
    // switched on.
    EXPECT_FALSE(UToolTipHandler::startSpyWhenMarked({nullptr, &program, &settings}));
    EXPECT_FALSE(UToolTipHandler::isSpyMode());
    // Names that merely begin like the marker's do not count, be it a folder or a file.
    std::filesystem::create_directories(base / "program" / "tipexspy.d");
    std::ofstream(base / "settings" / "tipexspy.txt") << "a marker of another name";
    EXPECT_FALSE(UToolTipHandler::startSpyWhenMarked({&program, &settings}));

    // The file's presence is enough, as it is empty. The temporary stream closes at the end of the
    // statement, so the file is there for the next call.
    std::ofstream(base / "settings" / "tipexspy") << "";
    EXPECT_TRUE(UToolTipHandler::startSpyWhenMarked({nullptr, &program, &settings}));
    EXPECT_TRUE(UToolTipHandler::isSpyMode());
    pointAt(20, 20);
    std::string message;
    answerAlert(message, 1);
    // No installSpy call was made in this test, so the handled key shows that startSpyWhenMarked
    // installs the spy as well.
    EXPECT_TRUE(InputHookRegistry::instance().keyDown(kSpyKey)) << "the spy key is installed";
    EXPECT_EQ(message, "TipExID: Mixer/Fader");
    std::filesystem::remove_all(base);
}

} // namespace
} // namespace vorn
