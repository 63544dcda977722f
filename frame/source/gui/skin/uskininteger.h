// USkinInteger, a named integer metric of the current skin with a default, re-read on every
// skin change.
#pragma once

#include "base/fstring.h"
#include "gui/skin/uiwizard.h"

#include <cstdint>

namespace vorn {

// Registered with the global wizard while it lives. Answers its stored value; the skin is read
// only at construction and on skin changes. GUI thread only.
class USkinInteger : public ISkinDependent
{
public:
    USkinInteger(const char* name, int32_t defaultValue);
    USkinInteger(const USkinInteger& other) = default;

    // The skin's integer of the name, else the default.
    void skinChanged() override;

    int32_t getValue() const { return value_; }
    operator int32_t() const { return value_; }
    const FString& getName() const { return name_; }
    int32_t getDefault() const { return defaultValue_; }

private:
    FString name_;
    int32_t value_;
    int32_t defaultValue_;
};

} // namespace vorn
