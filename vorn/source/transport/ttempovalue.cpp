// TTempoValue and TSignatureValue: their ranges, defaults and the signature's constraints.
#include "transport/ttempovalue.h"

#include "base/classfactory.h"

namespace vorn {

namespace {

// Supplies the value objects for a tempo and a time signature and registers both for creation by
// class name. The tempo value sets up its range, default and stepping once in its constructor. The
// signature value corrects numerator and denominator in validate, which also looks at the current
// denominator to tell the direction of a change.
FUnknown* createTempoValue()
{
    return static_cast<CmObject*>(new TTempoValue());
}

FUnknown* createSignatureValue()
{
    return static_cast<CmObject*>(new TSignatureValue());
}

} // namespace

MetaClass TTempoValue::metaClass("TTempoValue", &createTempoValue, nullptr, &UFloatValue::metaClass, 0);
MetaClass TSignatureValue::metaClass("TSignatureValue", &createSignatureValue, nullptr, &URationalValue::metaClass, 0);

constexpr float kDefaultTempo = 120.0f;

TTempoValue::TTempoValue() : UFloatValue(1.0f, 300.0f)
{
    setFloat(kDefaultTempo);
    setPrecision(3);
    setStep(1.0f);
    setStepByUnit(true);
}

bool TTempoValue::getDefaultFloat(float& value)
{
    value = kDefaultTempo;
    return true;
}

bool TSignatureValue::resetToDefault()
{
    // Read once, so that beginEdit and endEdit stay paired.
    const bool gesture = hasFlag(kAutomatable);
    if (gesture)
        beginEdit();
    setRational(4, 4);
    if (gesture)
        endEdit(true);
    return true;
}

void TSignatureValue::validate(int32_t& numerator, int32_t& denominator) const
{
    if (denominator <= 1) {
        denominator = 2;
    } else if (denominator > 64) {
        denominator = 64;
    } else if ((denominator & (denominator - 1)) != 0) {
        int32_t smaller = 1;
        while (smaller * 2 < denominator)
            smaller *= 2;
        // Lets single steps cross the gaps: from 4, a request for 5 finds smaller = 4, the current
        // one, and gives 8; from 8, a request for 7 also finds 4 and gives 4.
        denominator = smaller == getDenominator() ? smaller * 2 : smaller;
    }
    if (numerator <= 0)
        numerator = 1;
    else if (numerator > 64)
        numerator = 64;
}

} // namespace vorn
