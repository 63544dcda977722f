// IActionObserver, the process-wide observer that hears of every command run and every action
// recorded, and the slot that holds it.
#pragma once

#include "base/fobject.h"

namespace vorn {

// Results are ignored. GUI thread.
class IActionObserver : public FUnknown
{
public:
    static const FUID& iid();

    // Told before a command runs.
    virtual tresult commandExecuted(const char* category, const char* name, const char16_t* title) = 0;
    // Told of every action recorded in an undo history.
    virtual tresult actionRecorded(const char* category, const char* name, const char16_t* title,
                                   const char16_t* description) = 0;

protected:
    ~IActionObserver() override = default;
};

// The installed observer, or null; no reference is kept: the installer removes it before it
// goes.
IActionObserver* getActionObserver();
void setActionObserver(IActionObserver* observer);

} // namespace vorn
