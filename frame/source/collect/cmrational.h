// CmRational, the exact fraction of two signed 64-bit integers, and its interface IRational.
#pragma once

#include "base/classfactory.h"
#include "base/fobject.h"

#include <cstdint>

namespace vorn {

// A fraction handed between modules. Values are taken as they are, not reduced.
class IRational : public FUnknown
{
public:
    static const FUID& iid();

    virtual void set(int64_t numerator, int64_t denominator) = 0;
    virtual int64_t getNumerator() = 0;
    virtual int64_t getDenominator() = 0;
};

// Numerator and denominator as set: the denominator is not kept positive or reduced, and a zero
// denominator stays (toDouble then answers an infinity or not a number). Arithmetic is exact:
// results are reduced before they are brought back to 64 bits, and a result whose reduced
// numerator or denominator still leaves the 64-bit range is 0/0. Not synchronised.
class CmRational : public CmObject, public IRational
{
public:
    VORN_DECLARE_CMCLASS(CmRational, CmObject)

    CmRational() = default;
    CmRational(int64_t numerator, int64_t denominator) : numerator_(numerator), denominator_(denominator) {}
    CmRational(const CmRational& other) = default;
    CmRational& operator=(const CmRational& other) = default;
    ~CmRational() override = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    // IRational.
    void set(int64_t numerator, int64_t denominator) override;
    int64_t getNumerator() override { return numerator_; }
    int64_t getDenominator() override { return denominator_; }

    int64_t numerator() const { return numerator_; }
    int64_t denominator() const { return denominator_; }

    double toDouble() const;
    // Both fields equal: 1/2 and 2/4 are not equal.
    bool equals(const CmRational& other) const;
    // 0 for equal fields, else the double values decide: 1 when this one is greater, 0 when
    // they are equal, -1 otherwise (also when either is not a number).
    int32_t compareTo(const CmRational& other) const;
    // Divides both by their greatest common divisor when it is above 1; the signs stay where
    // they are (2/-4 becomes 1/-2).
    void reduce();
    // Euclid on the absolute values; gcd(a, 0) = |a|. Unsigned, since |INT64_MIN| needs 64 bits.
    static uint64_t gcd(int64_t a, int64_t b);
    // Doubles both while the denominator is positive and below the minimum; stops before a
    // doubling would leave the 64-bit range.
    void expandDenominator(int64_t minimum);

    // New reduced results.
    CmRational add(const CmRational& other) const;
    CmRational subtract(const CmRational& other) const;
    CmRational multiply(const CmRational& other) const;
    CmRational divide(const CmRational& other) const;

    bool isEqual(const CmObject* other) const override;
    int32_t compare(const CmObject* other) const override;
    // "Numerator" and "Denominator" as 64-bit integers.
    bool store(FAttributes& attributes) const override;
    // True only when both attributes are present; the fraction is unchanged otherwise.
    bool restore(const FAttributes& attributes) override;
    CmObject* clone() const override;

private:
    int64_t numerator_ = 0;
    int64_t denominator_ = 1;
};

} // namespace vorn
