// ITransportControlMaster, the machine-control master as the transport device sees it: the
// external machine that takes over shuttling, winding and the end of jogging.
#pragma once

namespace vorn {

// A plain interface, neither counted nor queried. While active the master installs its
// transport listener as the device's locate target and itself as the device's external machine
// (TransportDevice::setLocateTarget, TransportDevice::setExternalTarget), and takes both away
// before it goes. GUI thread only.
class ITransportControlMaster
{
public:
    virtual ~ITransportControlMaster() = default;

    // The machine shuttles at the speed (1 is play speed, negative runs backwards); 0 ends the
    // shuttle. False when the machine does not take it: the device then shuttles by itself.
    virtual bool shuttle(double speed) = 0;
    // The machine winds at the speed; 0 ends the winding. False when it does not take it.
    virtual bool wind(double speed) = 0;
    // Jogging has ended: the machine may come to rest where it was jogged to.
    virtual void jogEnded() = 0;
};

} // namespace vorn
