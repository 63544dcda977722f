// URationalValue, a fraction edited as a text such as 3/4; its integer form packs the numerator
// into the high and the denominator into the low 16 bits.
#pragma once

#include "gui/values/uvalue.h"

#include <cstdint>

namespace vorn {

// The pair is never reduced. GUI thread only.
class URationalValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(URationalValue, UValue)

    // Options.
    enum : int32_t
    {
        kPositiveOnly = 1,
    };

    URationalValue(int32_t numerator = 1, int32_t denominator = 1, int32_t options = 0);
    URationalValue(const URationalValue& other) = default;

    CmObject* clone() const override { return new URationalValue(*this); }

    using UValue::setInt;
    void setInt(int32_t value) override;
    int32_t getInt() override;
    int32_t getMin() override { return 0; }
    int32_t getMax() override { return 100; }
    void setMin(int32_t value) override {}
    void setMax(int32_t value) override {}
    void decrement() override;
    void increment() override;
    // The numerator where count increments (decrements for a negative count) leave it, reached
    // in one computation and reported as one edit: past 0 it goes on at 1 upwards, and it stays
    // at 1 downwards from above 0 (always with kPositiveOnly); it stops at the ends of int32.
    // The class's validate then applies once, so one that only clamps the numerator further
    // ends where the single steps would.
    void moveNumerator(int32_t count);
    void copyFrom(UValue& other) override;
    // "n/d", with one leading minus sign when exactly one of them is negative.
    void toString(String& out) override;
    // "n/d" (a comma read as a decimal point, the numbers truncated) or "n" for n/1.
    void fromString(const char16_t* text) override;
    int32_t getKind() override { return 0; }

    virtual void setNumerator(int32_t numerator) { setRational(numerator, denominator_); }
    virtual void setDenominator(int32_t denominator) { setRational(numerator_, denominator); }
    virtual int32_t getNumerator() const { return numerator_; }
    virtual int32_t getDenominator() const { return denominator_; }
    // Validates the pair; announces message 1 when it changed.
    virtual void setRational(int32_t numerator, int32_t denominator);
    virtual void getRational(int32_t& numerator, int32_t& denominator) const;
    virtual void setRationalAndEdit(int32_t numerator, int32_t denominator);
    // A denominator of 0 and a numerator of 0 become 1; with kPositiveOnly a negative
    // denominator, or else a negative numerator, becomes 1.
    virtual void validate(int32_t& numerator, int32_t& denominator) const;

    void setOptions(int32_t options) { options_ = options; }
    int32_t getOptions() const { return options_; }

protected:
    ~URationalValue() override = default;

private:
    int32_t numerator_;
    int32_t denominator_;
    int32_t options_;
};

} // namespace vorn
