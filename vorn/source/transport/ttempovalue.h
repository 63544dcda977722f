// TTempoValue and TSignatureValue, the values of a tempo and of a time signature.
#pragma once

#include "gui/values/unumericvalue.h"
#include "gui/values/urationalvalue.h"

#include <cstdint>

namespace vorn {

// Beats per minute from 1 to 300, default 120, shown with 3 decimals, stepped by 1.
class TTempoValue : public UFloatValue
{
public:
    VORN_DECLARE_CMCLASS(TTempoValue, UFloatValue)

    TTempoValue();
    TTempoValue(const TTempoValue& other) = default;
    CmObject* clone() const override { return new TTempoValue(*this); }

    // 120 beats per minute; the default is fixed.
    bool getDefaultFloat(float& value) override;
    bool setDefaultFloat(float) override { return false; }

protected:
    ~TTempoValue() override = default;
};

// A time signature, default 4/4: numerators 1 to 64, denominators powers of two from 2 to 64.
class TSignatureValue : public URationalValue
{
public:
    VORN_DECLARE_CMCLASS(TSignatureValue, URationalValue)

    TSignatureValue() : URationalValue(4, 4) {}
    TSignatureValue(const TSignatureValue& other) = default;
    CmObject* clone() const override { return new TSignatureValue(*this); }

    // Back to 4/4, inside an edit gesture when the value asks for edit gestures.
    bool resetToDefault() override;
    // A denominator that is no power of two moves to the neighbouring one, the larger when the
    // smaller is the current denominator.
    void validate(int32_t& numerator, int32_t& denominator) const override;

protected:
    ~TSignatureValue() override = default;
};

} // namespace vorn
