// MTrackConnection: copies holding their own reference to the allocation object.
#include "engine/mtrackconnection.h"

#include "base/textconvert.h"
#include "devices/pport.h"

#include <cstring>
#include <string>

namespace vorn {

MTrackConnection::MTrackConnection(const MTrackConnection& other)
    : type(other.type), deviceName(other.deviceName), portName(other.portName), channelId(other.channelId),
      secondId(other.secondId)
{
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
    if (object)
        object->addRef();
    if (allocation_)
        allocation_->release();
    allocation_ = object;
}

namespace {
bool isUtf8(const char* text)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    size_t left = std::strlen(text);
    while (left > 0) {
        const int32_t n = validUtf8Length(bytes, left);
        if (n <= 0)
            return false;
        bytes += n;
        left -= size_t(n);
    }
    return true;
}

// A name the system gives in UTF-8 as the record's text: plain ASCII stays 8-bit, as earlier
// files hold it; any other UTF-8 name becomes 16-bit, since 8-bit texts read back in the system's
// code page. A name that is not UTF-8 keeps its bytes, as earlier files hold them: decoded, it
// would take replacement characters and no longer name the port.
FString nameText(const char* utf8)
{
    FString name(utf8);
    if (!name.isAsciiOnly() && isUtf8(utf8))
        name.assignUtf8(utf8);
    return name;
}
} // namespace

bool MTrackConnection::setPort(const PPort& port)
{
    std::string device;
    if (!port.getDeviceName(device) || device.empty())
        return false;
    type = kPort;
    deviceName = nameText(device.c_str());
    portName = nameText(port.getName());
    return true;
}

} // namespace vorn
