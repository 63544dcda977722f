// StringObject, the string interfaces' identifiers, and handing texts to result receivers.
#include "base/stringobject.h"

namespace vorn {

const FUID& IStringResult::iid()
{
    static const FUID id = FUID::fromInts(0x550798BC, 0x872049DB, 0x84920A15, 0x3B50B7A8);
    return id;
}

const FUID& IString::iid()
{
    static const FUID id = FUID::fromInts(0xF99DB7A3, 0x0FC14821, 0x800B0CF9, 0x8E348EDF);
    return id;
}

tresult StringObject::queryInterface(const uint8_t* iid, void** obj)
{
    if (!obj)
        return kInvalidArgument;
    if (answerInterface<IStringResult>(this, iid, obj) || answerInterface<IString>(this, iid, obj))
        return kResultOk;
    return FObject::queryInterface(iid, obj);
}

void ConstString::toStringResult(IStringResult* result) const
{
    if (!result)
        return;
    if (!isWide()) {
        result->setText(text8());
        return;
    }
    if (IPtr<IString> wide = queryInterface<IString>(result)) {
        wide->setText16(text16());
        return;
    }
    // Reading a String copy as 8-bit narrows it (system code page).
    const String narrowed(*this);
    result->setText(narrowed.text8());
}

} // namespace vorn
