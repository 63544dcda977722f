// Tests of the check boxes and radio buttons: width fitting to box and title, clicks released
// inside and outside, radio and push behaviour, Space in dialogs and document windows, the title
// colour of disabled boxes, the frames of the bitmap kinds and the drawn boxes.
#include "gui/controls/ucheckbox.h"

#include "gui/app/ukeycode.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/menus/gcommand.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::BackdropView;
using controltest::ControlTest;
using controltest::EditRecorder;

// Drives check boxes and radio buttons that mostly share one integer value with the range 0 to 1,
// so a click is judged by the value and by the list of edits a recorder keeps as that value's
// controller. Input comes through press, whose optional steps run while the button is held, or
// through direct keyDown calls. Drawing tests change the value from code, flush deferred work,
// redraw, and then read the window's pixels. Boxes given to show or addView are left to their
// parent; the others are held in an IPtr or released by hand.
constexpr UKeyCode kSpaceKey(u' ', UKeyType::kSpace, 0);

class CheckBoxTest : public ControlTest
{
protected:
    void SetUp() override
    {
        // The base fixture comes first; the recorder then becomes the value's controller, so user
        // edits land in recorder_->edits in the order they happen.
        ControlTest::SetUp();
        value_ = IPtr<UIntValue>::adopt(new UIntValue(0, 1));
        recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder);
        value_->setController(recorder_, 3, false);
    }
    void TearDown() override
    {
        // Detaches the recorder while both objects are still alive: recorder_ is declared after
        // value_, so the fixture drops its reference first.
        value_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    static int32_t labelWidth(const char16_t* text)
    {
        // Measures in the dialog scheme's label font instead of using fixed numbers, so the
        // expected widths follow whatever font the skin sets.
        return getStringWidthWithFont(UDelegatingScheme::getDialogScheme()->getFont(UScheme::kLabelFont), text);
    }

    IPtr<UIntValue> value_;
    IPtr<EditRecorder> recorder_;
};

TEST_F(CheckBoxTest, WidthFollowsTheBoxAndTheTitle)
{
    auto untitled = IPtr<UCheckBoxBase>::adopt(new UCustomCheckBox(URect(5, 5, 200, 25), nullptr, ConstString("")));
    // The width asked for, 195, is ignored: an empty title leaves the 13-pixel box plus 4, which
    // puts the right edge at 22. The other three edges stay as given.
    EXPECT_EQ(untitled->getFrameRect(), URect(5, 5, 5 + 13 + 4, 25));
    EXPECT_EQ(untitled->getValue()->getMax(), 100) << "a value of its own, 0 to 100";
    // A new name refits the box at once. With a title, 9 pixels are added to box and text instead
    // of 4.
    untitled->setName(ConstString("Loop"));
    EXPECT_EQ(untitled->getWidth(), 13 + labelWidth(u"Loop") + 9);
    // Enlarges a copy, so that labelWidth still measures with the scheme's font and the last check
    // compares two different sizes.
    UFont big(UDelegatingScheme::getDialogScheme()->getFont(UScheme::kLabelFont));
    big.setSize(big.size * 2);
    untitled->setFont(big);
    EXPECT_EQ(untitled->getWidth(), 13 + getStringWidthWithFont(big, u"Loop") + 9);
    EXPECT_GT(untitled->getWidth(), 13 + labelWidth(u"Loop") + 9);

    struct Case
    {
        // Owned by the table entry until the loop releases it.
        UCheckBoxBase* box;
        int32_t boxSize;
        // The name className() reports, which is the base class's for four of the five rows; only
        // the custom radio button has its own here.
        const char* className;
    };
    // A strip 16 wide and 60 high. The box size expected for it is the strip's width.
    auto bitmap = controltest::makeBitmap(16, 60, [](int32_t, int32_t) { return 0u; });
    // A missing bitmap and the bare base class both give a box size of 0, so their width is just
    // the title plus 9.
    const Case cases[] = {
        {new UCustomRadioButton(URect(0, 0, 1, 20), nullptr, ConstString("Mono")), 13, "UCustomRadioButton"},
        {new UCrossCheckBox(URect(0, 0, 1, 20), nullptr, ConstString("Mono")), 13, "UCheckBoxBase"},
        {new UBitmapCheckBox(URect(0, 0, 1, 20), nullptr, ConstString("Mono"), bitmap), 16, "UCheckBoxBase"},
        {new UBitmapRadioButton(URect(0, 0, 1, 20), nullptr, ConstString("Mono"), nullptr), 0, "UCheckBoxBase"},
        {new UCheckBoxBase(URect(0, 0, 1, 20), nullptr, ConstString("Mono")), 0, "UCheckBoxBase"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.box->getBoxSize(), c.boxSize) << c.className;
        EXPECT_EQ(c.box->getWidth(), c.boxSize + labelWidth(u"Mono") + 9) << c.className << ": the title fits";
        EXPECT_STREQ(c.box->className(), c.className);
        EXPECT_TRUE(c.box->isTypeOf("UCheckBoxBase"));
        EXPECT_TRUE(c.box->wantsFocus());
        // These boxes never get a parent, so the reference from new is given back here.
        c.box->release();
    }
}

TEST_F(CheckBoxTest, ClickTogglesAndAReleaseOutsideChangesNothing)
{
    auto* box = new UCustomCheckBox(URect(10, 10, 100, 30), value_, ConstString("Loop"));
    show(box);
    press(box, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 1);
    press(box, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));

    // Starts as true, so the check passes only if the step ran and found the box unpressed.
    bool pressedOutside = true;
    // The box is 20 high, so y 60 lies below it; letting go there leaves the value at 0.
    press(box, UPoint(5, 5), {moveTo(box, UPoint(5, 60)), [&] { pressedOutside = box->isPressed(); }});
    EXPECT_FALSE(pressedOutside) << "no highlight outside";
    EXPECT_EQ(value_->getInt(), 0);
    bool pressedInside = false;
    // Leaves the box and comes back before the release: the press is suspended outside, not
    // cancelled, and the value goes from 0 to 1.
    press(box, UPoint(5, 5),
          {moveTo(box, UPoint(5, 60)), moveTo(box, UPoint(6, 6)), [&] { pressedInside = box->isPressed(); }});
    EXPECT_TRUE(pressedInside);
    EXPECT_FALSE(box->isPressed());
    EXPECT_EQ(value_->getInt(), 1) << "back inside before the release toggles";

    value_->enable(false);
    press(box, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 1) << "a disabled box ignores the mouse";
    EXPECT_TRUE(box->keyDown(kSpaceKey)) << "and takes Space without a change";
    EXPECT_EQ(value_->getInt(), 1);
}

// A box taken out of its window while it is pressed (a command closing its dialog) has no
// release over it: the press changes nothing.
TEST_F(CheckBoxTest, ABoxTakenOutOfItsWindowWhilePressedChangesNothing)
{
    auto* box = new UCustomCheckBox(URect(10, 10, 100, 30), value_, ConstString("Loop"));
    show(box);
    // The step runs between button down and release. The ASSERT leaves only the lambda when it
    // fails, not the test.
    press(box, UPoint(5, 5), {[&] { ASSERT_TRUE(window_->removeView(box)); }});
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_TRUE(recorder_->edits.empty());
    EXPECT_FALSE(box->isPressed());
    // After removeView the window no longer owns the box, so the test gives up the last reference
    // itself.
    box->release();
}

TEST_F(CheckBoxTest, RadioButtonOnlySwitchesOnAndPushSendsTwoEdits)
{
    auto* radio = new UCustomRadioButton(URect(10, 10, 100, 30), value_, ConstString("Mono"));
    show(radio);
    press(radio, UPoint(5, 5));
    EXPECT_EQ(value_->getInt(), 1);
    press(radio, UPoint(5, 5));
    EXPECT_TRUE(radio->keyDown(kSpaceKey));
    EXPECT_EQ(value_->getInt(), 1) << "never switched off by its own input";
    // Three inputs but one entry: a button that is already on makes no further edit.
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1}));

    // Resets the value first and clears the list second, so nothing from the radio part can show
    // up in the push box's edits.
    value_->setValue(0);
    recorder_->edits.clear();
    auto* push = new UCustomCheckBox(URect(10, 40, 100, 60), value_, ConstString("Tap"));
    push->setOption(UCheckBoxBase::kPush, true);
    show(push);
    press(push, UPoint(5, 5));
    // One click writes 1 and then 0: the controller sees a pulse and the value comes to rest at 0.
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, 0}));
    EXPECT_EQ(value_->getInt(), 0);
    EXPECT_TRUE(push->keyDown(kSpaceKey));
    EXPECT_EQ(value_->getInt(), 1) << "Space toggles a push box like a plain one";
}

// A window of the modal-dialog kind.
class DialogWindow : public UWindow
{
public:
    DialogWindow() : UWindow(URect(400, 200, 600, 300), ConstString("dialog")) {}
    // This answer is what sets the window apart from a plain UWindow: with it, a box takes Space
    // even while the key is assigned to a command.
    int32_t getWindowKind() const override { return 2; }
};

TEST_F(CheckBoxTest, SpaceThatIsAKeyCommandRunsItOutsideDialogs)
{
    auto* box = new UCustomCheckBox(URect(10, 10, 100, 30), value_, ConstString("Loop"));
    EXPECT_FALSE(box->keyDown(kSpaceKey)) << "no window, no key";
    show(box);
    GCommandManager* commands = GCommandManager::instance();
    ASSERT_NE(commands, nullptr);
    UKeyCode space = kSpaceKey;
    ASSERT_TRUE(commands->assignKey("Transport", "Start", space));
    EXPECT_FALSE(box->keyDown(kSpaceKey)) << "left to the command in a document window";
    EXPECT_EQ(value_->getInt(), 0);

    auto dialog = IPtr<DialogWindow>::adopt(new DialogWindow);
    // Bound to the same value as the box in the document window, so its toggle to 1 is what the
    // other box later turns back to 0.
    auto* inDialog = new UCustomCheckBox(URect(10, 10, 100, 30), value_, ConstString("Loop"));
    dialog->addView(inDialog);
    EXPECT_TRUE(inDialog->keyDown(kSpaceKey)) << "a dialog's box takes it";
    EXPECT_EQ(value_->getInt(), 1);
    // The assignment sits in the shared command manager and would reach later tests. The checks
    // since assignKey are EXPECTs, which do not leave the test, so this line is reached.
    ASSERT_TRUE(commands->unassignKey(space));
    EXPECT_TRUE(box->keyDown(kSpaceKey));
    EXPECT_EQ(value_->getInt(), 0);
    // A key other than Space is reported as not handled, so others can use it.
    UKeyCode other(u'A', UKeyType::kNone, 0);
    EXPECT_FALSE(box->keyDown(other));
}

TEST_F(CheckBoxTest, DisabledTitleTakesTheInactiveLabelColourEvenWithAnOwnFont)
{
    auto box = IPtr<UCheckBoxBase>::adopt(new UCustomCheckBox(URect(0, 0, 100, 20), value_, ConstString("Loop")));
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    UFont own(scheme->getFont(UScheme::kLabelFont));
    own.setColor(UColor(0x123456u));
    box->setFont(own);
    EXPECT_EQ(box->getTitleFont().color.getRGB(), 0x123456u);
    // Disabling the value, not the box, is enough to change the title's colour, and it overrides
    // even the font's own 0x123456.
    value_->enable(false);
    EXPECT_EQ(box->getTitleFont().color.getRGB(), scheme->getColor(UScheme::kLabelColorInactive).getRGB());
    value_->enable(true);
    // The second way to an own font: a scheme font chosen by its id, with colour and style flags
    // passed beside it.
    box->setSchemeFont(UScheme::kLabelFont, UColor(0x00FF00u), UFont::kBold);
    EXPECT_EQ(box->getOwnFont().color.getRGB(), 0x00FF00u);
    EXPECT_TRUE(box->getOwnFont().flags & UFont::kBold);
}

// A six-frame strip: frame i filled with 0x10 * (i + 1) in red.
IPtr<UDIBitmap> sixFrames()
{
    // Row 35 gives 35 / 10 + 1 = 4, so frame 3 is 0x400000. Frame 0 starts at 0x10, so no frame is
    // black.
    return controltest::makeBitmap(12, 60, [](int32_t, int32_t y) { return uint32_t(0x10 * (y / 10 + 1)) << 16; });
}

TEST_F(CheckBoxTest, BitmapKindDrawsTheFrameOfItsState)
{
    // Gives the area around the frame a known colour to test against.
    auto* backdrop = new BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    auto* box = new UBitmapCheckBox(URect(20, 20, 100, 40), value_, ConstString(""), sixFrames());
    backdrop->addView(box);
    OsSurface& surface = window_->getNativeWindow()->surface();
    struct Case
    {
        int32_t value;
        bool enabled;
        int32_t frame;
    };
    // The frames for off come first: 0 plain, 1 pressed, 2 disabled. Those for on start at 3, so a
    // disabled box that is on shows 5.
    const Case cases[] = {{0, true, 0}, {1, true, 3}, {0, false, 2}, {1, false, 5}};
    for (const Case& c : cases) {
        value_->enable(c.enabled);
        // Setting from code works on a disabled value too; disabling stops the user's input.
        value_->setValue(c.value);
        controller().flushDeferred();
        EXPECT_EQ(box->getFrameIndex(), c.frame);
        window_->redraw();
        // The box is 10 high in a 20-high control: rows 5 to 14.
        EXPECT_EQ(surface.pixelAt(25, 30) & 0xFFFFFFu, uint32_t(0x10 * (c.frame + 1)) << 16) << c.frame;
        // Row 22 is row 2 of the control, above the frame's first row 5, so the parent shows
        // through.
        EXPECT_EQ(surface.pixelAt(25, 22) & 0xFFFFFFu, BackdropView::kBackdrop) << "outside the frame";
    }
    value_->enable(true);
    value_->setValue(0);
    controller().flushDeferred();
    int32_t pressedFrame = -1;
    // Reads the frame while the button is held and the value is still 0. The start value -1 is no
    // frame, so a step that never ran would fail.
    press(box, UPoint(3, 10), {moveTo(box, UPoint(4, 10)), [&] { pressedFrame = box->getFrameIndex(); }});
    EXPECT_EQ(pressedFrame, 1);
}

TEST_F(CheckBoxTest, CustomBoxesShowTheirMarkWhenOn)
{
    auto* backdrop = new BackdropView(URect(0, 0, 300, 200));
    show(backdrop);
    auto* check = new UCustomCheckBox(URect(20, 20, 100, 40), value_, ConstString(""));
    auto* cross = new UCrossCheckBox(URect(20, 50, 100, 70), value_, ConstString(""));
    auto* radio = new UCustomRadioButton(URect(20, 80, 100, 100), value_, ConstString(""));
    backdrop->addView(check);
    backdrop->addView(cross);
    backdrop->addView(radio);
    OsSurface& surface = window_->getNativeWindow()->surface();
    // The 13-pixel boxes sit at the left edge, centred in 20 rows: (20 - 13) / 2 = 3 rows down.
    const URect boxes[] = {URect(20, 23, 33, 36), URect(20, 53, 33, 66), URect(20, 83, 33, 96)};
    auto pixels = [&](const URect& r) {
        std::vector<uint32_t> out;
        // Skips 3 pixels on each side, which leaves the inner 7 by 7 where the mark goes and keeps
        // the box's border out of the comparison.
        for (int32_t y = r.top + 3; y < r.bottom - 3; ++y)
            for (int32_t x = r.left + 3; x < r.right - 3; ++x)
                out.push_back(surface.pixelAt(x, y) & 0xFFFFFFu);
        return out;
    };
    window_->redraw();
    // The middle of the radio button's box, sampled while it is off, because the dot covers this
    // pixel later.
    const uint32_t disc = surface.pixelAt(26, 89) & 0xFFFFFFu;
    std::vector<std::vector<uint32_t>> off;
    for (const URect& r : boxes)
        off.push_back(pixels(r));
    // One change switches all three boxes, since they share the value.
    value_->setValue(1);
    controller().flushDeferred();
    window_->redraw();
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_NE(pixels(boxes[i]), off[size_t(i)]) << i << ": the mark shows";
    EXPECT_NE(pixels(boxes[0]), pixels(boxes[1])) << "a tick is no cross";
    UScheme* scheme = UDelegatingScheme::getDefaultScheme();
    EXPECT_EQ(disc, scheme->getColor(UScheme::kDataFieldBack).getRGB()) << "the disc in the field's colour";
    const uint32_t dot = surface.pixelAt(26, 89) & 0xFFFFFFu;
    EXPECT_TRUE(dot == scheme->getColor(UScheme::kDataFieldFore).getRGB()
                || dot == scheme->getColor(UScheme::kFrameBottom).getRGB())
        << std::hex << dot << ": the dot, filled and outlined";
}

} // namespace
} // namespace vorn
