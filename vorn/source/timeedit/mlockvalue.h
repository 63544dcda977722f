// MLockValue, the user-interface value of an event's edit locks.
#pragma once

#include "gui/values/unumericvalue.h"

namespace vorn {

// The lock mask 0 to 7: 1 position, 2 size, 4 other attributes. GUI thread only.
class MLockValue : public UIntValue
{
public:
    VORN_DECLARE_CMCLASS(MLockValue, UIntValue)

    static constexpr int32_t kAllLocks = 7;

    MLockValue() : UIntValue(0, kAllLocks) {}
    MLockValue(const MLockValue& other) = default;

    CmObject* clone() const override { return new MLockValue(*this); }

    bool isLocked() { return getInt() != 0; }

    // Without a representation of its own: the translated names of the set locks, "Position",
    // "Size", "Other" in this order, joined by " + "; " - " without a lock.
    void toString(String& out) override;
    // Without a representation of its own, the text toString gives for a mask sets that mask;
    // any other text goes as to an integer value.
    void fromString(const char16_t* text) override;

protected:
    ~MLockValue() override = default;
};

} // namespace vorn
