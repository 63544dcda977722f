// The integer and float values.
#include "gui/values/unumericvalue.h"

#include "base/classfactory.h"
#include "base/fstreamer.h"
#include "collect/cmstreamcontext.h"
#include "collect/fattributes.h"
#include "gui/graphics/ucolor.h"
#include "gui/values/uformatedvalue.h"
#include "gui/values/urationalvalue.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

namespace vorn {

namespace {

// Holds an integer or a float with its range and converts it to and from text, normalized
// positions, colours and stored data. Changes funnel into setInt or setFloat, which constrain
// first and call changed when the result differs; user edits come on top of that through editInt
// or setFloatAndEdit. Moving a bound pulls the value along and announces the range even if the
// value stays. The default-carrying types supply the number that resetToDefault returns to, and
// the transform type replaces the linear mapping between position and float.
FUnknown* createUIntValue() { return static_cast<CmObject*>(new UIntValue(0, 1)); }
FUnknown* createUIntDefValue() { return static_cast<CmObject*>(new UIntDefValue(0, 1, 0)); }
FUnknown* createUFloatValue() { return static_cast<CmObject*>(new UFloatValue(0.0f, 1.0f)); }
FUnknown* createUFloatDefValue() { return static_cast<CmObject*>(new UFloatDefValue(0.0f, 1.0f, 0.0f)); }

// A bound as the value keeps it: a NaN is no bound (false, nothing changed); an infinite one is
// the largest float towards it and endless, so that the range and the positions in it stay finite.
bool finiteBound(float& value, bool& endless)
{
    if (std::isnan(value))
        return false;
    // Noted before the clamp, which turns the infinity into an ordinary large float.
    endless = std::isinf(value);
    value = std::clamp(value, std::numeric_limits<float>::lowest(), std::numeric_limits<float>::max());
    return true;
}

} // namespace

// The operator is the last character, not the first: with current 10, "5-" gives 5, while "-5"
// ends in a digit and sets -5. "2,5+" becomes "2.5+" and gives 12.5.
double parseValueText(const char16_t* text, double current)
{
    String copy(text);
    const int32_t length = copy.length();
    if (length == 0)
        return 0.0;
    const char16_t op = copy.getChar16(length - 1);
    const int32_t comma = copy.findPrevChar16(length - 1, u',');
    if (comma >= 0)
        copy.setChar16(comma, u'.');
    double number = 0.0;
    // An unreadable or infinite number counts as 0, so a lone "+" or "-" keeps the current value.
    if (!copy.scanFloat(number) || !std::isfinite(number))
        number = 0.0;
    switch (op) {
    case u'*':
        return current * number;
    case u'+':
        return current + number;
    case u'-':
        return current - number;
    case u'/':
        return number == 0.0 ? current : current / number;
    default:
        return number;
    }
}

MetaClass UIntValue::metaClass("UIntValue", &createUIntValue, nullptr, &UValue::metaClass);

UIntValue::UIntValue(int32_t minimum, int32_t maximum)
    : UValue(kEnabled | 2), value_(minimum), minimum_(minimum), maximum_(maximum)
{
}

void UIntValue::setInt(int32_t value)
{
    // constrain is virtual, so a derived value can loosen the range here. The comparison comes
    // after it: a request constrained back to the current integer announces nothing.
    value = constrain(value);
    if (value == value_)
        return;
    value_ = value;
    changed(kMsgChanged);
}

void UIntValue::setMin(int32_t value)
{
    if (value == minimum_)
        return;
    minimum_ = value;
    // The maximum is lifted with the minimum, so raising the minimum never leaves the range
    // reversed.
    if (maximum_ < value)
        maximum_ = value;
    if (value_ < value)
        setInt(value);
    else
        changed(kMsgChanged);
}

void UIntValue::setMax(int32_t value)
{
    if (value == maximum_)
        return;
    // The minimum is not lowered to meet it. UMenuValue relies on this for a menu without leaves,
    // whose range is 0 to -1.
    maximum_ = value;
    if (value_ > value)
        setInt(value);
    else
        changed(kMsgChanged);
}

void UIntValue::setNormalized(float x)
{
    // Subtracted as floats, since the span from -2147483648 to 2147483647 would overflow 32 bits.
    const float span = float(maximum_) - float(minimum_);
    // Adding 0.5 before cutting rounds to the nearest step: in 0 to 10, x = 0.26 gives 3.1 and so
    // 3.
    setInt(truncateToInt32(double(minimum_) + double(std::trunc(span * x + 0.5f))));
}

void UIntValue::decrement() { editInt(truncateToInt32(double(value_) - 1.0)); }

// Worked out in double, where 2147483647 + 1 does not overflow.
void UIntValue::increment() { editInt(truncateToInt32(double(value_) + 1.0)); }

void UIntValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    out.printf8("%d", value_);
}

void UIntValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    // The fraction is cut after the operator was applied: with 4 as the value, "2,5*" gives 10,
    // and "7.9" gives 7.
    editInt(truncateToInt32(std::trunc(parseValueText(text, value_))));
}

float UIntValue::getNormalized()
{
    // A range of one value has no span to divide by.
    if (maximum_ == minimum_)
        return 0.0f;
    return float((double(value_) - minimum_) / (double(maximum_) - minimum_));
}

// setInt applies the range to the colour, so a value used for colours needs a range that covers
// them.
void UIntValue::setFromColor(const UColor& color) { setInt(int32_t(color.getRGB())); }

bool UIntValue::getColor(UColor& color) const
{
    // Drops the top 8 bits; -1, for example, reads as 0xFFFFFF.
    color.setRGB(uint32_t(value_) & 0xFFFFFFu);
    return true;
}

MetaClass UIntDefValue::metaClass("UIntDefValue", &createUIntDefValue, nullptr, &UIntValue::metaClass);

UIntDefValue::UIntDefValue(int32_t minimum, int32_t maximum, int32_t defaultValue)
    : UIntValue(minimum, maximum), default_(defaultValue)
{
}

bool UIntDefValue::getDefault(int32_t& value)
{
    value = default_;
    return true;
}

bool UIntDefValue::setDefault(int32_t value)
{
    // Kept as given, without a check against the range.
    default_ = value;
    return true;
}

MetaClass UFloatValue::metaClass("UFloatValue", &createUFloatValue, nullptr, &UValue::metaClass);

UFloatValue::UFloatValue(float minimum, float maximum)
    : UValue(kEnabled | 2), value_(0.0f), minimum_(0.0f), maximum_(1.0f)
{
    if (finiteBound(minimum, endlessMinimum_))
        minimum_ = minimum;
    if (finiteBound(maximum, endlessMaximum_))
        maximum_ = maximum;
    value_ = minimum_;
}

// Written out member by member: a field added to the class must be added here too, or clones would
// lose it.
UFloatValue::UFloatValue(const UFloatValue& other)
    : UValue(other), IFloatValue(), value_(other.value_), minimum_(other.minimum_), maximum_(other.maximum_),
      endlessMinimum_(other.endlessMinimum_), endlessMaximum_(other.endlessMaximum_), step_(other.step_),
      precision_(other.precision_)
{
}

tresult UFloatValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IFloatValue>(this, iid, obj))
        return kResultOk;
    return UValue::queryInterface(iid, obj);
}

bool UFloatValue::store(FAttributes& attributes) const
{
    attributes.setFloat("Value", value_);
    return true;
}

bool UFloatValue::restore(const FAttributes& attributes)
{
    double value = 0.0;
    // A missing "Value" leaves the float alone and still counts as success. The restored number is
    // constrained to the range of the moment, so the range has to be set beforehand.
    if (attributes.getDouble("Value", value))
        setFloatAndEdit(float(value));
    return true;
}

bool UFloatValue::readBinary(CmStreamContext& archive)
{
    float value = 0.0f;
    // A short read leaves the value untouched.
    if (!archive.getStreamer().readFloat(value))
        return false;
    setFloatAndEdit(value);
    return true;
}

bool UFloatValue::writeBinary(CmStreamContext& archive) const
{
    archive.getStreamer().writeFloat(value_);
    return archive.getResult() == 0;
}

// In double: the span of a range as wide as the floats is beyond them.
void UFloatValue::setNormalized(float x)
{
    const double value = (double(maximum_) - double(minimum_)) * double(x) + double(minimum_);
    // Clamped while still a double, because a double beyond the float range has no defined
    // conversion.
    setFloat(float(std::clamp(value, double(std::numeric_limits<float>::lowest()),
                              double(std::numeric_limits<float>::max()))));
}

void UFloatValue::decrement() { setFloatAndEdit(value_ - getStep()); }

void UFloatValue::increment() { setFloatAndEdit(value_ + getStep()); }

void UFloatValue::copyFrom(UValue& other)
{
    if (other.isTypeOf("UFloatValue", true)) {
        // Taken as a float, since going through getInt would lose the fraction of a value such as
        // 2.75.
        setFloatAndEdit(static_cast<UFloatValue&>(other).getFloat());
    } else if (other.isTypeOf("URationalValue", true)) {
        // The quotient is cut towards zero: 7 over 2 gives 3, and -7 over 2 gives -3.
        const URationalValue& rational = static_cast<URationalValue&>(other);
        // The whole-number quotient; 64-bit so that the smallest numerator over -1 cannot overflow.
        setFloatAndEdit(float(int64_t(rational.getNumerator()) / int64_t(rational.getDenominator())));
    } else {
        editInt(other.getInt());
    }
}

bool UFloatValue::getDefault(int32_t& value)
{
    float number = 0.0f;
    // Asks the virtual float version, so a derived type that overrides it gets the integer version
    // as well.
    if (!getDefaultFloat(number))
        return false;
    value = truncateToInt32(number);
    return true;
}

bool UFloatValue::setDefault(int32_t value) { return setDefaultFloat(float(value)); }

void UFloatValue::formatNormalized(float x, String& out)
{
    const bool wasSuspended = hasFlag(kNotifySuspended);
    // The value is borrowed for the formatting, and the flag is set so that listeners do not hear
    // of the temporary number. The earlier flag state is put back at the end, which keeps an outer
    // suspension in force.
    setFlagBits(kNotifySuspended, true);
    const float remembered = value_;
    setNormalized(x);
    toString(out);
    // Written directly, as setFloat could constrain the number or announce it.
    value_ = remembered;
    setFlagBits(kNotifySuspended, wasSuspended);
}

void UFloatValue::formatInt(int32_t value, String& out)
{
    const bool wasSuspended = hasFlag(kNotifySuspended);
    setFlagBits(kNotifySuspended, true);
    const float remembered = value_;
    setInt(value);
    toString(out);
    value_ = remembered;
    setFlagBits(kNotifySuspended, wasSuspended);
}

void UFloatValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    UFormatedValue::formatDouble(out, value_, precision_ > 0 ? precision_ : 0);
}

void UFloatValue::setFloat(float value)
{
    // A NaN would pass the comparisons in constrainFloat and, being unequal even to itself, count
    // as a change every time.
    if (std::isnan(value))
        return;
    value = constrainFloat(value);
    if (value == value_)
        return;
    value_ = value;
    changed(kMsgChanged);
}

float UFloatValue::constrainFloat(float value)
{
    const double span = double(maximum_) - double(minimum_);
    // An infinite value (a text or a stored number beyond the float range) or an endless range
    // (an end set infinite) has no remainder to wrap by: it is clamped to the end it runs towards
    // instead.
    if (isWrapping() && minimum_ < maximum_ && std::isfinite(value) && !endlessMinimum_ && !endlessMaximum_) {
        // Both ends belong to the range, so in 0 to 360 a value of 360 stays and does not wrap to
        // 0.
        if (value >= minimum_ && value <= maximum_)
            return value;
        double offset = std::fmod(double(value) - double(minimum_), span);
        // fmod keeps the sign of its first operand: in 0 to 360, 370 gives 10, but -30 gives -30
        // and needs the span added to reach 330.
        if (offset < 0.0)
            offset += span;
        return float(double(minimum_) + offset);
    }
    if (value < minimum_)
        value = minimum_;
    // Tested last, so with a minimum above the maximum every value ends at the maximum.
    if (value > maximum_)
        value = maximum_;
    return value;
}

void UFloatValue::setFloatAndEdit(float value)
{
    setFloat(value);
    // Called even when setFloat refused the value or found it unchanged.
    edited();
}

bool UFloatValue::getDefaultFloat(float&) { return false; }

bool UFloatValue::setDefaultFloat(float) { return false; }

void UFloatValue::fromString(const char16_t* text)
{
    if (!text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    setFloatAndEdit(float(parseValueText(text, value_)));
}

void UFloatValue::setFloat(float value, bool asEdit)
{
    setFloat(value);
    if (asEdit)
        edited();
}

void UFloatValue::setMinFloat(float value)
{
    bool endless = false;
    if (!finiteBound(value, endless))
        return;
    // Stored before the early return: an infinite bound and the largest float have the same number
    // and differ in this flag alone.
    endlessMinimum_ = endless;
    if (value == minimum_)
        return;
    minimum_ = value;
    if (value > maximum_) {
        maximum_ = value;
        // The lifted maximum is the same bound, so it is endless exactly when the new minimum is.
        endlessMaximum_ = endless;
    }
    if (value_ < value)
        setFloat(value);
    else
        changed(kMsgChanged);
}

void UFloatValue::setMaxFloat(float value)
{
    bool endless = false;
    if (!finiteBound(value, endless))
        return;
    endlessMaximum_ = endless;
    if (value == maximum_)
        return;
    // Stored before setFloat, which constrains against it. The minimum stays, even when it is now
    // the larger one.
    maximum_ = value;
    if (value_ > value)
        setFloat(value);
    else
        changed(kMsgChanged);
}

float UFloatValue::getNormalized()
{
    if (maximum_ == minimum_)
        return 0.0f;
    return float((double(value_) - double(minimum_)) / (double(maximum_) - double(minimum_)));
}

bool UFloatValue::resetToDefault()
{
    float value = 0.0f;
    if (!getDefaultFloat(value))
        return false;
    // Already at the default: this is a success, but without a gesture or an edit.
    if (value == value_)
        return true;
    // An automatable value has its reset enclosed in beginEdit and endEdit, so that the edit falls
    // inside one gesture.
    const bool gesture = isAutomatable();
    if (gesture)
        beginEdit();
    setFloatAndEdit(value);
    if (gesture)
        endEdit(true);
    return true;
}

float UFloatValue::getStep() const
{
    if (step_ > 0.0f)
        return step_;
    if (precision_ <= 0)
        return 1.0f;
    // A precision of 2 gives steps of 0.01, the initial precision of 4 gives 0.0001.
    return float(std::pow(10.0, -double(precision_)));
}

MetaClass UFloatDefValue::metaClass("UFloatDefValue", &createUFloatDefValue, nullptr, &UFloatValue::metaClass);

UFloatDefValue::UFloatDefValue(float minimum, float maximum, float defaultValue)
    : UFloatValue(minimum, maximum), default_(defaultValue)
{
}

bool UFloatDefValue::getDefaultFloat(float& value)
{
    value = default_;
    return true;
}

bool UFloatDefValue::setDefaultFloat(float value)
{
    default_ = value;
    return true;
}

UFloatTransformValue::UFloatTransformValue(IValueTransform* transform) : UFloatDefValue(0.0f, 1.0f, 0.0f)
{
    setTransform(transform);
}

// Unlike clone, which starts afresh on the same transform, this copy also takes over the value,
// range and default.
UFloatTransformValue::UFloatTransformValue(const UFloatTransformValue& other)
    : UFloatDefValue(other), IValueTransformTarget(), transform_(other.transform_)
{
    if (transform_)
        transform_->addRef();
}

UFloatTransformValue::~UFloatTransformValue()
{
    if (transform_)
        transform_->release();
}

tresult UFloatTransformValue::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IValueTransformTarget>(this, iid, obj))
        return kResultOk;
    return UFloatDefValue::queryInterface(iid, obj);
}

void UFloatTransformValue::setNormalized(float x)
{
    // The transform's result still passes through setFloat and is constrained to the range.
    if (transform_)
        setFloat(float(transform_->fromNormalized(x)));
    else
        UFloatDefValue::setNormalized(x);
}

float UFloatTransformValue::getNormalized()
{
    if (transform_)
        return float(transform_->toNormalized(value_));
    return UFloatDefValue::getNormalized();
}

void UFloatTransformValue::setTransform(IValueTransform* transform)
{
    // Retained before the old one is released, in case both are the same object.
    if (transform)
        transform->addRef();
    if (transform_)
        transform_->release();
    transform_ = transform;
    // Removing the transform leaves the last range in place.
    if (transform_) {
        // For a transform from 20 to 20000, a new value goes from 0 to 20 here, with the maximum
        // lifted from 1 to 20; the next line then opens the range to 20000.
        setMinFloat(float(transform_->fromNormalized(0.0)));
        setMaxFloat(float(transform_->fromNormalized(1.0)));
    }
}

} // namespace vorn
