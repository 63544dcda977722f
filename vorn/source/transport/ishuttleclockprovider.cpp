// DefaultShuttleClockProvider: a position integrated over the global transport's clock time.
#include "transport/ishuttleclockprovider.h"

#include "transport/tgtransport.h"
#include "transport/ttime.h"

namespace vorn {

namespace {

// Moves a position by elapsed clock time multiplied by speed, worked out when the position is
// asked for rather than by a timer; without a transport the clock reads 0.
double clockNow()
{
    TGTransport* transport = TGTransport::instance();
    return transport ? transport->getClockTime() : 0.0;
}

} // namespace

DefaultShuttleClockProvider& DefaultShuttleClockProvider::instance()
{
    static DefaultShuttleClockProvider clock;
    return clock;
}

void DefaultShuttleClockProvider::start(double position, bool flag, double speed, double startTime)
{
    position_ = position;
    // Time that passed before the start must not count as movement.
    lastTick_ = clockNow();
    if (speed != 0.0)
        speed_ = speed;
    active_ = true;
}

void DefaultShuttleClockProvider::locate(const TTime& time, bool restart)
{
    position_ = time.getSeconds();
}

double DefaultShuttleClockProvider::getPosition()
{
    if (!active_) {
        TGTransport* transport = TGTransport::instance();
        return transport ? transport->getPositionSeconds() : 0.0;
    }
    if (speed_ != 0.0) {
        const double now = clockNow();
        // From 10 s at speed -2, half a second of clock time gives 9 s.
        position_ += (now - lastTick_) * speed_;
        lastTick_ = now;
        if (position_ < 0.0)
            position_ = 0.0;
    }
    return position_;
}

} // namespace vorn
