// GCommandValue, a two-state value whose controller is a command, so that a control bound to it
// triggers the command.
#pragma once

#include "gui/values/uvalue.h"

namespace vorn {

class GCommand;

// Its integer, range and text are the plain value's; its edits reach the command through the
// controller's onChanged. The command is not retained: it lives in the command manager.
class GCommandValue : public UValue
{
public:
    VORN_DECLARE_CMCLASS(GCommandValue, UValue)

    explicit GCommandValue(GCommand* command = nullptr);
    // The command of that category and name from the command manager; none when unknown.
    GCommandValue(const char* category, const char* name);
    GCommandValue(const GCommandValue& other) = default;

    CmObject* clone() const override { return new GCommandValue(*this); }

    // The controller when it is a command, else null.
    GCommand* getCommand() const;

protected:
    ~GCommandValue() override = default;
};

} // namespace vorn
