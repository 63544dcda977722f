// MTrackConnection: copies holding their own reference to the allocation object.
#include "engine/mtrackconnection.h"

#include "devices/pdevicenode.h"
#include "devices/pport.h"

#include <string>

namespace vorn {

// Copies and fills the record of a track's output, with setAllocation as the one place where the
// reference count of the allocation object changes. Copying, assignment and destruction all go
// through it.
MTrackConnection::MTrackConnection(const MTrackConnection& other)
    : type(other.type), deviceName(other.deviceName), portName(other.portName), channelId(other.channelId),
      secondId(other.secondId)
{
    // The member starts as null, so this only adds the copy's own reference.
    setAllocation(other.allocation_);
}

MTrackConnection& MTrackConnection::operator=(const MTrackConnection& other)
{
    if (this == &other)
        return *this;
    type = other.type;
    deviceName = other.deviceName;
    portName = other.portName;
    channelId = other.channelId;
    secondId = other.secondId;
    setAllocation(other.allocation_);
    return *this;
}

MTrackConnection::~MTrackConnection()
{
    setAllocation(nullptr);
}

void MTrackConnection::setAllocation(CmObject* object)
{
    if (object == allocation_)
        return;
    // The new reference is taken before the old is dropped, in case the old object keeps the new
    // one alive.
    if (object)
        object->addRef();
    if (allocation_)
        allocation_->release();
    allocation_ = object;
}

bool MTrackConnection::setPort(const PPort& port)
{
    std::string device;
    // Checked before any field is written, so a refusal leaves the record as it was.
    if (!port.getDeviceName(device) || device.empty())
        return false;
    type = kPort;
    deviceName = deviceNameText(device.c_str());
    portName = deviceNameText(port.getName());
    return true;
}

} // namespace vorn
