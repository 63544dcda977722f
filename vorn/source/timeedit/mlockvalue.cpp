// The class record of MLockValue and the text of its locks.
#include "timeedit/mlockvalue.h"

#include "base/classfactory.h"
#include "base/fstring.h"
#include "collect/utranslator.h"

namespace vorn {

namespace {
// Text and mask are converted both ways by one function: lockText builds the text of a mask, and
// fromString finds a mask by building the text of each one until it equals the given text. Reading
// back thus follows the translation toString uses, and there is no separate parser to keep in
// step.
FUnknown* createLockValue() { return static_cast<CmObject*>(new MLockValue); }

// The names of the set locks of the mask.
String lockText(int32_t mask)
{
    static constexpr const char16_t* kNames[] = {u"Position", u"Size", u"Other"};
    String text;
    // Mask 5 has bits 0 and 2 set, so it gives "Position + Other".
    for (int32_t bit = 0; bit < 3; ++bit) {
        if (!(mask & (1 << bit)))
            continue;
        if (!text.isEmpty())
            text.append8(" + ");
        text.append(ConstString(UTranslator::translateText(kNames[bit])));
    }
    if (text.isEmpty())
        text.append8(" - ");
    return text;
}
} // namespace

MetaClass MLockValue::metaClass("MLockValue", &createLockValue, nullptr, &UIntValue::metaClass);

void MLockValue::toString(String& out)
{
    if (!getRepresentationText(out))
        out = lockText(getInt());
}

void MLockValue::fromString(const char16_t* text)
{
    if (!text || getRepresentation()) {
        UIntValue::fromString(text);
        return;
    }
    const String given(text);
    for (int32_t mask = 0; mask <= kAllLocks; ++mask) {
        const String shown = lockText(mask);
        if (given.length() == shown.length() && given.compare(shown) == 0) {
            editInt(mask);
            return;
        }
    }
    // Text that matches no mask, such as "6", is left to the integer parser.
    UIntValue::fromString(text);
}

} // namespace vorn
