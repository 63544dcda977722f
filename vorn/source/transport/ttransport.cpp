// TTransport: the listener list and the broadcasts of the transport events.
#include "transport/ttransport.h"

#include "transport/ttime.h"

#include <algorithm>

namespace vorn {

// Passes each transport event on to the registered listeners while holding lock_. The broadcasts
// all run through forEachListener, and adding, removing and counting take the same recursive lock,
// so a change from another thread waits for a running broadcast to end. Listeners' answers are
// dropped, except that getLatency combines them.
template <class Call>
void TTransport::forEachListener(Call call)
{
    FScopedLock guard(lock_);
    listeners_.forEach(call);
}

const TTime& TTransport::getPosition() const
{
    // Static because a reference is returned: a local time would be gone before the caller reads
    // it.
    static const TTime zero;
    return zero;
}

bool TTransport::addListener(ITransport* listener)
{
    FScopedLock guard(lock_);
    return listeners_.add(listener);
}

bool TTransport::removeListener(ITransport* listener)
{
    FScopedLock guard(lock_);
    // During a broadcast the list only clears the entry, so the walk can still step on from its
    // node.
    listeners_.remove(listener);
    return true;
}

int32_t TTransport::countListeners()
{
    FScopedLock guard(lock_);
    // Entries cleared during a running walk are already left out.
    return listeners_.total();
}

bool TTransport::start()
{
    forEachListener([](ITransport& listener) { listener.start(); });
    return true;
}

bool TTransport::stop()
{
    forEachListener([](ITransport& listener) { listener.stop(); });
    return true;
}

bool TTransport::locate(const TTime& position)
{
    forEachListener([&](ITransport& listener) { listener.locate(position); });
    return true;
}

bool TTransport::prepareLocate(const TTime& position)
{
    forEachListener([&](ITransport& listener) { listener.prepareLocate(position); });
    return true;
}

bool TTransport::locateDone()
{
    forEachListener([](ITransport& listener) { listener.locateDone(); });
    return true;
}

void TTransport::setLocators(const TTime& left, const TTime& right)
{
    forEachListener([&](ITransport& listener) { listener.setLocators(left, right); });
}

bool TTransport::jump()
{
    forEachListener([](ITransport& listener) { listener.jump(); });
    return true;
}

double TTransport::getLatency()
{
    double latency = 0.0;
    // Answers of 0.01 and 0.03 give 0.03; with no listeners the starting 0 remains.
    forEachListener([&](ITransport& listener) { latency = std::max(latency, listener.getLatency()); });
    return latency;
}

bool TTransport::setState(int32_t newState)
{
    state = newState;
    forEachListener([&](ITransport& listener) { listener.setState(newState); });
    return true;
}

} // namespace vorn
