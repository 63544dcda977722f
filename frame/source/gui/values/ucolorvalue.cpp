// The colour value.
#include "gui/values/ucolorvalue.h"

#include "base/classfactory.h"
#include "base/textconvert.h"

#include <cstdint>

namespace vorn {

namespace {

FUnknown* createUColorValue() { return static_cast<CmObject*>(new UColorValue); }

// The hexadecimal number from index on, keeping the low 32 bits; false without a digit.
bool readHex(const ConstString& text, int32_t index, uint32_t& value)
{
    uint32_t result = 0;
    bool any = false;
    for (int32_t i = index; i < text.length(); ++i) {
        const int32_t digit = hexDigitValue(text.getChar16(i));
        if (digit < 0)
            break;
        result = (result << 4) | uint32_t(digit);
        any = true;
    }
    if (any)
        value = result;
    return any;
}

} // namespace

MetaClass UColorValue::metaClass("UColorValue", &createUColorValue, nullptr, &UIntValue::metaClass);

void UColorValue::toString(String& out)
{
    if (getRepresentationText(out))
        return;
    out.printf8("#%06X", uint32_t(value_));
}

void UColorValue::fromString(const char16_t* text)
{
    if (!text || !*text)
        return;
    if (IStringRepresentation* representation = getRepresentation()) {
        if (representation->fromString(static_cast<IValue2*>(this), text) == kResultOk)
            return;
    }
    const ConstString view(text);
    int32_t result = 0;
    if (view.getChar16(0) == u'#') {
        uint32_t hex = 0;
        if (!readHex(view, 1, hex))
            return;
        result = int32_t(hex);
    } else {
        int64_t number = 0;
        if (!view.scanInt64(number))
            return;
        result = truncateToInt32(double(number));
    }
    if (result == -1)
        return;
    editInt(result);
}

} // namespace vorn
