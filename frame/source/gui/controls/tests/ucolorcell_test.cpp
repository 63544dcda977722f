// Tests of the colour cell and the standard-colour cell array, driven as a user does on a headless
// window: what each style draws, what a click reports or chooses, and the skin's "colorcell".
#include "gui/controls/ucolorcell.h"

#include "collect/fmessage.h"
#include "gui/controls/tests/controltesting.h"
#include "gui/controls/ucontrolscheme.h"
#include "gui/graphics/ubrush.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/udelegatingscheme.h"
#include "gui/skin/uiwizard.h"
#include "gui/skin/uscheme.h"
#include "gui/values/fcontroller.h"
#include "gui/values/ucolorvalue.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace vorn {
namespace {

using controltest::ControlTest;
using controltest::EditRecorder;

// Puts colour cells and cell arrays on a window, clicks them and checks the pixels, the bound
// value or what the controller was told. The two controls answer a click differently: a single
// cell sends its value's controller a message and leaves the colour alone, while the array writes
// the index of the clicked cell into an integer value as a user edit. A test that gives a local
// value a controller takes it off again before the end. The skin test instead builds cells from
// markup through the global wizard, whose description is reset after each build.
constexpr uint32_t kTeal = 0x208080u;

// Keeps the messages sent to it with the cell and the point they carried.
class CellListener : public CmObject
{
public:
    int64_t notify(FMessage* message) override
    {
        // The ids pile up, so their number tells how many messages came; the other fields describe
        // the latest message.
        ids.push_back(message->getId().text8());
        cell = message->getObject("ColorCell");
        // A message without "where" leaves the earlier point in place. The point is copied, so it
        // does not depend on the message living on.
        if (auto* where = static_cast<UPoint*>(message->getObject("where")))
            point = *where;
        int64_t flag = -1;
        // Sets -1 again after a failed lookup, so a missing entry stays distinct from the 0 of a
        // single click.
        if (message->getMessageObject()->getInt("Dbl Click", flag) != kResultOk)
            flag = -1;
        doubleClick = flag;
        return 1;
    }
    std::vector<std::string> ids;
    // Not owned; used for comparing addresses.
    CmObject* cell = nullptr;
    UPoint point;
    // -1 when the message had no "Dbl Click".
    int64_t doubleClick = -1;
};

class ColorCellTest : public ControlTest
{
protected:
    uint32_t pixel(int32_t x, int32_t y) { return painttest::windowPixel(window_, x, y); }
    UColorCell* showCell(uint32_t style, int32_t radius = 0)
    {
        // The cell covers columns 10 to 39 and rows 10 to 29, since right and bottom edges are
        // exclusive. It belongs to the window after show; callers get the pointer for further
        // calls.
        auto* cell = new UColorCell(URect(10, 10, 40, 30), UColor(kTeal), style, radius);
        show(cell);
        window_->redraw();
        return cell;
    }
};

TEST_F(ColorCellTest, PlainCellIsFilledWithItsColour)
{
    UColorCell* cell = showCell(0);
    EXPECT_EQ(pixel(10, 10), kTeal);
    EXPECT_EQ(pixel(39, 29), kTeal);
    EXPECT_EQ(cell->getColor().getRGB(), kTeal);
    EXPECT_TRUE(cell->wantsFocus());
    // Built from a bare colour, the cell has a value of its own. setColor writes the packed colour
    // there, and the flush and redraw bring it to the window.
    cell->setColor(UColor(uint32_t(0x102030)));
    controller().flushDeferred();
    window_->redraw();
    EXPECT_EQ(pixel(20, 20), 0x102030u);
    EXPECT_EQ(cell->getValue()->getInt(), 0x102030);
}

TEST_F(ColorCellTest, BorderDrawsTwoSunkenRingsAroundTheColour)
{
    // Left and top edges are dark, right and bottom light, which makes the cell look sunken. Two
    // rings of one pixel leave the colour columns 12 to 37 and rows 12 to 27.
    showCell(UColorCell::kBorder);
    EXPECT_EQ(pixel(10, 20), 0x787878u) << "outer ring, left";
    EXPECT_EQ(pixel(20, 10), 0x787878u) << "outer ring, top";
    EXPECT_EQ(pixel(39, 20), 0xFFFFFFu) << "outer ring, right";
    EXPECT_EQ(pixel(20, 29), 0xFFFFFFu) << "outer ring, bottom";
    EXPECT_EQ(pixel(11, 20), 0x505050u) << "inner ring, left";
    EXPECT_EQ(pixel(20, 11), 0x505050u) << "inner ring, top";
    EXPECT_EQ(pixel(38, 20), 0xC8C8C8u) << "inner ring, right";
    EXPECT_EQ(pixel(20, 28), 0xC8C8C8u) << "inner ring, bottom";
    EXPECT_EQ(pixel(12, 12), kTeal);
    EXPECT_EQ(pixel(37, 27), kTeal);
}

TEST_F(ColorCellTest, OutlineAndSelectionMarginsFrameTheColour)
{
    // Static, so it holds for other cells too until clearSelectionColor is called.
    UColorCell::setSelectionColor(UColor(uint32_t(0x0000C0)));
    // From the left edge inward, one pixel each goes to the selection margin, the outline and the
    // grey ground; the colour starts at column 13.
    UColorCell* cell = showCell(UColorCell::kOutline | UColorCell::kSelection);
    EXPECT_EQ(pixel(10, 20), 0x0000C0u) << "the selection margin";
    EXPECT_EQ(pixel(11, 20), 0x000000u) << "the outline inside it";
    EXPECT_EQ(pixel(12, 20), 0xB4B4B4u) << "the grey ground left by the selection inset";
    EXPECT_EQ(pixel(13, 20), kTeal);
    // No redraw follows before the pixel is read: the change of selection has to paint by itself.
    cell->setSelected(true);
    EXPECT_EQ(pixel(10, 20), 0x000000u) << "selected: drawn at once with a black frame";
    EXPECT_TRUE(cell->isSelected());
    // Must come before setSelected(false), because that call paints straight away with the colour
    // in force at that moment.
    UColorCell::clearSelectionColor();
    cell->setSelected(false);
    const uint32_t dialogBack = getControlScheme(cell).getBrush(UScheme::kDialogBack).color.getRGB();
    EXPECT_EQ(pixel(10, 20), dialogBack) << "the scheme's dialog background without a skin colour";
}

TEST_F(ColorCellTest, RoundedCellLeavesItsCornersToTheParent)
{
    auto* backdrop = new controltest::BackdropView(URect(0, 0, 100, 100));
    show(backdrop);
    // With radius 10 on a cell 20 high, the corner pixel lies outside the shape and keeps the
    // backdrop's colour.
    backdrop->addView(new UColorCell(URect(10, 10, 40, 30), UColor(kTeal), 0, 10));
    window_->redraw();
    EXPECT_EQ(pixel(10, 10), controltest::BackdropView::kBackdrop);
    EXPECT_EQ(pixel(25, 20), kTeal);
    // The counterpart with radius 0 fills its corner, which shows that the radius is what spares
    // it above.
    auto* square = new UColorCell(URect(50, 10, 80, 30), UColor(kTeal), 0, 0);
    backdrop->addView(square);
    window_->redraw();
    EXPECT_EQ(pixel(50, 10), kTeal);
}

TEST_F(ColorCellTest, ClickTellsTheValuesControllerWithTheCellAndItsCorner)
{
    auto value = IPtr<UColorValue>::adopt(new UColorValue());
    IPtr<CellListener> listener = IPtr<CellListener>::adopt(new CellListener());
    // The listener controls the value, not the cell; the cell finds it through the value it is
    // bound to.
    value->setController(listener.get(), 0, false);
    auto* cell = new UColorCell(URect(10, 10, 40, 30), value.get(), 0, 0);
    show(cell);
    press(cell, UPoint(5, 5));
    ASSERT_EQ(listener->ids, std::vector<std::string>{"ColorCell Selected"});
    EXPECT_EQ(listener->cell, cell);
    // The point is the cell's corner (10, 30) moved by the window's position, and does not depend
    // on the click at (5, 5).
    EXPECT_EQ(listener->point, UPoint(kWindowLeft + 10, kWindowTop + 30)) << "the bottom-left corner on the screen";
    EXPECT_EQ(listener->doubleClick, -1) << "only \"dblclick\" tells of double clicks";

    // With this style the message carries "Dbl Click" even for a single click, then as 0.
    cell->setStyle(UColorCell::kDoubleClick);
    press(cell, UPoint(5, 5));
    EXPECT_EQ(listener->ids.size(), 2u);
    EXPECT_EQ(listener->doubleClick, 0) << "a single click";

    cell->setStyle(UColorCell::kClickThrough);
    // Called directly instead of through press, because the result matters here: false means the
    // click was not taken.
    EXPECT_FALSE(cell->mouseDown(UPoint(5, 5)));
    EXPECT_EQ(listener->ids.size(), 2u) << "a click-through cell takes no click";
    // Detaches the listener and also sets up the last check, in which there is nobody to tell.
    value->setController(nullptr, 0, false);
    cell->setStyle(0);
    EXPECT_TRUE(cell->mouseDown(UPoint(5, 5))) << "without a controller the click is taken quietly";
}

TEST_F(ColorCellTest, WheelIsRefusedAndChangesNothing)
{
    UColorCell* cell = showCell(0);
    FMessage wheel("Wheel");
    wheel.setFloat("Distance", 1.0);
    // Hands the message straight to the cell; the result -1 is the refusal.
    EXPECT_EQ(cell->notify(&wheel), -1);
    EXPECT_EQ(cell->getColor().getRGB(), kTeal);
    EXPECT_FALSE(cell->isOperable());
}

TEST_F(ColorCellTest, CellArrayClickChoosesTheIndexOfTheRowAndColumn)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
    IPtr<EditRecorder> recorder = IPtr<EditRecorder>::adopt(new EditRecorder());
    value->setController(recorder.get(), 3, false);
    auto* array = new UColorCellArray(URect(0, 0, 330, 40), value.get());
    show(array);
    // Fits 330 / 16 rounded down: the pitch is reckoned from sixteen cells, although the second
    // row has seventeen.
    EXPECT_EQ(array->getPitch(), 20);
    struct Case
    {
        UPoint point;
        int32_t index;
    };
    // The index is row * 16 + column. For (45, 35) the column is 45 / 20 = 2 in row 1, which gives
    // 18.
    const Case cases[] = {{UPoint(45, 5), 2}, {UPoint(45, 35), 18}, {UPoint(0, 0), 0}, {UPoint(299, 39), 30}};
    for (const Case& c : cases) {
        press(array, c.point);
        EXPECT_EQ(value->getInt(), c.index) << c.point.x << "," << c.point.y;
    }
    EXPECT_EQ(recorder->edits, (std::vector<int32_t>{2, 18, 0, 30})) << "each click is a user edit";
    value->setController(nullptr, 0, false);
}

// Runs its step at the first user edit of the value it controls, as an owner that follows the
// chosen colour to another object does.
class FirstEditStep : public CmObject
{
public:
    void onChanged(CmObject*, int32_t) override
    {
        // Empties step before running it, so a change raised by the step itself cannot start it
        // again.
        if (step)
            std::exchange(step, nullptr)();
    }
    std::function<void()> step;
};

// A click whose own edit binds another value to the array ends the edit on the value it chose:
// the new one is given no end of an edit it never began.
TEST_F(ColorCellTest, CellArrayClickEndsItsEditOnTheValueItChoseWhenTheEditBindsAnother)
{
    // The test holds both values, so the first one stays alive after the array lets go of it in
    // the middle of the click.
    auto first = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
    auto second = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
    first->setAutomatable(true);
    second->setAutomatable(true);
    second->setInt(9);
    auto* array = new UColorCellArray(URect(0, 0, 330, 40), first.get());
    show(array);
    auto rebinding = IPtr<FirstEditStep>::adopt(new FirstEditStep());
    // Runs inside the click, at the moment the first value reports its edit.
    rebinding->step = [&] { array->setValue(second.get()); };
    first->setController(rebinding.get(), 1, false);
    // Opens an edit on the second value beforehand. If the click ended its edit on whatever value
    // is bound by then, this one would be closed and the check below would fail.
    second->beginEdit();
    press(array, UPoint(45, 5));
    first->setController(nullptr, 0, false);
    ASSERT_EQ(array->getValue(), second.get());
    EXPECT_EQ(first->getInt(), 2);
    EXPECT_FALSE(first->isEditing()) << "the click's edit is over";
    EXPECT_EQ(second->getInt(), 9);
    EXPECT_TRUE(second->isEditing()) << "an edit begun elsewhere stays open";
    // Closes the edit the test opened itself.
    second->endEdit(true);
}

TEST_F(ColorCellTest, CellArrayHoldsTheStandardColoursInTwoRows)
{
    // The cells are built even without a value to bind.
    auto* array = new UColorCellArray(URect(0, 0, 330, 40), nullptr);
    show(array);
    std::vector<UView*> frames;
    for (UView* child = array->getFirstSubView(); child; child = array->getNextSubView(child))
        frames.push_back(child);
    // An ASSERT, because the fixed indices below would run past the end of a shorter list. Sixteen
    // cells and seventeen make 33.
    ASSERT_EQ(frames.size(), 33u);
    EXPECT_EQ(frames[0]->getFrameRect(), URect(0, 0, 20, 20));
    EXPECT_EQ(frames[15]->getFrameRect(), URect(300, 0, 320, 20));
    EXPECT_EQ(frames[16]->getFrameRect(), URect(0, 20, 20, 40));
    EXPECT_EQ(frames[32]->getFrameRect(), URect(320, 20, 340, 40)) << "the 17th cell passes the array's width";
    for (int32_t i = 0; i < 33; ++i) {
        // Each child is a frame of 20 by 20 with the colour cell inside it at 15 by 15.
        UView* inner = frames[size_t(i)]->getFirstSubView();
        ASSERT_TRUE(inner && inner->isTypeOf("UColorCell")) << i;
        EXPECT_EQ(inner->getFrameRect(), URect(0, 0, 15, 15));
        // Cell i has the colour UColor makes from the signed index i; packed colours are passed to
        // UColor as uint32_t in these tests.
        EXPECT_EQ(static_cast<UColorCell*>(inner)->getColor().getRGB(), UColor(i).getRGB()) << i;
    }
}

TEST_F(ColorCellTest, CellArrayClickBesideARowsCellsChoosesNothing)
{
    // Pitch 12: the first row's sixteen cells end at 192, the second row's seventeenth passes 198.
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
    // None of the clicks below chooses 7, so an unchanged value can be told from a chosen one.
    value->setInt(7);
    auto* array = new UColorCellArray(URect(0, 0, 198, 40), value.get());
    show(array);
    // The points below are worked out for this pitch, 198 / 16 rounded down, so the test stops if
    // it differs.
    ASSERT_EQ(array->getPitch(), 12);
    // 195 / 12 is column 16, which the first row lacks. Plain row * 16 + column would give 16, the
    // first cell of the second row.
    press(array, UPoint(195, 5));
    EXPECT_EQ(value->getInt(), 7) << "no first-row cell lies there; the second row's first is not chosen";
    press(array, UPoint(191, 5));
    EXPECT_EQ(value->getInt(), 15);
    // The same column in the second row does exist: 16 + 16 = 32, the last index. Its cell spans
    // 192 to 204.
    press(array, UPoint(195, 35));
    EXPECT_EQ(value->getInt(), 32);
}

TEST_F(ColorCellTest, TooNarrowCellArrayIgnoresClicks)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(0, 32));
    value->setInt(7);
    auto* array = new UColorCellArray(URect(0, 0, 10, 40), value.get());
    show(array);
    // 10 / 16 rounds down to 0. Clicks must be turned away before a column is worked out, as that
    // would divide by zero.
    EXPECT_EQ(array->getPitch(), 0);
    press(array, UPoint(5, 5));
    EXPECT_EQ(value->getInt(), 7);
}

// Hands out one value under "colour".
class ColourController : public FController
{
public:
    explicit ColourController(UValue* value) : value_(value) {}
    // A null name is read as an empty string, because building a std::string from null is
    // undefined. Other names than "colour" get no value.
    UValue* getValue(const char* name) override { return std::string(name ? name : "") == "colour" ? value_ : nullptr; }

private:
    // Not owned; the caller keeps the value alive while the view is built.
    UValue* value_;
};

// The first child of the template built from the skin, or null.
IPtr<UView> buildCell(const char* element, UValue* value)
{
    skintest::ParsedSkin skin;
    const std::string text = std::string(R"(<skin><templates><template name="Cells" size="0,0,200,40">)") + element
        + "</template></templates></skin>";
    skintest::parseSkin(text.c_str(), skin);
    EXPECT_TRUE(skin.ok);
    UIWizard* global = UIWizard::getGlobal();
    // The wizard is shared by the whole program, so the description must be taken out again before
    // skin goes out of scope.
    global->setDescription(skin.description);
    IPtr<ColourController> controller = IPtr<ColourController>::adopt(new ColourController(value));
    IPtr<UView> top = IPtr<UView>::adopt(global->createView("Cells", controller->asController()));
    // Takes a reference of its own, unlike adopt, so the child outlives the template view that is
    // dropped next.
    IPtr<UView> first(top ? top->getFirstSubView() : nullptr);
    top.reset();
    global->setDescription(nullptr);
    return first;
}

TEST(UColorCellSkin, ControlClassBindsAColourValueOrAnotherSchemeColour)
{
    ASSERT_NE(findControlClass("colorcell"), nullptr);
    auto colour = IPtr<UColorValue>::adopt(new UColorValue());
    colour->setInt(0x123456);
    // The name is looked up through the controller, and the words in style are combined into
    // flags.
    IPtr<UView> built = buildCell(R"(<control class="colorcell" name="colour" size="1,2,21,12" style="border outline" radius="3"/>)",
                                  colour.get());
    ASSERT_TRUE(built && built->isTypeOf("UColorCell"));
    auto* cell = static_cast<UColorCell*>(built.get());
    EXPECT_EQ(cell->getValue(), colour.get());
    EXPECT_EQ(cell->getStyle(), UColorCell::kBorder | UColorCell::kOutline);
    EXPECT_EQ(cell->getRadius(), 3);
    // Left 1 plus width 21 gives 22, top 2 plus height 12 gives 14.
    EXPECT_EQ(cell->getFrameRect(), URect(1, 2, 22, 14)) << "size gives the origin and the extent";

    auto plain = IPtr<UIntValue>::adopt(new UIntValue(0, 10));
    // The controller does offer a value under this name, so it is the value's type that stops the
    // cell.
    EXPECT_FALSE(buildCell(R"(<control class="colorcell" name="colour" size="1,2,21,12"/>)", plain.get()))
        << "a value that is not a colour value makes no cell";

    IPtr<UScheme> scheme = IPtr<UScheme>::adopt(new UScheme());
    scheme->setSkinColor("accent", UColor(uint32_t(0xABCDEF)));
    // Makes the scheme current for both builds that follow.
    USchemeScope scope(scheme.get());
    // The controller has no value to offer here, so the colour can come only from the scheme's
    // "accent".
    built = buildCell(R"(<control class="colorcell" name="accent" size="0,0,10,10" style="schemelookup"/>)", nullptr);
    ASSERT_TRUE(built && built->isTypeOf("UColorCell"));
    EXPECT_EQ(static_cast<UColorCell*>(built.get())->getColor().getRGB(), 0xABCDEFu);
    EXPECT_FALSE(buildCell(R"(<control class="colorcell" name="nosuch" size="0,0,10,10" style="schemelookup"/>)", nullptr))
        << "an unknown scheme colour makes no cell";
}

} // namespace
} // namespace vorn
