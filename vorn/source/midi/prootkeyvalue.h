// PRootKeyValue, the value of a root key in the event info line: a key number, -1 for none.
#pragma once

#include "gui/values/unumericvalue.h"

namespace vorn {

class PRootKeyValue : public UIntValue
{
public:
    VORN_DECLARE_TYPE(PRootKeyValue, UIntValue)

    // Starts at -1 (no root key).
    PRootKeyValue() : UIntValue(-1, 127) {}
    PRootKeyValue(const PRootKeyValue& other) = default;

    CmObject* clone() const override { return new PRootKeyValue(*this); }

protected:
    ~PRootKeyValue() override = default;
};

} // namespace vorn
