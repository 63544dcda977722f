// Tests of the text display: the field beside the title, text and unit by value state, the
// default colour, tooltips, redraws after size changes, clicks and text input, sizing to the
// title, shortened texts, dropped text, and the pixels of the field, its border, the title and
// the focus mark.
#include "gui/controls/utextdisplay.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/view/udatapackage.h"
#include "gui/view/udragpack.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Returns the text the display works out at the moment of the call, as a standard string that can
// be compared with a literal.
std::u16string textOf(const UTextDisplay& display)
{
    String text;
    display.getText(text);
    return std::u16string(text.text16());
}

// Counts the invalidations of a display.
class CountingDisplay : public UTextDisplay
{
public:
    using UTextDisplay::UTextDisplay;
    // Counts the request and then passes it on, so the display repaints just as it would without
    // the counter.
    bool invalidRect(const URect& rect) override
    {
        ++invalidations;
        return UTextDisplay::invalidRect(rect);
    }
    int invalidations = 0;
};

using TextDisplayTest = ControlTest;

TEST_F(TextDisplayTest, TitledFieldIsLeftAlignedAndAHundredWide)
{
    // A value width of -1 leaves the field's width to the display. In a frame 200 wide the field
    // takes the left 100 and the title gets the rest.
    auto display = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 200, 20), 0, nullptr, ConstString("Gain"), -1));
    EXPECT_EQ(display->getSizeRect(), URect(0, 0, 100, 20));
    EXPECT_EQ(display->getAlignment(), UTextDisplay::kAlignLeft);
    // A frame of 80 cannot hold a field of 100, so the field becomes 60 and leaves 20 for the
    // title.
    auto narrow = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 80, 20), 0, nullptr, ConstString("Gain"), -1));
    EXPECT_EQ(narrow->getSizeRect(), URect(0, 0, 60, 20));
    auto right = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kTitleRight, nullptr, ConstString("Gain"), -1));
    // With the title style reversed the field takes the right half, 100..200, at the same width.
    EXPECT_EQ(right->getSizeRect(), URect(100, 0, 200, 20));
    auto untitled = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kBorder, nullptr, ConstString(""), -1));
    // Without a title the field fills the frame, less 2 pixels of border on each side: 2..198 and
    // 2..18. The alignment and the value width then stay as they were given.
    EXPECT_EQ(untitled->getSizeRect(), URect(2, 2, 198, 18));
    EXPECT_EQ(untitled->getAlignment(), 0);
    EXPECT_EQ(untitled->getValueWidth(), -1);
}

TEST_F(TextDisplayTest, SizeDisplayFieldFollowsTheFrameWidth)
{
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 200, 20), UTextDisplay::kSizeDisplay, nullptr, ConstString("Gain"), -1));
    // Read before the frame changes, so that the growth can be checked against it. The title and
    // its gap keep their size, so all 50 added pixels must go to the field.
    const int32_t width = display->getValueWidth();
    EXPECT_EQ(width, 200 - display->getTitleWidth() - UTextDisplay::kTitleGap);
    display->setFrame(URect(0, 0, 250, 20), false);
    EXPECT_EQ(display->getValueWidth(), width + 50);
    EXPECT_EQ(display->getSizeRect().getWidth(), width + 50);
}

TEST_F(TextDisplayTest, HideInactiveDropsTextAndUnit)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    value->setValue(42);
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kHideInactive, value, ConstString(""), -1));
    // The unit is not part of getText: with "dB" set, the active value still reads as "42".
    display->setUnit(ConstString("dB"));
    EXPECT_EQ(textOf(*display), u"42");
    // No notification has to be flushed here, because getText looks at the value's state when it
    // is called.
    value->enable(false);
    EXPECT_EQ(textOf(*display), u"");
}

TEST_F(TextDisplayTest, WithoutAValueItShowsAPlainText)
{
    auto display = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 100, 20), 0, nullptr, ConstString(""), -1));
    // A display made without a value creates a string value for itself, which is why setText can
    // keep any text.
    ASSERT_TRUE(display->getValue()->isTypeOf("UStringValue"));
    display->setText(ConstString("hello"));
    EXPECT_EQ(textOf(*display), u"hello");
    // A disabled value refuses the edit, so the earlier text stays.
    display->getValue()->enable(false);
    display->setText(ConstString("other"));
    EXPECT_EQ(textOf(*display), u"hello");
}

TEST_F(TextDisplayTest, SetTextParsesIntoTheValueAsAnEdit)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto recorder = IPtr<EditRecorder>::adopt(new EditRecorder());
    // The recorder stands in as the value's controller and notes the edits it is told of. Exactly
    // one entry shows that setText reports the change as one user edit and does not just store the
    // number.
    value->setController(recorder, 3, false);
    auto display = IPtr<UTextDisplay>::adopt(new UTextDisplay(URect(0, 0, 100, 20), 0, value, ConstString(""), -1));
    display->setText(ConstString("17"));
    EXPECT_EQ(value->getInt(), 17);
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{17}));
    // Locals are destroyed in reverse order, so the recorder would go before the value. Detaching
    // it first leaves the value without a pointer to it.
    value->setController(nullptr, 0, false);
}

TEST_F(TextDisplayTest, ShowDefaultColoursTheTextExactlyAtTheDefault)
{
    // The range is 0..10 and the default is 5, so 5 and 6 are a match and its nearest miss.
    auto value = IPtr<UIntDefValue>::adopt(new UIntDefValue(0, 10, 5));
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kShowDefault, value, ConstString(""), -1));
    value->setValue(5);
    // The colour is read from the font the display would use now, so it must be fetched again
    // after each change of the value.
    const UColor atDefault = display->getTextFont().color;
    value->setValue(6);
    const UColor elsewhere = display->getTextFont().color;
    EXPECT_EQ(atDefault.getRGB(), 0xFFFFFFu);
    EXPECT_NE(elsewhere.getRGB(), atDefault.getRGB());
}

TEST_F(TextDisplayTest, AutoTooltipShowsTheValueText)
{
    auto value = IPtr<UStringValue>::adopt(new UStringValue(u"Bass"));
    auto display = IPtr<UTextDisplay>::adopt(
        new UTextDisplay(URect(0, 0, 100, 20), UTextDisplay::kAutoTooltip, value, ConstString(""), -1));
    EXPECT_TRUE(display->hasTooltip());
    String tip;
    // With no tooltip of its own the display shows the value's text alone. Once one is set, the
    // two are joined with the value's text first.
    display->getTooltip(tip, UPoint(1, 1));
    EXPECT_EQ(std::u16string(tip.text16()), u"Bass");
    display->setTooltip(ConstString("Track"));
    display->getTooltip(tip, UPoint(1, 1));
    EXPECT_EQ(std::u16string(tip.text16()), u"Bass - Track");
}

TEST_F(TextDisplayTest, CentredTextRedrawsOnEverySizeChangeLeftOnlyOnHeight)
{
    CountingDisplay* centred = new CountingDisplay(URect(10, 10, 110, 30), 0, nullptr, ConstString(""), -1);
    CountingDisplay* left = new CountingDisplay(URect(10, 40, 110, 60), 0, nullptr, ConstString(""), -1);
    left->setAlignment(UTextDisplay::kAlignLeft);
    show(centred);
    show(left);
    // Showing the displays may already have caused redraws, so both counters start again from zero
    // here.
    centred->invalidations = left->invalidations = 0;
    // Both displays grow by 20 in width and keep their height. Centred text has to move by half of
    // that, while left-aligned text stays where it is and needs no redraw.
    centred->setFrame(URect(10, 10, 130, 30), false);
    left->setFrame(URect(10, 40, 130, 60), false);
    EXPECT_GT(centred->invalidations, 0);
    EXPECT_EQ(left->invalidations, 0);
    // Now the height grows from 20 to 30. The text's vertical place depends on it, so the
    // left-aligned display must redraw as well.
    left->setFrame(URect(10, 40, 130, 70), false);
    EXPECT_GT(left->invalidations, 0);
}

TEST_F(TextDisplayTest, ClickAsksTheControllerAndWheelIsNotTaken)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto recorder = IPtr<EditRecorder>::adopt(new EditRecorder());
    UTextDisplay* display = new UTextDisplay(URect(10, 10, 110, 30), 0, value, ConstString(""), -1);
    show(display);
    // Without a controller there is nobody to ask, so the click is not taken and no message is
    // recorded.
    EXPECT_FALSE(display->mouseDown(UPoint(5, 5)));
    value->setController(recorder, 9, false);
    EXPECT_TRUE(display->mouseDown(UPoint(5, 5)));
    // The controller's answer decides whether the click counts as handled: 0 makes mouseDown
    // return false although the message was sent.
    recorder->answer = 0;
    EXPECT_FALSE(display->mouseDown(UPoint(5, 5)));
    // Three clicks give two messages, since the first came before the controller was set.
    EXPECT_EQ(recorder->messages, (std::vector<std::string>{"TD Mouse Down", "TD Mouse Down"}));
    FMessage wheel("Wheel");
    wheel.setInt("Distance", 1);
    // The message is left unhandled and the value stays at 0, so turning the wheel over a display
    // does not change it.
    EXPECT_EQ(display->notify(&wheel), 0);
    EXPECT_EQ(value->getInt(), 0);
    value->setController(nullptr, 0, false);
}

TEST_F(TextDisplayTest, FieldIsFilledWithItsBrushUnlessTransparent)
{
    UTextDisplay* filled = new UTextDisplay(URect(10, 10, 110, 30), 0, nullptr, ConstString(""), -1);
    filled->setBackgroundBrush(UBrush(UColor(0x00FF00u)));
    // Has the same green brush as the first display, so the transparent style alone can account
    // for a different pixel.
    UTextDisplay* clear = new UTextDisplay(URect(10, 40, 110, 60), UTextDisplay::kTransparent, nullptr, ConstString(""), -1);
    clear->setBackgroundBrush(UBrush(UColor(0x00FF00u)));
    show(filled);
    show(clear);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // The pixel lies 2 inside the corner of each display. The mask drops the top byte, which is
    // not part of the 0xRRGGBB colour.
    EXPECT_EQ(surface.pixelAt(12, 12) & 0xFFFFFFu, 0x00FF00u);
    EXPECT_NE(surface.pixelAt(12, 42) & 0xFFFFFFu, 0x00FF00u);
}

// The pixels of the window in the rectangle that have the colour.
int32_t countColour(UWindow* window, const URect& r, uint32_t colour)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    int32_t n = 0;
    // The right and bottom edges are exclusive, so a rectangle 100..110 covers ten columns.
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            n += (surface.pixelAt(x, y) & 0xFFFFFFu) == colour ? 1 : 0;
    return n;
}

// The pixels of the rectangle that are clearly red (antialiased text included).
int32_t countReddish(UWindow* window, const URect& r)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    int32_t n = 0;
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x) {
            const uint32_t p = surface.pixelAt(x, y);
            // Red must exceed 0x90 and lead both other channels by more than 0x40. Full red
            // blended half with white, about (255, 127, 127), still counts, while white and greys
            // do not because their channels are equal.
            const uint32_t red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
            n += (red > 0x90 && green + 0x40 < red && blue + 0x40 < red) ? 1 : 0;
        }
    return n;
}

TEST_F(TextDisplayTest, TitleIsDrawnBesideTheFieldInItsColour)
{
    constexpr uint32_t kRed = 0xFF0000u;
    UTextDisplay* left = new UTextDisplay(URect(10, 10, 210, 30), 0, nullptr, ConstString("Gain"), -1);
    left->setTitleColor(UColor(kRed));
    UTextDisplay* right =
        new UTextDisplay(URect(10, 50, 210, 70), UTextDisplay::kTitleRight, nullptr, ConstString("Gain"), -1);
    right->setTitleColor(UColor(kRed));
    // The title has a name and the red colour like the others, so if it were drawn despite the
    // style, it would be counted.
    UTextDisplay* untitled =
        new UTextDisplay(URect(10, 90, 210, 110), UTextDisplay::kNoTitle, nullptr, ConstString("Gain"), 100);
    untitled->setTitleColor(UColor(kRed));
    show(left);
    show(right);
    show(untitled);
    window_->redraw();
    // Field (10..110) then the title from 115; with "title-right" the title ends 5 before the
    // field at 110.
    EXPECT_GT(countReddish(window_, URect(115, 10, 210, 30)), 0);
    EXPECT_EQ(countReddish(window_, URect(10, 10, 115, 30)), 0);
    // The title's width is asked from the display because it depends on the font. The search area
    // runs from its start up to the gap of 5 before the field.
    const int32_t titleWidth = right->getTitleWidth();
    EXPECT_GT(countReddish(window_, URect(110 - 5 - titleWidth, 50, 110 - 5, 70)), 0);
    EXPECT_EQ(countReddish(window_, URect(110, 50, 210, 70)), 0);
    EXPECT_EQ(countReddish(window_, URect(10, 90, 210, 110)), 0) << "\"no-title\" shows none";
}

TEST_F(TextDisplayTest, BorderFramesTheFieldOutsideTheText)
{
    UTextDisplay* display = new UTextDisplay(URect(10, 10, 110, 30), UTextDisplay::kBorder, nullptr, ConstString(""), -1);
    display->setBackgroundBrush(UBrush(UColor(0x00FF00u)));
    show(display);
    window_->redraw();
    OsSurface& surface = window_->getNativeWindow()->surface();
    // A point outside the display gives the window's background, so the border can be told from an
    // unpainted area as well as from the field.
    const uint32_t behind = surface.pixelAt(5, 5) & 0xFFFFFFu;
    EXPECT_EQ(surface.pixelAt(12, 12) & 0xFFFFFFu, 0x00FF00u) << "the field inside the border";
    // The border is 2 pixels thick around 10..110 by 10..30. The points are its outer corner, the
    // inner column on the left (11), the inner column on the right (108) and the inner row at the
    // bottom (28), so a border of 1 pixel would fail.
    for (const UPoint& p : {UPoint(10, 10), UPoint(11, 20), UPoint(108, 20), UPoint(60, 28)}) {
        const uint32_t pixel = surface.pixelAt(p.x, p.y) & 0xFFFFFFu;
        EXPECT_NE(pixel, 0x00FF00u) << p.x << "," << p.y;
        EXPECT_NE(pixel, behind) << p.x << "," << p.y;
    }
}

TEST_F(TextDisplayTest, FocusMarkSurroundsTheTitleAndIsErased)
{
    // A white window: the inverting mark is black on it.
    window_->setBackgroundBrush(UBrush(UColor(uint32_t(0xFFFFFF))));
    UTextDisplay* display = new UTextDisplay(URect(10, 10, 210, 30), 0, nullptr, ConstString("Gain"), -1);
    show(display);
    window_->redraw();
    const int32_t titleWidth = display->getTitleWidth();
    // The mark's left edge at 110 + 5 - 1, its top row at 10.
    const URect topRow(114, 10, 116 + titleWidth, 11);
    // Taken above the display, where neither the title nor the mark reaches, as the colour the row
    // must return to.
    const uint32_t behind = painttest::windowPixel(window_, 150, 5);
    // The row may already hold black pixels of the title, so the mark is shown by an increase and
    // not by a fixed count.
    const int32_t before = countColour(window_, topRow, 0x000000u);
    display->drawFocus(true);
    EXPECT_GT(countColour(window_, topRow, 0x000000u), before);
    display->drawFocus(false);
    // Every pixel of the row must have the background colour again, which also catches a mark
    // erased just in part.
    EXPECT_EQ(countColour(window_, topRow, behind), topRow.getWidth());
}

TEST_F(TextDisplayTest, SizeToFitTakesFieldTitleAndGap)
{
    // The value width is given as 80, so the field keeps that size when the frame is fitted, and
    // the frame shrinks from 290 to what field and title need.
    UTextDisplay* display = new UTextDisplay(URect(10, 10, 300, 30), 0, nullptr, ConstString("Gain"), 80);
    UTextDisplay* right =
        new UTextDisplay(URect(10, 40, 300, 60), UTextDisplay::kTitleRight | UTextDisplay::kBorder, nullptr,
                         ConstString("Gain"), 80);
    show(display);
    show(right);
    const int32_t titleWidth = display->getTitleWidth();
    display->sizeToFit();
    // The extra 6 is the space between field and title together with the margin around the title.
    // Left is kept, since the title is on the right.
    EXPECT_EQ(display->getFrameRect(), URect(10, 10, 10 + 80 + titleWidth + 6, 30));
    right->sizeToFit();
    // The border adds 2 on each side, hence the further 4. The field inside it is still 80 wide,
    // as the last check shows.
    EXPECT_EQ(right->getFrameRect(), URect(300 - (80 + titleWidth + 6 + 4), 40, 300, 60)) << "keeps its right edge";
    EXPECT_EQ(right->getSizeRect().getWidth(), 80);
}

// The pixels of the window's rectangle, row by row.
std::vector<uint32_t> pixelsOf(UWindow* window, const URect& r)
{
    OsSurface& surface = window->getNativeWindow()->surface();
    std::vector<uint32_t> out;
    // Reading in a fixed order lets the results for two rectangles of equal size be compared
    // directly as vectors.
    for (int32_t y = r.top; y < r.bottom; ++y)
        for (int32_t x = r.left; x < r.right; ++x)
            out.push_back(surface.pixelAt(x, y) & 0xFFFFFFu);
    return out;
}

TEST_F(TextDisplayTest, FitStringAndFitPathShortenOnlyLongTexts)
{
    struct Case
    {
        const char16_t* text;
        uint32_t style;
        bool changes;
    };
    // The first two texts are too long for a field of 60 pixels and must be shortened. The short
    // one must come out the same under both styles.
    const Case cases[] = {
        {u"Reverberation Time Long", UTextDisplay::kFitString, true},
        {u"C:\\Songs\\Album\\Mixes\\Final.song", UTextDisplay::kFitPath, true},
        {u"Delay 1", UTextDisplay::kFitString, false},
        {u"Delay 1", UTextDisplay::kFitPath, false},
    };
    for (const Case& c : cases) {
        auto value = IPtr<UStringValue>::adopt(new UStringValue(c.text));
        // Both displays show the same value at the same size and left alignment. What remains to
        // make their pixels differ is the fitting style of the second.
        UTextDisplay* plain = new UTextDisplay(URect(10, 10, 70, 30), 0, value, ConstString(""), -1);
        UTextDisplay* fitted = new UTextDisplay(URect(10, 40, 70, 60), c.style, value, ConstString(""), -1);
        plain->setAlignment(UTextDisplay::kAlignLeft);
        fitted->setAlignment(UTextDisplay::kAlignLeft);
        show(plain);
        show(fitted);
        window_->redraw();
        const bool differs = pixelsOf(window_, URect(10, 10, 70, 30)) != pixelsOf(window_, URect(10, 40, 70, 60));
        EXPECT_EQ(differs, c.changes) << std::string(String(c.text).text8());
        // The next case uses the same places, so both displays leave the window first. The test
        // then drops the references that remain after removeView.
        window_->removeView(plain);
        window_->removeView(fitted);
        plain->release();
        fitted->release();
    }
}

TEST_F(TextDisplayTest, DropsTextOnlyWhenItAcceptsDrops)
{
    // Both displays share this value, so the refusing one is tried first: a value still at 0
    // afterwards shows that it let nothing through.
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    UTextDisplay* accepting = new UTextDisplay(URect(10, 10, 110, 30), UTextDisplay::kAcceptsDrop, value, ConstString(""), -1);
    UTextDisplay* refusing = new UTextDisplay(URect(10, 40, 110, 60), 0, value, ConstString(""), -1);
    show(accepting);
    show(refusing);
    auto* package = new UDataPackage();
    package->setText(ConstString("42"));
    auto pack = IPtr<UDragPack>::adopt(new UDragPack(static_cast<IDataPackage*>(package), refusing, 0));
    EXPECT_FALSE(refusing->dragEnter(UPoint(5, 5), pack));
    EXPECT_FALSE(refusing->dragOver(UPoint(5, 5), pack));
    EXPECT_EQ(refusing->drop(UPoint(5, 5), pack), 0);
    EXPECT_EQ(value->getInt(), 0);

    EXPECT_TRUE(accepting->dragEnter(UPoint(5, 5), pack));
    EXPECT_TRUE(accepting->dragOver(UPoint(5, 5), pack));
    EXPECT_EQ(accepting->drop(UPoint(5, 5), pack), 2) << "copied";
    // The dropped text "42" is parsed into the integer value, as with setText.
    EXPECT_EQ(value->getInt(), 42);
    EXPECT_TRUE(accepting->dragLeave(UPoint(5, 5), pack));

    // A package without text must be refused even by a display that accepts drops, both on
    // entering and when dropped without regard to that answer.
    auto* empty = new UDataPackage();
    auto nothing = IPtr<UDragPack>::adopt(new UDragPack(static_cast<IDataPackage*>(empty), refusing, 0));
    EXPECT_FALSE(accepting->dragEnter(UPoint(5, 5), nothing)) << "no text in the pack";
    EXPECT_EQ(accepting->drop(UPoint(5, 5), nothing), 0);
}

// A container that counts the invalidations of its client area.
class CountingParent : public UView
{
public:
    CountingParent(const URect& frame) : UView(frame, ConstString("")) {}
    bool invalidRect(const URect& rect) override
    {
        // Passes the request on after counting, so the view redraws as usual.
        ++invalidations;
        return UView::invalidRect(rect);
    }
    int invalidations = 0;
};

TEST_F(TextDisplayTest, TitleRedrawsWhenTheNameOrTheEnabledStateChanges)
{
    auto titledValue = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    auto plainValue = IPtr<UIntValue>::adopt(new UIntValue(0, 100));
    CountingParent* parent = new CountingParent(URect(0, 0, 300, 100));
    UTextDisplay* titled = new UTextDisplay(URect(10, 10, 210, 30), 0, titledValue, ConstString("Gain"), -1);
    UTextDisplay* untitled =
        new UTextDisplay(URect(10, 40, 210, 60), UTextDisplay::kNoTitle, plainValue, ConstString("X"), -1);
    // The displays sit inside the counting view, because a title lies outside the field and its
    // redraw is asked of the parent.
    parent->addView(titled);
    parent->addView(untitled);
    show(parent);

    // The counter is reset after show, and again before each step, so that every count belongs to
    // one change.
    parent->invalidations = 0;
    titled->setName(ConstString("Level"));
    // The old and the new title can differ in width, so the area is invalidated once for each:
    // "Gain" has to be cleared and "Level" drawn.
    EXPECT_EQ(parent->invalidations, 2) << "before and after the change";
    EXPECT_EQ(std::string(titled->getName().text8()), "Level");
    parent->invalidations = 0;
    untitled->setName(ConstString("Y"));
    EXPECT_EQ(parent->invalidations, 0) << "no title shown, nothing to redraw";

    // Disabling redraws the control either way; a shown title is redrawn once more.
    parent->invalidations = 0;
    plainValue->enable(false);
    // These values are not immediate, so the notice that they were disabled waits until the
    // deferred messages are flushed. Without the flush the count would be read too early.
    controller().flushDeferred();
    // The display without a title gives the baseline. Comparing with it leaves the test
    // independent of how many redraws disabling a control causes in itself.
    const int plain = parent->invalidations;
    parent->invalidations = 0;
    titledValue->enable(false);
    controller().flushDeferred();
    EXPECT_FALSE(titled->isEnabled());
    EXPECT_EQ(parent->invalidations, plain + 1);
}

} // namespace
} // namespace vorn
