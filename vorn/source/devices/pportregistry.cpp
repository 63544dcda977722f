// PPortRegistry: registration, numbering, lookups and change messages.
#include "devices/pportregistry.h"

#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportquery.h"

#include "base/classfactory.h"

#include <algorithm>
#include <string>

namespace vorn {

MetaClass PPortRegistry::metaClass("PPortRegistry", nullptr, nullptr, &CmObject::metaClass);

PPortRegistry& PPortRegistry::instance()
{
    // Never destroyed: ports of static devices may unregister during exit.
    static PPortRegistry* registry = new PPortRegistry();
    return *registry;
}

bool PPortRegistry::registerPort(PPort* port)
{
    if (!port || port->hasFlag(PPort::kRegistered))
        return false;
    port->setFlag(PPort::kRegistered, true);
    port->setNumber(nextNumber_++);
    ports_.push_back(port);
    notifyChange(port, kMsgPortsChanged);
    return true;
}

bool PPortRegistry::unregisterPort(PPort* port)
{
    if (!port || !port->hasFlag(PPort::kRegistered))
        return false;
    port->setFlag(PPort::kRegistered, false);
    ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
    notifyChange(port, kMsgPortsChanged);
    return true;
}

PPort* PPortRegistry::getPort(int32_t index) const
{
    if (index < 0 || index >= countPorts())
        return nullptr;
    return ports_[static_cast<size_t>(index)];
}

PPort* PPortRegistry::getPortByNumber(int32_t number) const
{
    if (number <= 0)
        return nullptr;
    for (PPort* port : ports_)
        if (port->getNumber() == number)
            return port;
    return nullptr;
}

PPort* PPortRegistry::findPortByID(const char* identifier) const
{
    if (!identifier)
        return nullptr;
    for (PPort* port : ports_) {
        PPortID id;
        if (port->getPortID(id) && id.text() == identifier)
            return port;
    }
    return nullptr;
}

PPort* PPortRegistry::findPeer(const PPort& own, const char* device, const char* port) const
{
    if (!device || !port)
        return nullptr;
    for (PPort* candidate : ports_) {
        std::string owner;
        if (candidate == &own || !candidate->isType(own.getType()) || candidate->isInput() == own.isInput())
            continue;
        if (candidate->getDeviceName(owner) && owner == device && std::string(candidate->getName()) == port)
            return candidate;
    }
    return nullptr;
}

bool PPortRegistry::connectToPeer(PPort& own, const char* device, const char* port) const
{
    PPort* peer = findPeer(own, device, port);
    return peer && (own.isConnectedTo(peer) || own.connect(peer));
}

bool PPortRegistry::findPorts(const PPortQuery& query, std::vector<PPort*>& list) const
{
    for (PPort* port : ports_)
        if (query.matches(*port))
            list.push_back(port);
    return !list.empty();
}

void PPortRegistry::notifyChange(PPort* port, int32_t message)
{
    deferUpdate(message);
}

} // namespace vorn
