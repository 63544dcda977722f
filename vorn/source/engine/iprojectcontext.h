// IProjectContext, the face of an edit context for components that navigate the contexts of a
// project without knowing its classes.
#pragma once

#include "base/fobject.h"
#include "base/fuid.h"

namespace vorn {

class IProjectObject;

// GUI thread only.
class IProjectContext : public FUnknown
{
public:
    static const FUID& iid();

    // A new context of the event's content below this one, with the caller's reference; null
    // when the value is no event of this context's project or the event has no content of its own.
    virtual IProjectContext* createChildContext(FUnknown* value) = 0;
    // Null without parent; no reference added.
    virtual IProjectContext* getParentContext() = 0;
    // The container event; null without one. No reference added.
    virtual IProjectObject* getEvent() = 0;
    // Through the project's tempo and signature tracks; 0 without them.
    virtual double secondsToTicks(double seconds) = 0;
    virtual double ticksToSeconds(double ticks) = 0;

protected:
    ~IProjectContext() override = default;
};

} // namespace vorn
