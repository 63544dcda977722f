// The sine, square, triangle and parabola shapes.
#include "audio/curves/waveinterpolators.h"

#include "base/classfactory.h"

#include <cmath>

namespace vorn {

namespace {

// Computes the wave and parabola shapes from an anchor point and a second point. update() turns
// the points into an amplitude, slopes or a factor, and getValue() only evaluates those, so a
// change to the points shows in the size after the next update. The waves share period, phase and
// symmetry in their base. The triangle also keeps two precomputed lines and therefore updates
// after each change of period or symmetry. Phase and period are both measured in units of x.
constexpr double kTwoPi = 6.283185307;
constexpr double kDefaultPeriod = 80.0;

} // namespace

MetaClass MWaveInterpolator::metaClass("MWaveInterpolator", nullptr, nullptr, &MInterpolator::metaClass);
MetaClass MSineInterpolator::metaClass("MSineInterpolator", createCurveKind<MSineInterpolator>, nullptr,
                                       &MWaveInterpolator::metaClass);
MetaClass MSquareInterpolator::metaClass("MSquareInterpolator", createCurveKind<MSquareInterpolator>, nullptr,
                                         &MWaveInterpolator::metaClass);
MetaClass MTriangleInterpolator::metaClass("MTriangleInterpolator", createCurveKind<MTriangleInterpolator>, nullptr,
                                           &MWaveInterpolator::metaClass);
MetaClass MParabolaInterpolator::metaClass("MParabolaInterpolator", createCurveKind<MParabolaInterpolator>, nullptr,
                                           &MInterpolator::metaClass);

void MWaveInterpolator::update()
{
    // With any other number of points the earlier amplitude and period stay, and no change message
    // goes out.
    if (countPoints() != 2)
        return;
    if (period == 0.0)
        period = kDefaultPeriod;
    amplitude = std::fabs(getPointY(1) - getPointY(0));
    changed(kMsgChanged);
}

void MWaveInterpolator::scalePeriod(double factor)
{
    // Scaling both keeps the phase at the same share of the cycle. A factor of 0 makes the wave
    // flat until an update sets the default period.
    period *= factor;
    phase *= factor;
}

void MWaveInterpolator::offsetPhase(double distance)
{
    phase += distance;
}

void MWaveInterpolator::setPeriod(double newPeriod)
{
    // Written as a negation so that NaN is turned away too.
    if (!(newPeriod > 0.0))
        return;
    // Guards the division: coming from a period of 0, the phase stays as it is.
    if (period > 0.0)
        phase = phase / period * newPeriod;
    period = newPeriod;
}

void MWaveInterpolator::setSymmetry(double value)
{
    symmetry = value;
    // The call is virtual, so a triangle rebuilds its lines here.
    update();
}

double MSineInterpolator::getValue(double x)
{
    if (isFlat())
        return 0.0;
    return amplitude * std::sin(((x - getPointX(0)) + phase) / period * kTwoPi);
}

double MSquareInterpolator::getValue(double x)
{
    if (isFlat())
        return 0.0;
    const double u = ((x - getPointX(0)) + phase) / period;
    // trunc() cuts towards 0, so the fraction keeps the sign of u and the sign tells the side of
    // the anchor. With a symmetry of 0.25, u = 2.1 gives 0.1 and is high, while u = -0.1 is low.
    const double f = u - std::trunc(u);
    if (f >= 0.0)
        return f >= symmetry ? -amplitude : amplitude;
    return f >= -symmetry ? -amplitude : amplitude;
}

void MTriangleInterpolator::update()
{
    if (countPoints() != 2)
        return;
    if (period == 0.0)
        period = kDefaultPeriod;
    amplitude = std::fabs(getPointY(1) - getPointY(0));
    const double d = symmetry * period;
    // Near 0 the rise has no width, and dividing by d would blow up, so the rising line is set to
    // 0.
    if (symmetry > 0.0001) {
        riseSlope = amplitude / d;
        riseOffset = 0.0;
    } else {
        riseSlope = riseOffset = 0.0;
    }
    fallSlope = -amplitude / (period - d);
    // Chosen so that the falling line is at the amplitude at d and at 0 at the period's end.
    // Period 4, symmetry 0.5 and amplitude 2 give the slope -1 and the offset 4.
    fallOffset = amplitude - fallSlope * d;
    changed(kMsgChanged);
}

double MTriangleInterpolator::getValue(double x)
{
    if (isFlat())
        return 0.0;
    double t = (x - getPointX(0)) + phase;
    // Leaves the remainder within one cycle, with the sign of t. A negative one moves up by a
    // period, so -1 in a period of 4 becomes 3.
    t = t - std::trunc(t / period) * period;
    if (t < 0.0)
        t += period;
    if (t / period > symmetry)
        return fallSlope * t + fallOffset;
    return riseSlope * t + riseOffset;
}

void MTriangleInterpolator::scalePeriod(double factor)
{
    // The base has to change the period first, since update() derives the slopes from it.
    MWaveInterpolator::scalePeriod(factor);
    update();
}

void MTriangleInterpolator::offsetPhase(double distance)
{
    MWaveInterpolator::offsetPhase(distance);
    // The lines do not depend on the phase; with two points this update sends the change message.
    update();
}

void MTriangleInterpolator::setPeriod(double newPeriod)
{
    MWaveInterpolator::setPeriod(newPeriod);
    update();
}

void MParabolaInterpolator::update()
{
    // One point gives no height to fit, so the factor is 1 and the exponent stays.
    if (countPoints() == 1) {
        factor = 1.0;
        return;
    }
    if (countPoints() != 2)
        return;
    const double x0 = getPointX(0);
    const double x1 = getPointX(1);
    const double c = std::fabs(x1 - x0);
    // Points above each other leave no distance to divide by, so the earlier factor and exponent
    // stay.
    if (c == 0.0)
        return;
    const double e = exponent;
    // Swaps the exponent for its reciprocal when it is on the wrong side of 1: a root shape turns
    // 2 into 0.5, any other turns 0.5 into 2. An exponent of 1 is its own reciprocal, and 0 has
    // none.
    if (rootShape == (e > 1.0) && e != 0.0)
        exponent = 1.0 / e;
    // Must follow the swap, since the factor is fitted to the final exponent.
    factor = std::fabs(getPointY(1) - getPointY(0)) / std::pow(c, exponent);
    if (x0 > x1)
        factor = -factor;
    changed(kMsgChanged);
}

double MParabolaInterpolator::getValue(double x)
{
    if (countPoints() == 0)
        return 0.0;
    return factor * std::pow(std::fabs(x - getPointX(0)), exponent);
}

void MParabolaInterpolator::setRootShape(bool value)
{
    if (value == rootShape)
        return;
    rootShape = value;
    update();
}

void MParabolaInterpolator::setExponent(double value)
{
    // The update may invert the value: with two points apart in x, setting 2 on a root shape ends
    // as 0.5.
    exponent = value;
    update();
}

} // namespace vorn
