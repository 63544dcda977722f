// Tests of help buttons and help switches as a user clicks them: the help page they open, the
// window's locator they set for F1, and the skin element "helpbutton".
#include "gui/controls/uhelpbutton.h"

#include "gui/app/uwindow.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/dialogs/tests/openertesting.h"
#include "gui/dialogs/uonlinehelp.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/skin/uiwizard.h"

#include <cstring>
#include <string>
#include <vector>

namespace vorn {
namespace {

// Builds a small help folder on disk and loads its map before a test makes a control. The window
// is created closed; show() opens it with the first view, so a test can set the window's help id
// beforehand.
class HelpButtonTest : public openertest::OpenerTest
{
protected:
    HelpButtonTest()
    {
        temp_.makeFolder("Help");
        // Each line of the map leads from a locator to a page, and the heading names the folder
        // the pages are in: "mixer" leads to Help/manual/mixer.htm.
        temp_.write("Help/help map.txt", "<manual>\nmixer: mixer.htm\nwindow: window.htm\n");
        temp_.makeFolder("Help/manual");
        for (const char* page : {"mixer.htm", "window.htm"})
            temp_.write(std::string("Help/manual/") + page, "<html></html>");
        UOnlineHelp::loadHelpMap(*temp_.folder("Help"));
        window_ = IPtr<UWindow>::adopt(new UWindow(URect(100, 100, 400, 300), ConstString("help")));
    }
    ~HelpButtonTest() override
    {
        // A test that never calls show() leaves the window closed, so there is nothing to close
        // then.
        if (window_->isOpen())
            window_->close();
        // The help is one instance for the whole process. Left in place, it would carry this
        // test's map and folder into the next test.
        UOnlineHelp::releaseInstance();
    }
    void show(UView* view)
    {
        window_->addView(view);
        if (!window_->isOpen()) {
            // A failed ASSERT returns from show() only; the test that called it goes on.
            ASSERT_TRUE(window_->open());
        }
    }
    // Clicks the middle of the control.
    void press(UView* view)
    {
        // The display takes screen positions, so the control's middle goes from view to window to
        // screen coordinates. The mouse is moved there before the button goes down, and the
        // deferred work is run so that the result of the click can be checked.
        UPoint centre(view->getWidth() / 2, view->getHeight() / 2);
        view->localToWindow(centre);
        const Point screen = window_->clientToScreen(Point(centre.x, centre.y));
        display().injectMouseMove(screen);
        display().injectMouseButton(screen, OsButton::kLeft, true);
        display().injectMouseButton(screen, OsButton::kLeft, false);
        controller().flushDeferred();
    }
    std::string page(const std::string& name) const { return "file://" + temp_.native("Help/manual/" + name); }

    IPtr<UWindow> window_;
};

TEST_F(HelpButtonTest, AButtonGivesTheWindowItsLocatorAndAPressOpensItsPage)
{
    // A null title gives the button the default "Help". The locator reaches the window as soon as
    // the button is added, before any press.
    auto* button = new UHelpButton(URect(10, 10, 90, 30), nullptr, ConstString("mixer"));
    EXPECT_EQ(std::string(button->getName().text8()), "Help");
    show(button);
    EXPECT_EQ(std::string(window_->getHelpId().text8()), "mixer");
    press(button);
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{page("mixer.htm")}}));
}

TEST_F(HelpButtonTest, AButtonWithoutLocatorShowsTheWindowsHelp)
{
    // Set before the button is added, so that an empty locator overwriting it would be noticed.
    window_->setHelpId(ConstString("window"));
    auto* button = new UHelpButton(URect(10, 10, 90, 30), u"?", ConstString(""));
    EXPECT_EQ(std::string(button->getName().text8()), "?");
    show(button);
    EXPECT_EQ(std::string(window_->getHelpId().text8()), "window") << "an empty locator is not given";
    press(button);
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{page("window.htm")}}));
    // A locator set on a button already in the window is passed on at once, without adding the
    // button again.
    button->setHelpLocator(ConstString("mixer"));
    EXPECT_EQ(std::string(window_->getHelpId().text8()), "mixer");
}

TEST_F(HelpButtonTest, ASwitchGivesItsLocatorEvenWhenEmptyAndOpensItsPage)
{
    window_->setHelpId(ConstString("window"));
    auto* empty = new UHelpSwitch(URect(10, 40, 30, 60), ConstString(""), nullptr);
    // Unlike a button, a switch passes on an empty locator too and so clears the window's help id.
    show(empty);
    EXPECT_TRUE(window_->getHelpId().isEmpty());
    auto* help = new UHelpSwitch(URect(40, 40, 60, 60), ConstString("mixer"), nullptr);
    show(help);
    EXPECT_EQ(std::string(window_->getHelpId().text8()), "mixer");
    // An empty locator and the release of the switch open nothing: the one page comes last.
    empty->getValue()->editInt(1);
    help->getValue()->editInt(1);
    help->getValue()->editInt(0);
    controller().flushDeferred();
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{page("mixer.htm")}}));
}

TEST_F(HelpButtonTest, WithoutTheHelpAPressDoesNothing)
{
    UOnlineHelp::releaseInstance();
    auto* button = new UHelpButton(URect(10, 10, 90, 30), nullptr, ConstString("mixer"));
    show(button);
    press(button);
    // With the help back, a press opens the one page.
    UOnlineHelp::loadHelpMap(*temp_.folder("Help"));
    // The same button works once the help is loaded again, so it looks for the help at the press
    // and not when it is built. Had the first press opened a page, there would be two starts.
    press(button);
    EXPECT_EQ(starts(1), (std::vector<std::vector<std::string>>{{page("mixer.htm")}}));
}

TEST_F(HelpButtonTest, TheSkinElementBuildsAHelpButtonWithItsLocator)
{
    const char* skin = R"(<skin><templates><template name="HelpHost" size="0,0,200,100">
  <helpbutton title="Manual" locator="mixer" size="10,10,80,20"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("HelpHost", nullptr));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_NE(built, nullptr);
    // Checked before the cast below, which does no check of its own.
    ASSERT_TRUE(built->isTypeOf("UHelpButton", true));
    auto* button = static_cast<UHelpButton*>(built);
    EXPECT_EQ(std::string(button->getHelpLocator().text8()), "mixer");
    EXPECT_EQ(std::string(button->getName().text8()), "Manual");
}

} // namespace
} // namespace vorn
