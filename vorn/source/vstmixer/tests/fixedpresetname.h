// A preset name callback of the tests: the name the user would type into a preset store's prompt.
#pragma once

#include "base/fstring.h"
#include "gui/values/upresetlistvalue.h"

namespace vorn::testing {

// Names every stored preset as given.
class FixedPresetName : public IPresetNameCallback
{
public:
    explicit FixedPresetName(const char16_t* name) : name_(name) {}
    bool getName(CmObject*, String& name) override
    {
        name = name_;
        return true;
    }

private:
    const char16_t* name_;
};

} // namespace vorn::testing
