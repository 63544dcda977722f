// Tests of the colour-set pop-up and its swatch strip driven as a user does, headless: what the
// control draws, picking a swatch in the strip, the default swatch, the modifier styles, the
// wheel, the strip's caption, and the colour set's name measuring.
#include "graphed/ucolorsetpopup.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/graphics/uphysicaldrawdevice.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Drives the colour-set pop-up through real clicks, keys and wheel messages and checks the value,
// the recorded edits and the drawn pixels. A click on the control opens the swatch strip and does
// not return until the strip has closed, so a test hands its user actions to clickAndPlay
// beforehand and they are played from idle passes while the strip is open. Results are checked
// after that call; whatever concerns the open strip has to be noted down by a step. The last tests
// need no window and ask the colour set directly.
constexpr uint8_t kVkEscape = 0x1B;
constexpr uint32_t kRed = 0xFF0000u;
constexpr uint32_t kYellow = 0xFFFF00u;
constexpr uint32_t kNavy = 0x000080u;

// The order fixes the indices used below: red 0, yellow 1, navy 2. In the strip each sits one cell
// further on, since cell 0 is the default swatch. With false the set stays empty.
IPtr<UColorSet> makeSet(bool withColours)
{
    auto set = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Events")));
    if (withColours) {
        set->addColor(ConstString("Red"), kRed);
        set->addColor(ConstString("Yellow"), kYellow);
        set->addColor(ConstString("Navy"), kNavy);
    }
    return set;
}

// Holds what the tests share: the value a control edits, the recorder that lists those edits, and
// the stepper that takes the queued steps during idle passes.
class ColorSetPopupTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        // The range goes from -1, which stands for the default colour, to 10, past the three
        // colours of the set, so that tests can also reach an index the set does not have.
        value_ = IPtr<UIntValue>::adopt(new UIntValue(-1, 10));
        value_->setImmediate(true);
        value_->setController(recorder_.get(), 1, false);
        stepper_.step = [this] { runStep(); };
        controller().addIdleClient(&stepper_);
    }
    void TearDown() override
    {
        // The stepper is a member of the fixture and is destroyed with it, so it has to be
        // unregistered first. The value is destroyed after the recorder, so it must drop that
        // pointer too.
        controller().removeIdleClient(&stepper_);
        value_->setController(nullptr, 0, false);
        ControlTest::TearDown();
    }
    // At the window's right edge, so that the strip opens beside the window, not over it.
    UColorSetPopup* makePopup(UColorSet* set, uint32_t style = 0)
    {
        auto* popup = new UColorSetPopup(set, URect(280, 20, 300, 36), style, value_.get());
        show(popup);
        window_->redraw();
        return popup;
    }
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }

    // The open strip, or null.
    static UColorSwatchStrip* openStrip()
    {
        USelectorPopupWindow* window = UMatrixPopupSelector::getOpenPopup();
        UView* view = window ? window->getFirstSubView() : nullptr;
        return dynamic_cast<UColorSwatchStrip*>(view);
    }
    // A step: the pointer over the middle of the strip's cell.
    std::function<void()> overCell(int32_t index)
    {
        // The index is captured by value, because the step runs after overCell has returned. The
        // cell is looked up when the step runs, since the strip does not exist yet when the step
        // is made.
        return [this, index] {
            UColorSwatchStrip* strip = openStrip();
            ASSERT_NE(strip, nullptr);
            const URect cell = strip->getCellRect(index);
            UPoint p((cell.left + cell.right) / 2, (cell.top + cell.bottom) / 2);
            // The cell's centre is in the strip's coordinates, while the injected pointer position
            // is in the screen's.
            strip->localToScreen(p);
            display().injectMouseMove(Point(p.x, p.y));
        };
    }
    // A step in which nothing happens: the pointer rests.
    static std::function<void()> idle()
    {
        return [] {};
    }
    // The control's click handling with the steps played in the strip; a strip still open some
    // idle passes after the steps (time for a posted close) is closed with Escape, so that a
    // failing test ends. The click is handed to the control directly: the window's own mouse
    // capture of a real press is no part of what is tested here.
    bool clickAndPlay(UView* control, std::vector<std::function<void()>> steps)
    {
        // The queue must be full before mouseDown: that call returns only once the strip is
        // closed, so nothing could be added from here in between.
        steps_.assign(steps.begin(), steps.end());
        steps_.insert(steps_.end(), 20, idle());
        steps_.push_back([this] {
            USelectorPopupWindow* open = UMatrixPopupSelector::getOpenPopup();
            if (open && !open->isClosing())
                key(kVkEscape)();
        });
        const bool taken = control->mouseDown(UPoint(5, 5));
        // A strip closed by the test's own steps can leave idle passes and the Escape unplayed;
        // they are dropped so that they cannot run later.
        steps_.clear();
        controller().flushDeferred();
        return taken;
    }

    IPtr<UIntValue> value_;
    IPtr<EditRecorder> recorder_ = IPtr<EditRecorder>::adopt(new EditRecorder());
    controltest::IdleStepper stepper_;
};

TEST_F(ColorSetPopupTest, ShowsTheColourOfTheValueOrTheDefault)
{
    IPtr<UColorSet> set = makeSet(true);
    UColorSetPopup* popup = makePopup(set.get());
    EXPECT_EQ(value_->getInt(), -1);
    EXPECT_EQ(pixel(285, 25), 0xA0A0A0u) << "the own colour, standard colour 7";
    value_->setInt(1);
    window_->redraw();
    EXPECT_EQ(pixel(285, 25), kYellow);
    value_->setInt(7);
    window_->redraw();
    EXPECT_EQ(pixel(285, 25), 0xFFFFFFu) << "an index outside the set shows white";
    value_->setInt(-1);
    popup->setColorIndex(2);
    window_->redraw();
    EXPECT_EQ(pixel(285, 25), kNavy) << "the set's colour at the colour index stands for the default";
    // Giving an own colour resets the colour index to -1; otherwise the navy entry would still
    // stand for the default.
    popup->setOwnColor(UColor(uint32_t(0x123456)));
    EXPECT_EQ(popup->getColorIndex(), -1);
    window_->redraw();
    EXPECT_EQ(pixel(285, 25), 0x123456u);
    EXPECT_TRUE(popup->getStyle() & 0x20000) << "nodropdown";
    EXPECT_TRUE(popup->getStyle() & 0x200) << "transparent";
}

TEST_F(ColorSetPopupTest, InvisibleAndHideFirstDrawNothing)
{
    IPtr<UColorSet> set = makeSet(true);
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 100, 100));
    show(backdrop);
    backdrop->addView(new UColorSetPopup(set.get(), URect(20, 20, 40, 36), 0x1000000, value_.get()));
    window_->redraw();
    EXPECT_EQ(pixel(25, 25), controltest::BackdropView::kBackdrop) << "invisible at the default";
    value_->setInt(0);
    window_->redraw();
    EXPECT_EQ(pixel(25, 25), kRed);
    // This second control shares the value, by now 0, and would show red at (55, 25) if the
    // disabled value did not hide it.
    backdrop->addView(new UColorSetPopup(set.get(), URect(50, 20, 70, 36), 0x2000000, value_.get()));
    value_->enable(false);
    window_->redraw();
    EXPECT_EQ(pixel(55, 25), controltest::BackdropView::kBackdrop) << "hidefirst: nothing while disabled";
}

TEST_F(ColorSetPopupTest, MarkerIsWhiteOnDarkAndBlackOnLight)
{
    IPtr<UColorSet> set = makeSet(true);
    makePopup(set.get(), UColorSetPopup::kMarker);
    struct Case
    {
        int32_t index;
        uint32_t marker;
    };
    const Case cases[] = {{2, 0xFFFFFFu}, {1, 0x000000u}};
    for (const Case& c : cases) {
        value_->setInt(c.index);
        window_->redraw();
        // The marker's points (0, 0), (4, 4), (0, 8) moved by (8, 4) in the 20 x 16 control.
        EXPECT_EQ(pixel(280 + 9, 20 + 8), c.marker) << c.index;
        // Relative to the marker's corner at (8, 4) the first point is (1, 4), inside the
        // triangle, whose row 4 reaches from 0 to 4. This one, at (2, 8) in the control, lies left
        // of the triangle and keeps the swatch colour.
        EXPECT_EQ(pixel(280 + 2, 20 + 8), set->getColor(c.index)) << c.index;
    }
}

TEST_F(ColorSetPopupTest, StripPicksTheSwatchUnderTheMouse)
{
    IPtr<UColorSet> set = makeSet(true);
    value_->setInt(0);
    UColorSetPopup* popup = makePopup(set.get());
    int32_t cells = 0;
    // -2 is neither the default nor a cell, so a step that did not run cannot pass for a result.
    int32_t hoverOnOpen = -2;
    URect frame;
    clickAndPlay(popup, {[&] {
                             UColorSwatchStrip* strip = openStrip();
                             ASSERT_NE(strip, nullptr);
                             hoverOnOpen = strip->getHover();
                             cells = strip->getCellArea().getWidth() / UColorSetPopup::kCellWidth;
                             frame = strip->getWindow()->getFrameRect();
                         },
                         overCell(2), idle(), button(true), button(false)});
    EXPECT_EQ(hoverOnOpen, 1) << "the value's swatch is under the hover mark at first";
    EXPECT_EQ(cells, 4) << "the default swatch and one per colour";
    // The control's top-right corner is (300, 20) in the window; adding the window's origin and
    // taking off 2 gives the screen position where the strip opens.
    EXPECT_EQ(frame.left, kWindowLeft + 300 - 2) << "2 pixels up and left of the control's top-right corner";
    EXPECT_EQ(frame.top, kWindowTop + 20 - 2);
    EXPECT_EQ(value_->getInt(), 1) << "cell 2 is the set's colour 1";
    EXPECT_EQ(recorder_->edits, std::vector<int32_t>{1});

    clickAndPlay(popup, {overCell(0), idle(), button(true), button(false)});
    EXPECT_EQ(value_->getInt(), -1) << "the default swatch";
    EXPECT_EQ(recorder_->edits, (std::vector<int32_t>{1, -1}));
}

// The swatches are as high as the control, but never below 20 or above 60 pixels.
TEST_F(ColorSetPopupTest, TheSwatchesFollowTheControlsHeightWithinTwentyToSixty)
{
    IPtr<UColorSet> set = makeSet(true);
    struct Case
    {
        int32_t controlHeight;
        int32_t cellHeight;
    };
    for (const Case& c : {Case{12, 20}, Case{40, 40}, Case{90, 60}}) {
        auto* popup = new UColorSetPopup(set.get(), URect(280, 20, 300, 20 + c.controlHeight), 0, value_.get());
        show(popup);
        int32_t cellHeight = 0;
        clickAndPlay(popup, {[&] {
                                 UColorSwatchStrip* strip = openStrip();
                                 ASSERT_NE(strip, nullptr);
                                 cellHeight = strip->getCellArea().getHeight();
                             },
                             key(kVkEscape)});
        EXPECT_EQ(cellHeight, c.cellHeight) << c.controlHeight;
        // The next case uses the same spot, so the control is taken out first; release then gives
        // up the reference it is left with.
        popup->getParent()->removeView(popup);
        popup->release();
    }
}

TEST_F(ColorSetPopupTest, EscapeClosesTheStripWithoutAChoice)
{
    IPtr<UColorSet> set = makeSet(true);
    value_->setInt(2);
    UColorSetPopup* popup = makePopup(set.get());
    bool opened = false;
    // Hovering alone must not choose: cell 1 would make the value 0, but after Escape it is still
    // 2.
    clickAndPlay(popup, {[&] { opened = openStrip() != nullptr; }, overCell(1), key(kVkEscape)});
    EXPECT_TRUE(opened);
    EXPECT_EQ(value_->getInt(), 2);
    EXPECT_TRUE(recorder_->edits.empty());
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
}

TEST_F(ColorSetPopupTest, EmptySetOffersOnlyTheDefaultSwatchInTheOwnColour)
{
    IPtr<UColorSet> set = makeSet(false);
    UColorSetPopup* popup = makePopup(set.get());
    EXPECT_EQ(pixel(285, 25), 0xA0A0A0u);
    int32_t cells = 0;
    uint32_t swatch = 0;
    clickAndPlay(popup, {[&] {
                             UColorSwatchStrip* strip = openStrip();
                             ASSERT_NE(strip, nullptr);
                             cells = strip->getCellArea().getWidth() / UColorSetPopup::kCellWidth;
                             UWindow* window = strip->getWindow();
                             window->redraw();
                             const URect cell = strip->getCellRect(0);
                             swatch = painttest::windowPixel(window, (cell.left + cell.right) / 2,
                                                             (cell.top + cell.bottom) / 2);
                         },
                         overCell(0), idle(), button(true), button(false)});
    EXPECT_EQ(cells, 1);
    EXPECT_EQ(swatch, 0xA0A0A0u);
    EXPECT_EQ(value_->getInt(), -1);
    // Choosing the default counts as an edit even though the value was -1 already.
    EXPECT_EQ(recorder_->edits, std::vector<int32_t>{-1});
}

TEST_F(ColorSetPopupTest, ClickNeedsAModifierWithItsStyle)
{
    IPtr<UColorSet> set = makeSet(true);
    UColorSetPopup* popup = makePopup(set.get(), UColorSetPopup::kClickNeedsModifier);
    EXPECT_FALSE(popup->mouseDown(UPoint(5, 5))) << "a plain click is not taken";
    EXPECT_EQ(UMatrixPopupSelector::getOpenPopup(), nullptr);
    // Each of the three modifier bits is enough by itself.
    for (uint32_t modifier : {0x1u, 0x2u, 0x4u}) {
        holdModifiers(modifier);
        bool opened = false;
        clickAndPlay(popup, {[&] { opened = openStrip() != nullptr; }, key(kVkEscape)});
        EXPECT_TRUE(opened) << modifier;
    }
    holdModifiers(0);
}

TEST_F(ColorSetPopupTest, AlwaysNotifyOpensNoStripAndADisabledValueNeither)
{
    IPtr<UColorSet> set = makeSet(true);
    UColorSetPopup* popup = makePopup(set.get(), 0x4000000);
    EXPECT_FALSE(popup->mouseDown(UPoint(5, 5)));
    popup->setStyle(0);
    value_->enable(false);
    // The click is taken, yet no strip may open: with no steps queued there would be nothing to
    // close it and the call would not return.
    EXPECT_TRUE(popup->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(value_->getInt(), -1);
}

TEST_F(ColorSetPopupTest, WheelStepsTheIndexUnlessItNeedsAModifier)
{
    IPtr<UColorSet> set = makeSet(true);
    value_->setInt(1);
    UColorSetPopup* popup = makePopup(set.get(), UColorSetPopup::kWheelNeedsModifier);
    FMessage wheel("Wheel");
    // A distance of -1 moves the index one up, from 1 to 2.
    wheel.setFloat("Distance", -1.0);
    EXPECT_EQ(popup->notify(&wheel), 0);
    EXPECT_EQ(value_->getInt(), 1);
    holdModifiers(0x4);
    EXPECT_EQ(popup->notify(&wheel), 1);
    EXPECT_EQ(value_->getInt(), 2);
    holdModifiers(0);
    popup->setStyle(0);
    EXPECT_EQ(popup->notify(&wheel), 1);
    // The wheel goes by the value's range up to 10, not by the set, so it reaches 3 although the
    // last colour is 2.
    EXPECT_EQ(value_->getInt(), 3);
}

TEST_F(ColorSetPopupTest, StripCaptionStaysFourPixelsInside)
{
    auto set = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Many")));
    for (int32_t i = 0; i < 8; ++i)
        set->addColor(ConstString("A medium length name"), 0x102030u * uint32_t(i + 1));
    UColorSetPopup* popup = makePopup(set.get());
    std::vector<URect> captions;
    std::vector<int32_t> centres;
    URect bounds;
    // Runs while the strip is open and stores what it shows, since the strip is gone when
    // clickAndPlay returns.
    auto record = [&] {
        UColorSwatchStrip* strip = openStrip();
        ASSERT_NE(strip, nullptr);
        strip->getWindow()->redraw();
        captions.push_back(strip->getCaptionRect());
        const URect cell = strip->getCellRect(strip->getHover());
        centres.push_back((cell.left + cell.right) / 2);
        bounds = strip->getSizeRect();
    };
    clickAndPlay(popup, {overCell(1), idle(), record, overCell(8), idle(), record, key(kVkEscape)});
    ASSERT_EQ(captions.size(), 2u);
    const int32_t width = captions[0].getWidth();
    // These three checks make sure the case is a real one: the caption has room between the
    // margins, and centring it on either hovered cell would overrun a margin. Without that the
    // positions below would prove nothing.
    ASSERT_LE(width, bounds.getWidth() - 8) << "the caption fits";
    ASSERT_LT(centres[0] - width / 2, bounds.left + 4) << "centred it would pass the left edge";
    ASSERT_GT(centres[1] + width / 2, bounds.right - 4) << "centred it would pass the right edge";
    EXPECT_EQ(captions[0].left, bounds.left + 4) << "moved right to stay inside";
    EXPECT_EQ(captions[1].right, bounds.right - 4) << "moved left to stay inside";
    EXPECT_EQ(captions[1].getWidth(), width);
}

TEST_F(ColorSetPopupTest, LongNamesWidenTheStripButThePointerPicksTheSwatchUnderIt)
{
    IPtr<UColorSet> set = makeSet(true);
    set->setNameAt(0, ConstString("A very long name for a colour, wider than all swatches"));
    UColorSetPopup* popup = makePopup(set.get());
    int32_t stripWidth = 0;
    int32_t cellsWidth = 0;
    clickAndPlay(popup, {[&] {
                             stripWidth = openStrip()->getWidth();
                             cellsWidth = openStrip()->getCellArea().getWidth();
                         },
                         overCell(3), idle(), button(true), button(false)});
    // The swatches fill just part of the strip here, so picking by a share of the strip's whole
    // width would hit the wrong cell. Cell 3 is colour 2.
    ASSERT_GT(stripWidth, cellsWidth + 20) << "the caption widens the strip";
    EXPECT_EQ(value_->getInt(), 2) << "the last swatch, the set's colour 2";
}

TEST(UColorSetNames, MeasureTheWidestNameGrownByTwoAboveAndBelow)
{
    IPtr<UColorSet> set = makeSet(true);
    const UFont& font = UDelegatingScheme::getDefaultScheme()->getFont(6);
    URect expected;
    measureStringWithFont(font, u"Default Color", expected);
    URect measured;
    // The caption of the default swatch is measured along with the set's names, although it is not
    // an entry; here it is the widest.
    set->measureNames(measured);
    EXPECT_EQ(measured.getWidth(), expected.getWidth()) << "no colour name is wider than the default's";
    EXPECT_EQ(measured.getHeight(), expected.getHeight() + 4);
    set->setNameAt(1, ConstString("Yellow, the widest name of all"));
    measureStringWithFont(font, u"Yellow, the widest name of all", expected);
    set->measureNames(measured);
    EXPECT_EQ(measured.getWidth(), expected.getWidth());
}

TEST(UColorSetNames, StripRunWithoutASetKeepsTheIndex)
{
    // Without a set there is nothing to offer, so the index passed in, 3, comes straight back.
    EXPECT_EQ(UColorSet::runStripPopup(nullptr, UColor(), UPoint(0, 0), nullptr, 3, 22, 16), 3);
}

} // namespace
} // namespace vorn
