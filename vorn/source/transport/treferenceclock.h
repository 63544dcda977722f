// IRefClock, the mapping between system time and engine time, and TReferenceClock, its default:
// engine time runs at the speed of system time from the pair set at each start.
#pragma once

#include "base/fobject.h"
#include "transport/tpublishedpair.h"

namespace vorn {

class IRefClock : public FUnknown
{
public:
    static const FUID& iid();

    // Engine time engineTime corresponds to system time systemTime; 0.
    virtual int32_t setReference(double systemTime, double engineTime) = 0;
    virtual double systemToEngine(double systemTime) = 0;
    virtual double engineToSystem(double engineTime) = 0;
};

// Written by the transport's command interpreter, read from any thread: the pair is published
// as one, so no reader combines a new and an old value.
class TReferenceClock : public CmObject, public IRefClock
{
public:
    VORN_DECLARE_TYPE(TReferenceClock, CmObject)

    TReferenceClock() = default;

    tresult queryInterface(const uint8_t* iid, void** obj) override;
    uint32_t addRef() override { return CmObject::addRef(); }
    uint32_t release() override { return CmObject::release(); }

    int32_t setReference(double systemTime, double engineTime) override;
    double systemToEngine(double systemTime) override;
    double engineToSystem(double engineTime) override;

protected:
    ~TReferenceClock() override = default;

private:
    // System time first, engine time second.
    TPublishedPair reference_;
};

} // namespace vorn
