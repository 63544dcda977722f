// Tests of the framework's curve over an interpolator, and of a stretch curve driving SOLA.
#include "audio/algorithms/curve.h"
#include "audio/algorithms/tests/memoryinput.h"
#include "audio/curves/basicinterpolators.h"
#include "audio/stretch/solaalgorithm.h"

#include "base/classfactory.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {
namespace {

// The two points give the slope to check by hand, and a curve without an interpolator is covered
// at the end.
TEST(Curve, AnswersTheInterpolatorsValuesAndPoints)
{
    auto line = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
    line->addPoint(MPoint(0, 0));
    line->addPoint(MPoint(10, 20));
    auto curve = IPtr<Curve>::adopt(new Curve(line));
    // Halfway between (0, 0) and (10, 20): 5 * 20 / 10 = 10.
    EXPECT_EQ(curve->evaluate(5), 10.0);
    EXPECT_EQ(curve->countPoints(), 2);
    double x = 0.0, y = 0.0;
    curve->getPoint(1, x, y);
    EXPECT_EQ(x, 10.0);
    EXPECT_EQ(y, 20.0);
    // Index 2 is one past the last point. The answer must overwrite x and y with -1, not leave the
    // 10 and 20 of the call before.
    curve->getPoint(2, x, y);
    EXPECT_EQ(x, -1.0);
    EXPECT_EQ(y, -1.0);
    // A curve made by its class name has no interpolator yet, so it must answer zero values
    // instead of reaching for one.
    auto empty = IPtr<FUnknown>::adopt(ClassFactory::instance()->createInstanceByName("Curve"));
    ASSERT_TRUE(empty);
    auto face = queryInterface<ICurve>(empty.get());
    ASSERT_TRUE(face);
    EXPECT_EQ(face->evaluate(3), 0.0);
    EXPECT_EQ(face->countPoints(), 0);
}

TEST(Curve, AStretchCurveSetsTheTargetLengthAndTheRangeCheck)
{
    // Target frames 0 ... 30000 read source frames 0 ... 15000: a stretch by two.
    auto map = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
    map->addPoint(MPoint(0, 0));
    map->addPoint(MPoint(30000, 15000));
    auto curve = IPtr<Curve>::adopt(new Curve(map));
    auto sola = IPtr<SolaAlgorithm>::adopt(new SolaAlgorithm);
    ASSERT_TRUE(sola->setStretchCurve(curve));
    bool changes = false;
    // 0 means the settings are in range; the flag is separate and tells that they alter the audio.
    EXPECT_EQ(sola->checkSettings(&changes), 0);
    EXPECT_TRUE(changes);
    auto input = IPtr<MemoryInput>::adopt(new MemoryInput({sineTone(440.0, 44100.0, 15000)}, 44100.0));
    ASSERT_EQ(sola->setInput(input), 0);
    // The curve reaches the input's 15000 frames at x = 30000, so that x is the target length.
    EXPECT_EQ(sola->getTargetLength(input), 30000);
    std::vector<float> out(30000);
    float* pointers[1] = {out.data()};
    int32_t produced = 0;
    ASSERT_EQ(sola->process(30000, pointers, produced), 0);
    EXPECT_EQ(produced, 30000);
    // The window covers frames 10000 to 18191, clear of both ends. Plain resampling to twice the
    // length would move the tone to 220 Hz, outside the search range.
    EXPECT_NEAR(spectrumPeak(out, 10000, 8192, 44100.0, 400.0, 480.0, 1.0), 440.0, 3.0);
}

// A curve value that is no number or beyond any frame lies outside any range, in a pair the span
// check takes as in one it skips: a comparison with no number is always false and must not pass.
TEST(Curve, ACurveValueThatIsNoFiniteNumberIsOutOfRange)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct
    {
        MPoint points[3];
        bool inRange;
        // Differs from inRange only in the fourth case: the infinite value there is an x, and the
        // pitch check accepts the finite y values, all within 0 to 20000.
        bool pitchInRange;
    } cases[] = {{{MPoint(0, 0), MPoint(5000, 5000), MPoint(10000, 10000)}, true, true},
                 {{MPoint(0, 0), MPoint(5000, nan), MPoint(10000, 10000)}, false, false},
                 {{MPoint(0, 0), MPoint(5000, 5000), MPoint(10000, inf)}, false, false},
                 {{MPoint(0, 0), MPoint(5000, 5000), MPoint(inf, 10000)}, false, true},
                 {{MPoint(0, 0), MPoint(5000, 1), MPoint(10000, -inf)}, false, false},
                 {{MPoint(0, 0), MPoint(5000, 1), MPoint(10000, -1e300)}, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points[1].y);
        auto line = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
        // The interpolator takes points that are not finite, so rejecting them is left to the
        // range checks.
        for (const MPoint& p : c.points)
            ASSERT_GE(line->addPoint(p), 0);
        auto curve = IPtr<Curve>::adopt(new Curve(line));
        bool changes = false;
        EXPECT_EQ(checkStretchRange(1.0, curve, 0.001, 1000.0, 3480.0, changes), c.inRange);
        EXPECT_EQ(checkPitchRange(1.0, curve, 0.0, 20000.0), c.pitchInRange);
        auto sola = IPtr<SolaAlgorithm>::adopt(new SolaAlgorithm);
        ASSERT_TRUE(sola->setStretchCurve(curve));
        // The algorithm's own check must agree with the free function, and it accepts a null flag
        // pointer.
        EXPECT_EQ(sola->checkSettings(nullptr) == 0, c.inRange);
    }
    bool changes = false;
    auto plain = IPtr<MLinearInterpolator>::adopt(new MLinearInterpolator);
    plain->addPoint(MPoint(0, 0));
    plain->addPoint(MPoint(10000, 10000));
    auto curve = IPtr<Curve>::adopt(new Curve(plain));
    EXPECT_TRUE(checkStretchRange(1.0, curve, 0.001, 1000.0, 3480.0, changes));
    // The same curve passed with a factor of 1.0 just before, so here it is the factor alone that
    // fails.
    EXPECT_FALSE(checkStretchRange(nan, curve, 0.001, 1000.0, 3480.0, changes));
    EXPECT_FALSE(checkPitchRange(nan, curve, 0.001, 1000.0));
}

} // namespace
} // namespace vorn
