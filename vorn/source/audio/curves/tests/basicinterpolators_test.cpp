// Tests of the constant, linear, step, power and equal-power curves.
#include "audio/curves/basicinterpolators.h"
#include "audio/curves/tests/curveprobe.h"

#include "base/classfactory.h"
#include "base/updatehandler.h"
#include "collect/tests/streamprobe.h"
#include "collect/fmemorystream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vorn {
namespace {

// Counts the change messages a curve announces.
class ChangeCounter : public FObject
{
public:
    void update(FUnknown* changedObject, int32_t message) override
    {
        // Other messages pass uncounted, so the total stands for curve changes alone.
        if (message == kMsgChanged)
            ++changes;
    }
    int changes = 0;
};

struct Sample { double x; double value; };

// A miss doesn't stop the test; the message names the class and the x, as several kinds of curve
// share this helper.
void expectValues(MInterpolator& curve, std::initializer_list<Sample> samples)
{
    for (const Sample& s : samples)
        EXPECT_NEAR(curve.valueAt(s.x), s.value, 1e-12) << curve.className() << " at " << s.x;
}

TEST(MConstantInterpolator, AnswersItsValueWhateverThePoints)
{
    MConstantInterpolator curve(0.75);
    addPoints(curve, {{0, 0}, {1, 1}});
    expectValues(curve, {{-5, 0.75}, {0.5, 0.75}, {9, 0.75}});
    auto copy = adopt(static_cast<MConstantInterpolator*>(curve.clone()));
    EXPECT_EQ(copy->value, 0.75);
}

TEST(MLinearInterpolator, LinesContinueBeyondTheEndPoints)
{
    MLinearInterpolator curve;
    // Without points the answer is 0, and a single point gives its y everywhere.
    EXPECT_EQ(curve.valueAt(0.5), 0.0);
    curve.addPoint(MPoint(0.3, 0.7));
    expectValues(curve, {{-4, 0.7}, {0.3, 0.7}, {8, 0.7}});
    curve.removeAllPoints();
    addPoints(curve, {{0, 0}, {1, 1}});
    expectValues(curve, {{0.5, 0.5}, {2, 2}, {-1, -1}, {1, 1}});
    // The new last segment falls from 1 to 0, so its line reaches -1 at x = 3.
    addPoints(curve, {{2, 0}});
    expectValues(curve, {{1.5, 0.5}, {3, -1}, {0.25, 0.25}});
}

TEST(MStepInterpolator, HoldsEachValueUntilTheNextPoint)
{
    MStepInterpolator curve;
    EXPECT_EQ(curve.valueAt(1.0), 0.0);
    addPoints(curve, {{0, 1}, {2, 5}});
    // Left of the first point its value holds too, and at x = 2 exactly the new value already
    // counts.
    expectValues(curve, {{-1, 1}, {1.99, 1}, {2, 5}, {100, 5}, {0, 1}});
}

TEST(MStepInterpolator, ScaleBetweenScalesExactlyTheHalfOpenSpan)
{
    MStepInterpolator curve;
    curve.setXRange(0, 10);
    addPoints(curve, {{0, 4}, {3, 6}, {5, 8}});
    ASSERT_TRUE(curve.scaleBetween(0.5, 2, 4));
    // The span gets a point at each end: at 2 the held 4 is halved to 2, and at 4 the unscaled 6
    // returns. The point at 3 goes from 6 to 3, and the one at 5 lies outside.
    EXPECT_EQ(pointsOf(curve), (PointList{{0, 4}, {2, 2}, {3, 3}, {4, 6}, {5, 8}}));
    expectValues(curve, {{1, 4}, {2, 2}, {3.5, 3}, {4, 6}, {7, 8}});
    EXPECT_FALSE(curve.scaleBetween(0.5, 4, 4));
}

TEST(MPowerInterpolator, UpdateDerivesTheExponentFromTheMiddlePoint)
{
    MPowerInterpolator rising;
    // 0.5 squared is 0.25, hence the exponent 2. Beyond the ends the curve holds 1 and 0.
    addPoints(rising, {{0, 0}, {0.5, 0.25}, {1, 1}});
    rising.update();
    EXPECT_NEAR(rising.getExponent(), 2.0, 1e-12);
    EXPECT_FALSE(rising.isFalling());
    expectValues(rising, {{0.5, 0.25}, {2, 1}, {-1, 0}});

    MPowerInterpolator falling;
    addPoints(falling, {{0, 1}, {0.5, 0.25}, {1, 0}});
    falling.update();
    EXPECT_TRUE(falling.isFalling());
    EXPECT_NEAR(falling.getExponent(), 2.0, 1e-12);
    expectValues(falling, {{0, 1}, {1, 0}, {0.5, 0.25}});

    // The direction outlives the points: after a falling curve, update on rising points still
    // reports falling.
    falling.removeAllPoints();
    addPoints(falling, {{0, 0}, {0.5, 0.25}, {1, 1}});
    falling.update();
    EXPECT_TRUE(falling.isFalling());
}

TEST(MPowerInterpolator, UpdateWithOtherThanThreePointsChangesAndAnnouncesNothing)
{
    UpdateHandler::instance();
    ASSERT_NE(FObject::getUpdateHandler(), nullptr);
    auto curve = adopt(new MPowerInterpolator);
    auto counter = adopt(new ChangeCounter);
    FObject::addDependent(static_cast<FObject*>(curve.get()), counter.get());
    addPoints(*curve, {{0, 0}, {1, 1}});
    curve->update();
    EXPECT_EQ(curve->getExponent(), 0.0);
    // An exponent of 0 turns every power into 1.
    EXPECT_EQ(curve->valueAt(0.3), 1.0);
    // Four points now, again not the three that update needs.
    addPoints(*curve, {{0.2, 0.5}, {0.4, 0.6}});
    curve->update();
    EXPECT_EQ(curve->getExponent(), 0.0);
    // Back to three points, so the update after this is the one that announces a change. Adding
    // and removing points must not count either, or the total would exceed 1.
    curve->removePointAt(3);
    curve->update();
    FObject::removeDependent(static_cast<FObject*>(curve.get()), counter.get());
    EXPECT_EQ(counter->changes, 1);
    EXPECT_GT(curve->getExponent(), 0.0);
}

TEST(MPowerInterpolator, AMiddlePointOnAnEdgeKeepsEvaluationDefined)
{
    // Solving y = x^p takes log y / log x, which comes to 0 or infinity at these four points. The
    // outer points sit at -1 and 2 so that x = 0 and x = 1 still fall between them.
    for (auto [x, y] : PointList{{0, 0.5}, {0.5, 0}, {1, 0.5}, {0.5, 1}}) {
        MPowerInterpolator curve;
        addPoints(curve, {{-1, 0}, {x, y}, {2, 1}});
        curve.update();
        for (double at : {0.0, 0.25, 0.5, 1.0})
            EXPECT_TRUE(std::isfinite(curve.valueAt(at))) << x << ", " << y;
    }
}

TEST(MEqualPowerInterpolator, UpdatePinsTheMiddlePointForASquareRootCurve)
{
    MEqualPowerInterpolator curve;
    addPoints(curve, {{0, 0}, {0.5, 0.9}, {1, 1}});
    curve.update();
    // The 0.9 given above is replaced by the square root of 0.5, so the exponent becomes 0.5 and
    // 0.25 maps to 0.5.
    EXPECT_NEAR(curve.getPointY(1), std::sqrt(0.5), 1e-15);
    EXPECT_NEAR(curve.getExponent(), 0.5, 1e-12);
    EXPECT_NEAR(curve.valueAt(0.25), 0.5, 1e-12);
}

TEST(BasicInterpolators, StoredCurvesAreRecreatedByClassNameAndRestoreTheirValues)
{
    const char* names[] = {"MConstantInterpolator", "MLinearInterpolator", "MStepInterpolator",
                           "MPowerInterpolator", "MEqualPowerInterpolator"};
    for (const char* name : names) {
        MInterpolator* curve = nullptr;
        auto made = makeCurve(name, curve);
        ASSERT_NE(curve, nullptr) << name;
        EXPECT_TRUE(curve->isA(name));
        EXPECT_TRUE(curve->isTypeOf("MInterpolator"));
        addPoints(*curve, {{0, 0}, {0.5, 0.25}, {1, 1}});
        MInterpolator* readCurve = nullptr;
        auto read = rereadByClassName(*curve, name, readCurve);
        ASSERT_NE(readCurve, nullptr) << name;
        // The original is updated only after it was written, and the copy is not updated here at
        // all: reading alone has to leave it ready to evaluate.
        curve->update();
        for (double x : {0.1, 0.5, 0.8})
            EXPECT_NEAR(readCurve->valueAt(x), curve->valueAt(x), 1e-12) << name << " at " << x;
    }
}

} // namespace
} // namespace vorn
