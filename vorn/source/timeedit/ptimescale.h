// PTimeScale, the time scale of a ruler: the length it spans, the domain it shows and how many
// units of that length one pixel holds.
#pragma once

#include "base/fobject.h"
#include "transport/ttime.h"

#include <cstdint>

namespace vorn {

// A free-standing scale: it starts at 0 and follows no parent. GUI thread.
class PTimeScale : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PTimeScale, CmObject)

    static constexpr int32_t kDefaultLabelSpacing = 100;
    // The limits of setUnitsPerPixel.
    static constexpr double kMinUnitsPerPixel = 1e-9;
    static constexpr double kMaxUnitsPerPixel = 1e12;

    PTimeScale() = default;
    PTimeScale(const PTimeScale& other) = default;
    CmObject* clone() const override { return new PTimeScale(*this); }

    const TTime& getLength() const { return length_; }
    void setLength(const TTime& length) { length_ = length; }
    // The domain the labels count in; seconds until set.
    const TTimeDomain& getDisplayDomain() const { return displayDomain_; }
    void setDisplayDomain(const TTimeDomain& domain) { displayDomain_ = domain; }
    // Units of the length's domain per pixel; a value not finite is ignored, others are
    // clamped to the limits.
    double getUnitsPerPixel() const { return unitsPerPixel_; }
    void setUnitsPerPixel(double units);
    int32_t getMinLabelSpacing() const { return minLabelSpacing_; }
    void setMinLabelSpacing(int32_t pixels) { minLabelSpacing_ = pixels; }

private:
    TTime length_;
    TTimeDomain displayDomain_ = TTimeDomain::secondsDomain();
    double unitsPerPixel_ = 1.0;
    int32_t minLabelSpacing_ = kDefaultLabelSpacing;
};

} // namespace vorn
