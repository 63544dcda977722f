// PChannel: a device node that registers with the solo manager for its lifetime.
#include "devices/pchannel.h"

#include "base/classfactory.h"

namespace vorn {

MetaClass PChannel::metaClass("PChannel", nullptr, nullptr, &PDeviceNode::metaClass);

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
