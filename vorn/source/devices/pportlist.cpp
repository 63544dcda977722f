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

#include <algorithm>
#include <memory>
#include <string>

namespace vorn {

namespace {

constexpr const char* kPortsEntry = "Ports";

// Calls take with each identifier the list stored under the section's key holds, in order: the
// "Ports" entries of an attribute set, or in the older form the identifiers of the outputs that
// a container names by pairs of texts (device name, port name).
template <class Take>
void forEachStoredIdentifier(const char* section, const char* key, Take take)
{
    FDefaults* defaults = FDefaultPool::instance().getSection(section, 0, false);
    CmObject* stored = defaults ? defaults->getObject(key) : nullptr;
    if (stored && stored->isTypeOf("CmContainer", true)) {
        std::unique_ptr<CmIterator> items(static_cast<CmContainer*>(stored)->newIterator());
        while (items && !items->done()) {
            CmObject* device = items->next();
            CmObject* name = items->next();
            if (!device || !name || !device->isTypeOf("CmString", true) || !name->isTypeOf("CmString", true))
                continue;
            // A name beyond ASCII comes back from the defaults file as 16-bit text of the system's
            // UTF-8 name.
            PPortID id;
            if (id.build(PPortID::nameOf(*static_cast<CmString*>(device)).c_str(),
                         PPortID::nameOf(*static_cast<CmString*>(name)).c_str(), false))
                take(id.text());
        }
        return;
    }
    auto* list = stored && stored->isTypeOf("FAttributes", true) ? static_cast<FAttributes*>(stored) : nullptr;
    for (int32_t i = 0; list && i < list->countAttributes(); i++) {
        // The identifiers hold the system's names in UTF-8, also as the defaults file gives them.
        FStringIDAttribute* entry = list->attributeAt(i);
        std::string identifier;
        if (entry && entry->hasName(kPortsEntry) && utf8TextOf(*entry, identifier))
            take(identifier);
    }
}

void storeIdentifiers(const std::vector<std::string>& identifiers, const char* section, const char* key)
{
    FDefaults* defaults = FDefaultPool::instance().getSection(section, 0, true);
    if (!defaults)
        return;
    auto* list = new FAttributes;
    for (const std::string& identifier : identifiers)
        list->setString8(kPortsEntry, identifier.c_str(), true, FAttributes::kCreateAppend);
    defaults->setObject(key, list);
}

std::vector<std::string> identifiersOf(const std::vector<PPort*>& ports)
{
    std::vector<std::string> identifiers;
    for (PPort* port : ports) {
        PPortID id;
        if (port && port->getPortID(id))
            identifiers.push_back(id.text());
    }
    return identifiers;
}

} // namespace

bool readPortList(std::vector<PPort*>& ports, const char* section, const char* key)
{
    bool found = false;
    forEachStoredIdentifier(section, key, [&ports, &found](const std::string& identifier) {
        PPort* port = PPortRegistry::instance().findPortNamedBy(identifier.c_str());
        if (!port || !port->isVisible())
            return;
        ports.push_back(port);
        found = true;
    });
    return found;
}

void writePortList(const std::vector<PPort*>& ports, const char* section, const char* key)
{
    storeIdentifiers(identifiersOf(ports), section, key);
}

void writeChosenPortList(const std::vector<PPort*>& chosen, const char* section, const char* key)
{
    std::vector<std::string> identifiers = identifiersOf(chosen);
    forEachStoredIdentifier(section, key, [&identifiers](const std::string& identifier) {
        if (!PPortRegistry::instance().findPortNamedBy(identifier.c_str()) &&
            std::find(identifiers.begin(), identifiers.end(), identifier) == identifiers.end())
            identifiers.push_back(identifier);
    });
    storeIdentifiers(identifiers, section, key);
}

bool connectToPortList(PPort* port, const char* section, const char* key)
{
    if (!port)
        return false;
    PPortRegistry& registry = PPortRegistry::instance();
    bool found = false;
    forEachStoredIdentifier(section, key, [&](const std::string& identifier) {
        if (PPort* other = registry.findPortNamedBy(identifier.c_str())) {
            if (other->isVisible()) {
                port->connect(other);
                found = true;
            }
            return;
        }
        // A port that is not there (its device unplugged) is connected as it is registered again.
        const PPortID id(identifier.c_str());
        std::string device;
        std::string name;
        if (id.getDevicePart(device) && id.getPortPart(name))
            registry.connectToPeer(*port, device.c_str(), name.c_str());
    });
    return found;
}

void writeConnectionsAsPortList(const PPort* port, const char* section, const char* key)
{
    std::vector<PPort*> ports;
    for (int32_t i = 0; port && i < port->countConnections(); i++)
        ports.push_back(port->getConnection(i));
    writePortList(ports, section, key);
}

} // namespace vorn
