// Port lists in the user defaults.
#include "devices/pportlist.h"

#include "collect/cmcontainer.h"
#include "collect/cmstring.h"
#include "collect/fattributes.h"
#include "collect/fattributevalue.h"
#include "devices/pport.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"
#include "storage/fdefaultpool.h"

#include <memory>
#include <string>

namespace vorn {

namespace {

constexpr const char* kPortsEntry = "Ports";

// Appends the registered port of the identifier when it is visible; true then.
bool takePort(std::vector<PPort*>& ports, const char* identifier)
{
    PPort* port = identifier ? PPortRegistry::instance().findPortByID(identifier) : nullptr;
    if (!port || !port->isVisible())
        return false;
    ports.push_back(port);
    return true;
}

// The older form: a container of texts, a device name and a port name for each output.
bool readOlderPortList(std::vector<PPort*>& ports, const CmContainer& pairs)
{
    bool found = false;
    std::unique_ptr<CmIterator> items(pairs.newIterator());
    while (items && !items->done()) {
        CmObject* device = items->next();
        CmObject* name = items->next();
        if (!device || !name || !device->isTypeOf("CmString", true) || !name->isTypeOf("CmString", true))
            continue;
        PPortID id;
        if (id.build(static_cast<CmString*>(device)->text8(), static_cast<CmString*>(name)->text8(), false) &&
            takePort(ports, id.text().c_str()))
            found = true;
    }
    return found;
}

} // namespace

bool readPortList(std::vector<PPort*>& ports, const char* section, const char* key)
{
    FDefaults* defaults = FDefaultPool::instance().getSection(section, 0, false);
    CmObject* stored = defaults ? defaults->getObject(key) : nullptr;
    if (stored && stored->isTypeOf("CmContainer", true))
        return readOlderPortList(ports, *static_cast<CmContainer*>(stored));
    auto* list = stored && stored->isTypeOf("FAttributes", true) ? static_cast<FAttributes*>(stored) : nullptr;
    bool found = false;
    for (int32_t i = 0; list && i < list->countAttributes(); i++) {
        // The identifiers hold the system's names in UTF-8, also as the defaults file gives them.
        FStringIDAttribute* entry = list->attributeAt(i);
        std::string identifier;
        if (entry && entry->hasName(kPortsEntry) && utf8TextOf(*entry, identifier) &&
            takePort(ports, identifier.c_str()))
            found = true;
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
