// PPortRegistry: registration, numbering, lookups and change messages.
#include "devices/pportregistry.h"

#include "devices/paliasport.h"
#include "devices/paliasportcontroller.h"
#include "devices/pdevice.h"
#include "devices/pdevicenode.h"
#include "devices/pport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportquery.h"
#include "devices/pportvalue.h"
#include "devices/pstudio.h"
#include "engine/mtrackconnection.h"

#include "base/classfactory.h"
#include "base/onetimeprocedure.h"
#include "collect/fattributes.h"
#include "collect/fmessage.h"
#include "collect/fmessenger.h"
#include "gui/shell/umodaldialog.h"
#include "storage/fattributedocument.h"
#include "storage/fdefaultpool.h"
#include "storage/fnfilesystem.h"
#include "storage/fnpath.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace vorn {

MetaClass PPortRegistry::metaClass("PPortRegistry", nullptr, nullptr, &CmObject::metaClass);

namespace {

constexpr const char* kSetupFile = "Port Setup";
constexpr const char* kSetupRoot = "PortSetup";
// The style of the missing-ports dialog's window.
constexpr uint32_t kMissingPortsDialogStyle = 8193;

// A failure is kept for the program to tell at the end (didSetupSaveFail).
void saveSetupBeforeDefaults()
{
    PPortRegistry::instance().saveSetup();
}

// The settings file is read at start; it is written whenever the user defaults are.
bool startRegistry()
{
    PPortRegistry::instance().loadSetup();
    FDefaultPool::addBeforeSaveCallback(&saveSetupBeforeDefaults);
    return true;
}

const OneTimeProcedure gStart(true, &startRegistry, "PPortRegistry", 0);

// Calls use(device, port) for the names as given and then for the forms an attribute document
// gives back for names that were not UTF-8 (deviceNameInSystemCodePage), each name on its own,
// until use answers true.
template <class Use>
void forEachNameForm(const char* device, const char* port, Use use)
{
    const std::string deviceBytes = deviceNameInSystemCodePage(device);
    const std::string portBytes = deviceNameInSystemCodePage(port);
    const char* const devices[] = {device, deviceBytes.empty() ? nullptr : deviceBytes.c_str()};
    const char* const ports[] = {port, portBytes.empty() ? nullptr : portBytes.c_str()};
    for (const char* deviceName : devices)
        for (const char* portName : ports)
            if (deviceName && portName && use(deviceName, portName))
                return;
}

// The port find answers for the names in their forms: a port that is not an alias port before
// an alias port.
template <class Find>
PPort* findByNameForms(const char* device, const char* port, Find find)
{
    PPort* real = nullptr;
    PPort* standIn = nullptr;
    forEachNameForm(device, port, [&](const char* deviceName, const char* portName) {
        PPort* found = find(deviceName, portName);
        if (found && !found->isTypeOf("PAliasPort"))
            real = found;
        else if (!standIn)
            standIn = found;
        return real != nullptr;
    });
    return real ? real : standIn;
}

// The registered port of the identifier the names build (findPortByID); null when they build none.
PPort* portOfNames(const PPortRegistry& registry, const char* device, const char* port, bool isInput)
{
    PPortID id;
    return id.build(device, port, isInput) ? registry.findPortByID(id.text().c_str()) : nullptr;
}

// Whether an identifier read back (a stand-in's, stored settings') names the port of the other:
// as it is, or with its names in the forms the lookups try, as a document gives back a port named
// outside UTF-8.
bool namesPort(const PPortID& reference, const PPortID& port)
{
    if (reference == port)
        return true;
    std::string device;
    std::string name;
    if (!reference.getDevicePart(device) || !reference.getPortPart(name))
        return false;
    bool names = false;
    forEachNameForm(device.c_str(), name.c_str(), [&](const char* deviceName, const char* portName) {
        PPortID form;
        names = form.build(deviceName, portName, reference.isInput()) && form == port;
        return names;
    });
    return names;
}

} // namespace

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
    port->assignNumber();
    // The port that was missing is back: it takes the connections of its stand-ins (one per
    // form of its names), which are checked and dropped later. A stand-in without connections
    // posts no check of its own.
    PPortID id;
    if (port->getPortID(id)) {
        // Handed over from a copy: the connections made may reach code that makes stand-ins.
        const std::vector<IPtr<PAliasPort>> standIns = aliases_;
        for (const IPtr<PAliasPort>& alias : standIns)
            if (namesPort(alias->getDescriptor()->id, id)) {
                const bool connected = alias->countConnections() > 0;
                alias->handOverTo(*port);
                if (!connected)
                    postCheckAlias(alias);
            }
        if (port->isSubType("system"))
            if (FAttributes* stored = findStoredSettings(id.text().c_str()))
                port->restoreSettings(*stored);
    }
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
    if (port->isSubType("system"))
        storePortSettings(*port);
    notifyChange(port, kMsgPortsChanged);
    return true;
}

bool PPortRegistry::isRegistered(const PPort* port) const
{
    return port && std::find(ports_.begin(), ports_.end(), port) != ports_.end();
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
    // An alias port stays listed until its check arrives; the port it stood for goes first.
    PPort* alias = nullptr;
    for (PPort* port : ports_) {
        PPortID id;
        if (!port->getPortID(id) || id.text() != identifier)
            continue;
        if (!port->isSubType("alias"))
            return port;
        if (!alias)
            alias = port;
    }
    return alias;
}

PPort* PPortRegistry::findPortNamedBy(const char* identifier) const
{
    const PPortID id(identifier);
    std::string device;
    std::string name;
    if (!id.getDevicePart(device) || !id.getPortPart(name))
        return findPortByID(identifier);
    return findByNameForms(device.c_str(), name.c_str(), [&](const char* deviceName, const char* portName) {
        return portOfNames(*this, deviceName, portName, id.isInput());
    });
}

PPort* PPortRegistry::findPeer(const PPort& own, const char* device, const char* port) const
{
    if (!device || !port)
        return nullptr;
    return findByNameForms(device, port, [&](const char* deviceName, const char* portName) {
        // A stand-in goes behind the port it stands for, which may be back before the stand-in's
        // check drops it.
        PPort* standIn = nullptr;
        for (PPort* candidate : ports_) {
            std::string owner;
            if (candidate == &own || !candidate->isType(own.getType()) || candidate->isInput() == own.isInput())
                continue;
            if (!candidate->getDeviceName(owner) || owner != deviceName || std::string(candidate->getName()) != portName)
                continue;
            if (!candidate->isTypeOf("PAliasPort"))
                return candidate;
            if (!standIn)
                standIn = candidate;
        }
        return standIn;
    });
}

bool PPortRegistry::connectToPeer(PPort& own, const char* device, const char* port)
{
    PPort* peer = findPeer(own, device, port);
    if (!peer && device && port)
        wish(own, device, port);
    return peer && (own.isConnectedTo(peer) || own.connect(peer));
}

namespace {

// The port a studio device answers for the names. A device path that names a device asks only
// that device; otherwise the first device that answers gives it.
PPort* findStudioPort(const std::string& device, const char* portName, bool input)
{
    PStudio* studio = PStudio::instance();
    if (!studio)
        return nullptr;
    if (device.find('\\') != std::string::npos) {
        PDeviceNode* node = studio->findDeviceNodeByPath(device.c_str());
        if (node && node->isTypeOf("PDevice"))
            return static_cast<PDevice*>(node)->findPort(nullptr, portName, input);
    }
    for (int32_t i = 0; i < studio->countDevices(); ++i) {
        PDeviceNode* node = studio->getDevice(i);
        if (node && node->isTypeOf("PDevice"))
            if (PPort* found = static_cast<PDevice*>(node)->findPort(device.c_str(), portName, input))
                return found;
    }
    return nullptr;
}

} // namespace

bool PPortRegistry::connectByReference(PPort* port, const MTrackConnection& connection)
{
    if (!port)
        return false;
    const bool sink = port->hasFlag(PPort::kSink);
    PPortID id;
    if (!id.fromConnection(connection, sink))
        return true;
    const std::string device = PPortID::nameOf(connection.deviceName);
    const std::string name = PPortID::nameOf(connection.portName);
    PPort* found = findByNameForms(device.c_str(), name.c_str(), [&](const char* deviceName, const char* portName) {
        PPort* registered = portOfNames(*this, deviceName, portName, sink);
        return registered ? registered : findStudioPort(deviceName, portName, port->isInput());
    });
    if (!found)
        found = findOrCreateAlias(id.text().c_str());
    if (!found) {
        auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        descriptor->setFromConnection(connection, port->getType(), sink);
        found = createAlias(descriptor);
    }
    if (port->isConnectedTo(found) || port->connect(found))
        return true;
    // A stand-in nobody took is dropped when its check arrives.
    if (found->isTypeOf("PAliasPort") && found->countConnections() == 0)
        postCheckAlias(static_cast<PAliasPort*>(found));
    return false;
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
    if (holds_ > 0) {
        for (const HeldChange& change : held_)
            if (change.port.get() == port && change.message == message)
                return;
        held_.push_back({IPtr<PPort>(port), message});
        return;
    }
    PPortValue::updateAll(port, message);
    deferUpdate(message);
}

PPortRegistry::ChangeHold::ChangeHold() { ++instance().holds_; }

PPortRegistry::ChangeHold::~ChangeHold()
{
    PPortRegistry& registry = instance();
    if (--registry.holds_ > 0)
        return;
    const std::vector<HeldChange> held = std::move(registry.held_);
    registry.held_.clear();
    // Sent as notifyChange does, but no exception out of a value's refresh leaves the destructor:
    // the values follow the registry again from the next change, and every held message goes out.
    for (const HeldChange& change : held) {
        try {
            PPortValue::updateAll(change.port, change.message);
        } catch (...) {
        }
        registry.deferUpdate(change.message);
    }
}

PAliasPort* PPortRegistry::createAlias(PPortDescriptor* descriptor)
{
    auto alias = IPtr<PAliasPort>::adopt(new PAliasPort(descriptor));
    alias->setFlag(PPort::kRegistered, true);
    alias->assignNumber();
    ports_.push_back(alias);
    aliases_.push_back(alias);
    notifyChange(alias, kMsgPortsChanged);
    return alias;
}

PAliasPort* PPortRegistry::getAliasFor(PPort* port, bool takeOver)
{
    PPortID id;
    if (!port || !port->getPortID(id))
        return nullptr;
    PAliasPort* alias = nullptr;
    for (const IPtr<PAliasPort>& existing : aliases_)
        if (existing->getDescriptor()->id == id) {
            alias = existing;
            break;
        }
    if (!alias) {
        auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        descriptor->fillFromPort(*port);
        alias = createAlias(descriptor);
    }
    if (takeOver)
        alias->connectAllFrom(port);
    return alias;
}

bool PPortRegistry::removeAlias(PPort* port)
{
    const auto found = std::find_if(aliases_.begin(), aliases_.end(),
                                    [port](const IPtr<PAliasPort>& alias) { return alias.get() == port; });
    if (found == aliases_.end() || port->countConnections() > 0)
        return false;
    // Held until the message went out: leaving the list of alias ports releases it.
    IPtr<PAliasPort> alias = *found;
    alias->setFlag(PPort::kRegistered, false);
    ports_.erase(std::remove(ports_.begin(), ports_.end(), port), ports_.end());
    notifyChange(alias, kMsgPortsChanged);
    aliases_.erase(found);
    return true;
}

void PPortRegistry::removeDeviceAliases(const char* deviceName)
{
    if (!deviceName)
        return;
    for (size_t i = aliases_.size(); i-- > 0;) {
        IPtr<PAliasPort> alias = aliases_[i];
        std::string device;
        if (alias->getDescriptor()->id.getDevicePart(device) && device == deviceName) {
            alias->disconnectAll();
            removeAlias(alias);
        }
    }
}

void PPortRegistry::postCheckAlias(PAliasPort* port)
{
    FMessenger* messenger = FMessenger::instance();
    if (!port || !messenger)
        return;
    auto* message = new FMessage("CheckAliasPort");
    port->addRef();
    message->setObject("Port", port, true);
    messenger->postMessage(this, message);
}

void PPortRegistry::checkMissingPorts(bool showDialog, const char* type)
{
    std::vector<IPtr<PAliasPort>> missing;
    for (const IPtr<PAliasPort>& alias : aliases_)
        if (alias->countConnections() > 0 && (!showDialog || alias->isVisible()) && (!type || alias->isType(type)))
            missing.push_back(alias);
    if (missing.empty())
        return;
    if (showDialog) {
        std::vector<PPort*> ports(missing.begin(), missing.end());
        auto controller = IPtr<PAliasPortController>::adopt(new PAliasPortController(ports));
        UModalDialog::runTemplate("MissingPortsDialog", static_cast<IController*>(controller.get()),
                                  kMissingPortsDialogStyle, nullptr, nullptr, nullptr, 0);
        return;
    }
    // A copy: connecting runs the ports' own code, which may register or drop ports.
    const std::vector<PPort*> present(ports_);
    for (size_t i = missing.size(); i-- > 0;)
        for (PPort* port : present)
            if (!port->isSubType("alias") && missing[i]->getDescriptor()->matches(*port, false))
                missing[i]->handOverTo(*port);
}

PPort* PPortRegistry::findAlias(const char* identifier)
{
    PPort* port = findPortByID(identifier);
    return port ? port : findOrCreateAlias(identifier);
}

PPort* PPortRegistry::findOrCreateAlias(const char* identifier)
{
    if (!identifier)
        return nullptr;
    if (PPort* replacement = findMappedPort(identifier))
        return replacement;
    const auto found = std::find_if(descriptors_.begin(), descriptors_.end(), [identifier](const IPtr<PPortDescriptor>& d) {
        return d->id.text() == identifier;
    });
    if (found == descriptors_.end())
        return nullptr;
    PPortDescriptor* descriptor = *found;
    if (descriptor->subType == "system") {
        // The first visible port described by name; else the least used one of the same role.
        PPort* byRole = nullptr;
        for (PPort* port : ports_) {
            if (!port->isVisible())
                continue;
            if (descriptor->matches(*port, false))
                return port;
            if (descriptor->matches(*port, true) && (!byRole || port->countConnections() < byRole->countConnections()))
                byRole = port;
        }
        if (byRole)
            return byRole;
    }
    return createAlias(descriptor);
}

bool PPortRegistry::addMapping(const PPortID& source, const PPortID& destination)
{
    // Only the first mapping of a source is ever applied: a new choice replaces it.
    for (const IPtr<PPortIDMapping>& mapping : mappings_)
        if (mapping->source == source) {
            if (mapping->destination == destination)
                return false;
            mapping->destination = destination;
            return true;
        }
    mappings_.push_back(IPtr<PPortIDMapping>::adopt(new PPortIDMapping(source, destination)));
    return true;
}

PPort* PPortRegistry::findMappedPort(const char* identifier) const
{
    if (!identifier)
        return nullptr;
    for (const IPtr<PPortIDMapping>& mapping : mappings_)
        if (mapping->source.text() == identifier)
            return findPortByID(mapping->destination.text().c_str());
    return nullptr;
}

bool PPortRegistry::loadSetup()
{
    // A file of the user's that cannot be read is kept aside, and the next one read: the next
    // save would delete it or write over the user's names and replacements. Each reading starts
    // from an empty set, as a failed one may have filled it in part.
    IPtr<FAttributes> setup;
    if (!loadSettingsDocument(ConstString(kSetupFile), [&setup] {
            setup = IPtr<FAttributes>::adopt(new FAttributes());
            return FAttributes::loadFromXmlFile(ConstString(kSetupFile), kSetupRoot, *setup);
        }))
        return false;
    storedSettings_.clear();
    setup->resetList("Settings");
    while (FAttributes* entry = setup->getNextSubAttributes("Settings"))
        storedSettings_.push_back(IPtr<FAttributes>::adopt(entry));
    mappings_.clear();
    setup->resetList("Mappings");
    while (FAttributes* entry = setup->getNextSubAttributes("Mappings")) {
        auto mapping = IPtr<PPortIDMapping>::adopt(new PPortIDMapping());
        if (mapping->restore(*entry))
            mappings_.push_back(mapping);
        entry->release();
    }
    return true;
}

FAttributes* PPortRegistry::findStoredSettings(const char* identifier) const
{
    if (!identifier)
        return nullptr;
    // The entry of the very identifier before one that names the port in another form.
    const PPortID port(identifier);
    FAttributes* named = nullptr;
    for (const IPtr<FAttributes>& entry : storedSettings_) {
        std::string id;
        if (!entry->getStringUtf8("ID", id))
            continue;
        if (id == identifier)
            return entry;
        if (!named && namesPort(PPortID(id.c_str()), port))
            named = entry;
    }
    return named;
}

void PPortRegistry::storePortSettings(PPort& port)
{
    PPortID id;
    if (!port.getPortID(id))
        return;
    FAttributes* entry = findStoredSettings(id.text().c_str());
    if (!entry) {
        storedSettings_.push_back(IPtr<FAttributes>::adopt(new FAttributes()));
        entry = storedSettings_.back();
    }
    entry->removeAll();
    entry->setString8("ID", id.text().c_str(), true);
    port.storeSettings(*entry);
    entry->detachObjects();
}

bool PPortRegistry::saveSetup()
{
    for (PPort* port : ports_)
        if (port->isSubType("system"))
            storePortSettings(*port);
    auto setup = IPtr<FAttributes>::adopt(new FAttributes());
    // An entry holding nothing but its identifier keeps no setting.
    for (const IPtr<FAttributes>& entry : storedSettings_)
        if (entry->countAttributes() > 1) {
            entry->addRef();
            setup->addSubAttributes("Settings", entry.get());
        }
    for (const IPtr<PPortIDMapping>& mapping : mappings_)
        setup->addStoredObject("Mappings", *mapping, true);
    if (setup->countAttributes() == 0) {
        auto path = IPtr<FNPath>::adopt(newAttributeDocumentPath(ConstString(kSetupFile), kUserSettingsFolder));
        FNFileSystem& files = FNFileSystem::instance();
        setupSaveFailed_ = path && files.exists(path) && !files.deleteFile(path);
    } else {
        setupSaveFailed_ = !FAttributes::saveToXmlFile(ConstString(kSetupFile), kSetupRoot, *setup, false);
    }
    return !setupSaveFailed_;
}

void PPortRegistry::clearDescriptors()
{
    descriptors_.clear();
}

void PPortRegistry::storeDescriptors(FAttributes& attributes)
{
    for (PPort* port : ports_) {
        // An alias port describes the port it stands for: a set-up saved while a port is
        // missing still names it when it is read again.
        if (port->countConnections() == 0 || port->isSubType("merged"))
            continue;
        auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        descriptor->fillFromPort(*port);
        attributes.addStoredObject("PortDescriptors", *descriptor, true);
    }
}

void PPortRegistry::restoreDescriptors(FAttributes& attributes)
{
    descriptors_.clear();
    attributes.resetList("PortDescriptors");
    while (FAttributes* entry = attributes.getNextSubAttributes("PortDescriptors")) {
        auto descriptor = IPtr<PPortDescriptor>::adopt(new PPortDescriptor());
        const bool restored = descriptor->restore(*entry);
        entry->release();
        if (!restored)
            break;
        descriptors_.push_back(descriptor);
    }
    attributes.resetList("PortDescriptors");
}

int64_t PPortRegistry::notify(FMessage* message)
{
    if (!message || !message->isId("CheckAliasPort"))
        return CmObject::notify(message);
    CmObject* port = message->getObject("Port");
    if (port && port->isTypeOf("PPort"))
        removeAlias(static_cast<PPort*>(port));
    return 1;
}

} // namespace vorn
