// TTransport: the listener list and the broadcasts of the transport events.
#include "transport/ttransport.h"

#include "transport/ttime.h"

#include <algorithm>

namespace vorn {

template <class Call>
void TTransport::forEachListener(Call call)
{
    FScopedLock guard(lock_);
    // Listeners added meanwhile are appended after this one and wait for the next broadcast.
    auto* const last = listeners_.lastNode();
    broadcasts_++;
    for (auto* node = listeners_.firstNode(); node; node = node == last ? nullptr : node->next)
        if (ITransport* listener = node->item)
            call(*listener);
    if (--broadcasts_ == 0)
        for (; cleared_ > 0; cleared_--)
            listeners_.remove(nullptr);
}

const TTime& TTransport::getPosition() const
{
    static const TTime zero;
    return zero;
}

bool TTransport::addListener(ITransport* listener)
{
    // A null entry stands for a listener removed during a broadcast.
    if (!listener)
        return false;
    FScopedLock guard(lock_);
    listeners_.add(listener);
    return true;
}

bool TTransport::removeListener(ITransport* listener)
{
    if (!listener)
        return true;
    FScopedLock guard(lock_);
    if (broadcasts_ == 0) {
        listeners_.remove(listener);
        return true;
    }
    for (auto* node = listeners_.firstNode(); node; node = node->next) {
        if (node->item == listener) {
            node->item = nullptr;
            cleared_++;
            break;
        }
    }
    return true;
}

int32_t TTransport::countListeners()
{
    FScopedLock guard(lock_);
    return listeners_.total() - cleared_;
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
