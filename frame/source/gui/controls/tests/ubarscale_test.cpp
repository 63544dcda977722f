// Tests of the bar scales: the parts of plain, centred and peak-marked bars, second-value
// tracking, the meter mapping, pixels of a painted scale, and a meter following its level.
#include "gui/controls/ubarscale.h"
#include "gui/controls/uvubarscale.h"

#include "collect/fmessage.h"
#include "gui/app/tests/controllertesting.h"
#include "gui/app/uwindow.h"
#include "gui/graphics/ubrush.h"
#include "gui/graphics/ucolor.h"
#include "gui/os/win/udrawport.h"
#include "gui/values/unumericvalue.h"
#include "gui/tests/windowpixels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vorn {

namespace {

using controllertest::ControllerTest;

// One piece of a bar with its rectangle. The same type holds what layout() returns, what a painted
// scale hands to its drawing function and what a test expects, so expectParts can compare them
// all.
struct Drawn
{
    int32_t part;
    URect rect;
};

// A scale whose drawing function records the parts it is handed.
struct Recording
{
    // Grows with each paint, so a test that paints again clears it first. bars() leaves out the
    // first entry and therefore needs at least one.
    std::vector<Drawn> parts;
    UBarScale::DrawCallback callback()
    {
        // The function keeps a pointer to this Recording, so the object has to stay at its address
        // for as long as the scale may paint.
        return [this](int32_t part, UBarScale*, UDrawPort&, const URect& rect) { parts.push_back({part, rect}); };
    }
    // The parts after the background.
    std::vector<Drawn> bars() const { return std::vector<Drawn>(parts.begin() + 1, parts.end()); }
};

// Calls the layout function directly, without a scale, window or value, and copies the pieces it
// reports into a vector that can be compared.
std::vector<Drawn> layoutOf(uint32_t style, int32_t w, int32_t h, float x, bool invert, bool hasPeak, float peak)
{
    // Three is the most that the cases below produce: lit, unlit and peak mark, or the lit part of
    // a centred bar with an unlit part on either side.
    UBarScale::Piece pieces[3];
    const int32_t n = UBarScale::layout(style, w, h, x, invert, hasPeak, peak, pieces);
    std::vector<Drawn> out;
    for (int32_t i = 0; i < n; ++i)
        out.push_back({pieces[i].part, pieces[i].rect});
    return out;
}

void expectParts(const std::vector<Drawn>& actual, const std::vector<Drawn>& expected, const char* what)
{
    // Differing lengths end this helper before the loop could index past the shorter list. The
    // assertion leaves only the helper; the calling test carries on.
    ASSERT_EQ(actual.size(), expected.size()) << what;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].part, expected[i].part) << what << " #" << i;
        EXPECT_EQ(actual[i].rect, expected[i].rect) << what << " #" << i;
    }
}

constexpr uint32_t kV = UBarScale::kVertical;
constexpr uint32_t kC = UBarScale::kCentred;
constexpr int32_t kLit = UBarScale::kLit;
constexpr int32_t kUnlit = UBarScale::kUnlit;

} // namespace

TEST(UBarScale, PartsOfPlainCentredAndPeakBars)
{
    // The arguments of layout() and the pieces it should return. Their order counts: the lit part
    // comes first, then the unlit ones, and a peak mark last, over what is already drawn.
    struct Case
    {
        const char* what;
        uint32_t style;
        int32_t w, h;
        float x;
        bool invert, hasPeak;
        float peak;
        std::vector<Drawn> expected;
    };
    // A plain vertical bar grows from the bottom: 0.25 of 100 lights rows 75 to 99. A peak mark is
    // 2 pixels thick, at 50 to 52 for 0.5, and ends at the edge for a full horizontal bar, 78 to
    // 80. A centred bar grows from the middle: 0.75 lights 25 to 50, or 50 to 75 when inverted.
    // Pieces without extent are left out, so 0.5 centred has no lit part.
    const Case cases[] = {
        {"vertical quarter", kV, 20, 100, 0.25f, false, false, 0, {{kLit, {0, 75, 20, 100}}, {kUnlit, {0, 0, 20, 75}}}},
        {"horizontal third", 0, 100, 10, 0.333f, false, false, 0, {{kLit, {0, 0, 33, 10}}, {kUnlit, {33, 0, 100, 10}}}},
        {"vertical peak half", kV, 20, 100, 0.25f, false, true, 0.5f,
         {{kLit, {0, 75, 20, 100}}, {kUnlit, {0, 0, 20, 75}}, {kLit, {0, 50, 20, 52}}}},
        {"horizontal peak full", 0, 80, 10, 0.0f, false, true, 1.0f, {{kUnlit, {0, 0, 80, 10}}, {kLit, {78, 0, 80, 10}}}},
        {"peak zero draws no mark", kV, 20, 100, 0.5f, false, true, 0.0f, {{kLit, {0, 50, 20, 100}}, {kUnlit, {0, 0, 20, 50}}}},
        {"full bar, no rest", kV, 20, 100, 1.0f, false, false, 0, {{kLit, {0, 0, 20, 100}}}},
        {"centred vertical up", kV | kC, 20, 100, 0.75f, false, false, 0,
         {{kLit, {0, 25, 20, 50}}, {kUnlit, {0, 0, 20, 25}}, {kUnlit, {0, 50, 20, 100}}}},
        {"centred vertical inverted", kV | kC, 20, 100, 0.75f, true, false, 0,
         {{kLit, {0, 50, 20, 75}}, {kUnlit, {0, 0, 20, 50}}, {kUnlit, {0, 75, 20, 100}}}},
        {"centred middle", kV | kC, 20, 100, 0.5f, false, false, 0, {{kUnlit, {0, 0, 20, 50}}, {kUnlit, {0, 50, 20, 100}}}},
        {"centred horizontal left", kC, 100, 10, 0.25f, false, false, 0,
         {{kLit, {25, 0, 50, 10}}, {kUnlit, {0, 0, 25, 10}}, {kUnlit, {50, 0, 100, 10}}}},
        {"centred ignores the peak", kC, 100, 10, 0.75f, false, true, 0.9f,
         {{kLit, {50, 0, 75, 10}}, {kUnlit, {0, 0, 50, 10}}, {kUnlit, {75, 0, 100, 10}}}},
    };
    for (const Case& c : cases)
        expectParts(layoutOf(c.style, c.w, c.h, c.x, c.invert, c.hasPeak, c.peak), c.expected, c.what);
}

class BarScaleTest : public ControllerTest
{
protected:
    // Runs after the test body, so a test may release its values while the scale is still in the
    // window, and before the base class is torn down, so the window does not outlive the fixture's
    // controller.
    ~BarScaleTest() override
    {
        if (window)
            window->release();
    }
    // The window takes the scale over, so a test must not release the returned pointer.
    UBarScale* openScale(UBarScale* scale)
    {
        window = new UWindow(URect(100, 100, 200, 220), ConstString("meter"));
        window->addView(scale);
        EXPECT_TRUE(window->open());
        return scale;
    }
    // Deferred changes are delivered before the window is repainted, so the picture shows the
    // values as they were last set.
    void paint()
    {
        controller().flushDeferred();
        painttest::repaint(window);
    }
    uint32_t pixel(int32_t x, int32_t y) const { return painttest::windowPixel(window, x, y); }

    UWindow* window = nullptr;
};

TEST_F(BarScaleTest, PaintsBackgroundThenBarThenRestWithTheValueAndHints)
{
    Recording rec;
    UIntValue* value = new UIntValue(0, 100);
    // 75 of 0 to 100 is 0.75, a quarter of the height above the middle: 25 to 50 is lit.
    value->setValue(75);
    UBarScale* scale = openScale(new UBarScale(URect(0, 0, 20, 100), kV | kC, rec.callback(), value, nullptr));
    paint();
    ASSERT_FALSE(rec.parts.empty());
    EXPECT_EQ(rec.parts.front().part, UBarScale::kBackground);
    EXPECT_EQ(rec.parts.front().rect, URect(0, 0, 20, 100));
    expectParts(rec.bars(), {{kLit, {0, 25, 20, 50}}, {kUnlit, {0, 0, 20, 25}}, {kUnlit, {0, 50, 20, 100}}}, "plain");

    // The style is set on the value, not on the scale. With 4 the same 75 is mirrored at the
    // middle and lights 50 to 75, as the inverted case of the layout table does.
    value->setStyle(4);
    rec.parts.clear();
    paint();
    expectParts(rec.bars(), {{kLit, {0, 50, 20, 75}}, {kUnlit, {0, 0, 20, 50}}, {kUnlit, {0, 75, 20, 100}}}, "hints 4");
    EXPECT_FALSE(scale->isOperable());
    value->release();
}

TEST_F(BarScaleTest, ScaleWithoutValueDrawsAnEmptyBarOrTheLowerHalf)
{
    Recording rec;
    openScale(new UBarScale(URect(0, 0, 20, 100), kV, rec.callback(), nullptr, nullptr));
    paint();
    // Without a value the bar stands at 0, so there is no lit part and the unlit one fills the
    // whole height.
    expectParts(rec.bars(), {{kUnlit, {0, 0, 20, 100}}}, "plain");
}

TEST_F(BarScaleTest, PeakValueChangesRedrawAndItsDestructionIsForgotten)
{
    Recording rec;
    UIntValue* value = new UIntValue(0, 100);
    UIntValue* peak = new UIntValue(0, 100);
    value->setValue(25);
    UBarScale* scale = openScale(new UBarScale(URect(0, 0, 20, 100), kV, rec.callback(), value, peak));
    paint();
    // A peak value is bound, but at 0 it gets no mark.
    expectParts(rec.bars(), {{kLit, {0, 75, 20, 100}}, {kUnlit, {0, 0, 20, 75}}}, "no peak yet");

    rec.parts.clear();
    peak->setValue(50);
    // paint() is not used here because it would repaint in any case. Only the deferred messages
    // are delivered, so parts are recorded only if the scale redraws itself on the peak's change.
    controller().flushDeferred();
    ASSERT_FALSE(rec.parts.empty()) << "the peak's change redraws at once";
    expectParts(rec.bars(), {{kLit, {0, 75, 20, 100}}, {kUnlit, {0, 0, 20, 75}}, {kLit, {0, 50, 20, 52}}}, "peak");

    // The test holds the last reference: the scale watches the peak without keeping it alive and
    // has to clear its pointer when the peak is destroyed.
    peak->release();
    EXPECT_EQ(scale->getSecondValue(), nullptr);
    rec.parts.clear();
    paint();
    expectParts(rec.bars(), {{kLit, {0, 75, 20, 100}}, {kUnlit, {0, 0, 20, 75}}}, "peak gone");
    value->release();
}

TEST(UBarScale, WheelIsConsumedWithoutChange)
{
    UIntValue* value = new UIntValue(0, 100);
    value->setValue(40);
    // This scale never enters a window, so the test releases it itself, and it can do without a
    // drawing function because nothing is painted.
    UBarScale* scale = new UBarScale(URect(0, 0, 10, 100), kV, nullptr, value, nullptr);
    FMessage wheel("Wheel");
    wheel.setInt("Axis", 1);
    wheel.setInt("Distance", 3);
    // The 1 says that the message was handled, although the value keeps its 40.
    EXPECT_EQ(scale->notify(&wheel), 1);
    EXPECT_EQ(value->getValue(), 40);
    scale->release();
    value->release();
}

TEST(UBarScale, CloneSharesValuesAndDependsOnThePeak)
{
    Recording rec;
    UIntValue* value = new UIntValue(0, 100);
    UIntValue* peak = new UIntValue(0, 100);
    UBarScale* scale = new UBarScale(URect(0, 0, 10, 100), kV, rec.callback(), value, peak);
    UBarScale* copy = static_cast<UBarScale*>(scale->clone());
    EXPECT_EQ(copy->getValue(), value);
    EXPECT_EQ(copy->getSecondValue(), peak);
    EXPECT_EQ(copy->getStyle(), kV);
    EXPECT_STREQ(copy->className(), "UBarScale");
    // Copying the pointer alone would leave the clone with a dead one. That both scales forget the
    // peak shows that the clone was registered as a dependent in its own right.
    peak->release();
    EXPECT_EQ(copy->getSecondValue(), nullptr);
    EXPECT_EQ(scale->getSecondValue(), nullptr);
    copy->release();
    scale->release();
    value->release();
}

TEST(UVuBarScale, MeterScaleIsLinearToMinus30DecibelsThenLogarithmic)
{
    struct Case
    {
        float level;
        double position;
    };
    // The end of the linear part on the meter's scale of 999 steps: -30 decibels is a level of
    // 0.0316228, and int(0.0316228 * 706.3997) is 22. Up to there the position covers the first
    // sixth, beyond it the logarithm covers the other five.
    const int32_t n = 22;
    const double logDenominator = -std::log(double(n) / 999.0);
    // 0.01 gives step 7 and 7 / 22 / 6, about 0.053; 1.0 gives step 706 and about 0.924. 1.4142135
    // reaches the top, and levels outside the range stop at 0 and 1. The fractions are divided as
    // float before they are widened: dividing as double would shift the results by more than the
    // 1e-12 allowed below.
    const Case cases[] = {
        {0.0f, 0.0},
        {-1.0f, 0.0},
        {0.01f, double(int32_t(0.01f * 706.3997f)) * double(1.0f / 6.0f) / n},
        {1.0f, 1.0 + double(5.0f / 6.0f) * std::log(double(int32_t(1.0f * 706.3997f)) / 999.0) / logDenominator},
        {1.4142135f, 1.0},
        {4.0f, 1.0},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(UVuBarScale::meterPosition(c.level), c.position, 1e-12) << c.level;
    EXPECT_NEAR(UVuBarScale::meterPosition(0.0316228f), 1.0 / 6.0, 0.01);
}

TEST(UVuBarScale, ReadsFloatValuesOnlyAndMapsThem)
{
    UFloatValue* level = new UFloatValue(0.0f, 2.0f);
    level->setFloat(1.0f);
    UIntValue* other = new UIntValue(0, 100);
    // Set to its maximum, so that reading the integer value would give 1; the 0 expected below
    // shows that it is not read.
    other->setValue(100);
    UVuBarScale* meter = new UVuBarScale(URect(0, 0, 10, 100), kV, nullptr, level, other);
    // The level is half of its range of 2, but the meter shows about 0.924, because it maps the
    // float itself and not its normalized value.
    EXPECT_FLOAT_EQ(meter->getNormalizedValue(), float(UVuBarScale::meterPosition(1.0f)));
    EXPECT_FLOAT_EQ(meter->getNormalizedSecond(), 0.0f);
    EXPECT_STREQ(meter->className(), "UVuBarScale");
    EXPECT_TRUE(meter->isTypeOf("UBarScale", true));
    meter->release();
    other->release();
    level->release();
}

namespace {

// Paints the lit part red and the rest white.
void paintParts(int32_t part, UBarScale*, UDrawPort& port, const URect& rect)
{
    // The background arrives here too and is painted white like the unlit part, so red pixels can
    // only come from the lit bar or the peak mark.
    port.setBrush(UBrush(UColor(uint32_t(part == UBarScale::kLit ? 0xFF0000 : 0xFFFFFF))));
    port.fillRect(rect);
}

} // namespace

TEST_F(BarScaleTest, AMeterShowsEachNewLevelOfItsValue)
{
    UFloatValue* level = new UFloatValue(0.0f, 1.0f);
    UFloatValue* peak = new UFloatValue(0.0f, 1.0f);
    UBarScale* scale = openScale(new UBarScale(URect(0, 0, 20, 100), kV, paintParts, level, peak));

    // The levels a meter pass gives the values: a falling signal under a steady peak, then 0.3.
    for (int i = 0; i < 100; ++i)
        level->setFloat(1.0f - float(i) / 100);
    // All of these levels are set before the first paint, so the picture has to show the last one
    // and nothing left over from the falling ones.
    level->setFloat(0.3f);
    peak->setFloat(0.5f);
    paint();
    EXPECT_EQ(pixel(10, 99), 0xFF0000u);  // lit from the bottom
    EXPECT_EQ(pixel(10, 70), 0xFF0000u);  // int(100 - 0.3 * 100) = 70
    EXPECT_EQ(pixel(10, 69), 0xFFFFFFu);
    EXPECT_EQ(scale->getSecondValue(), peak);

    // The bar now rises past the peak at 0.5: 100 - 75 puts its top edge at row 25, with row 24
    // still unlit.
    level->setFloat(0.75f);
    paint();
    EXPECT_EQ(pixel(10, 25), 0xFF0000u);
    EXPECT_EQ(pixel(10, 24), 0xFFFFFFu);
    peak->release();
    level->release();
}

} // namespace vorn
