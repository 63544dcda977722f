// The framework's curve over an interpolator.
#include "audio/algorithms/curve.h"

#include "audio/curves/minterpolator.h"
#include "base/classfactory.h"

namespace vorn {

namespace {

// Answers value and point queries by forwarding them to a retained interpolator, with fixed
// answers when none is set. The constructors, the destructor and later changes pass through
// setInterpolator, so the reference count is kept in one place.
FUnknown* createCurve()
{
    return static_cast<FObject*>(static_cast<CmObject*>(new Curve));
}

} // namespace

MetaClass Curve::metaClass("Curve", createCurve, nullptr, &CmObject::metaClass);

Curve::Curve(MInterpolator* interpolator)
{
    setInterpolator(interpolator);
}

Curve::Curve(const Curve& other) : CmObject()
{
    // The copy shares the other curve's interpolator, so a change to its points shows in both
    // curves.
    setInterpolator(other.interpolator);
}

Curve::~Curve()
{
    setInterpolator(nullptr);
}

tresult Curve::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<ICurve>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

void Curve::setInterpolator(MInterpolator* value)
{
    // Retained before the old one is released: setting the interpolator already held must not drop
    // its last reference in between.
    if (value)
        value->addRef();
    if (interpolator)
        interpolator->release();
    interpolator = value;
}

double Curve::evaluate(double x)
{
    return interpolator ? interpolator->valueAt(x) : 0.0;
}

int32_t Curve::countPoints()
{
    return interpolator ? interpolator->countPoints() : 0;
}

void Curve::getPoint(int32_t index, double& x, double& y)
{
    if (!interpolator || index < 0 || index >= interpolator->countPoints()) {
        x = y = -1.0;
        return;
    }
    x = interpolator->getPointX(index);
    y = interpolator->getPointY(index);
}

} // namespace vorn
