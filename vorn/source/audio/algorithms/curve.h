// Curve, the framework's ICurve over an interpolator: how the algorithms read stretch and pitch
// curves.
#pragma once

#include "audio/algorithms/iaudioalgorithm.h"

namespace vorn {

class MInterpolator;

// Holds its interpolator retained. Evaluation writes the interpolator's search hint: one thread
// at a time.
class Curve : public CmObject, public ICurve
{
public:
    VORN_DECLARE_CMCLASS(Curve, CmObject)

    explicit Curve(MInterpolator* interpolator = nullptr);
    Curve(const Curve& other);
    CmObject* clone() const override { return new Curve(*this); }

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // The interpolator's value; 0 without one.
    double evaluate(double x) override;
    int32_t countPoints() override;
    // (-1, -1) for a missing point.
    void getPoint(int32_t index, double& x, double& y) override;

    void setInterpolator(MInterpolator* interpolator);
    MInterpolator* getInterpolator() const { return interpolator; }

protected:
    ~Curve() override;

private:
    MInterpolator* interpolator = nullptr;
};

} // namespace vorn
