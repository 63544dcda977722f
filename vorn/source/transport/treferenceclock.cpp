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
    sequence_.fetch_add(1, std::memory_order_relaxed);
    // Orders the odd sequence before the new pair: a reader that sees any new value also sees
    // the sequence changed.
    std::atomic_thread_fence(std::memory_order_release);
    system_.store(systemTime, std::memory_order_relaxed);
    engine_.store(engineTime, std::memory_order_relaxed);
    sequence_.fetch_add(1, std::memory_order_release);
    return 0;
}

TReferenceClock::Pair TReferenceClock::read() const
{
    Pair pair;
    for (;;) {
        const uint32_t before = sequence_.load(std::memory_order_acquire);
        pair.system = system_.load(std::memory_order_relaxed);
        pair.engine = engine_.load(std::memory_order_relaxed);
        std::atomic_thread_fence(std::memory_order_acquire);
        if ((before & 1) == 0 && sequence_.load(std::memory_order_relaxed) == before)
            return pair;
    }
}

double TReferenceClock::systemToEngine(double systemTime)
{
    const Pair pair = read();
    return systemTime - pair.system + pair.engine;
}

double TReferenceClock::engineToSystem(double engineTime)
{
    const Pair pair = read();
    return engineTime - pair.engine + pair.system;
}

} // namespace vorn
