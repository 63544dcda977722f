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
    std::string device;
    if (port->getDeviceName(device)) {
        // Taken out first: connecting may make a port leave its connections, ending its wish.
        std::vector<PPort*> fulfilled;
        for (auto it = wishes_.begin(); it != wishes_.end();)
            if (findPeer(*it->own, it->device.c_str(), it->port.c_str()) == port) {
                fulfilled.push_back(it->own);
                it = wishes_.erase(it);
            } else {
                ++it;
            }
        for (PPort* own : fulfilled)
            if (!own->isConnectedTo(port))
                own->connect(port);
    }
    notifyChange(port, kMsgPortsChanged);
    return true;
}

bool PPortRegistry::withdrawPort(PPort* port)
{
    if (!port || !port->hasFlag(PPort::kRegistered))
        return false;
    std::string device;
    if (port->getDeviceName(device))
        for (int32_t i = 0; i < port->countConnections(); ++i)
            if (PPort* peer = port->getConnection(i))
                wish(*peer, device.c_str(), port->getName());
    port->disconnectAll();
    return unregisterPort(port);
}

void PPortRegistry::wish(PPort& own, const char* device, const char* port)
{
    if (!own.isType("midi"))
        return;
    for (const Wish& existing : wishes_)
        if (existing.own == &own && existing.device == device && existing.port == port)
            return;
    wishes_.push_back({&own, device, port});
}

void PPortRegistry::forgetWishesOf(const PPort* port)
{
    wishes_.erase(std::remove_if(wishes_.begin(), wishes_.end(), [port](const Wish& wish) { return wish.own == port; }),
                  wishes_.end());
}

void PPortRegistry::forgetWish(const PPort& own, const char* device, const char* port)
{
    wishes_.erase(std::remove_if(wishes_.begin(), wishes_.end(),
                                 [&](const Wish& wish) { return wish.own == &own && wish.device == device && wish.port == port; }),
                  wishes_.end());
}

bool PPortRegistry::isWaitingForPeer(const PPort* port) const
{
    return std::any_of(wishes_.begin(), wishes_.end(), [port](const Wish& wish) { return wish.own == port; });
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

bool PPortRegistry::connectToPeer(PPort& own, const char* device, const char* port)
{
    PPort* peer = findPeer(own, device, port);
    if (!peer && device && port)
        wish(own, device, port);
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
