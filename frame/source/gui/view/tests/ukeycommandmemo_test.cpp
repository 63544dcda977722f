// Tests of the key-command memo: its caption and key text as drawn, the width it fits itself to,
// reading its command on attach, the click that opens the key-commands editor (directly or from
// inside a pop-up), the wheel, copies and the skin element.
#include "gui/view/ukeycommandmemo.h"

#include "collect/fmessage.h"
#include "collect/utranslator.h"
#include "gui/app/ucontroller.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/upopupwindow.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/menus/gaction.h"
#include "gui/menus/gcommand.h"
#include "gui/skin/tests/globalskintesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"

#include <algorithm>
#include <string>

namespace vorn {
namespace {

// The conversion changes a string in place, so it is done on a copy. A null result becomes an
// empty string, which keeps the comparisons below free of null pointers.
std::string text8(const ConstString& text)
{
    String copy(text);
    copy.toMultiByte();
    return copy.text8() ? std::string(copy.text8()) : std::string();
}

// Answers the editor's command and counts how often it was asked to run it.
class EditorOpener : public CmObject
{
public:
    // Takes part as a command handler and claims one command, File / Key Commands. A null message,
    // another message, a missing action or another command gets the answer 0 and leaves the count
    // alone.
    int64_t notify(FMessage* message) override
    {
        if (!message || !message->isId("Interpret"))
            return 0;
        auto* action = static_cast<GAction*>(message->getObject("Action"));
        if (!action || text8(action->getCategory()) != "File" || text8(action->getName()) != "Key Commands")
            return 0;
        ++opened;
        // The name is read while the command is being handled, so the memo must have set the
        // preselected command before it sends the request. Setting it afterwards would leave this
        // string empty or stale.
        preselected = text8(GCommand::preselectedCommand().getName());
        return 1;
    }
    int opened = 0;
    std::string preselected;
};

// The cases use two commands that differ in one thing: Keyed has Ctrl+M and Free has no key. A
// click goes from the memo through the command manager to opener_, which counts it and notes the
// preselected command. Drawing is checked by the darkest shade found in a range of columns, and
// widths are compared with text measured in the scheme's own fonts.
class KeyCommandMemoTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        controltest::ControlTest::SetUp();
        manager_ = GCommandManager::instance();
        ASSERT_NE(manager_, nullptr);
        UKeyCode key;
        key.character = u'M';
        key.modifiers = UModifier::kCtrl;
        manager_->addCommand("MemoTest", "Keyed", ConstString("Keyed"), UKeyCode());
        manager_->assignKey("MemoTest", "Keyed", key);
        manager_->addCommand("MemoTest", "Free", ConstString("Free"), UKeyCode());
        opener_ = IPtr<EditorOpener>::adopt(new EditorOpener);
        manager_->addCommandHandler(opener_);
        // The preselected command is shared by all cases. Clearing its name makes sure that a name
        // found later was set by the memo under test.
        GCommand::preselectedCommand().setName(ConstString(""));
        holdModifiers(0);
    }
    void TearDown() override
    {
        // The manager lives on after the case, so the handler has to be taken out before opener_
        // is released.
        manager_->removeCommandHandler(opener_);
        GCommand::preselectedCommand().setName(ConstString(""));
        controltest::ControlTest::TearDown();
    }
    // A memo of the command at (10, 10) of the window, attached.
    UKeyCommandMemo* showMemo(const char* name)
    {
        // The empty caption lets the memo make one from the command's category and name. The width
        // of 190 is just a starting size, since the memo fits itself to its text.
        auto* memo = new UKeyCommandMemo(URect(10, 10, 200, 30), "MemoTest", name, ConstString(""));
        show(memo);
        return memo;
    }
    // The darkest channel value among the memo's pixels in the columns [from, to), rows above
    // the underline.
    uint32_t darkest(UKeyCommandMemo* memo, int32_t from, int32_t to)
    {
        controller().flushDeferred();
        // Pending work has been flushed by now, so the pixels read below show the memo in its
        // settled state.
        window_->redraw();
        // Starts at the lightest value, which is also the answer when the range of columns is
        // empty.
        uint32_t result = 0xFF;
        for (int32_t y = 0; y < memo->getHeight() - 2; ++y)
            for (int32_t x = from; x < to; ++x) {
                // The point is converted from the memo's coordinates to the window's in place, so
                // a fresh one is needed for each pixel.
                UPoint at(x, y);
                memo->localToWindow(at);
                const uint32_t p = window_->getNativeWindow()->surface().pixelAt(at.x, at.y);
                // The smallest of the three channels counts as the pixel's shade. Black gives 0,
                // the grey 0xA0A0A0 gives 0xA0 and white gives 0xFF.
                result = std::min({result, (p >> 16) & 0xFFu, (p >> 8) & 0xFFu, p & 0xFFu});
            }
        return result;
    }
    // Measuring needs wide text, so a copy is converted first. The font is an index into the
    // default scheme: the cases use 1 for the caption and 6 for the key text.
    static int32_t widthIn(int32_t font, const String& text)
    {
        String wide(text);
        wide.toWideString();
        return getStringWidthWithFont(UDelegatingScheme::getDefaultScheme()->getFont(font), wide.text16());
    }

    GCommandManager* manager_ = nullptr;
    IPtr<EditorOpener> opener_;
};

TEST_F(KeyCommandMemoTest, TheCaptionIsTheCategoryAndNameAndTheWidthFitsCaptionAndKeys)
{
    UKeyCommandMemo* memo = showMemo("Keyed");
    ASSERT_NE(memo->getCommand(), nullptr);
    EXPECT_EQ(text8(memo->getCaption()), "MemoTest - Keyed");
    String keys;
    ASSERT_TRUE(memo->getKeyText(keys));
    // The fitted width is the caption, a gap of 20 and the key text. A caption of 90 and a key
    // text of 40 would give 150.
    EXPECT_EQ(memo->getWidth(), widthIn(1, String(memo->getCaption())) + 20 + widthIn(6, keys));

    UKeyCommandMemo* free = new UKeyCommandMemo(URect(10, 40, 200, 60), "MemoTest", "Free", ConstString(""));
    show(free);
    String none;
    // With no key assigned the call answers false, and the translated "Not Assigned" takes the
    // key's place in both the drawing and the width.
    EXPECT_FALSE(free->getKeyText(none));
    EXPECT_EQ(free->getWidth(), widthIn(1, String(free->getCaption())) + 20
                                    + widthIn(6, String(UTranslator::translateText(u"Not Assigned"))));
}

// The memo's colours are told apart by shade ranges and not exact values, because smoothed glyph
// edges blend with the background.
TEST_F(KeyCommandMemoTest, TheKeyIsDrawnInBlackAndNotAssignedInGreyOverTheGreyUnderline)
{
    struct Case
    {
        const char* command;
        bool black;
    };
    for (const Case& c : {Case{"Keyed", true}, Case{"Free", false}}) {
        SCOPED_TRACE(c.command);
        UKeyCommandMemo* memo = showMemo(c.command);
        const int32_t captionWidth = widthIn(1, String(memo->getCaption()));
        // The caption is black on the left; the right-hand text's darkest shade tells its colour.
        EXPECT_LT(darkest(memo, 0, captionWidth), 0x40u);
        // The search starts 10 into the gap of 20 between the two texts, so that no edge of the
        // black caption can be taken for the key text.
        const uint32_t keyShade = darkest(memo, captionWidth + 10, memo->getWidth());
        if (c.black)
            EXPECT_LT(keyShade, 0x40u);
        else {
            // The range leaves room for smoothing around a middle grey: it excludes the black of
            // an assigned key as well as a blank background.
            EXPECT_GE(keyShade, 0x70u);
            EXPECT_LT(keyShade, 0xC0u);
        }
        // The underline is the memo's bottom row, which darkest leaves out so that the line cannot
        // pass for text.
        EXPECT_EQ(pixelAt(memo, memo->getWidth() / 2, memo->getHeight() - 1), 0xA0A0A0u);
        // Both rounds put their memo in the same place, so the first must go before the second is
        // drawn. Removal leaves the reference with the case, which then releases it.
        window_->removeView(memo);
        memo->release();
    }
}

TEST_F(KeyCommandMemoTest, AttachingReadsTheCommandFromTheViewAttributesAndKeepsAGivenCaption)
{
    auto* memo = new UKeyCommandMemo(URect(10, 10, 200, 30), ConstString(""));
    memo->setString8("commandCategory", "MemoTest", true);
    memo->setString8("commandName", "Free", true);
    // The attributes alone do nothing yet. The command is looked up when the memo is attached to
    // the window.
    EXPECT_EQ(memo->getCommand(), nullptr);
    show(memo);
    EXPECT_EQ(memo->getCommand(), manager_->findCommand("MemoTest", "Free"));
    EXPECT_EQ(text8(memo->getCaption()), "MemoTest - Free");

    auto* captioned = new UKeyCommandMemo(URect(10, 40, 200, 60), ConstString(""));
    captioned->setString8("commandCategory", "MemoTest", true);
    captioned->setString8("commandName", "Keyed", true);
    // A caption set before attaching wins: the lookup still finds the command but must not replace
    // the text.
    captioned->setCaption(ConstString("Own"));
    show(captioned);
    EXPECT_EQ(captioned->getCommand(), manager_->findCommand("MemoTest", "Keyed"));
    EXPECT_EQ(text8(captioned->getCaption()), "Own");
}

TEST_F(KeyCommandMemoTest, AnUnknownCommandShowsNoCaptionAndIgnoresClicks)
{
    auto* memo = new UKeyCommandMemo(URect(10, 10, 200, 30), ConstString(""));
    memo->setString8("commandCategory", "MemoTest", true);
    memo->setString8("commandName", "Missing", true);
    show(memo);
    EXPECT_EQ(memo->getCommand(), nullptr);
    EXPECT_TRUE(memo->getCaption().isEmpty());
    // No caption is drawn, so the left columns stay close to white, while the grey text on the
    // right is still there.
    EXPECT_GE(darkest(memo, 0, 10), 0xF0u);
    const uint32_t shade = darkest(memo, 20, memo->getWidth());
    EXPECT_GE(shade, 0x70u);
    EXPECT_LT(shade, 0xC0u);
    // A memo without a key normally opens the editor on a plain click, as the Free command does,
    // so a count of 0 here comes from the missing command.
    press(memo, UPoint(5, 5));
    EXPECT_EQ(opener_->opened, 0);
}

// A command without a key opens the editor on a plain click. One that has a key needs Shift, Alt
// or Ctrl held, so that a stray click does not lead to the editor.
TEST_F(KeyCommandMemoTest, AClickOpensTheEditorOnTheCommandUnlessItHasAKeyAndNoModifierIsHeld)
{
    struct Case
    {
        const char* command;
        uint32_t modifiers;
        bool opens;
    };
    const Case cases[] = {
        {"Free", 0, true},
        {"Keyed", 0, false},
        {"Keyed", UModifier::kShift, true},
        {"Keyed", UModifier::kAlt, true},
        {"Keyed", UModifier::kCtrl, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.command) + " " + std::to_string(c.modifiers));
        UKeyCommandMemo* memo = showMemo(c.command);
        opener_->opened = 0;
        opener_->preselected.clear();
        holdModifiers(c.modifiers);
        press(memo, UPoint(5, 5));
        // The modifiers are released before the checks, so the next round starts with none held
        // whatever the outcome.
        holdModifiers(0);
        EXPECT_EQ(opener_->opened, c.opens ? 1 : 0);
        EXPECT_EQ(opener_->preselected, c.opens ? c.command : "");
        window_->removeView(memo);
        memo->release();
        // Without this the name left by one round could pass for a preselection made in the next.
        GCommand::preselectedCommand().setName(ConstString(""));
    }
}

// The click does two things at different times: it closes the pop-up at once, and it posts the
// request for the editor, which runs when deferred work is flushed. The count of 0 between the two
// shows that the editor does not open from inside the mouse call.
TEST_F(KeyCommandMemoTest, InsideAPopupTheEditorOpensOnlyOnceThePostedRequestIsDelivered)
{
    IPtr<UPopupWindow> popup =
        IPtr<UPopupWindow>::adopt(new UPopupWindow(URect(300, 300, 600, 400), 0, ConstString("pop")));
    auto* memo = new UKeyCommandMemo(URect(10, 10, 200, 30), "MemoTest", "Free", ConstString(""));
    popup->addView(memo);
    ASSERT_TRUE(popup->open());
    EXPECT_TRUE(memo->mouseDown(UPoint(5, 5)));
    EXPECT_FALSE(popup->isOpen());
    EXPECT_EQ(opener_->opened, 0);
    controller().flushDeferred();
    EXPECT_EQ(opener_->opened, 1);
    EXPECT_EQ(opener_->preselected, "Free");
}

TEST_F(KeyCommandMemoTest, TheWheelChangesNothingAndACopyKeepsCommandAndCaption)
{
    UKeyCommandMemo* memo = showMemo("Free");
    const int32_t before = memo->getInt();
    FMessage wheel("Wheel");
    EXPECT_EQ(memo->notify(&wheel), 0);
    EXPECT_EQ(memo->getInt(), before);
    IPtr<UKeyCommandMemo> copy = IPtr<UKeyCommandMemo>::adopt(static_cast<UKeyCommandMemo*>(memo->clone()));
    EXPECT_EQ(copy->getCommand(), memo->getCommand());
    EXPECT_EQ(text8(copy->getCaption()), "MemoTest - Free");
    EXPECT_STREQ(copy->className(), "UKeyCommandMemo");
    EXPECT_TRUE(copy->isA("UKeyCommandMemo"));
    EXPECT_TRUE(copy->isTypeOf("UControl", true));
    // With false only the object's own class is compared, so the base class UControl no longer
    // matches. With true the base classes count too.
    EXPECT_FALSE(copy->isTypeOf("UControl", false));
}

// The size attribute is left, top, width and height: 10,20,140,20 gives a bottom edge of 20 + 20 =
// 40. The right edge is not checked, because the memo fits its width to its text.
TEST_F(KeyCommandMemoTest, TheSkinElementBuildsAMemoWithItsRectangle)
{
    const char* skin = R"(<skin><templates><template name="MemoHost" size="0,0,300,100">
  <keycommandmemo size="10,20,140,20" command="MemoTest|Keyed"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("MemoHost", nullptr));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_NE(built, nullptr);
    ASSERT_TRUE(built->isTypeOf("UKeyCommandMemo", true));
    EXPECT_EQ(built->getFrameRect().left, 10);
    EXPECT_EQ(built->getFrameRect().top, 20);
    EXPECT_EQ(built->getFrameRect().bottom, 40);
    auto* memo = static_cast<UKeyCommandMemo*>(built);
    // The window takes over one reference to the view it shows, so another is added to leave top
    // with its own.
    top->addRef();
    show(top);
    EXPECT_EQ(memo->getCommand(), manager_->findCommand("MemoTest", "Keyed"));
    EXPECT_EQ(text8(memo->getCaption()), "MemoTest - Keyed");
}

// A memo a skin puts at the right end of the coordinate range fits its text with its right edge
// held at that end.
TEST_F(KeyCommandMemoTest, AMemoAtTheEndOfTheCoordinateRangeEndsThere)
{
    // The left edge 2147483600 plus the width 40 gives 2147483640, only 7 short of INT32_MAX. The
    // fitted text needs more than the 47 units that are left, so adding its width to the left edge
    // would overflow.
    const char* skin = R"(<skin><templates><template name="FarMemoHost" size="0,0,300,100">
  <keycommandmemo size="2147483600,20,40,20" command="MemoTest|Keyed"/>
</template></templates></skin>)";
    GlobalSkin global(skin);
    ASSERT_TRUE(global.installed());
    IPtr<UView> top = IPtr<UView>::adopt(UIWizard::getGlobal()->createView("FarMemoHost", nullptr));
    ASSERT_TRUE(top);
    UView* built = top->getFirstSubView();
    ASSERT_NE(built, nullptr);
    ASSERT_TRUE(built->isTypeOf("UKeyCommandMemo", true));
    top->addRef();
    show(top);
    EXPECT_EQ(text8(static_cast<UKeyCommandMemo*>(built)->getCaption()), "MemoTest - Keyed");
    EXPECT_EQ(built->getFrameRect().left, 2147483600);
    // The left edge stays where the skin put it and the right edge stops at the largest
    // coordinate, which leaves the memo 47 wide.
    EXPECT_EQ(built->getFrameRect().right, INT32_MAX);
}

} // namespace
} // namespace vorn
