// The fraction value.
#include "gui/values/urationalvalue.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vorn {

namespace {

// Keeps a fraction as two int32 fields and converts it to and from text and a single packed
// integer. Text, single steps, larger moves and copies end in setRationalAndEdit, which calls
// setRational and then reports an edit. Setting the packed integer goes to setRational alone, so
// it announces a change but no edit. setRational first has validate repair the pair, then compares
// it with the stored one and announces only a real difference. The arithmetic on numerators may
// therefore produce 0 and leave it to validate to turn that into 1.
FUnknown* createURationalValue() { return static_cast<CmObject*>(new URationalValue); }

// The number in the text, the last comma read as a point; fallback when there is none.
int32_t readNumber(String text, int32_t fallback)
{
    // The search runs backwards from the end, so only the last comma becomes a point: "3,7" is
    // scanned as 3.7 and gives 3.
    const int32_t comma = text.findPrevChar16(text.length() - 1, u',');
    if (comma >= 0)
        text.setChar16(comma, u'.');
    double number = 0.0;
    if (text.isEmpty() || !text.scanFloat(number) || !std::isfinite(number))
        return fallback;
    // The fraction is cut toward zero, so "-2,9" gives -2 and not -3.
    return truncateToInt32(std::trunc(number));
}

} // namespace

MetaClass URationalValue::metaClass("URationalValue", &createURationalValue, nullptr, &UValue::metaClass);

URationalValue::URationalValue(int32_t numerator, int32_t denominator, int32_t options)
    : UValue(kEnabled | 2), numerator_(numerator), denominator_(denominator), options_(options)
{
    // A virtual call in a constructor runs this class's own validate, so an override in a derived
    // class has no say in the initial pair.
    validate(numerator_, denominator_);
}

// The signed shift keeps the numerator's sign. 0x00030004 gives 3/4, and 0 gives 0/0, which
// validate turns into 1/1.
void URationalValue::setInt(int32_t value) { setRational(value >> 16, value & 0x7FFF); }

int32_t URationalValue::getInt()
{
    // The shift is done unsigned because the numerator may be negative. 3/4 gives 0x00030004,
    // which is 196612.
    return int32_t((uint32_t(numerator_) << 16) | uint32_t(denominator_));
}

// The step is taken in double, where the lowest int32 minus 1 cannot overflow. From 1 it yields 0,
// which validate turns back into 1, so the numerator stays there while an edit is still reported.
void URationalValue::decrement() { setRationalAndEdit(truncateToInt32(double(numerator_) - 1.0), denominator_); }

void URationalValue::increment() { setRationalAndEdit(truncateToInt32(double(numerator_) + 1.0), denominator_); }

void URationalValue::moveNumerator(int32_t count)
{
    if (count == 0)
        return;
    // Each single step makes 0 into 1 (and, positive only, a negative numerator too).
    const int64_t n = numerator_;
    // The sum is formed in 64 bits, so a large count cannot overflow before the clamp below.
    const int64_t moved = n + count;
    int64_t target = moved;
    if (count > 0) {
        // Single steps skip 0, so crossing it gains one: -2 moved by 3 goes -1, 1, 2, while the
        // plain sum is 1.
        if (n < 0 && moved >= 0)
            target = moved + 1;
        // With kPositiveOnly the first step from anything below 1 lands on 1, so count steps end
        // at count: from -5, three steps give 1, 2, 3.
        if ((options_ & kPositiveOnly) && n < 1)
            target = count;
    } else if ((n > 0 || (options_ & kPositiveOnly)) && moved < 1) {
        // Downwards, 1 is the floor: 3 moved by -5 gives 2, then 1 for each remaining step.
        target = 1;
    }
    target = std::clamp<int64_t>(target, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    setRationalAndEdit(int32_t(target), denominator_);
}

void URationalValue::copyFrom(UValue& other)
{
    // Another fraction is copied field by field, which keeps numbers too large for the packed
    // form. Other values hand over their integer, which editInt passes to setInt here to be
    // unpacked.
    if (other.isTypeOf("URationalValue", true)) {
        const URationalValue& rational = static_cast<URationalValue&>(other);
        setRationalAndEdit(rational.numerator_, rational.denominator_);
    } else {
        editInt(other.getInt());
    }
}

void URationalValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    // Widened to 64 bits because the absolute value of the lowest int32 does not fit in an int32.
    const int64_t n = numerator_;
    const int64_t d = denominator_;
    const bool negative = (n < 0) != (d < 0);
    out.printf8(negative ? "-%lld/%lld" : "%lld/%lld", static_cast<long long>(std::llabs(n)),
                static_cast<long long>(std::llabs(d)));
}

void URationalValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    // The representation gets the first try and ends the call when it accepts the text; otherwise
    // the text is read as a plain fraction.
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    const String copy(text);
    const int32_t slash = copy.findPrevChar16(copy.length() - 1, u'/');
    int32_t numerator = 0;
    int32_t denominator = 1;
    if (slash >= 0) {
        // An unreadable numerator falls back to 0, which validate makes 1, so "/4" becomes 1/4.
        numerator = readNumber(String(copy, slash), 0);
        denominator = readNumber(String(ConstString(copy, slash + 1)), 1);
    } else {
        numerator = readNumber(copy, 0);
    }
    setRationalAndEdit(numerator, denominator);
}

void URationalValue::setRational(int32_t numerator, int32_t denominator)
{
    // Validation comes before the comparison, so setting 0/0 on a value of 1/1 counts as no
    // change.
    validate(numerator, denominator);
    if (numerator == numerator_ && denominator == denominator_)
        return;
    numerator_ = numerator;
    denominator_ = denominator;
    changed(kMsgChanged);
}

void URationalValue::getRational(int32_t& numerator, int32_t& denominator) const
{
    numerator = numerator_;
    denominator = denominator_;
}

void URationalValue::setRationalAndEdit(int32_t numerator, int32_t denominator)
{
    setRational(numerator, denominator);
    edited();
}

void URationalValue::validate(int32_t& numerator, int32_t& denominator) const
{
    if (denominator == 0)
        denominator = 1;
    if (numerator == 0) {
        numerator = 1;
        return;
    }
    if (!(options_ & kPositiveOnly))
        return;
    if (denominator < 0) {
        denominator = 1;
        return;
    }
    if (numerator < 0)
        numerator = 1;
}

} // namespace vorn
