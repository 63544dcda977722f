// TTransport, the broadcaster that forwards every transport event to its listeners in the order
// they registered.
#pragma once

#include "base/flock.h"
#include "base/fobject.h"
#include "transport/itransport.h"
#include "transport/twalkedlist.h"

namespace vorn {

// Listeners are added and removed from the GUI thread while the broadcasts run in the thread
// that drives the transport; a recursive lock serialises them. From inside a notification a
// listener may add and remove listeners, itself or others: a listener removed before the
// broadcast reaches it is not told, one added is told from the next broadcast on. Listeners are
// not owned; the same listener may be added twice and is then told twice.
class TTransport : public CmObject, public ITransport
{
public:
    VORN_DECLARE_TYPE(TTransport, CmObject)

    TTransport() = default;
    TTransport(const TTransport&) = delete;
    TTransport& operator=(const TTransport&) = delete;

    // The song position; the broadcaster itself answers a time of 0 seconds that lives until exit.
    virtual const TTime& getPosition() const;
    // Appends the listener; true, false for null (nothing is added).
    bool addListener(ITransport* listener);
    // Removes the first entry of the listener; true, also when it was not there.
    bool removeListener(ITransport* listener);
    int32_t countListeners();
    // The lock of the listener list, for code that must not run while a broadcast does.
    FLock& listenerLock() { return lock_; }

    // Broadcasts: every listener in registration order, their answers ignored; true.
    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    bool prepareLocate(const TTime& position) override;
    bool locateDone() override;
    void setLocators(const TTime& left, const TTime& right) override;
    bool jump() override;
    // The largest latency of the listeners, at least 0.
    double getLatency() override;
    // Takes the state itself first, so a listener reading the transport's state sees the new one.
    bool setState(int32_t newState) override;

protected:
    ~TTransport() override = default;

    // Calls the operation under the lock on every listener there was when it began and that is
    // still there when its turn comes.
    template <class Call>
    void forEachListener(Call call);

private:
    FLock lock_{"FLock"};
    // Under lock_.
    TWalkedList<ITransport> listeners_;
};

} // namespace vorn
