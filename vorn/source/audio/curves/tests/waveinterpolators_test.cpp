// Tests of the sine, square, triangle and parabola shapes of the curve draw tool.
#include "audio/curves/waveinterpolators.h"
#include "audio/curves/tests/curveprobe.h"

#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

// The tests place one or two points, call update() and check the resulting shape at chosen
// positions. The first point is the anchor and the second sets the size, so the order of the
// points matters. For the waves the checks cover how period, phase and symmetry act together, also
// left of the anchor. For the parabola they cover the factor and the exponent.
template <class T>
void shapeThrough(T& shape, PointList list)
{
    addPoints(shape, list);
    shape.update();
}

TEST(MSineInterpolator, UpdateTakesTheAmplitudeAndKeepsASetPeriod)
{
    MSineInterpolator sine;
    // Without points the wave is flat, although its period already starts at 1.
    EXPECT_EQ(sine.valueAt(0.25), 0.0);
    shapeThrough(sine, {{0, 0}, {1, 3}});
    EXPECT_EQ(sine.getPeriod(), 1.0);
    EXPECT_EQ(sine.getAmplitude(), 3.0);
    // A quarter period is a quarter turn. The expected value uses the same shortened constant for
    // 2 pi as the code, which allows the tight tolerance.
    EXPECT_NEAR(sine.valueAt(0.25), 3.0 * std::sin(6.283185307 / 4), 1e-15);
    EXPECT_NEAR(sine.valueAt(0.0), 0.0, 1e-15);
    EXPECT_NEAR(sine.valueAt(0.75), -3.0, 1e-8);
}

TEST(MWaveInterpolator, PeriodOperationsScaleThePhase)
{
    MSineInterpolator wave;
    shapeThrough(wave, {{0, 0}, {1, 1}});
    wave.offsetPhase(0.25);
    // The phase keeps its share of the period: 0.25 of 1 becomes 0.5 of 2.
    wave.setPeriod(2);
    EXPECT_EQ(wave.getPhase(), 0.5);
    EXPECT_EQ(wave.getPeriod(), 2.0);
    wave.setPeriod(0);
    wave.setPeriod(-1);
    EXPECT_EQ(wave.getPeriod(), 2.0);
    EXPECT_EQ(wave.getPhase(), 0.5);
    wave.scalePeriod(2);
    EXPECT_EQ(wave.getPeriod(), 4.0);
    EXPECT_EQ(wave.getPhase(), 1.0);
    // A factor of 0 gets past the check in setPeriod() and leaves a period of 0. The wave then
    // answers 0 until update() puts 80 in its place.
    wave.scalePeriod(0);
    EXPECT_EQ(wave.valueAt(3.0), 0.0);
    wave.update();
    EXPECT_EQ(wave.getPeriod(), 80.0);
}

TEST(MSquareInterpolator, HighForTheSymmetryShareAndMirroredLeftOfTheAnchor)
{
    MSquareInterpolator square;
    shapeThrough(square, {{10, 0}, {11, 1}});
    struct Case { double x; double value; };
    // The anchor is 10 and the period 1. At 9.75 the position is -0.25, which mirrors the high
    // value at 10.25 to -1; at 12.1 two whole cycles drop out and 0.1 is left.
    const Case cases[] = {{10.25, 1}, {10.75, -1}, {9.75, -1}, {9.25, 1}, {12.1, 1}, {12.6, -1}};
    for (const Case& c : cases)
        EXPECT_EQ(square.valueAt(c.x), c.value) << c.x;
    square.setSymmetry(0.25);
    EXPECT_EQ(square.valueAt(10.3), -1.0);
    EXPECT_EQ(square.valueAt(10.2), 1.0);
}

TEST(MTriangleInterpolator, RisesToThePeakAtTheSymmetryShareOnBothSides)
{
    MTriangleInterpolator triangle;
    // With no points yet this only stores the period; the lines are built by the update in
    // shapeThrough().
    triangle.setPeriod(4);
    shapeThrough(triangle, {{0, 0}, {1, 2}});
    struct Case { double x; double value; };
    // The lines are t while rising and 4 - t while falling. At -1 the position wraps to 3 and
    // gives 1; at 6 it wraps to 2, the peak.
    const Case cases[] = {{1, 1}, {2, 2}, {3, 1}, {-1, 1}, {4, 0}, {6, 2}, {-2, 2}};
    for (const Case& c : cases)
        EXPECT_NEAR(triangle.valueAt(c.x), c.value, 1e-12) << c.x;

    // Without a rise the cycle starts at the peak and falls as 2 - 0.5t, so 2 gives 1 and 3 gives
    // 0.5.
    triangle.setSymmetry(0);
    EXPECT_NEAR(triangle.valueAt(0.0001), 2.0, 1e-3);
    EXPECT_NEAR(triangle.valueAt(2), 1.0, 1e-12);
    EXPECT_NEAR(triangle.valueAt(3), 0.5, 1e-12);
}

TEST(MTriangleInterpolator, PeriodSettersRebuildTheLines)
{
    MTriangleInterpolator triangle;
    shapeThrough(triangle, {{0, 0}, {1, 2}});
    triangle.setPeriod(8);
    // With the slope of the old period of 1, which is 4, this would read 16.
    EXPECT_NEAR(triangle.valueAt(4), 2.0, 1e-12);
    triangle.scalePeriod(0.5);
    EXPECT_NEAR(triangle.valueAt(2), 2.0, 1e-12);
}

TEST(MParabolaInterpolator, PassesThroughTheSecondPointsHeight)
{
    MParabolaInterpolator parabola;
    EXPECT_EQ(parabola.valueAt(1), 0.0);
    shapeThrough(parabola, {{0, 0}, {2, 4}});
    EXPECT_EQ(parabola.getFactor(), 1.0);
    EXPECT_EQ(parabola.valueAt(1), 1.0);
    EXPECT_EQ(parabola.valueAt(-1), 1.0);
    // The exponent 2 turns into 0.5, and the factor is fitted again so that the curve still
    // reaches 4 at distance 2.
    parabola.setRootShape(true);
    EXPECT_EQ(parabola.getExponent(), 0.5);
    EXPECT_NEAR(parabola.getFactor(), 4.0 / std::sqrt(2.0), 1e-12);
    EXPECT_NEAR(parabola.valueAt(2), 4.0, 1e-12);

    MParabolaInterpolator leftward;
    shapeThrough(leftward, {{0, 4}, {2, 0}});
    leftward.removeAllPoints();
    // Appending puts the right-hand point first, and an anchor to the right of the second point
    // makes the factor negative.
    leftward.appendPoint(MPoint(2, 0));
    leftward.appendPoint(MPoint(0, 4));
    leftward.update();
    EXPECT_EQ(leftward.getFactor(), -1.0);

    MParabolaInterpolator single;
    single.addPoint(MPoint(1, 1));
    single.update();
    EXPECT_EQ(single.getFactor(), 1.0);
    // A single point gives the factor 1, so the value is the squared distance: (3 - 1)^2 = 4.
    EXPECT_EQ(single.valueAt(3), 4.0);
}

TEST(WaveInterpolators, ClassRecordsMakeTheConcreteShapesOnly)
{
    for (const char* name : {"MSineInterpolator", "MSquareInterpolator", "MTriangleInterpolator", "MParabolaInterpolator"}) {
        auto made = adopt(ClassFactory::instance()->createInstanceByName(name));
        ASSERT_TRUE(made) << name;
        EXPECT_TRUE(toCmObject(made.get())->isA(name));
    }
    // The shared base has a class record for type checks but no create function, so the factory
    // answers null.
    EXPECT_EQ(ClassFactory::instance()->createInstanceByName("MWaveInterpolator"), nullptr);
    MTriangleInterpolator triangle;
    EXPECT_TRUE(triangle.isTypeOf("MWaveInterpolator"));
}

} // namespace
} // namespace vorn
