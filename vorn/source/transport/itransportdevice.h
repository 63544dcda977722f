// ITransportDevice, the face of the transport device for components: start, stop, record,
// positions, locators, cycle, pre- and post-roll, punch and synchronisation, with times in seconds.
#pragma once

#include "base/fobject.h"

namespace vorn {

class FUID;
class ITransportDisplay;
class IVudTransportClient;

// GUI thread only. The device answers this interface under both of its identifiers.
class ITransportDevice : public FUnknown
{
public:
    static const FUID& iid();
    // The second identifier the device answers with the same face.
    static const FUID& iid2();

    virtual bool start() = 0;
    virtual bool stop() = 0;
    virtual bool isRunning() = 0;
    virtual void setRecord(bool on) = 0;
    virtual bool isRecording() = 0;
    virtual double getPosition() = 0;
    virtual void locateSeconds(double seconds) = 0;
    virtual double getDisplayPosition() = 0;
    virtual void setDisplayPosition(double seconds) = 0;
    virtual void setLocatorsSeconds(double left, double right) = 0;
    virtual double getLeftLocator() = 0;
    virtual double getRightLocator() = 0;
    virtual void setCycle(bool on) = 0;
    virtual bool isCycle() = 0;
    virtual double getPreRoll() = 0;
    virtual void setPreRoll(double seconds) = 0;
    virtual bool isPreRollOn() = 0;
    virtual void setPreRollOn(bool on) = 0;
    virtual double getPostRoll() = 0;
    virtual void setPostRoll(double seconds) = 0;
    virtual bool isPostRollOn() = 0;
    virtual void setPostRollOn(bool on) = 0;
    virtual bool isPunchIn() = 0;
    virtual void setPunchIn(bool on) = 0;
    virtual bool isPunchOut() = 0;
    virtual void setPunchOut(bool on) = 0;
    virtual bool isSyncActive() = 0;
    virtual void setSyncActive(bool on) = 0;
    // Looks the value up by name, as a bound control would.
    virtual void touchValue(const char* name) = 0;
    // The display is told every new shown position, after the displays added before it. Not
    // referenced; adding one twice or removing one that is not there does nothing.
    virtual void addTransportDisplay(ITransportDisplay* display) = 0;
    virtual void removeTransportDisplay(ITransportDisplay* display) = 0;
};

// The face of the second identifier: also the transport clients of components.
class ITransportDevice2 : public ITransportDevice
{
public:
    // The client follows the transport until it is removed (or the device goes); not counted.
    virtual void addVudSlave(IVudTransportClient* client) = 0;
    // Removes every entry of the client; answers how many entries are left.
    virtual int32_t removeVudSlave(IVudTransportClient* client) = 0;
};

} // namespace vorn
