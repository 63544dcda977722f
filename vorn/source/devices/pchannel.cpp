// PChannel: a device node that registers with the solo manager for its lifetime.
#include "devices/pchannel.h"

namespace vorn {

PChannel::PChannel(const char* identifierName, const char* displayName) : PDeviceNode(identifierName, displayName)
{
    PSoloManager::instance().registerHandler(this);
}

PChannel::PChannel(const PChannel& other) : PDeviceNode(other), PSoloHandler()
{
    PSoloManager::instance().registerHandler(this);
}

PChannel::~PChannel() { PSoloManager::instance().unregisterHandler(this); }

} // namespace vorn
