// Tests of running a skin template as a standard dialog: the template's buttons, title, help,
// size limits and window state, the default cancel button, and missing templates.
#include "gui/shell/umodaldialog.h"

#include "gui/app/udesktop.h"
#include "gui/controls/ucontrol.h"
#include "gui/shell/tests/shelltesting.h"
#include "gui/shell/ustandarddialog.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uidescription.h"
#include "gui/skin/uidescriptionparser.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/ftemplatenode.h"
#include "gui/skin/tests/descriptiontesting.h"
#include "gui/os/osregion.h"
#include "storage/fpath.h"
#include "collect/fattributevalue.h"
#include "gui/graphics/ucolor.h"
#include "gui/values/fcontroller.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace vorn {

namespace {

using shelltest::kVkEscape;
using shelltest::kVkReturn;
using shelltest::ShellTest;

// Each template varies a small set of attributes so that a failing test points at one of them.
// Clear and Opaque name the same scheme and have the same size and button, and differ only in the
// style attribute, so a difference in the colour test comes from noerase.
const char* const kSkin = R"(<skin>
<templates>
  <template name="AskName" title="Name It" size="0,0,220,60" buttons="ok|cancel" help="naming">
    <view name="field" size="10,10,100,20"/>
  </template>
  <template name="JustOk" size="0,0,100,40" buttons="ok"/>
  <template name="CancelFirst" size="0,0,220,60" buttons="ok|cancel|cancel-is-default"/>
  <template name="Limited" size="0,0,220,60" buttons="ok|cancel" sizelimit="150,90,400,300"
            style="dialogstyle|sizable"/>
  <template name="Clear" size="0,0,120,60" buttons="ok" scheme="TemplateDialogClear" style="dialogstyle|noerase"/>
  <template name="Opaque" size="0,0,120,60" buttons="ok" scheme="TemplateDialogClear"/>
</templates>
</skin>)";

// Hands every message to a reaction; the dialog under test is the window of "Window beginModal".
class ReactingController : public FController
{
public:
    // Calls onRun for the begin message alone and answers 0 for that message too, so the dialog
    // goes on as if nobody had reacted. The check of onRun matters because calling an empty
    // std::function throws.
    int64_t notify(FMessage* message) override
    {
        // The reaction runs from inside the modal run, the one moment at which a test can look at
        // the live dialog. A null object stays null through the cast and is caught by the
        // assertion in SetUp's reaction.
        if (message->isId("Window beginModal") && onRun)
            onRun(static_cast<UStandardDialog*>(message->getObject("UWindow")));
        return 0;
    }

    // Set by SetUp and empty before that.
    std::function<void(UStandardDialog*)> onRun;
};

// Written into the scheme by SetUp and expected back from the window. The test compares through
// getRGB on both sides, so it doesn't depend on how this number is laid out.
constexpr uint32_t kClearColour = 0x00FF00FF;

// The scheme the transparent templates name: a delegating scheme (so that the template's view
// takes it) over a plain scheme that holds the skin colours, made and registered once; the
// registry keeps them until exit. Answers the plain scheme, null when registering failed.
UScheme* clearSchemeColours()
{
    // A static local initialised by a lambda runs its body once per process, although SetUp calls
    // this function for each test. A failed registration is remembered too, and later calls answer
    // null again.
    static UScheme* const colours = [] {
        auto* plain = new UScheme();
        auto* scheme = new UDelegatingScheme(plain);
        // Gives up the creator's reference; the delegating scheme keeps the plain one alive from
        // here. The pointer that the function answers is therefore borrowed, and callers must not
        // release it.
        plain->release();
        const bool done = registerSchemeClass("TemplateDialogClear", scheme);
        scheme->release();
        // Without a registration nothing keeps the two schemes after the release above, so plain
        // must not be handed out then.
        return done ? plain : nullptr;
    }();
    return colours;
}

// A wizard of its own holding the test skin, so that the global one stays as it is.
class TemplateDialogTest : public ShellTest
{
protected:
    // The order matters: global wizard, remembered current wizard, own wizard, skin, then colour.
    // A failed ASSERT leaves SetUp at once and skips the test body, but TearDown still runs.
    void SetUp() override
    {
        // The global wizard first, so that the test's own does not become the current one.
        ASSERT_NE(UIWizard::getGlobal(), nullptr);
        // Remembered before the test's wizard exists, so that TearDown can show that making and
        // releasing it changed nothing.
        current_ = UIWizard::getCurrent();
        wizard_ = new UIWizard;
        UIDescriptionParser parser(kSkin, int32_t(std::strlen(kSkin)));
        ASSERT_TRUE(parser.parseDescription());
        UIDescription* description = parser.takeDescription(true);
        ASSERT_NE(description, nullptr);
        // The wizard has to take its own reference here, because the next line drops the test's.
        wizard_->setDescription(description);
        description->release();
        // Loading a skin may reset schemes: the colour goes in afterwards.
        UScheme* colours = clearSchemeColours();
        ASSERT_NE(colours, nullptr);
        // The colour goes into the plain scheme while the templates name the delegating one, so a
        // lookup must pass through the delegation to find it.
        colours->setSkinColor("windowTransparency", UColor(kClearColour));
        // Looks up seen at the time of the call, so a test may assign it after SetUp and replace
        // it between runs. An ASSERT in here leaves only the lambda: the dialog still runs and
        // ends by the key that was posted.
        controller_->onRun = [this](UStandardDialog* dialog) {
            ASSERT_NE(dialog, nullptr);
            // With false the type must match exactly; a class derived from UStandardDialog would
            // fail.
            ASSERT_TRUE(dialog->isTypeOf("UStandardDialog", false));
            seen(dialog);
        };
    }
    void TearDown() override
    {
        // Still null when SetUp stopped at its first assertion.
        if (wizard_) {
            wizard_->setDescription(nullptr);
            wizard_->release();
        }
        EXPECT_EQ(UIWizard::getCurrent(), current_);
    }

    // Runs the template modally and returns once the dialog has ended, so the key that ends it
    // must be posted before the call. True means confirmed; false means cancelled or that no
    // dialog was shown. The defaults leave title, style and window name to the template.
    bool run(const char* name, const char16_t* title = nullptr, uint32_t style = 0, const char* state = nullptr,
             int32_t index = 0)
    {
        return UModalDialog::runTemplate(name, static_cast<CmObject*>(controller_.get()), style, title, wizard_, state,
                                         index);
    }

    // Owned by the fixture and released in TearDown.
    UIWizard* wizard_ = nullptr;
    // Compared as an address only; no reference is held.
    UIWizard* current_ = nullptr;
    IPtr<ReactingController> controller_ = IPtr<ReactingController>::adopt(new ReactingController);
    // Does nothing by default, so the controller's reaction can call it without a check.
    std::function<void(UStandardDialog*)> seen = [](UStandardDialog*) {};
};

} // namespace

// False alone would also fit a cancelled dialog, so the flag shows that none reached its modal
// run. No key is posted: a dialog opened by mistake would find nothing to end it.
TEST_F(TemplateDialogTest, AMissingTemplateShowsNothing)
{
    bool shown = false;
    seen = [&shown](UStandardDialog*) { shown = true; };
    EXPECT_FALSE(run("NoSuchTemplate"));
    EXPECT_FALSE(run(nullptr));
    EXPECT_FALSE(shown);
}

TEST_F(TemplateDialogTest, TheTemplateGivesContentTitleHelpAndWindowState)
{
    std::string title;
    std::string help;
    std::string state;
    std::string content;
    bool hasCancel = false;
    // Copies the texts out while the dialog lives, since it is gone when run returns.
    seen = [&](UStandardDialog* dialog) {
        title = dialog->getTitle().text8();
        help = dialog->getHelpId().text8();
        state = dialog->getWindowName().text8();
        content = dialog->getContentView() ? dialog->getContentView()->getName().text8() : "";
        hasCancel = dialog->findControlByTag(UModalDialog::kCancelTag) != nullptr;
        ASSERT_EQ(dialog->getContentView()->countSubViews(), 1);
        EXPECT_EQ(std::string(static_cast<UView*>(dialog->getContentView()->getSubViews().at(0))->getName().text8()),
                  "field");
    };
    // Queued before the run; the modal loop then finds it and presses the default button.
    pressKey(kVkReturn);
    EXPECT_TRUE(run("AskName"));
    EXPECT_EQ(title, "Name It");
    EXPECT_EQ(help, "naming");
    EXPECT_EQ(state, "AskName");
    EXPECT_EQ(content, "AskName");
    EXPECT_TRUE(hasCancel);

    // The second run shows that a given title and state name win over the template's. The window
    // name is exactly "NameState", so the index 3 passed along does not appear in it.
    pressKey(kVkEscape);
    EXPECT_FALSE(run("AskName", u"Given", 0, "NameState", 3));
    EXPECT_EQ(title, "Given");
    EXPECT_EQ(state, "NameState");
}

// Escape is pressed on purpose: with no cancel button to stand for refusal, even that end answers
// true.
TEST_F(TemplateDialogTest, WithoutACancelButtonEveryEndConfirms)
{
    int32_t buttons = 0;
    seen = [&buttons](UStandardDialog* dialog) { buttons = int32_t(dialog->getBarButtons().size()); };
    pressKey(kVkEscape);
    EXPECT_TRUE(run("JustOk"));
    EXPECT_EQ(buttons, 1);
}

TEST_F(TemplateDialogTest, ADefaultCancelButtonStandsFirstAndTakesReturn)
{
    bool cancelIsFocus = false;
    bool cancelIsLeft = false;
    // Reads focus and positions at the start of the modal run, when the buttons are already laid
    // out.
    seen = [&](UStandardDialog* dialog) {
        UControl* ok = dialog->findControlByTag(UModalDialog::kActionTag);
        UControl* cancel = dialog->findControlByTag(UModalDialog::kCancelTag);
        ASSERT_NE(ok, nullptr);
        ASSERT_NE(cancel, nullptr);
        cancelIsFocus = dialog->getFocusControl() == cancel;
        cancelIsLeft = cancel->getFrameRect().right < ok->getFrameRect().left;
    };
    // The same key that confirms AskName cancels here, because the focus is on the cancel button.
    pressKey(kVkReturn);
    EXPECT_FALSE(run("CancelFirst"));
    EXPECT_TRUE(cancelIsFocus);
    EXPECT_TRUE(cancelIsLeft);
}

TEST_F(TemplateDialogTest, TheTemplatesSizeLimitsAndStyleApply)
{
    URect limits;
    uint32_t style = 0;
    seen = [&](UStandardDialog* dialog) {
        // The rectangle is not a position: left and top hold the least width and height, right and
        // bottom the greatest. The template's "150,90,400,300" thus allows widths from 150 to 400
        // and heights from 90 to 300.
        limits = dialog->getSizeLimits();
        style = dialog->getStyleFlags();
    };
    pressKey(kVkReturn);
    EXPECT_TRUE(run("Limited"));
    EXPECT_EQ(limits, URect(150, 90, 400, 300));
    EXPECT_NE(style & UWindow::kResizable, 0u) << "the template's style with style 0";

    pressKey(kVkReturn);
    // A style other than 0 replaces the template's instead of being added to it, so kResizable
    // disappears.
    EXPECT_TRUE(run("Limited", nullptr, UWindow::kFramed));
    EXPECT_EQ(style & UWindow::kResizable, 0u) << "a given style wins";
}

TEST_F(TemplateDialogTest, NoEraseWindowsTakeTheSchemesTransparencyColour)
{
    const struct
    {
        const char* name;
        bool transparent;
    } cases[] = {{"Clear", true}, {"Opaque", false}};
    for (const auto& c : cases) {
        bool found = false;
        uint32_t colour = 0;
        // Assigned anew in each round because it captures that round's locals by reference.
        seen = [&](UStandardDialog* dialog) {
            // Holds for both templates, which shows that the scheme alone does not bring the
            // attribute.
            EXPECT_EQ(dialog->getScheme(), UIWizard::findScheme("TemplateDialogClear")) << c.name;
            FStringIDAttribute* key = dialog->find(ConstString("transparencyColor"));
            CmObject* object = key ? key->getObject() : nullptr;
            found = object && object->isTypeOf("UColor", true);
            if (found)
                colour = static_cast<UColor*>(object)->getRGB();
        };
        pressKey(kVkReturn);
        EXPECT_TRUE(run(c.name)) << c.name;
        EXPECT_EQ(found, c.transparent) << c.name;
        // For Opaque the colour was never read and is still 0.
        if (c.transparent) {
            EXPECT_EQ(colour, UColor(kClearColour).getRGB());
        }
    }
}


namespace {

// A 40 x 30 picture of one colour whose top-left 10 x 10 pixels are the mask colour magenta.
IPtr<UDIBitmap> cornerCutPicture()
{
    IPtr<UDIBitmap> picture = solidPicture(40, 30, 0x336699);
    // Opaque magenta, matching the mask "#FF00FF" in the skin below. Point (2, 2) lies in this
    // square and (20, 20) outside it, which is what the shape test probes.
    for (int32_t y = 0; y < 10; ++y)
        for (int32_t x = 0; x < 10; ++x)
            picture->setPixel(Point(x, y), 0xFFFF00FF);
    return picture;
}

// Both bitmaps come from the same file and differ only in the mask, so a window cut for Masked but
// not for Unmasked is due to the mask.
const char* const kShapedSkin = R"(<skin>
<resources>
  <bitmap name="cut" path="cut.png" mask="#FF00FF"/>
  <bitmap name="plain" path="cut.png"/>
  <shape name="corner"><area bitmap="cut"/></shape>
</resources>
<templates>
  <template name="Shaped" shape="corner" size="0,0,40,30" buttons="ok"/>
  <template name="Masked" background="cut" buttons="ok"/>
  <template name="Unmasked" background="plain" buttons="ok"/>
</templates>
</skin>)";

} // namespace

TEST_F(TemplateDialogTest, TheTemplatesShapeOrItsMaskedBackgroundCutsTheDialogWindow)
{
    SkinFolder folder;
    IPtr<UDIBitmap> picture = cornerCutPicture();
    // The file must exist before the skin's bitmaps are loaded from the folder.
    folder.writePng("cut.png", *picture);
    UIDescriptionParser parser(kShapedSkin, int32_t(std::strlen(kShapedSkin)));
    ASSERT_TRUE(parser.parseDescription());
    UIDescription* description = folder.keep(parser.takeDescription(true));
    ASSERT_NE(description, nullptr);
    FPath path(String(u"skin.xml"), kFile);
    // Gives the skin a place in the folder, against which the relative "cut.png" can be found.
    description->setFileSystem(folder.files(), &path);
    // Takes the place of the skin that SetUp installed.
    wizard_->setDescription(description);

    struct Case
    {
        const char* name;
        bool shaped;
    };
    const Case cases[] = {{"Shaped", true}, {"Masked", true}, {"Unmasked", false}};
    for (const Case& c : cases) {
        IPlatformRegion* shape = nullptr;
        // The starting values make a missed reaction visible: middleShows would stay false and
        // fail.
        bool cornerShows = true;
        bool middleShows = false;
        seen = [&](UStandardDialog* dialog) {
            shape = dialog->getShape();
            // No native region means an uncut window, in which both points show.
            const OsRegion* native = dialog->getNativeWindow() ? dialog->getNativeWindow()->shape() : nullptr;
            cornerShows = !native || native->contains(Point(2, 2));
            middleShows = !native || native->contains(Point(20, 20));
        };
        pressKey(kVkReturn);
        EXPECT_TRUE(run(c.name)) << c.name;
        auto* node = static_cast<FTemplateNode*>(description->findTemplate(c.name));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(shape != nullptr, c.shaped) << c.name;
        // Compares addresses, so the window uses the template's own region. For Unmasked both
        // sides are null.
        EXPECT_EQ(shape, node->getWindowShape()) << c.name << ": the template's shape reaches the window";
        EXPECT_EQ(cornerShows, !c.shaped) << c.name << ": the masked corner is cut out";
        EXPECT_TRUE(middleShows) << c.name;
    }
    EXPECT_EQ(static_cast<FTemplateNode*>(description->findTemplate("Shaped"))->getWindowShape(),
              description->getShape("corner"))
        << "the shape resource is built once and kept";
    // Detaches the skin while the folder it reads from still exists; TearDown's second call with
    // null then changes nothing.
    wizard_->setDescription(nullptr);
}

} // namespace vorn
