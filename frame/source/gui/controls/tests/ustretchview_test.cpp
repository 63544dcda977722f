// Tests of the stretch and offset views: each stretch direction with its minimum fraction, the
// centred stretch, inverted and empty ranges, the offset of wide content, no move when already in
// place, layout on value changes, and the two skin control classes.
#include "gui/controls/ustretchview.h"

#include "gui/controls/tests/controltesting.h"
#include "gui/skin/tests/skinparsetesting.h"
#include "gui/skin/uiwizard.h"
#include "gui/values/fcontroller.h"
#include "gui/values/unumericvalue.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace vorn {
namespace {

using controltest::ControlTest;

// Counts the frame changes it is given.
class CountingView : public UView
{
public:
    explicit CountingView(const URect& frame) : UView(frame, ConstString("")) {}
    bool setFrame(const URect& frame, bool redraw) override
    {
        ++moves;
        return UView::setFrame(frame, redraw);
    }
    int32_t moves = 0;
};

IPtr<UIntValue> valueAt(int32_t minimum, int32_t maximum, int32_t at)
{
    auto value = IPtr<UIntValue>::adopt(new UIntValue(minimum, maximum));
    value->setValue(at);
    return value;
}

using StretchViewTest = ControlTest;

TEST_F(StretchViewTest, FirstChildStretchesFromItsFixedEdgeOrTheCentre)
{
    struct Case
    {
        uint32_t style;
        URect child;
        float fraction;
        int32_t at; // of 0..100
        int32_t left, right;
    };
    const Case cases[] = {
        {UStretchView::kStretchRight, URect(10, 0, 20, 10), 0.1f, 50, 10, 59},
        {UStretchView::kStretchRight, URect(10, 0, 20, 10), 0.1f, 100, 10, 100},
        {UStretchView::kStretchLeft, URect(0, 0, 80, 10), 0.25f, 0, 60, 80},
        {UStretchView::kStretchLeft, URect(0, 0, 80, 10), 0.25f, 100, 0, 80},
        {UStretchView::kStretchLeft | UStretchView::kStretchRight, URect(0, 0, 10, 10), 0.2f, 0, 40, 60},
        {UStretchView::kStretchLeft | UStretchView::kStretchRight, URect(0, 0, 10, 10), 0.2f, 100, 0, 100},
        {UStretchView::kStretchLeft | UStretchView::kInvertX, URect(0, 0, 80, 10), 0.25f, 100, 60, 80},
        {0, URect(5, 0, 15, 10), 0.5f, 30, 5, 15},
    };
    for (const Case& c : cases) {
        auto x = valueAt(0, 100, c.at);
        auto view = IPtr<UStretchView>::adopt(new UStretchView(URect(0, 0, 100, 50), x, nullptr, c.style, c.fraction, 0.0f));
        auto* child = new UView(c.child, ConstString(""));
        view->addView(child);
        view->layout();
        EXPECT_EQ(child->getFrameRect(), URect(c.left, c.child.top, c.right, c.child.bottom))
            << std::hex << c.style << std::dec << " at " << c.at;
    }
}

// A level between whole numbers (a meter's float value of 0 to 1) stretches and moves by its
// position in the range, as a whole number does; the value's own minimum counts as the minimum
// fraction.
TEST_F(StretchViewTest, AFloatValueStretchesAndMovesByItsPositionInTheRange)
{
    // The child's frame after the layout of a "stretch-right" view 100 wide over the value.
    auto stretched = [](UValue* value, float fraction, const URect& child) {
        auto view = IPtr<UStretchView>::adopt(
            new UStretchView(URect(0, 0, 100, 50), value, nullptr, UStretchView::kStretchRight, fraction, 0.0f));
        auto* bar = new UView(child, ConstString(""));
        view->addView(bar);
        view->layout();
        return bar->getFrameRect();
    };
    auto level = IPtr<UFloatValue>::adopt(new UFloatValue(0.0f, 1.0f));
    level->setFloat(0.5f);
    EXPECT_EQ(stretched(level, 0.1f, URect(10, 0, 20, 10)), URect(10, 0, 59, 10));
    auto floor = IPtr<UFloatValue>::adopt(new UFloatValue(0.2f, 1.0f));
    floor->setFloat(0.2f);
    EXPECT_EQ(stretched(floor, 0.0f, URect(0, 0, 10, 10)), URect(0, 0, 20, 10))
        << "a fifth wide at the value's minimum";

    auto offset = IPtr<UOffsetView>::adopt(new UOffsetView(URect(0, 0, 100, 50), level, nullptr, 0));
    auto* content = new UView(URect(0, 0, 300, 10), ConstString(""));
    offset->addView(content);
    offset->layout();
    EXPECT_EQ(content->getFrameRect().left, -100);
}

// A minimum fraction above 1 (a skin's percentage) counts as 1; one far below 0, from a skin or a
// value's range, leaves the child empty at its fixed edge at the range's start: the child stays
// inside the view.
TEST_F(StretchViewTest, AMinimumFractionOutsideZeroToOneIsKeptToIt)
{
    struct Case
    {
        float fraction;
        int32_t minimum;
        int32_t left, right;
    };
    const Case cases[] = {
        {21474836.0f, 0, 10, 100}, // "xminpercent" at the int32 limit
        {-3.0f, 0, 10, 10},
        {0.0f, -2000000000, 10, 10}, // the range's minimum over its maximum of 1
    };
    for (const Case& c : cases) {
        auto x = valueAt(c.minimum, 1, c.minimum);
        auto view = IPtr<UStretchView>::adopt(
            new UStretchView(URect(0, 0, 100, 50), x, nullptr, UStretchView::kStretchRight, c.fraction, 0.0f));
        auto* child = new UView(URect(10, 0, 20, 10), ConstString(""));
        view->addView(child);
        view->layout();
        EXPECT_EQ(child->getFrameRect(), URect(c.left, 0, c.right, 10)) << c.fraction << " " << c.minimum;
    }
}

// A range below 0 gives a negative minimum fraction: the child then grows with the value above 0,
// as far as the maximum, and a value at or below 0 leaves it empty at its fixed edge.
TEST_F(StretchViewTest, ARangeBelowZeroStretchesWithTheValueAboveZero)
{
    struct Case
    {
        uint32_t style;
        URect child;
        int32_t at; // of -100..100
        int32_t left, right;
    };
    const Case cases[] = {
        {UStretchView::kStretchRight, URect(10, 0, 20, 10), 50, 10, 55},
        {UStretchView::kStretchRight, URect(10, 0, 20, 10), 100, 10, 100},
        {UStretchView::kStretchRight, URect(10, 0, 20, 10), 0, 10, 10},
        {UStretchView::kStretchRight, URect(10, 0, 20, 10), -50, 10, 10},
        {UStretchView::kStretchLeft, URect(0, 0, 80, 10), 50, 40, 80},
        {UStretchView::kStretchLeft, URect(0, 0, 80, 10), -50, 80, 80},
        {UStretchView::kStretchLeft | UStretchView::kStretchRight, URect(0, 0, 10, 10), 50, 25, 75},
        {UStretchView::kStretchLeft | UStretchView::kStretchRight, URect(0, 0, 10, 10), -50, 50, 50},
    };
    for (const Case& c : cases) {
        auto x = valueAt(-100, 100, c.at);
        auto view = IPtr<UStretchView>::adopt(new UStretchView(URect(0, 0, 100, 50), x, nullptr, c.style, 0.0f, 0.0f));
        auto* child = new UView(c.child, ConstString(""));
        view->addView(child);
        view->layout();
        EXPECT_EQ(child->getFrameRect(), URect(c.left, c.child.top, c.right, c.child.bottom))
            << std::hex << c.style << std::dec << " at " << c.at;
    }
}

TEST_F(StretchViewTest, RangeFractionEmptyRangesAndValueChanges)
{
    // With no fraction the value's minimum over its maximum: 0 of 0..127 collapses at the centre.
    auto x = valueAt(0, 127, 0);
    auto* view = new UStretchView(URect(0, 0, 100, 50), x, nullptr, UStretchView::kStretchAll, 0.0f, 0.0f);
    auto* child = new UView(URect(0, 0, 10, 50), ConstString(""));
    view->addView(child);
    show(view);
    EXPECT_EQ(child->getFrameRect(), URect(50, 0, 50, 50)) << "laid out when shown";
    x->setValue(127);
    controller().flushDeferred();
    EXPECT_EQ(child->getFrameRect(), URect(0, 0, 100, 50)) << "laid out on the value's change";

    auto flat = valueAt(5, 5, 5);
    auto y = valueAt(20, 40, 30);
    auto* vertical = new UStretchView(URect(0, 60, 100, 160), nullptr, y, UStretchView::kStretchBottom, 0.0f, 0.0f);
    auto* bar = new UView(URect(0, 0, 100, 0), ConstString(""));
    vertical->addView(bar);
    vertical->layout();
    // n = trunc(100 x 20 / 40) = 50; bottom = trunc(50 x 0.5 + 50) = 75.
    EXPECT_EQ(bar->getFrameRect(), URect(0, 0, 100, 75));
    vertical->release();
    UValueLayoutView* probe = new UOffsetView(URect(0, 0, 10, 10), flat, nullptr, 0);
    EXPECT_EQ(probe->normalized(flat, false), 0.0f) << "an empty range counts as 0";
    probe->release();
    probe = new UOffsetView(URect(0, 0, 10, 10), flat, nullptr, UValueLayoutView::kInvertX);
    EXPECT_EQ(probe->normalized(flat, false), 1.0f) << "or 1 inverted";
    probe->release();
}

TEST_F(StretchViewTest, OffsetMovesAllChildrenTogetherAndNothingWhenInPlace)
{
    auto x = valueAt(0, 100, 50);
    auto view = IPtr<UOffsetView>::adopt(new UOffsetView(URect(0, 0, 100, 50), x, nullptr, 0));
    auto* first = new CountingView(URect(0, 0, 200, 20));
    auto* second = new CountingView(URect(150, 20, 300, 40));
    view->addView(first);
    view->addView(second);
    view->layout();
    EXPECT_EQ(first->getFrameRect(), URect(-100, 0, 100, 20));
    EXPECT_EQ(second->getFrameRect(), URect(50, 20, 200, 40));
    ASSERT_EQ(first->moves, 1);
    view->layout();
    EXPECT_EQ(first->moves, 1) << "content in place is not moved";
    x->setValue(0);
    controller().flushDeferred();
    view->layout();
    EXPECT_EQ(first->getFrameRect().left, 0) << "flush left at 0";
    auto y = valueAt(0, 10, 10);
    auto down = IPtr<UOffsetView>::adopt(new UOffsetView(URect(0, 0, 100, 50), nullptr, y, 0));
    auto* row = new UView(URect(0, 0, 20, 10), ConstString(""));
    down->addView(row);
    down->layout();
    EXPECT_EQ(row->getFrameRect(), URect(0, 40, 20, 50)) << "flush bottom at 1";
}

// Hands out values by name.
class NamedValues : public FController
{
public:
    UValue* getValue(const char* name) override
    {
        auto found = values.find(name ? name : "");
        return found == values.end() ? nullptr : found->second;
    }
    std::map<std::string, UValue*> values;
};

TEST_F(StretchViewTest, SkinControlClassesReadValuesStylesAndPercentages)
{
    const char* xml = R"(<skin><templates><template name="Meters" size="0,0,200,100">
      <control class="ustretchview" size="0,0,100,20" xvalue="level" style="stretch-right|invert-xvalue" xminpercent="25"/>
      <control class="uoffsetview" size="0,30,100,20" yvalue="level" style="invert-yvalue"/>
      <control class="ustretchview" size="0,60,100,20" yminpercent="none"/>
    </template></templates></skin>)";
    // The start-up procedure registers the framework's control classes.
    ASSERT_TRUE(registerFrameworkControlClasses());
    skintest::ParsedSkin skin;
    skintest::parseSkin(xml, skin);
    ASSERT_TRUE(skin.ok);
    UIWizard* global = UIWizard::getGlobal();
    ASSERT_NE(global, nullptr);
    global->setDescription(skin.description);
    auto level = valueAt(0, 10, 3);
    auto controller = IPtr<NamedValues>::adopt(new NamedValues);
    controller->values["level"] = level;
    IPtr<UView> top = IPtr<UView>::adopt(global->createView("Meters", controller->asController()));
    ASSERT_TRUE(top);
    UView* first = top->getFirstSubView();
    ASSERT_TRUE(first && first->isTypeOf("UStretchView")) << (first ? first->className() : "none");
    auto* stretch = static_cast<UStretchView*>(first);
    EXPECT_EQ(stretch->getXValue(), level.get());
    EXPECT_EQ(stretch->getYValue(), nullptr);
    EXPECT_EQ(stretch->getStyle() & 0xFF, UStretchView::kStretchRight | UValueLayoutView::kInvertX);
    EXPECT_FLOAT_EQ(stretch->getXMinimum(), 0.25f);
    EXPECT_EQ(stretch->getFrameRect(), URect(0, 0, 100, 20));
    UView* second = top->getNextSubView(first);
    ASSERT_TRUE(second && second->isTypeOf("UOffsetView"));
    auto* offset = static_cast<UOffsetView*>(second);
    EXPECT_EQ(offset->getYValue(), level.get());
    EXPECT_EQ(offset->getStyle() & 0xFF, UValueLayoutView::kInvertY);
    UView* third = top->getNextSubView(second);
    ASSERT_TRUE(third && third->isTypeOf("UStretchView"));
    EXPECT_EQ(static_cast<UStretchView*>(third)->getYMinimum(), 0.0f) << "no number reads 0";
    top.reset();
    global->setDescription(nullptr);
}

} // namespace
} // namespace vorn
