// Tests of the text switches: the title drawn in its colour or the disabled one, sizing to the
// title by the attach bits, a new title with "autowidth", the in-place rename, and the title in
// the bitmap font of the state.
#include "gui/controls/utextswitch.h"

#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ubitmapfont.h"
#include "gui/controls/utextedit.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {

namespace {

using controltest::ControlTest;

// Adds to the control fixture what title tests need: counting exact pixels of a colour in a view,
// and a switch whose in-place editor is already open.
class TextSwitchTest : public ControlTest
{
protected:
    // Pixels of the colour (0xRRGGBB) inside the view's frame in the window.
    int32_t countColour(UView* view, uint32_t rgb)
    {
        // The order matters: deferred changes are applied first, then the window is painted, then
        // pixels are counted. Otherwise the count would describe the state before the last change.
        controller().flushDeferred();
        painttest::repaint(window_);
        return painttest::countPixels(window_, view->getFrameRect(), rgb);
    }

    // An edit switch titled "Take 1" over the value, shown in the window and double-clicked,
    // which opens its in-place editor.
    UTextSwitch* doubleClickedEditSwitch(UIntValue* value)
    {
        // The switch goes to the window through show(), so callers get a plain pointer and release
        // it only if they remove it from the window.
        auto* text = new UTextSwitch(URect(10, 10, 110, 30), nullptr, ConstString("Take 1"),
                                     USwitchBase::kOnOff | UTextSwitch::kEdit, value);
        show(text);
        // The double-click wait asks the loop where the pointer is.
        loop().mouse = toScreen(text, UPoint(20, 10));
        // The queued release and second press follow the first press while the switch is waiting,
        // and that makes it a double click.
        press(text, UPoint(20, 10), {button(false), button(true)});
        return text;
    }
};

} // namespace

// Red is chosen for the title so that its pixels can be counted exactly. The limit of 10 leaves
// room for glyph edges that are blended and do not match.
TEST_F(TextSwitchTest, TheTitleIsDrawnInItsFontsColourAndInTheDisabledColourWhenDisabled)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    auto* text = new UTextSwitch(URect(10, 10, 110, 40), nullptr, ConstString("Record"), USwitchBase::kPush,
                                 value.get());
    UFont font(text->getTextFont());
    font.setColor(UColor(0xFF0000u));
    font.size = 16;
    text->setTextFont(font);
    show(text);
    EXPECT_GT(countColour(text, 0xFF0000u), 10) << "the title in red";
    // The value is disabled, not the view, and the switch has to take its state from it.
    value->enable(false);
    EXPECT_EQ(countColour(text, 0xFF0000u), 0) << "disabled: the scheme's colour 21";

    // This switch is created while its value is disabled; with kHideInactive its title must show
    // once the value is enabled again.
    auto* hidden = new UTextSwitch(URect(10, 50, 110, 80), nullptr, ConstString("Hidden"),
                                   USwitchBase::kPush | USwitchBase::kHideInactive, value.get());
    hidden->setTextFont(font);
    show(hidden);
    value->enable(true);
    EXPECT_GT(countColour(hidden, 0xFF0000u), 10);
}

TEST_F(TextSwitchTest, SizingToTheTitleKeepsTheAttachedEdgeOrTheCentre)
{
    struct Case
    {
        uint16_t attach;
        int32_t justification;
        const char* what;
    };
    // The starting frame spans 100 to 110, narrower than the title, so each case has to grow. With
    // neither edge attached, or with both, the growth is shared around the centre.
    const Case cases[] = {
        {UView::kAttachLeft, 0, "left edge"},
        {UView::kAttachRight, 0, "right edge"},
        {0, 0, "centre"},
        {UView::kAttachLeft | UView::kAttachRight, UTextSwitch::kJustifyLeft, "centre, justified"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IPtr<UTextSwitch> text = IPtr<UTextSwitch>::adopt(
            new UTextSwitch(URect(100, 0, 110, 20), nullptr, ConstString("A longer title"), USwitchBase::kPush));
        text->setAttachment(c.attach);
        text->setJustification(c.justification);
        // A title with justification 0 gets 25 pixels beyond its width, a justified one gets 10.
        const int32_t width = text->getTitleWidth() + (c.justification == 0 ? 25 : 10);
        text->sizeToFit();
        const URect& frame = text->getFrameRect();
        EXPECT_EQ(frame.getWidth(), width);
        if (c.attach == UView::kAttachLeft)
            EXPECT_EQ(frame.left, 100);
        else if (c.attach == UView::kAttachRight)
            EXPECT_EQ(frame.right, 110);
        else
            EXPECT_EQ(frame.left, (210 - width) / 2);
        // The second call finds a frame that already fits and must not add the extra pixels again.
        text->sizeToFit();
        EXPECT_EQ(text->getFrameRect().getWidth(), width) << "a wide enough frame stays";
    }
}

// A text offset from a skin far beyond the switch puts the title out of sight and sizes the
// switch to the widest frame there is.
TEST_F(TextSwitchTest, ATextOffsetFarBeyondTheSwitchDrawsNoTitleAndSizesToTheLimit)
{
    auto* text = new UTextSwitch(URect(10, 10, 110, 40), nullptr, ConstString("Record"), USwitchBase::kPush);
    UFont font(text->getTextFont());
    font.setColor(UColor(0xFF0000u));
    font.size = 16;
    text->setTextFont(font);
    // Near the int32 limit, a plain sum with the frame overflows: the left edge 10 plus max - 2
    // would pass the limit by 8.
    text->setTextOffset(UPoint(std::numeric_limits<int32_t>::max() - 2, std::numeric_limits<int32_t>::max() - 2));
    show(text);
    EXPECT_EQ(countColour(text, 0xFF0000u), 0);
    IPtr<UTextSwitch> wide = IPtr<UTextSwitch>::adopt(
        new UTextSwitch(URect(0, 0, 10, 20), nullptr, ConstString("Wide"), USwitchBase::kPush));
    // With the left edge attached, the left stays at 0 and only the right edge can move.
    wide->setAttachment(UView::kAttachLeft);
    wide->setTextOffset(UPoint(std::numeric_limits<int32_t>::max() / 2, 0));
    wide->sizeToFit();
    // The right edge stops at the largest int32 value instead of wrapping to a negative one, and
    // the height stays 20.
    EXPECT_EQ(wide->getFrameRect(), URect(0, 0, std::numeric_limits<int32_t>::max(), 20));
}

TEST_F(TextSwitchTest, AutoWidthFollowsANewTitleAndTheTitleWidthComesFromTheFont)
{
    // The frame starts at 300, far wider than "Go", so the new title can show that the switch also
    // gets narrower.
    IPtr<UTextSwitch> text = IPtr<UTextSwitch>::adopt(new UTextSwitch(
        URect(0, 0, 300, 20), nullptr, ConstString("Go"), USwitchBase::kPush | USwitchBase::kAutoWidth));
    EXPECT_EQ(text->getTitleWidth(), getStringWidthWithFont(text->getTextFont(), u"Go"));
    // setName alone resizes the switch; the test makes no call to sizeToFit.
    text->setName(ConstString("Stop recording"));
    // kRespectWidth was not passed to the constructor, so it has to come with kAutoWidth.
    EXPECT_TRUE(text->hasStyle(USwitchBase::kRespectWidth));
    EXPECT_EQ(text->getFrameRect().getWidth(), text->getTitleWidth() + 25) << "shrinks too with autowidth";
    EXPECT_STREQ(text->getName().text8(), "Stop recording");
}

TEST_F(TextSwitchTest, ADoubleClickOnAnEditSwitchRenamesItInPlace)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    UTextSwitch* text = doubleClickedEditSwitch(value.get());
    ASSERT_NE(text->getEditControl(), nullptr) << "a double click opens the editor";
    EXPECT_EQ(text->getEditControl()->getParent(), text);
    // Neither press of the double click may toggle the value, although the switch has the kOnOff
    // style.
    EXPECT_EQ(value->getInt(), 0) << "the double click is no switch press";

    // The editor's text is held in the text value. The switch takes it as its new title when the
    // editor is removed.
    text->getTextValue()->setString(ConstString("Take 2"));
    FMessage remove("Remove EditControl");
    // The message is given to the switch directly, so the test need not wait for a posted one. The
    // switch answers 1, drops the editor from its children and renames itself.
    EXPECT_EQ(text->notify(&remove), 1);
    EXPECT_EQ(text->getEditControl(), nullptr);
    EXPECT_EQ(text->countSubViews(), 0);
    EXPECT_STREQ(text->getName().text8(), "Take 2");
}

// Covers a switch destroyed between the posting of a message and its delivery. Its destruction has
// to take the message out of the queue, or delivery would call an object that is gone.
TEST_F(TextSwitchTest, ASwitchRemovedBeforeItsEditorGoesTakesItsPendingRemovalWithIt)
{
    IPtr<UIntValue> value = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    UTextSwitch* text = doubleClickedEditSwitch(value.get());
    ASSERT_NE(text->getEditControl(), nullptr);
    // The editor's change posts the removal of the editor to the switch.
    text->getEditControl()->changed(kMsgChanged);
    FMessenger* messenger = FMessenger::instance();
    // Confirms that the message really is queued for this switch, without which the later check
    // would pass for no reason. The queue is searched by the switch's IDependent part.
    ASSERT_TRUE(messenger->hasMessages(static_cast<IDependent*>(text), "Remove EditControl"));

    // The window lets the switch go before the next delivery pass, as a closing window does.
    ASSERT_TRUE(window_->removeView(text));
    // Removal gave the window's reference back, and this release destroys the switch.
    text->release();
    EXPECT_FALSE(messenger->hasMessages(static_cast<IDependent*>(text), "Remove EditControl"))
        << "the destroyed switch left its removal queued";
    // A delivery pass with the switch gone must run through without reaching it.
    messenger->deliverPostedMessages();
}

namespace {

// The four inks differ from each other, so an exact pixel match tells which state's font drew the
// title.
constexpr uint32_t kNormalInk = 0xE01010u;
constexpr uint32_t kPressedInk = 0x1010E0u;
constexpr uint32_t kRolloverInk = 0x10E010u;
constexpr uint32_t kDisabledInk = 0xE010E0u;

// A font of the capitals whose every cell (20 x 20) is one colour.
IPtr<UBitmapFont> inkFont(uint32_t ink)
{
    // At 20 x 20 a cell, 200 x 60 pixels hold 10 columns and 3 rows, 30 cells for the 26 capitals.
    // The colour ignores the position, so a drawn letter is a solid block.
    auto bitmap = controltest::makeBitmap(200, 60, [ink](int32_t, int32_t) { return ink; });
    return IPtr<UBitmapFont>::adopt(new UBitmapFont(bitmap, u"capitals", 10, 0));
}

// Gives each test four one-colour fonts and a fresh value, so that reading back a colour or its
// columns tells which font was used and where the title stands.
class BitmapTextSwitchTest : public TextSwitchTest
{
protected:
    void SetUp() override
    {
        TextSwitchTest::SetUp();
        normal_ = inkFont(kNormalInk);
        pressed_ = inkFont(kPressedInk);
        rollover_ = inkFont(kRolloverInk);
        disabled_ = inkFont(kDisabledInk);
        // googletest builds a new fixture for each test, so the value starts at 0, within 0 to 1,
        // whatever an earlier test did.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
    }
    // The ink of the only font colour drawn in the view, or 0 when none or several are.
    uint32_t inkDrawn(UView* view)
    {
        uint32_t found = 0;
        for (uint32_t ink : {kNormalInk, kPressedInk, kRolloverInk, kDisabledInk}) {
            if (countColour(view, ink) == 0)
                continue;
            // Two inks in one view mean that titles were drawn over each other. Returning 0 makes
            // this fail against an expected ink, just as a missing title does.
            if (found != 0)
                return 0;
            found = ink;
        }
        return found;
    }
    // The first and last columns of the view that hold the ink, -1 when none.
    std::pair<int32_t, int32_t> inkColumns(UView* view, uint32_t ink)
    {
        std::pair<int32_t, int32_t> columns(-1, -1);
        // One row at half height is enough because the font's cells are solid. It reads the window
        // as it was last painted, so the view has to be shown first.
        for (int32_t x = 0; x < view->getWidth(); ++x) {
            if (pixelAt(view, x, view->getHeight() / 2) != ink)
                continue;
            // The first hit fixes the start and each later hit moves the end. A gap inside the
            // title is not noticed, only its outer columns.
            if (columns.first < 0)
                columns.first = x;
            columns.second = x;
        }
        return columns;
    }

    IPtr<UBitmapFont> normal_, pressed_, rollover_, disabled_;
    IPtr<UIntValue> value_;
};

} // namespace

TEST_F(BitmapTextSwitchTest, TheTitleIsDrawnInTheFontOfTheState)
{
    struct Case
    {
        bool allFonts;
        int32_t value;
        bool enabled;
        bool hovered;
        uint32_t ink;
        const char* what;
    };
    // Being on wins over being hovered, so "on and hovered" expects the pressed ink. With only the
    // normal font set, that font serves each of the states listed.
    const Case cases[] = {
        {true, 0, true, false, kNormalInk, "off"},
        {true, 1, true, false, kPressedInk, "on"},
        {true, 0, true, true, kRolloverInk, "hovered"},
        {true, 1, true, true, kPressedInk, "on and hovered"},
        {true, 0, false, false, kDisabledInk, "disabled"},
        {false, 0, true, false, kNormalInk, "normal font only, off"},
        {false, 1, true, false, kNormalInk, "normal font only, on"},
        {false, 0, true, true, kNormalInk, "normal font only, hovered"},
        {false, 0, false, false, kNormalInk, "normal font only, disabled"},
    };
    // Each case adds its switch in a new row, 20 pixels below the last, so the nine titles never
    // overlap.
    int32_t top = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The switches of earlier cases share this value and change with it, but inkDrawn looks
        // only inside the frame of the current one.
        value_->setValue(c.value);
        value_->enable(c.enabled);
        // Hovering needs "rollover", which draws nothing while disabled.
        const uint32_t style = USwitchBase::kOnOff | (c.hovered ? uint32_t(USwitchBase::kRollover) : 0u);
        auto* text = new UBitmapTextSwitch(URect(10, top, 110, top + 20), nullptr, ConstString("AB"), style,
                                           value_.get());
        top += 20;
        if (c.allFonts)
            text->setBitmapFonts(normal_, pressed_, rollover_, disabled_);
        else
            text->setBitmapFonts(normal_, nullptr, nullptr, nullptr);
        show(text);
        // The pointer is put on the middle of the switch for the check and then moved away to (0,
        // 0), so that the next case does not begin hovered.
        if (c.hovered)
            display().injectMouseMove(toScreen(text, UPoint(50, 10)));
        EXPECT_EQ(inkDrawn(text), c.ink);
        if (c.hovered)
            display().injectMouseMove(Point(0, 0));
    }
}

TEST_F(BitmapTextSwitchTest, AClickTurnsTheSwitchOnAndTheTitleIntoThePressedFont)
{
    auto* text = new UBitmapTextSwitch(URect(10, 10, 110, 30), nullptr, ConstString("REC"), USwitchBase::kOnOff,
                                       value_.get());
    text->setBitmapFonts(normal_, pressed_, nullptr, nullptr);
    // Rollover and disabled fonts that are not given fall back to the pressed font, not to the
    // normal one.
    EXPECT_EQ(text->getFontRollover(), pressed_.get());
    EXPECT_EQ(text->getFontDisabled(), pressed_.get());
    show(text);
    EXPECT_EQ(inkDrawn(text), kNormalInk);
    // A single click takes the value from 0 to 1, and the title has to follow into the pressed
    // font.
    press(text, UPoint(50, 10));
    EXPECT_EQ(value_->getInt(), 1);
    EXPECT_EQ(inkDrawn(text), kPressedInk);
}

TEST_F(BitmapTextSwitchTest, TheMarginKeepsAnAlignedTitleFromTheEdge)
{
    struct Case
    {
        int32_t justification;
        const char* what;
    };
    const Case cases[] = {{UTextSwitch::kJustifyLeft, "left"}, {UTextSwitch::kJustifyRight, "right"}, {0, "centred"}};
    int32_t top = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The frame spans 10 to 130, so the view is 120 wide. The columns below count from its
        // left edge.
        auto* text = new UBitmapTextSwitch(URect(10, top, 130, top + 20), nullptr, ConstString("AB"),
                                           USwitchBase::kOnOff | USwitchBase::kNoDraw, value_.get());
        top += 30;
        text->setBitmapFonts(normal_, nullptr, nullptr, nullptr);
        text->setTextMargin(6);
        text->setJustification(c.justification);
        show(text);
        const int32_t width = normal_->getTextWidth(u"AB");
        const auto [first, last] = inkColumns(text, kNormalInk);
        ASSERT_GE(first, 0);
        // The title must be drawn at its full measured width, with neither end cut off.
        EXPECT_EQ(last - first + 1, width);
        // With a margin of 6, a left title starts at column 6 and a right one ends at 120 - 6 - 1
        // = 113. A centred title ignores the margin: 40 pixels wide, it would start at column 40.
        if (c.justification == UTextSwitch::kJustifyLeft)
            EXPECT_EQ(first, 6);
        else if (c.justification == UTextSwitch::kJustifyRight)
            EXPECT_EQ(last, 120 - 6 - 1);
        else
            EXPECT_EQ(first, (120 - width) / 2);
    }
}

TEST_F(BitmapTextSwitchTest, WithoutFontsNoTitleIsDrawnOrMeasured)
{
    auto* bare = new UBitmapTextSwitch(URect(10, 10, 30, 30), nullptr, ConstString("AB"), USwitchBase::kOnOff,
                                       value_.get());
    bare->setTextMargin(6);
    show(bare);
    // The margin alone is not a title width: without a font the result is 0, not 6.
    EXPECT_EQ(bare->getTitleWidth(), 0);
    EXPECT_EQ(inkDrawn(bare), 0u);

    bare->setBitmapFonts(normal_, nullptr, nullptr, nullptr);
    // Once there is a font, the margin counts as part of the title width, and it is added once.
    EXPECT_EQ(bare->getTitleWidth(), normal_->getTextWidth(u"AB") + 6);
    bare->setJustification(UTextSwitch::kJustifyLeft);
    bare->sizeToFit();
    // Fitting adds the 10 pixels of a justified title on top of the text and its margin, so the
    // switch grows from its 20 pixels.
    EXPECT_EQ(bare->getFrameRect().getWidth(), normal_->getTextWidth(u"AB") + 6 + 10);
}

TEST_F(BitmapTextSwitchTest, ACloneKeepsTheFontsAndTheMarginAndAnswersItsClass)
{
    IPtr<UBitmapTextSwitch> text = IPtr<UBitmapTextSwitch>::adopt(
        new UBitmapTextSwitch(URect(0, 0, 100, 20), nullptr, ConstString("AB"), USwitchBase::kOnOff));
    text->setBitmapFonts(normal_, pressed_, rollover_, disabled_);
    text->setTextMargin(3);
    // The clone arrives with a reference of its own, which the pointer adopts.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(text->clone());
    // The class is checked before the cast below relies on it. With true, isTypeOf also accepts a
    // base class; with false, only the object's own class.
    ASSERT_TRUE(copy->isA("UBitmapTextSwitch"));
    EXPECT_TRUE(copy->isTypeOf("UTextSwitch", true));
    EXPECT_FALSE(copy->isTypeOf("UTextSwitch", false));
    auto* cloned = static_cast<UBitmapTextSwitch*>(copy.get());
    // The clone shares the font objects, as the same pointers show, while the margin and the title
    // are carried over as values.
    EXPECT_EQ(cloned->getFontNormal(), normal_.get());
    EXPECT_EQ(cloned->getFontPressed(), pressed_.get());
    EXPECT_EQ(cloned->getFontRollover(), rollover_.get());
    EXPECT_EQ(cloned->getFontDisabled(), disabled_.get());
    EXPECT_EQ(cloned->getTextMargin(), 3);
    EXPECT_EQ(std::string(cloned->getName().text8()), "AB");
}

} // namespace vorn
