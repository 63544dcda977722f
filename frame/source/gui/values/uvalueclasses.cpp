// The nameless class records through which components make values by class identifier; each
// create function answers the new value's IValue2 with the creator's reference.
#include "base/classfactory.h"
#include "base/fuid.h"
#include "gui/values/unumericvalue.h"
#include "gui/values/ustringvalue.h"

#include <new>

namespace vorn {

namespace {

// Lets components create six kinds of value by class identifier. Each record at the end ties an
// identifier to a create function, and each create function sends its new object through
// asParameter. The cast to IValue2 happens there, before the pointer becomes an FUnknown, because
// UValue has several bases and the caller needs the address of the parameter interface. A failed
// allocation comes back as null.
FUnknown* asParameter(UValue* value) { return value ? static_cast<IValue2*>(value) : nullptr; }

FUnknown* createPlainValue() { return asParameter(new (std::nothrow) UValue); }

FUnknown* createSteppedIntValue()
{
    UIntDefValue* value = new (std::nothrow) UIntDefValue(0, 1, 0);
    // The step flag is set after construction, so a failed allocation has to be caught here,
    // before asParameter sees the null.
    if (value)
        value->setStepByUnit(true);
    return asParameter(value);
}

FUnknown* createFloatDefValue() { return asParameter(new (std::nothrow) UFloatDefValue(0.0f, 1.0f, 0.0f)); }
FUnknown* createTransformValue() { return asParameter(new (std::nothrow) UFloatTransformValue(nullptr)); }
FUnknown* createStringValue() { return asParameter(new (std::nothrow) UStringValue); }
FUnknown* createStringListValue() { return asParameter(new (std::nothrow) UStringListValue); }

const FUID kPlainValueClass = FUID::fromInts(0xD2D767F5, 0xA3B74B44, 0x8A8A83FD, 0x04C1B489);
const FUID kSteppedIntValueClass = FUID::fromInts(0x037B1E33, 0xF3644539, 0x92F209B8, 0x2602C80B);
const FUID kFloatDefValueClass = FUID::fromInts(0x6120B9B1, 0x7B6444D5, 0xA6FFFC83, 0xC0E7C1C7);
const FUID kTransformValueClass = FUID::fromInts(0x8464205A, 0x8C3F40AD, 0xB1273E73, 0xE5E485B7);
const FUID kStringValueClass = FUID::fromInts(0x96512EB9, 0x2DE84960, 0xB2684A13, 0x1CF7C5F8);
const FUID kStringListValueClass = FUID::fromInts(0x5730772A, 0x32DA4950, 0xBD57EC7C, 0x821EDC4E);

// Objects at namespace scope in one file are built from top to bottom, so the records must stay
// below the identifiers whose data() they take.
MetaClass gPlainValueRecord(nullptr, &createPlainValue, kPlainValueClass.data(), nullptr);
MetaClass gSteppedIntValueRecord(nullptr, &createSteppedIntValue, kSteppedIntValueClass.data(), nullptr);
MetaClass gFloatDefValueRecord(nullptr, &createFloatDefValue, kFloatDefValueClass.data(), nullptr);
MetaClass gTransformValueRecord(nullptr, &createTransformValue, kTransformValueClass.data(), nullptr);
MetaClass gStringValueRecord(nullptr, &createStringValue, kStringValueClass.data(), nullptr);
MetaClass gStringListValueRecord(nullptr, &createStringListValue, kStringListValueClass.data(), nullptr);

} // namespace

} // namespace vorn
