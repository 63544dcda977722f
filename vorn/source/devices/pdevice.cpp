// PDevice: ports, the channel node, the device class and the default device operations.
#include "devices/pdevice.h"

#include "devices/pport.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"

#include <algorithm>
#include <cstring>

namespace vorn {

namespace {

// Keeps a device's two port lists and the node its channels hang from. Ports enter through
// addInput and addOutput, which take over the caller's reference, and leave through dropPort,
// called on removal and by the destructor. Channels sit below a separate child node that the first
// insertChannel makes; until then the channel queries answer 0, null or -1. The lookups by type,
// index and name share static helpers that work on either list.
constexpr const char* kDefaultDeviceClass = "Device Class";

FUnknown* createDevice()
{
    return new PDevice();
}

// Takes a port out of service in a fixed order: connections, registry entry, owner, and last the
// device's reference. The release may destroy the port, so nothing may touch it afterwards.
void dropPort(PPort* port)
{
    port->disconnectAll();
    // addInput and addOutput can take a port without registering it, so the flag decides whether
    // there is an entry to remove.
    if (port->hasFlag(PPort::kRegistered))
        PPortRegistry::instance().unregisterPort(port);
    // A list showing the port (a dialog's) may keep it past the device: it names no device then.
    port->setOwner(nullptr);
    port->release();
}

} // namespace

MetaClass PDevice::metaClass("PDevice", &createDevice, nullptr, &PDeviceNode::metaClass);

PDevice::PDevice(const char* identifierName, const char* displayName) : PDeviceNode(identifierName, displayName) {}

PDevice::~PDevice()
{
    // Both lists are disconnected before any port is released, so a link between two ports of this
    // same device is gone while both ends still exist.
    for (PPort* port : inputs_)
        port->disconnectAll();
    for (PPort* port : outputs_)
        port->disconnectAll();
    if (channelNode_ && countChildren() > 0) {
        PDeviceNode* node = channelNode_;
        // Cleared before the node leaves the tree, so that a call coming back during the removal
        // finds no channels. The reference is released only when the removal succeeded.
        channelNode_ = nullptr;
        if (FNode::removeChild(node))
            node->release();
    }
    for (PPort* port : inputs_)
        dropPort(port);
    for (PPort* port : outputs_)
        dropPort(port);
}

bool PDevice::removeChild(FNode* node)
{
    // The field is a second pointer to a node the tree holds. Left set, it would outlive the node,
    // and the next insertChannel would use it instead of making a new one.
    if (node && node == channelNode_)
        channelNode_ = nullptr;
    return PDeviceNode::removeChild(node);
}

int32_t PDevice::countOfType(const std::vector<PPort*>& ports, const char* type)
{
    if (!type)
        return static_cast<int32_t>(ports.size());
    return static_cast<int32_t>(std::count_if(ports.begin(), ports.end(), [type](PPort* p) { return p->isType(type); }));
}

PPort* PDevice::portOfType(const std::vector<PPort*>& ports, int32_t index, const char* type)
{
    if (index < 0)
        return nullptr;
    if (!type)
        return index < static_cast<int32_t>(ports.size()) ? ports[static_cast<size_t>(index)] : nullptr;
    // The index counts down on matching ports only. With types midi, audio, midi and index 1, the
    // first port lowers it to 0, the second is skipped and the third is returned.
    for (PPort* port : ports)
        if (port->isType(type) && index-- == 0)
            return port;
    return nullptr;
}

// Compares case-sensitively, unlike the type lookups; of several ports with the same name the one
// added first wins.
PPort* PDevice::portNamed(const std::vector<PPort*>& ports, const char* name)
{
    if (!name)
        return nullptr;
    for (PPort* port : ports)
        if (std::strcmp(port->getName(), name) == 0)
            return port;
    return nullptr;
}

int32_t PDevice::countInputs(const char* type) const { return countOfType(inputs_, type); }
PPort* PDevice::getInput(int32_t index, const char* type) const { return portOfType(inputs_, index, type); }
PPort* PDevice::findInput(const char* name) const { return portNamed(inputs_, name); }
int32_t PDevice::countOutputs(const char* type) const { return countOfType(outputs_, type); }
PPort* PDevice::getOutput(int32_t index, const char* type) const { return portOfType(outputs_, index, type); }
PPort* PDevice::findOutput(const char* name) const { return portNamed(outputs_, name); }

// The pointer leads into deviceClass_ or to the constant, so it must not be kept across a call of
// setDeviceClass.
const char* PDevice::getDeviceClass() const
{
    return deviceClass_.empty() ? kDefaultDeviceClass : deviceClass_.c_str();
}

void PDevice::setDeviceClass(const char* deviceClass)
{
    if (!deviceClass || std::strcmp(deviceClass, kDefaultDeviceClass) == 0)
        deviceClass_.clear();
    else
        deviceClass_ = deviceClass;
}

bool PDevice::activatePorts()
{
    for (PPort* port : outputs_)
        port->activate();
    for (PPort* port : inputs_)
        port->activate();
    return true;
}

bool PDevice::deactivatePorts()
{
    for (PPort* port : outputs_)
        port->deactivate();
    for (PPort* port : inputs_)
        port->deactivate();
    return true;
}

// The steps go through the virtual methods, so a derived device's own versions run; their results
// are not looked at.
bool PDevice::reactivatePorts()
{
    deactivatePorts();
    activatePorts();
    resetNode();
    return true;
}

int32_t PDevice::countChannels() const
{
    return hasChannels() ? channelNode_->countChildren() : 0;
}

FNode* PDevice::getChannel(int32_t index) const
{
    return hasChannels() ? channelNode_->childAt(index) : nullptr;
}

int32_t PDevice::getChannelIndex(const FNode* channel) const
{
    return hasChannels() ? channelNode_->indexOfChild(channel) : -1;
}

PDeviceNode* PDevice::createChannelNode()
{
    return new PDeviceNode("Channels", nullptr, this);
}

bool PDevice::addChannel(FNode* channel)
{
    return insertChannel(channel, -1);
}

bool PDevice::insertChannel(FNode* channel, int32_t index)
{
    if (!channel)
        return false;
    if (!channelNode_) {
        PDeviceNode* node = createChannelNode();
        // The node is remembered only once it is in the tree. If adding fails, its reference is
        // given back and channelNode_ stays null, so the next call tries again.
        if (!FNode::addChild(node)) {
            node->release();
            return false;
        }
        channelNode_ = node;
    }
    // A failed insertion leaves the channel node in place, even if it was made just now.
    return channelNode_->insertChild(channel, index);
}

// The channel node stays when its last channel goes; later insertions use it again.
bool PDevice::removeChannel(FNode* channel)
{
    if (!hasChannels())
        return false;
    return channelNode_->removeChild(channel);
}

bool PDevice::removeChannelAt(int32_t index)
{
    FNode* channel = getChannel(index);
    return channel && removeChannel(channel);
}

PPort* PDevice::findPort(const char* deviceName, const char* portName, bool input) const
{
    if (deviceName && std::strcmp(deviceName, getName()) != 0)
        return nullptr;
    return input ? findInput(portName) : findOutput(portName);
}

void PDevice::disconnectAll()
{
    for (PPort* port : inputs_)
        port->disconnectAll();
    for (PPort* port : outputs_)
        port->disconnectAll();
}

bool PDevice::addInput(PPort* port, bool registerPort)
{
    if (!port)
        return false;
    inputs_.push_back(port);
    if (registerPort)
        PPortRegistry::instance().registerPort(port);
    return true;
}

bool PDevice::addOutput(PPort* port, bool registerPort)
{
    if (!port)
        return false;
    outputs_.push_back(port);
    if (registerPort)
        PPortRegistry::instance().registerPort(port);
    return true;
}

bool PDevice::removePort(std::vector<PPort*>& ports, PPort* port)
{
    const auto found = std::find(ports.begin(), ports.end(), port);
    if (found == ports.end())
        return false;
    // Erased first, so the list no longer offers the port while dropPort takes it apart. A caller
    // that needs the port afterwards must hold a reference of its own.
    ports.erase(found);
    dropPort(port);
    return true;
}

bool PDevice::removeInput(PPort* port) { return removePort(inputs_, port); }
bool PDevice::removeOutput(PPort* port) { return removePort(outputs_, port); }

} // namespace vorn
