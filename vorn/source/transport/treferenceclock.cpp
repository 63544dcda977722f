// TReferenceClock: the affine mapping of system time to engine time, published as one pair.
#include "transport/treferenceclock.h"

#include "base/fuid.h"

namespace vorn {

const FUID& IRefClock::iid()
{
    static const FUID& id = lastingIdentifier(FUID::fromInts(0x166A7AC9, 0xD94A4E9F, 0xB2BCD30E, 0xFD5E1B13));
    return id;
}

tresult TReferenceClock::queryInterface(const uint8_t* iid, void** obj)
{
    if (answerInterface<IRefClock>(this, iid, obj))
        return kResultOk;
    return CmObject::queryInterface(iid, obj);
}

int32_t TReferenceClock::setReference(double systemTime, double engineTime)
{
    // One writer at a time (the command interpreter).
    reference_.write(systemTime, engineTime);
    return 0;
}

double TReferenceClock::systemToEngine(double systemTime)
{
    const TPublishedPair::Pair pair = reference_.read();
    return systemTime - pair.first + pair.second;
}

double TReferenceClock::engineToSystem(double engineTime)
{
    const TPublishedPair::Pair pair = reference_.read();
    return engineTime - pair.second + pair.first;
}

} // namespace vorn
