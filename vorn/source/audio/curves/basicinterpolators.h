// The plain kinds of curve: constant, linear, step, the three-point power curve of fades and its
// equal-power variant.
#pragma once

#include "audio/curves/minterpolator.h"

namespace vorn {

// Answers its value everywhere; the value is not stored with the curve.
class MConstantInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MConstantInterpolator, MInterpolator)

    explicit MConstantInterpolator(double value = 0.0) : value(value) {}
    MConstantInterpolator(const MConstantInterpolator& other) : MInterpolator(other), value(other.value) {}
    CmObject* clone() const override { return new MConstantInterpolator(*this); }
    double getValue(double x) override { return value; }

    double value;
};

// Straight lines between the points, continued beyond the first and the last; 0 with no points.
class MLinearInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MLinearInterpolator, MInterpolator)

    MLinearInterpolator() = default;
    MLinearInterpolator(const MLinearInterpolator& other) : MInterpolator(other) {}
    CmObject* clone() const override { return new MLinearInterpolator(*this); }
    double getValue(double x) override { return getValueWithHint(x, searchHint); }
    double getValueWithHint(double x, int32_t& hint) override;
    void update() override;
    void removeAllPoints() override;

private:
    int32_t searchHint = 0;
};

// Each point's value held until the next point; left of the first, the first point's value.
class MStepInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MStepInterpolator, MInterpolator)

    MStepInterpolator() = default;
    MStepInterpolator(const MStepInterpolator& other) : MInterpolator(other) {}
    CmObject* clone() const override { return new MStepInterpolator(*this); }
    double getValue(double x) override { return getValueWithHint(x, searchHint); }
    double getValueWithHint(double x, int32_t& hint) override;
    void update() override;

private:
    int32_t searchHint = 0;
};

// A rising or falling power curve across the ranges through its middle point; the exponent is
// derived by update from exactly three points. Once falling, always falling.
class MPowerInterpolator : public MInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MPowerInterpolator, MInterpolator)

    MPowerInterpolator() = default;
    MPowerInterpolator(const MPowerInterpolator& other)
        : MInterpolator(other), exponent(other.exponent), falling(other.falling)
    {
    }
    CmObject* clone() const override { return new MPowerInterpolator(*this); }
    double getValue(double x) override;
    // Only with three points; otherwise nothing, not even the announcement.
    void update() override;

    double getExponent() const { return exponent; }
    bool isFalling() const { return falling; }

protected:
    double exponent = 0.0;
    bool falling = false;
};

// The power curve whose middle point update pins at the square root of one half of the y span.
class MEqualPowerInterpolator : public MPowerInterpolator
{
public:
    VORN_DECLARE_CMCLASS(MEqualPowerInterpolator, MPowerInterpolator)

    MEqualPowerInterpolator() = default;
    MEqualPowerInterpolator(const MEqualPowerInterpolator& other) : MPowerInterpolator(other) {}
    CmObject* clone() const override { return new MEqualPowerInterpolator(*this); }
    void update() override;
};

} // namespace vorn
