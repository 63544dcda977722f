// Tests of the bitmap text button as a user drives it: its face by state in three pieces or flat,
// clicks released inside or outside, Return, the shortcut's underline and tooltip, the title with
// the shortcut in an Asian interface, and sizing to the title.
#include "gui/controls/ubmptextbutton.h"

#include "collect/uilanguagetable.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/ubitmapcollection.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <string>

namespace vorn {

namespace {

using controltest::EditRecorder;

// The end colours must differ from the middle ones, which run from 0x30C000 for face 0 to 0x30C050
// for face 5. One pixel then tells both the piece and the face.
constexpr uint32_t kLeftEnd = 0x2040A0u;
constexpr uint32_t kRightEnd = 0xA04020u;
constexpr int32_t kFaceHeight = 14;
// The Windows virtual-key code of the Return key.
constexpr uint8_t kVkReturn = 0x0D;

// The middle colour of face i.
uint32_t middleOf(int32_t face) { return 0x30C000u + uint32_t(face) * 0x10; }

// The native colour has red in its lowest byte, while the pixels are compared as 0xRRGGBB, so the
// outer bytes change places: native 0xA04020 becomes 0x2040A0.
uint32_t rgbOf(const UColor& colour)
{
    const uint32_t native = colour.toNativeColor();
    return ((native & 0xFF) << 16) | (native & 0xFF00) | ((native >> 16) & 0xFF);
}

// A skin whose one collection "faces" holds six faces 60 x kFaceHeight: ends in their own
// colours, the middle in the face's colour.
class FaceSkin : public ISkinResources
{
public:
    FaceSkin()
    {
        collection_ = IPtr<UBitmapCollection>::adopt(new UBitmapCollection());
        for (int32_t face = 0; face < 6; ++face) {
            auto bitmap = controltest::makeBitmap(60, kFaceHeight, [face](int32_t x, int32_t) {
                return x < 16 ? kLeftEnd : x >= 44 ? kRightEnd : middleOf(face);
            });
            // The added reference is for the collection to keep; the IPtr drops its own at the end
            // of each pass.
            bitmap->addRef();
            collection_->add(bitmap.get(), ("face" + std::to_string(face)).c_str());
        }
        // The collection is filled before the skin is installed, because the notification can make
        // dependents look it up at once.
        UIWizard::getGlobal()->setSkinResources(this);
        UIWizard::getGlobal()->notifySkinDependents();
    }
    ~FaceSkin() override
    {
        // The wizard must let go of this object before it is gone. Members are destroyed only
        // after this body, so collection_ still exists while the dependents are notified.
        UIWizard::getGlobal()->setSkinResources(nullptr);
        UIWizard::getGlobal()->notifySkinDependents();
    }
    UBitmap* findBitmap(const char*) override { return nullptr; }
    UBitmapCollection* findBitmapCollection(const char* name) override
    {
        // The caller gets a plain pointer; the skin stays the owner.
        return std::string(name) == "faces" ? collection_.get() : nullptr;
    }

private:
    IPtr<UBitmapCollection> collection_;
};

// Gives each test a value from 0 to 5 whose edits go to a recorder, and puts back the interface
// language that a test may have changed.
class BmpTextButtonTest : public controltest::ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 5));
        recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
        value_->setController(recorder_, 3, false);
    }
    void TearDown() override
    {
        // The language is global state. Restoring it here also covers a test that stopped at a
        // failed assertion.
        UserInterfaceLanguageTable::setUserLanguageIndex(language_);
        ControlTest::TearDown();
    }
    UBmpTextButton* place(const URect& frame, const char* title, USkinBitmapCollection* faces)
    {
        auto* button = new UBmpTextButton(frame, ConstString(title), value_.get(), 0, faces);
        show(button);
        return button;
    }

    IPtr<UIntValue> value_;
    IPtr<EditRecorder> recorder_;
    // Read when the fixture is constructed, before SetUp and the test body, so it holds the
    // language found at the start.
    const int32_t language_ = UserInterfaceLanguageTable::getUserLanguageIndex();
};

} // namespace

TEST_F(BmpTextButtonTest, TheFaceOfTheStateIsDrawnInThreePiecesAtItsOwnHeight)
{
    FaceSkin skin;
    auto faces = IPtr<USkinBitmapCollection>::adopt(new USkinBitmapCollection("faces"));
    // The skin sent its notification when it was constructed, before this collection existed. A
    // second one is needed for the collection to load its faces.
    UIWizard::getGlobal()->notifySkinDependents();
    ASSERT_TRUE(faces->isLoaded());
    UBmpTextButton* button = place(URect(10, 10, 130, 34), "", faces);
    // The button is 120 wide and both ends keep their 16 columns: the left end covers 0 to 15, the
    // middle 16 to 103 and the right end starts at 120 - 16 = 104.
    EXPECT_EQ(pixelAt(button, 2, 1), kLeftEnd);
    EXPECT_EQ(pixelAt(button, 15, 1), kLeftEnd);
    EXPECT_EQ(pixelAt(button, 16, 1), middleOf(0));
    EXPECT_EQ(pixelAt(button, 103, 1), middleOf(0)) << "the middle stretched to width - 16";
    EXPECT_EQ(pixelAt(button, 104, 1), kRightEnd);
    EXPECT_EQ(pixelAt(button, 119, kFaceHeight - 1), kRightEnd);
    EXPECT_NE(pixelAt(button, 60, kFaceHeight + 2), middleOf(0)) << "no vertical stretching";

    // Hovered; pressed, which gives the keyboard focus; hovered again with the focus.
    display().injectMouseMove(toScreen(button, UPoint(60, 5)));
    // The face index is 0 at rest, 1 pressed and 2 hovered, with 3 added while the button has the
    // keyboard focus.
    EXPECT_EQ(pixelAt(button, 60, 1), middleOf(2));
    display().injectMouseMove(Point(0, 0));
    EXPECT_EQ(pixelAt(button, 60, 1), middleOf(0));
    uint32_t whilePressed = 0;
    // The lambda runs while the mouse button is still down, the only time the pressed face can be
    // seen. After press() returns, the button has been released.
    press(button, UPoint(60, 5), {[&] { whilePressed = pixelAt(button, 60, 1); }});
    EXPECT_TRUE(button->hasFocus());
    EXPECT_EQ(whilePressed, middleOf(1 + 3));
    EXPECT_EQ(pixelAt(button, 60, 1), middleOf(3)) << "the press and the hover end with the click";
    // Leaving and entering again is needed to bring the hover back, since the click ended it with
    // the mouse still over the button.
    display().injectMouseMove(Point(0, 0));
    display().injectMouseMove(toScreen(button, UPoint(60, 5)));
    EXPECT_EQ(pixelAt(button, 60, 1), middleOf(2 + 3));
}

TEST_F(BmpTextButtonTest, WithoutFacesTheFlatFaceShowsTheStateAndTheFocusOutline)
{
    // No collection is passed, so the button paints a flat face in one colour for each state.
    UBmpTextButton* button = place(URect(10, 10, 110, 30), "", nullptr);
    const uint32_t gray = rgbOf(UColor(int32_t(7)));
    const uint32_t green = rgbOf(UColor(int32_t(15)));
    const uint32_t white = rgbOf(UColor(int32_t(1)));
    EXPECT_EQ(pixelAt(button, 50, 10), gray);
    // Column 1 is where the outline will appear. Checking that it is gray now makes the later
    // difference meaningful.
    EXPECT_EQ(pixelAt(button, 1, 10), gray);
    display().injectMouseMove(toScreen(button, UPoint(50, 10)));
    EXPECT_EQ(pixelAt(button, 50, 10), green);
    // The hover has to end first, or the face would still be green when the pixels are compared
    // with gray.
    display().injectMouseMove(Point(0, 0));
    button->setDialogFocus(true);
    EXPECT_TRUE(button->hasDialogFocus());
    EXPECT_NE(pixelAt(button, 1, 10), gray) << "the outline inset by one";
    EXPECT_EQ(pixelAt(button, 0, 10), gray);
    button->setDialogFocus(false);
    EXPECT_EQ(pixelAt(button, 1, 10), gray);
    uint32_t whilePressed = 0;
    press(button, UPoint(50, 10), {[&] { whilePressed = pixelAt(button, 50, 10); }});
    EXPECT_EQ(whilePressed, white);
    EXPECT_NE(pixelAt(button, 1, 10), gray) << "the click gave it the keyboard focus";
}

TEST_F(BmpTextButtonTest, OnlyAPressReleasedInsideEditsTheValueToItsMaximum)
{
    UBmpTextButton* button = place(URect(10, 10, 110, 30), "Save", nullptr);
    // The button is 100 wide, so x = 150 lies outside it.
    press(button, UPoint(50, 10), {moveTo(button, UPoint(150, 10))});
    EXPECT_TRUE(recorder_->edits.empty()) << "released outside";
    press(button, UPoint(50, 10), {moveTo(button, UPoint(150, 10)), moveTo(button, UPoint(40, 5))});
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{5})) << "back inside: one edit, none back to the minimum";
    EXPECT_EQ(value_->getInt(), 5);

    // Back to the minimum, so that Return has something to change. The list is cleared afterwards,
    // which also drops anything this reset may have recorded.
    value_->setInt(0);
    recorder_->edits.clear();
    // Injected keys go to the focused view, so without the focus Return would not reach the
    // button.
    ASSERT_TRUE(button->takeFocus());
    display().injectKey(kVkReturn, true);
    display().injectKey(kVkReturn, false);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{5}));
    EXPECT_FALSE(button->keyDown(UKeyCode(u'A', 0, 0)));
    IPtr<FMessage> wheel = IPtr<FMessage>::adopt(new FMessage("Wheel"));
    EXPECT_EQ(button->notify(wheel), 0);
}

TEST_F(BmpTextButtonTest, AShortcutUnderlinesItsLetterAndJoinsTheTooltip)
{
    UBmpTextButton* button = place(URect(10, 10, 110, 30), "Save", nullptr);
    UKeyCode none;
    EXPECT_FALSE(button->getShortcutKey(none));
    const UKeyCode key(u'S', 0, 0);
    EXPECT_TRUE(button->setShortcutKey(key));
    UKeyCode kept;
    ASSERT_TRUE(button->getShortcutKey(kept));
    EXPECT_EQ(kept, key);

    const UFont& font = button->getTextFont();
    UFontMetrics metrics;
    getFontMetricsWithFont(font, metrics);
    // The title is centred in the 100 wide button and S is its first letter, so the underline
    // starts where the title does and is as wide as that letter.
    const int32_t x0 = (100 - getStringWidthWithFont(font, u"Save")) / 2;
    // Two pixels below the baseline of text centred in the height of 20. With an ascent of 11 and
    // a descent of 3 this gives 11 + 3 + 2 = 16, so the underline fills rows 16 and 17.
    const int32_t top = metrics.ascent + (20 - metrics.ascent - metrics.descent) / 2 + 2;
    EXPECT_EQ(button->getUnderline(), URect(x0, top, x0 + getStringWidthWithFont(font, u"S"), top + 2));
    String keyText;
    key.toString(keyText, true, false);
    String tooltip;
    // The qualified call runs UView's own getTooltip, bypassing any override. With no tooltip set,
    // the title serves as the text before the key.
    button->UView::getTooltip(tooltip, UPoint());
    EXPECT_EQ(std::string(tooltip.text8()), "Save (" + std::string(keyText.text8()) + ")");
    // The underline is drawn in black at half strength while the value is enabled.
    const uint32_t underline = rgbOf(UColor(int32_t(31)));
    const int32_t middle = (button->getUnderline().left + button->getUnderline().right) / 2;
    EXPECT_EQ(pixelAt(button, middle, top), underline);
    value_->enable(false);
    EXPECT_NE(pixelAt(button, middle, top), underline);

    // A letter the title lacks: no underline, the key still in the tooltip after the one there.
    button->setTooltip(ConstString("Keep"));
    // Replaces the earlier S, whose underline has to go as well.
    button->setShortcutKey(UKeyCode(u'Q', 0, 0));
    EXPECT_TRUE(button->getUnderline().isEmpty());
    button->UView::getTooltip(tooltip, UPoint());
    String qText;
    UKeyCode(u'Q', 0, 0).toString(qText, true, false);
    EXPECT_EQ(std::string(tooltip.text8()), "Keep (" + std::string(qText.text8()) + ")");
}

TEST_F(BmpTextButtonTest, AnAsianInterfaceShowsTheShortcutAfterTheTitleAndTheButtonGrows)
{
    UBmpTextButton* button = place(URect(10, 10, 40, 30), "Save", nullptr);
    const UFont& sizing = getControlScheme(button).getFont(1);
    // The frame given is only 30 wide. The expected width is that of the title in the scheme's
    // font 1 plus 40 pixels.
    EXPECT_EQ(button->getFrameRect().getWidth(), getStringWidthWithFont(sizing, u"Save") + 40)
        << "attaching sizes it to the title";
    button->setShortcutKey(UKeyCode(u'S', 0, 0));
    EXPECT_EQ(std::string(button->getDisplayText().text8()), "Save");

    UserInterfaceLanguageTable::setUserLanguageIndex(UserInterfaceLanguageTable::kJapanese);
    // The shortcut was set before the language changed, so the text has to follow the current
    // language without the key being set again.
    EXPECT_EQ(std::string(button->getDisplayText().text8()), "Save (S)");
    button->sizeToFit();
    const int32_t wide = getStringWidthWithFont(sizing, u"Save (S)") + 40;
    EXPECT_EQ(button->getFrameRect().getWidth(), wide);
    // The shorter name would need less room, yet the frame must keep its width.
    button->setName(ConstString("S"));
    EXPECT_EQ(button->getFrameRect().getWidth(), wide) << "it never shrinks";
}

TEST_F(BmpTextButtonTest, AnEmptyFrameTakesTheSchemesControlSizeAndACloneKeepsTheState)
{
    IPtr<UBmpTextButton> button = IPtr<UBmpTextButton>::adopt(
        new UBmpTextButton(URect(), ConstString(""), value_.get(), 0, nullptr));
    UScheme& scheme = getControlScheme(button);
    // An empty frame is replaced by the scheme's button width and height already in the
    // constructor, before the button is in any window.
    EXPECT_EQ(button->getFrameRect(),
              URect(0, 0, scheme.getMetric(UScheme::kButtonWidth), scheme.getMetric(UScheme::kButtonHeight)));
    EXPECT_TRUE(button->wantsFocus());
    EXPECT_TRUE(button->acceptsDialogFocus());
    button->setDialogFocus(true);
    button->setShortcutKey(UKeyCode(u'X', 0, 0));
    // The dialog focus and the shortcut are set before cloning so that the copy has state to carry
    // over. clone() hands its reference to the caller.
    IPtr<CmObject> copy = IPtr<CmObject>::adopt(button->clone());
    ASSERT_TRUE(copy->isA("UBmpTextButton"));
    EXPECT_TRUE(copy->isTypeOf("UControl", true));
    // The cast relies on the assert above, which has confirmed the exact class.
    auto* cloned = static_cast<UBmpTextButton*>(copy.get());
    // The copy works on the same value object, not on a duplicate, so both buttons would edit one
    // value.
    EXPECT_EQ(cloned->getValue(), value_.get());
    EXPECT_TRUE(cloned->hasDialogFocus());
    UKeyCode key;
    ASSERT_TRUE(cloned->getShortcutKey(key));
    EXPECT_EQ(key.character, u'X');
}

} // namespace vorn
