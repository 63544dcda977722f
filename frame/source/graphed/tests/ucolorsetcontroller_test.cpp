// Tests of the colour set grid: its layout, the selection, edits going into the set and the set's
// changes coming back into the grid; the colour fade view built from a skin element.
#include "graphed/ucolorsetcontroller.h"

#include "collect/fmessage.h"
#include "graphed/ucolorset.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucolorcell.h"
#include "gui/controls/utextedit.h"
#include "gui/skin/ftagnode.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uscheme.h"
#include "gui/values/ustringvalue.h"
#include "gui/values/uvalue.h"
#include "gui/view/uscrollview.h"

#include <gtest/gtest.h>

#include <memory>

namespace vorn {
namespace {

using controltest::ControlTest;

// Checks a colour set controller in both directions: edits in its cells and name fields must
// arrive in the set, and changes of the set must recolour, add or remove cells in a grid already
// built. The fixture makes a set of five colours and a controller on it; layout tests then set the
// scheme metrics they depend on before the grid is built, because positions are worked out from
// them. Later tests cover the swap between a plain and a scrolling setup view, and the fade view,
// which takes its two end colours from the same set.
class ColorSetGridTest : public ControlTest
{
protected:
    void SetUp() override
    {
        ControlTest::SetUp();
        scheme_ = UDelegatingScheme::getCurrent(UDelegatingScheme::getDefaultScheme());
        savedMetric_ = scheme_->getMetric(0);
        savedLineMetric_ = scheme_->getMetric(3);
        set_ = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Test Colors")));
        // Entry i gets 0x100000 * (i + 1), so the colours run from 0x100000 to 0x500000 and a
        // colour read later tells which entry it came from: 0x300000 is entry 2.
        for (int32_t i = 0; i < 5; ++i)
            set_->addColor(ConstString(("c" + std::to_string(i)).c_str()), uint32_t(0x100000 * (i + 1)));
        controller_ = IPtr<UColorSetController>::adopt(new UColorSetController(set_.get()));
    }
    void TearDown() override
    {
        // Tests write metrics 0 and 3 into the scheme itself; without this the values would carry
        // over into later tests.
        scheme_->setMetric(0, savedMetric_);
        scheme_->setMetric(3, savedLineMetric_);
        grid_.reset();
        controller_.reset();
        ControlTest::TearDown();
    }
    void build(int32_t width, bool names)
    {
        const URect rect(0, 0, width, 300);
        grid_ = IPtr<UView>::adopt(names ? controller_->buildNamesGrid(rect) : controller_->buildGrid(rect));
    }

    UScheme* scheme_ = nullptr;
    int32_t savedMetric_ = 0;
    int32_t savedLineMetric_ = 0;
    IPtr<UColorSet> set_;
    IPtr<UColorSetController> controller_;
    IPtr<UView> grid_;
};

TEST_F(ColorSetGridTest, ThePitchFollowsSchemeMetricZero)
{
    struct Case
    {
        int32_t metric;
        int32_t secondLeft;
    };
    // Metric 4 puts the second cell at 22, right against the first; metric 8 puts it at 24, which
    // leaves a gap of 2. The first cell stays 22 pixels wide in both cases.
    for (const Case& c : {Case{4, 22}, Case{8, 24}}) {
        scheme_->setMetric(0, c.metric);
        controller_ = IPtr<UColorSetController>::adopt(new UColorSetController(set_.get()));
        build(200, false);
        ASSERT_EQ(controller_->countCells(), 5);
        EXPECT_EQ(controller_->getCell(0)->getFrameRect(), URect(0, 0, 22, 22)) << c.metric;
        EXPECT_EQ(controller_->getCell(1)->getFrameRect().left, c.secondLeft) << c.metric;
        EXPECT_EQ(controller_->getFlags() & UColorSetController::kStandardLayout, UColorSetController::kStandardLayout);
    }
}

TEST_F(ColorSetGridTest, ARowHoldsAsManyCellsAsItsWidthHasPitches)
{
    scheme_->setMetric(0, 4);
    // The width is 71: three pitches take 66, and the 5 pixels left over cannot hold a fourth
    // cell.
    build(3 * 22 + 5, false);
    EXPECT_EQ(controller_->getCell(2)->getFrameRect().top, 0);
    EXPECT_EQ(controller_->getCell(3)->getFrameRect(), URect(0, 22, 22, 44)) << "the fourth starts the next row";
    EXPECT_EQ(grid_->getFrameRect().bottom, 44 + 4) << "the last bottom plus the metric";
}

TEST_F(ColorSetGridTest, AnEmptySetBuildsAnEmptyContainer)
{
    IPtr<UColorSet> empty = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Empty")));
    controller_ = IPtr<UColorSetController>::adopt(new UColorSetController(empty.get()));
    build(200, false);
    EXPECT_EQ(grid_->getFirstSubView(), nullptr);
    EXPECT_EQ(controller_->selectedIndex(), -1);
}

TEST_F(ColorSetGridTest, SelectingMarksOneCell)
{
    build(200, false);
    // The result says whether the selection changed: selecting 2 again gives false, while index 99
    // gives true because it takes the selection away from cell 4.
    EXPECT_TRUE(controller_->select(2));
    EXPECT_EQ(controller_->selectedIndex(), 2);
    EXPECT_TRUE(controller_->getCell(2)->isSelected());
    EXPECT_FALSE(controller_->select(2)) << "already selected";
    EXPECT_TRUE(controller_->select(4));
    EXPECT_FALSE(controller_->getCell(2)->isSelected());
    EXPECT_TRUE(controller_->select(99)) << "an index without a cell clears the selection";
    EXPECT_EQ(controller_->selectedIndex(), -1);
    EXPECT_FALSE(controller_->getCell(4)->isSelected());
}

TEST_F(ColorSetGridTest, EditsOfCellsAndNamesGoIntoTheSet)
{
    build(400, true);
    ASSERT_EQ(controller_->countCells(), 5);
    ASSERT_NE(controller_->getNameField(1), nullptr);
    controller_->getCell(3)->getValue()->setInt(0x123456, true);
    EXPECT_EQ(set_->getColor(3), 0x123456u);
    auto* name = static_cast<UStringValue*>(controller_->getNameField(1)->getValue());
    name->setStringAndEdit(ConstString("Bass"));
    EXPECT_EQ(std::string(set_->getName(1).text8()), "Bass");
    // The colour components are wider than a byte; shifting by 8 brings them back to the byte
    // given, here 0x10 from 0x100000.
    EXPECT_EQ(controller_->getCell(0)->getColor().red >> 8, 0x10) << "the other cells keep their colours";
}

TEST_F(ColorSetGridTest, ChangesOfTheSetRecolourAddAndRemoveCells)
{
    build(200, false);
    set_->setColorAt(0, 0x00FF00);
    EXPECT_EQ(controller_->getCell(0)->getColor().green >> 8, 0xFF);
    EXPECT_TRUE(controller_->select(4));
    // The last entry is also the selected one, so its cell goes and the index 4 must not stay
    // behind as the selection.
    set_->removeAt(4);
    EXPECT_EQ(controller_->countCells(), 4);
    EXPECT_EQ(controller_->selectedIndex(), -1) << "the removed selected cell leaves no selection";
    EXPECT_TRUE(controller_->select(0));
    set_->addColor(ConstString("new"), 0x0000FF);
    set_->addColor(ConstString("newer"), 0x00FFFF);
    ASSERT_EQ(controller_->countCells(), 6);
    EXPECT_EQ(controller_->getCell(5)->getColor().blue >> 8, 0xFF);
    EXPECT_EQ(controller_->getCell(5)->getParent(), grid_.get());
}

TEST_F(ColorSetGridTest, ANamesGridThatGrowsMakesRoomForItsLastNameField)
{
    scheme_->setMetric(0, 4);
    scheme_->setMetric(3, 30);
    // One entry a row (116-pixel pitch), rows 32 pixels apart, name fields 30 high.
    build(200, true);
    set_->addColor(ConstString("sixth"), 0x123456);
    ASSERT_EQ(controller_->countCells(), 6);
    EXPECT_EQ(controller_->getNameField(5)->getFrameRect().bottom, 5 * 32 + 30);
    // Row 5 starts at 160, its field ends at 190, and the metric adds 4, which makes 194.
    // Measuring to the bottom of the shorter cell would cut the field off.
    EXPECT_EQ(grid_->getFrameRect().getHeight(), 5 * 32 + 30 + 4) << "the field is taller than its cell";
}

TEST_F(ColorSetGridTest, ACellTheTemplateNamesGetsItsEntrysColour)
{
    // The number at the end of the name is the entry's index: colorCell2 gives the third colour,
    // 0x300000, under the first colour tag plus 2. The name "other" has no such form and gives
    // null.
    IPtr<UValue> value = IPtr<UValue>::adopt(controller_->getValue("colorCell2"));
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(uint32_t(value->getInt()), 0x300000u);
    EXPECT_EQ(value->getTag(), UColorSetController::kFirstColorTag + 2);
    EXPECT_EQ(controller_->getValue("other"), nullptr);
}

TEST_F(ColorSetGridTest, ATallGridGetsAScrollView)
{
    for (int32_t i = 0; i < 200; ++i)
        set_->addColor(ConstString("x"), 0x808080);
    IPtr<UView> view = IPtr<UView>::adopt(controller_->createSetupView(URect(0, 0, 200, 100)));
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isTypeOf("UScrollView", true));
    EXPECT_EQ(view->getFrameRect(), URect(0, 0, 200, 100));
    // The controller reports the outer view, here the scroll view, not the grid inside it.
    EXPECT_EQ(controller_->getSetupView(), view.get());
    IPtr<UColorSet> small = IPtr<UColorSet>::adopt(new UColorSet(ConstString("Small")));
    small->addColor(ConstString("a"), 1);
    IPtr<UColorSetController> other = IPtr<UColorSetController>::adopt(new UColorSetController(small.get()));
    IPtr<UView> plain = IPtr<UView>::adopt(other->createSetupView(URect(0, 0, 200, 100)));
    EXPECT_FALSE(plain->isTypeOf("UScrollView", true));
}

TEST_F(ColorSetGridTest, AGridThatOutgrowsItsPlaceScrollsAndOneThatFitsAgainDoesNot)
{
    scheme_->setMetric(0, 4);
    const URect place(10, 20, 210, 120);
    IPtr<UView> dialog = IPtr<UView>::adopt(new UView(URect(0, 0, 400, 400), ConstString("dialog")));
    UView* setup = controller_->createSetupView(place);
    ASSERT_NE(setup, nullptr);
    setup->setFrame(place, false);
    ASSERT_FALSE(setup->isTypeOf("UScrollView", true)) << "five cells fit in one row";
    // The dialog takes over the view here, so the pointer is not adopted as it is in the test
    // before.
    dialog->addView(setup);

    // Nine cells a row on a 22-pixel pitch: 45 entries need 5 rows, 114 pixels.
    for (int32_t i = 0; i < 40; ++i)
        set_->addColor(ConstString("x"), 0x808080);
    // The controller exchanges the view in the dialog by itself while entries are added, so the
    // current one has to be asked for again.
    UView* grown = controller_->getSetupView();
    ASSERT_TRUE(grown->isTypeOf("UScrollView", true)) << "the last cells lie below the place";
    EXPECT_EQ(grown->getParent(), dialog.get());
    EXPECT_EQ(grown->getFrameRect(), place);
    UView* content = static_cast<UScrollView*>(grown)->getContent();
    ASSERT_NE(content, nullptr);
    EXPECT_EQ(content->getFrameRect().top, 0);
    EXPECT_EQ(content->getFrameRect().getHeight(), 4 * 22 + 22 + 4);
    EXPECT_EQ(controller_->getCell(44)->getParent(), content);

    // Removing at index 5 each time lets the next entry move down into that place, so forty rounds
    // take away the forty added ones and leave the first five.
    for (int32_t i = 0; i < 40; ++i)
        set_->removeAt(5);
    UView* shrunk = controller_->getSetupView();
    EXPECT_FALSE(shrunk->isTypeOf("UScrollView", true)) << "five cells fit again";
    // The grid itself comes out of the scroll view and takes over its place: its top goes from 0
    // within the scroll view back to 20 in the dialog.
    EXPECT_EQ(shrunk, content);
    EXPECT_EQ(shrunk->getParent(), dialog.get());
    EXPECT_EQ(shrunk->getFrameRect(), place);
    EXPECT_EQ(controller_->getCell(4)->getParent(), shrunk);
}

// The element of the tag with its attributes; owned by the caller.
std::unique_ptr<FTagNode> element(const char* tag, std::initializer_list<std::pair<const char*, const char*>> entries)
{
    skintest::AttributeList attributes(entries);
    return std::unique_ptr<FTagNode>(FTagNode::createByTag(tag, *attributes));
}

TEST_F(ColorSetGridTest, AFadeViewIsBuiltOnlyWithBothCells)
{
    auto fade = element("control", {{"class", "colorfadeview"}, {"cellA", "1"}, {"cellB", "3"}, {"size", "2,4,100,10"}});
    ASSERT_TRUE(fade);
    IPtr<UView> view = IPtr<UView>::adopt(controller_->createView(fade.get(), nullptr));
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(view->isTypeOf("UColorFadeView", true));
    auto* built = static_cast<UColorFadeView*>(view.get());
    // The size attribute gives left, top, width and height, so 2,4,100,10 becomes the rectangle
    // from (2, 4) to (102, 14).
    EXPECT_EQ(built->getFrameRect(), URect(2, 4, 102, 14));
    EXPECT_EQ(built->getIndexA(), 1);
    EXPECT_EQ(built->getIndexB(), 3);
    EXPECT_EQ(built->getColorA().getRGB(), 0x200000u);
    EXPECT_EQ(built->getColorB().getRGB(), 0x400000u);

    // Without cellB the second end of the gradient is missing, and the controller gives null
    // instead of a view with one colour.
    auto half = element("control", {{"class", "colorfadeview"}, {"cellA", "1"}, {"size", "0,0,10,10"}});
    ASSERT_TRUE(half);
    EXPECT_EQ(controller_->createView(half.get(), nullptr), nullptr);
    // A plain view keeps no cell attributes.
    auto plain = element("view", {{"name", "colorfadeview"}, {"cellA", "1"}, {"cellB", "2"}, {"size", "0,0,10,10"}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(controller_->createView(plain.get(), nullptr), nullptr);
}

TEST_F(ColorSetGridTest, AFadeViewDrawsTheGradientAndFollowsTheSet)
{
    set_->setColorAt(0, 0x000000);
    set_->setColorAt(1, 0xFF0000);
    auto* view = new UColorFadeView(URect(0, 0, 100, 20), set_.get(), 0, 1);
    show(view);
    window_->redraw();
    auto red = [this](int32_t x) { return (window_->getNativeWindow()->surface().pixelAt(x, 10) >> 16) & 0xFF; };
    EXPECT_EQ(red(0), 0u);
    EXPECT_NEAR(double(red(50)), 127.0, 2.0);
    // The full end colour belongs to x = 100, one past the last pixel, so the pixel at 99 is only
    // close to 255.
    EXPECT_GT(red(99), 245u);
    EXPECT_EQ(view->colorAt(100).getRGB(), 0xFF0000u);

    // The set's change reaches the view.
    set_->setColorAt(0, 0x00FF00);
    // The view has the new colour before the window is redrawn; the pixel is checked after the
    // redraw.
    EXPECT_EQ(view->getColorA().getRGB(), 0x00FF00u);
    window_->redraw();
    EXPECT_EQ((window_->getNativeWindow()->surface().pixelAt(0, 10) >> 8) & 0xFF, 0xFFu);
}

TEST_F(ColorSetGridTest, ASkinTemplatePlacesAFadeView)
{
    auto wizard = IPtr<UIWizard>::adopt(new UIWizard);
    ASSERT_NE(wizard->parseText(R"(<skin><templates><template name="Fade" size="0,0,120,30">)"
                                R"(<control class="colorfadeview" cellA="0" cellB="4" size="10,5,100,20"/>)"
                                R"(</template></templates></skin>)"),
              nullptr);
    // The wizard is given the controller, which supplies the fade view for the control element;
    // cellB 4 is the last colour, 0x500000.
    IPtr<UView> top = IPtr<UView>::adopt(wizard->createView("Fade", controller_->asController()));
    ASSERT_NE(top, nullptr);
    UView* child = top->getFirstSubView();
    ASSERT_NE(child, nullptr);
    ASSERT_TRUE(child->isTypeOf("UColorFadeView", true));
    EXPECT_EQ(static_cast<UColorFadeView*>(child)->getColorB().getRGB(), 0x500000u);
}

} // namespace
} // namespace vorn
