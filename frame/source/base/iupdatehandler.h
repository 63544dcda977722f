// IUpdateHandler and IUpdateManager: the interfaces of the change-notification hub.
#pragma once

#include "base/fobject.h"

namespace vorn {

// All operations answer kResultOk for done and kResultFalse for nothing done or bad arguments.
class IUpdateHandler : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult addDependent(FUnknown* object, IDependent* dependent) = 0;
    virtual tresult removeDependent(FUnknown* object, IDependent* dependent) = 0;
    // Tells the object's dependents at once, on the caller's thread.
    virtual tresult triggerUpdates(FUnknown* object, int32_t message) = 0;
    // Queues the change for the next flush, merged per object and message. kResultFalse when the
    // change cannot be stored (as when memory runs out): it is lost, and no dependent hears of it.
    virtual tresult deferUpdates(FUnknown* object, int32_t message) = 0;
};

class IUpdateManager : public FUnknown
{
public:
    static const FUID& iid();

    virtual tresult cancelUpdates(FUnknown* object) = 0;
    // Delivers the queued changes of one object, or of all when object is null.
    virtual tresult triggerDeferedUpdates(FUnknown* object = nullptr) = 0;
};

} // namespace vorn
