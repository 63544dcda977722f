// CmRational: exact fraction arithmetic, comparison and its class records.
#include "collect/cmrational.h"

#include "collect/fattributes.h"

#include <cstdint>
#include <limits>

namespace vorn {

namespace {

// Products of two 64-bit values and sums of two such products (with one factor below 2^63 in
// magnitude, as the callers guarantee) fit the signed 128-bit range.
__extension__ typedef __int128 Int128;
// Needed beside the signed type because the magnitude of its most negative value, 2^127, does not
// fit there.
__extension__ typedef unsigned __int128 UInt128;

FUnknown* createRational()
{
    return static_cast<FObject*>(new CmRational);
}

FUnknown* createRationalInterface()
{
    return static_cast<IRational*>(new CmRational);
}

UInt128 magnitude(Int128 value)
{
    // Negated in unsigned arithmetic, where the most negative value cannot overflow.
    return value < 0 ? UInt128(0) - UInt128(value) : UInt128(value);
}

// Euclid's algorithm: 12 and 18 go through (18, 12) and (12, 6) to (6, 0), giving 6. A zero
// argument yields the other one, and two zeros yield 0.
UInt128 gcd128(UInt128 a, UInt128 b)
{
    while (b != 0) {
        UInt128 rest = a % b;
        a = b;
        b = rest;
    }
    return a;
}

bool fitsInt64(Int128 value)
{
    return value >= std::numeric_limits<int64_t>::min() && value <= std::numeric_limits<int64_t>::max();
}

// The reduced fraction, or 0/0 when it does not fit 64 bits.
CmRational reduced(Int128 numerator, Int128 denominator)
{
    UInt128 g = gcd128(magnitude(numerator), magnitude(denominator));
    // A g of 0 comes only from 0/0, which must not be divided. Signs stay where they are: 2/-4
    // becomes 1/-2.
    if (g > 1) {
        numerator /= Int128(g);
        denominator /= Int128(g);
    }
    // Tested after the division, so a large intermediate that reduces to 64 bits is kept.
    if (!fitsInt64(numerator) || !fitsInt64(denominator))
        return CmRational(0, 0);
    return CmRational(int64_t(numerator), int64_t(denominator));
}

} // namespace

const FUID& IRational::iid()
{
    // Built on the first call, so it is ready for gRationalByInterface, which asks for it during
    // static initialisation.
    static const FUID id = FUID::fromInts(0x94F7B7B9, 0x6A4B4DC6, 0xBB2BEF48, 0x7D9EEF7D);
    return id;
}

MetaClass CmRational::metaClass("CmRational", &createRational, nullptr, &CmObject::metaClass);

namespace {

// Component requests by the interface identifier get a new 0/1 through its fraction interface.
MetaClass gRationalByInterface(nullptr, &createRationalInterface, IRational::iid().data(), nullptr);

} // namespace

tresult CmRational::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && IRational::iid().equals(iid)) {
        addRef();
        *obj = static_cast<IRational*>(this);
        return kResultOk;
    }
    return CmObject::queryInterface(iid, obj);
}

void CmRational::set(int64_t numerator, int64_t denominator)
{
    numerator_ = numerator;
    denominator_ = denominator;
}

double CmRational::toDouble() const
{
    // Values beyond 2^53 in magnitude may be rounded, and under IEEE arithmetic a zero denominator
    // gives an infinity or NaN.
    return double(numerator_) / double(denominator_);
}

// Compares the fields, not the value: 1/2 and 2/4 differ here, though compareTo answers 0 for
// them.
bool CmRational::equals(const CmRational& other) const
{
    return numerator_ == other.numerator_ && denominator_ == other.denominator_;
}

int32_t CmRational::compareTo(const CmRational& other) const
{
    // Comes first so that 0/0 equals itself; as doubles both would be NaN and compare unequal.
    if (equals(other))
        return 0;
    double mine = toDouble();
    double theirs = other.toDouble();
    if (mine == theirs)
        return 0;
    return mine > theirs ? 1 : -1;
}

// Unsigned, because INT64_MIN paired with itself or with 0 has the divisor 2^63, which int64_t
// cannot hold.
uint64_t CmRational::gcd(int64_t a, int64_t b)
{
    uint64_t x = a < 0 ? 0 - uint64_t(a) : uint64_t(a);
    uint64_t y = b < 0 ? 0 - uint64_t(b) : uint64_t(b);
    while (y != 0) {
        uint64_t rest = x % y;
        x = y;
        y = rest;
    }
    return x;
}

void CmRational::reduce()
{
    uint64_t g = gcd(numerator_, denominator_);
    if (g <= 1)
        return;
    // A divisor of 2^63 leaves only INT64_MIN (quotient -1) and 0 to divide.
    if (g > uint64_t(std::numeric_limits<int64_t>::max())) {
        numerator_ = numerator_ == std::numeric_limits<int64_t>::min() ? -1 : 0;
        denominator_ = denominator_ == std::numeric_limits<int64_t>::min() ? -1 : 0;
        return;
    }
    numerator_ /= int64_t(g);
    denominator_ /= int64_t(g);
}

// Doubles both fields, which keeps the value: 3/4 with minimum 10 becomes 6/8, then 12/16. It
// stops early rather than overflow, so the denominator can stay below minimum; a zero or negative
// one is left alone, as doubling would never raise it.
void CmRational::expandDenominator(int64_t minimum)
{
    constexpr int64_t kHalfMax = std::numeric_limits<int64_t>::max() / 2;
    constexpr int64_t kHalfMin = std::numeric_limits<int64_t>::min() / 2;
    while (denominator_ > 0 && denominator_ < minimum) {
        if (denominator_ > kHalfMax || numerator_ > kHalfMax || numerator_ < kHalfMin)
            return;
        numerator_ *= 2;
        denominator_ *= 2;
    }
}

CmRational CmRational::add(const CmRational& other) const
{
    const Int128 a = numerator_, b = denominator_, c = other.numerator_, d = other.denominator_;
    if (b == d)
        return reduced(a + c, b);
    // Cross-multiplied in 128 bits: 1/6 + 1/3 gives (6*1 + 3*1)/(6*3) = 9/18, reduced to 1/2. A
    // 0/0 from an earlier overflow, added to a fraction with a non-zero denominator, gives 0/0
    // again.
    return reduced(b * c + d * a, b * d);
}

CmRational CmRational::subtract(const CmRational& other) const
{
    const Int128 a = numerator_, b = denominator_, c = other.numerator_, d = other.denominator_;
    if (b == d)
        return reduced(a - c, b);
    return reduced(d * a - b * c, b * d);
}

CmRational CmRational::multiply(const CmRational& other) const
{
    return reduced(Int128(numerator_) * other.numerator_, Int128(denominator_) * other.denominator_);
}

CmRational CmRational::divide(const CmRational& other) const
{
    // Dividing by zero does not trap: 1/2 by 0/1 gives 1/0.
    return reduced(Int128(numerator_) * other.denominator_, Int128(denominator_) * other.numerator_);
}

bool CmRational::isEqual(const CmObject* other) const
{
    if (other && other->isTypeOf("CmRational"))
        return equals(*static_cast<const CmRational*>(other));
    return CmObject::isEqual(other);
}

int32_t CmRational::compare(const CmObject* other) const
{
    if (other && other->isTypeOf("CmRational"))
        return compareTo(*static_cast<const CmRational*>(other));
    return CmObject::compare(other);
}

bool CmRational::store(FAttributes& attributes) const
{
    return attributes.setInt("Numerator", numerator_) && attributes.setInt("Denominator", denominator_);
}

bool CmRational::restore(const FAttributes& attributes)
{
    int64_t numerator = 0;
    int64_t denominator = 0;
    // Both values are read into locals first, so a missing one leaves the fraction unchanged.
    if (!attributes.getInt64("Numerator", numerator) || !attributes.getInt64("Denominator", denominator))
        return false;
    numerator_ = numerator;
    denominator_ = denominator;
    return true;
}

CmObject* CmRational::clone() const
{
    return new CmRational(*this);
}

} // namespace vorn
