// TVudSlave: a component's transport client as a listener and periodic task of the global
// transport.
#include "transport/tvudslave.h"

#include "transport/ttime.h"

namespace vorn {

TVudSlave::TVudSlave(IVudTransportClient* client) : client_(client), transport_(TGTransport::instance())
{
    if (!client_ || !transport_)
        return;
    // Seconds timing against the engine position, not the clock.
    if (const double period = client_->getTickPeriod(); period > 0.0)
        task_ = transport_->addTask(this, 0, period, 1, false);
    transport_->addListener(this);
}

TVudSlave::~TVudSlave()
{
    if (!transport_ || transport_ != TGTransport::instance())
        return;
    transport_->removeListener(this);
    if (task_)
        transport_->removeTask(task_);
}

void TVudSlave::wakeup(int32_t code, double time)
{
    if (client_ && transport_)
        client_->tick(transport_->engineToProjectTime(time), time, transport_->engineToSystemTime(time));
}

bool TVudSlave::start()
{
    if (client_)
        client_->start();
    return true;
}

bool TVudSlave::stop()
{
    if (client_)
        client_->stop();
    return true;
}

bool TVudSlave::locate(const TTime& position)
{
    if (client_)
        client_->locate(position.getSeconds());
    return true;
}

bool TVudSlave::jump()
{
    if (client_)
        client_->cycleJumped();
    return true;
}

} // namespace vorn
