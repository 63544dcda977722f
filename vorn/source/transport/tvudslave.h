// TVudSlave, which lets a component's transport client follow the global transport, and
// IVudTransportClient, the interface such a client implements.
#pragma once

#include "base/fobject.h"
#include "transport/itransport.h"
#include "transport/iwakeup.h"
#include "transport/tgtransport.h"

namespace vorn {

// Implemented by a component that follows the transport. Not counted: the component keeps the
// client alive while it is registered. Called from the thread that broadcasts the transport's
// changes, and the tick from the "Timer" thread.
class IVudTransportClient
{
public:
    virtual ~IVudTransportClient() = default;

    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void locate(double seconds) = 0;
    // The periodic tick: project, engine and system time in seconds.
    virtual void tick(double projectTime, double engineTime, double systemTime) = 0;
    virtual void cycleJumped() = 0;
    // Seconds between ticks; 0 or less asks for no tick.
    virtual double getTickPeriod() = 0;
};

// A listener of the global transport (and, when the client asks for ticks, a periodic task on
// the engine position) that passes the transport's notifications to the client. Its
// registrations last as long as the slave. Made on the GUI thread.
class TVudSlave : public CmObject, public IWakeup, public ITransport
{
public:
    VORN_DECLARE_TYPE(TVudSlave, CmObject)

    explicit TVudSlave(IVudTransportClient* client);
    TVudSlave(const TVudSlave&) = delete;
    TVudSlave& operator=(const TVudSlave&) = delete;

    IVudTransportClient* getClient() const { return client_; }

    void wakeup(int32_t code, double time) override;

    bool start() override;
    bool stop() override;
    bool locate(const TTime& position) override;
    void setLocators(const TTime& left, const TTime& right) override {}
    bool jump() override;
    // A slave asks for no lead time.
    double getLatency() override { return 0.0; }

protected:
    ~TVudSlave() override;

private:
    IVudTransportClient* client_;
    TGTransport* transport_ = nullptr;
    TGTransport::TTask* task_ = nullptr;
};

} // namespace vorn
