// Port lists in the user defaults.
#include "devices/pportlist.h"

#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "storage/fdefaultpool.h"

namespace vorn {

namespace {
constexpr const char* kPortsEntry = "Ports";
} // namespace

bool readPortList(std::vector<PPort*>& ports, const char* section, const char* key)
{
    FDefaults* defaults = FDefaultPool::instance().getSection(section, 0, false);
    auto* list = defaults ? static_cast<FAttributes*>(defaults->getObject(key, "FAttributes")) : nullptr;
    bool found = false;
    for (int32_t i = 0; list && i < list->countAttributes(); i++) {
        FStringIDAttribute* entry = list->attributeAt(i);
        const char* identifier = entry && entry->hasName(kPortsEntry) ? entry->getString8() : nullptr;
        if (PPort* port = identifier ? PPortRegistry::instance().findPortByID(identifier) : nullptr) {
            ports.push_back(port);
            found = true;
        }
    }
    return found;
}

void writePortList(const std::vector<PPort*>& ports, const char* section, const char* key)
{
    FDefaults* defaults = FDefaultPool::instance().getSection(section, 0, true);
    if (!defaults)
        return;
    auto* list = new FAttributes;
    for (PPort* port : ports) {
        PPortID id;
        if (port && port->getPortID(id))
            list->setString8(kPortsEntry, id.text().c_str(), true, FAttributes::kCreateAppend);
    }
    defaults->setObject(key, list);
}

bool connectToPortList(PPort* port, const char* section, const char* key)
{
    std::vector<PPort*> ports;
    if (!port || !readPortList(ports, section, key))
        return false;
    for (PPort* other : ports)
        port->connect(other);
    return true;
}

void writeConnectionsAsPortList(const PPort* port, const char* section, const char* key)
{
    std::vector<PPort*> ports;
    for (int32_t i = 0; port && i < port->countConnections(); i++)
        ports.push_back(port->getConnection(i));
    writePortList(ports, section, key);
}

} // namespace vorn
