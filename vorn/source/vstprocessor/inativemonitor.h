// INativeMonitor, the software input monitoring of a track's source operator.
#pragma once

#include "base/fobject.h"

namespace vorn {

class FUID;

// GUI thread or the transport's timer thread, serialised by the caller; the switch itself takes
// effect in the real-time engine.
class INativeMonitor : public FUnknown
{
public:
    static const FUID& iid();

    // The latency of the software monitoring path in seconds.
    virtual double getMonitoringLatency() = 0;
    // Switches the software monitoring; answers the seconds until the change is heard.
    virtual double setMonitoring(bool on) = 0;
};

} // namespace vorn
