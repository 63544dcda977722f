// PTimeScale: its units per pixel.
#include "timeedit/ptimescale.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

// Makes the scale known by class name and bounds its units per pixel.
FUnknown* createTimeScale() { return static_cast<CmObject*>(new PTimeScale); }

} // namespace

MetaClass PTimeScale::metaClass("PTimeScale", createTimeScale, nullptr, &CmObject::metaClass);

void PTimeScale::setUnitsPerPixel(double units)
{
    // NaN compares false with both limits, so std::clamp alone would let it through.
    if (std::isfinite(units))
        unitsPerPixel_ = std::clamp(units, kMinUnitsPerPixel, kMaxUnitsPerPixel);
}

} // namespace vorn
