// MTrackConnection, the stored description of where a track's output goes.
#pragma once

#include "base/fobject.h"
#include "base/fstring.h"

#include <cstdint>

namespace vorn {

class PPort;

// A plain record copied by value; the allocation object is held with one reference.
class MTrackConnection
{
public:
    // Connection types.
    enum Type : int16_t
    {
        kDevice = 0,
        kDeviceChannel = 1,
        kUnconnected = 2,
        kPort = 3,
        kRefused = 4,
        kOldDevice = 5,
        kOldDeviceAlias = 6,
        kOwnOutput = 7,
        kDeviceNode = 8,
    };

    MTrackConnection() = default;
    MTrackConnection(const MTrackConnection& other);
    MTrackConnection& operator=(const MTrackConnection& other);
    ~MTrackConnection();

    // Releases the old object and keeps a reference to the new one (null allowed).
    void setAllocation(CmObject* object);
    CmObject* getAllocation() const { return allocation_; }
    // Names the port: type kPort with the port's device name and name, decoded from the UTF-8
    // the system gives them (plain ASCII ones, and ones that are not UTF-8, stay 8-bit as given).
    // False, with the record unchanged, when the port has no device name.
    bool setPort(const PPort& port);

    int16_t type = kUnconnected;
    FString deviceName;
    FString portName;
    int32_t channelId = 0;
    // The mixer index while no mixer channel is connected.
    int32_t secondId = 0;

private:
    CmObject* allocation_ = nullptr;
};

} // namespace vorn
