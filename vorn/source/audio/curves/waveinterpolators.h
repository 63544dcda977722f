// The shapes of the curve draw tool: sine, triangle and square waves and the parabola. The first
// point anchors the shape, the height between the two points sets its size; the value answered is
// an offset from the anchor's level.
#pragma once

#include "audio/curves/minterpolator.h"

namespace vorn {

class MWaveInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MWaveInterpolator, MInterpolator)

    // Only with two points: a period of 0 becomes 80, the amplitude the height between them.
    void update() override;

    // Multiplies period and phase.
    virtual void scalePeriod(double factor);
    virtual void offsetPhase(double distance);
    // Ignores a period not above 0; the phase keeps its share of the old period when it had one.
    virtual void setPeriod(double newPeriod);
    // The fraction of the period at which the shape turns; the tool keeps it in 0 ... 1.
    void setSymmetry(double value);

    double getAmplitude() const { return amplitude; }
    double getPeriod() const { return period; }
    double getPhase() const { return phase; }

protected:
    MWaveInterpolator() = default;
    MWaveInterpolator(const MWaveInterpolator& other) = default;

    // True when the wave answers 0: no period or no points.
    bool isFlat() const { return period == 0.0 || countPoints() == 0; }

    double amplitude = 0.0;
    double period = 1.0;
    double phase = 0.0;
    double symmetry = 0.5;
};

class MSineInterpolator : public MWaveInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MSineInterpolator, MWaveInterpolator)

    MSineInterpolator() = default;
    MSineInterpolator(const MSineInterpolator& other) = default;
    CmObject* clone() const override { return new MSineInterpolator(*this); }
    double getValue(double x) override;
};

// High for the first symmetry share of each cycle right of the anchor, low for the rest; left
// of the anchor the point reflection of the right side.
class MSquareInterpolator : public MWaveInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MSquareInterpolator, MWaveInterpolator)

    MSquareInterpolator() = default;
    MSquareInterpolator(const MSquareInterpolator& other) = default;
    CmObject* clone() const override { return new MSquareInterpolator(*this); }
    double getValue(double x) override;
};

// From 0 up to the amplitude at the symmetry share of the cycle and back to 0; the setters
// update, since the lines depend on the period.
class MTriangleInterpolator : public MWaveInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MTriangleInterpolator, MWaveInterpolator)

    MTriangleInterpolator() = default;
    MTriangleInterpolator(const MTriangleInterpolator& other) = default;
    CmObject* clone() const override { return new MTriangleInterpolator(*this); }
    double getValue(double x) override;
    void update() override;
    void scalePeriod(double factor) override;
    void offsetPhase(double distance) override;
    void setPeriod(double newPeriod) override;

private:
    double riseSlope = 0.0;
    double riseOffset = 0.0;
    double fallSlope = 0.0;
    double fallOffset = 0.0;
};

// factor * |x - x0| ^ exponent: through 0 at the first point and through the height between the
// points at the second point's distance.
class MParabolaInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MParabolaInterpolator, MInterpolator)

    MParabolaInterpolator() = default;
    MParabolaInterpolator(const MParabolaInterpolator& other) = default;
    CmObject* clone() const override { return new MParabolaInterpolator(*this); }
    double getValue(double x) override;
    void update() override;

    // Root shapes keep the exponent at 1 or below, others at 1 or above; updates on a change.
    void setRootShape(bool value);
    void setExponent(double value);

    double getFactor() const { return factor; }
    double getExponent() const { return exponent; }

private:
    double factor = 0.0;
    bool rootShape = false;
    double exponent = 2.0;
};

} // namespace vorn
