// PPortRegistry, the one list of every registered port of the process: numbering, lookups by
// number, identifier and query, and the change messages of ports.
#pragma once

#include "base/fobject.h"
#include "collect/fattributes.h"
#include "devices/paliasport.h"
#include "devices/pportdescriptor.h"
#include "devices/pportmapping.h"

#include <cstdint>
#include <string>
#include <vector>

namespace vorn {

class FMessage;
class MTrackConnection;
class PAliasPort;
class PPort;
class PPortDescriptor;
class PPortQuery;

// GUI thread; takes no lock. Lists ports without counting them: a device unregisters a port
// before it drops it.
class PPortRegistry : public CmObject
{
public:
    VORN_DECLARE_CMCLASS(PPortRegistry, CmObject)

    static constexpr int32_t kMsgPortsChanged = 100;
    static constexpr int32_t kMsgUserNameChanged = 101;
    static constexpr int32_t kMsgVisibilityChanged = 102;
    static constexpr int32_t kMsgConnectionsChanged = 103;

    // The process-wide registry; lives for the whole process.
    static PPortRegistry& instance();

    // Reference counting is off: the registry is never destroyed by a release.
    uint32_t addRef() override { return 1; }
    uint32_t release() override { return 1; }

    // Sets the registered flag, numbers a port that has no number yet (a port registered again
    // keeps its number) and appends it; message 100. A "system" port gets back the settings
    // stored under its identifier. The port takes the connections it can keep of the alias ports
    // standing in under its identifier or under the names findPeer would find it by, each dropped
    // when its posted check arrives without connections, and the MIDI ports waiting for a peer of
    // the port's device and name are connected to it. False for null or a port already
    // registered.
    bool registerPort(PPort* port);
    // Clears the flag and removes the port, leaving its connections; a "system" port's settings
    // are stored. Message 100. False when the port is not registered.
    bool unregisterPort(PPort* port);

    int32_t countPorts() const { return static_cast<int32_t>(ports_.size()); }
    // Whether the pointer is that of a registered port; it is not followed, so it may be stale.
    bool isRegistered(const PPort* port) const;
    PPort* getPort(int32_t index) const;
    // Null for 0 and for a number no registered port has.
    PPort* getPortByNumber(int32_t number) const;
    // The first registered port whose identifier is exactly the text; a port that is not an
    // alias port before an alias port.
    PPort* findPortByID(const char* identifier) const;
    // findPortByID for the identifier with its names in the forms findPeer tries, as a list or
    // file gives a name outside UTF-8 back as its characters: a port that is not an alias port
    // before an alias port.
    PPort* findPortNamedBy(const char* identifier) const;
    // The registered port of the own port's type and the other direction that belongs to the
    // device of that name and has that name, a port that is not an alias port before an alias
    // port; null when none does (or for null names). A UTF-8 name also finds the port named by
    // its bytes in the system code page (deviceNameInSystemCodePage), as an attribute document
    // gives such a name back.
    PPort* findPeer(const PPort& own, const char* device, const char* port) const;
    // Connects the own port to that peer unless they are connected already; false when there
    // is no such peer or the connection is refused. A MIDI port finding no peer waits for one:
    // it is connected when such a port registers, until it leaves its connections.
    bool connectToPeer(PPort& own, const char* device, const char* port);
    // A port that goes away (its device left the machine): every MIDI port connected to it
    // waits for a port of the same device and name to come back, then the port leaves its
    // connections and the registry. False when the port is not registered.
    bool withdrawPort(PPort* port);
    // The port waits for no peer any more; called when it leaves its connections or dies.
    void forgetWishesOf(const PPort* port);
    // The port no longer waits for that one peer.
    void forgetWish(const PPort& own, const char* device, const char* port);
    // Whether the port waits for a peer.
    bool isWaitingForPeer(const PPort* port) const;
    // Connects the port to the one the record names (kPort): the registered port of that
    // identifier (a sink names an input of the system, any other port an output); for a device
    // path (a device name with a backslash) the port of that studio device, else the first port
    // a studio device answers for the names; else a present replacement or an alias port that
    // stands in for the missing port until it is registered; the names are tried as findPeer
    // tries them. True when connected, and for a record of another kind or with an empty name,
    // which connects nothing; false for a null port or a connection the ports refuse.
    bool connectByReference(PPort* port, const MTrackConnection& connection);
    // Appends every registered port the query matches; true when the list holds a port then.
    bool findPorts(const PPortQuery& query, std::vector<PPort*>& list) const;

    // Brings the port choice values up to date at once, then announces the message as a
    // deferred change of the registry; while a ChangeHold lasts, the message waits for it.
    void notifyChange(PPort* port, int32_t message);

    // Holds back the registry's change messages for its scope, for work done under a lock that
    // another thread waits on: once the outermost hold ends, each message held (a repeated one
    // once) is sent in the order it came; an exception out of a port choice value's refresh then
    // ends at the hold, and the other messages still go out.
    class ChangeHold
    {
    public:
        ChangeHold();
        ~ChangeHold();
        ChangeHold(const ChangeHold&) = delete;
        ChangeHold& operator=(const ChangeHold&) = delete;
    };

    // A new alias port built on the descriptor (null: an empty one), registered, numbered and
    // kept by the registry until removeAlias; message 100. Not counted for the caller.
    PAliasPort* createAlias(PPortDescriptor* descriptor);
    // The alias port standing in under the port's identifier, made from a description of the
    // port when there is none yet; with takeOver it takes every connection of the port. Null
    // when the port has no identifier. Not counted for the caller.
    PAliasPort* getAliasFor(PPort* port, bool takeOver);
    // Drops one of the registry's alias ports that has no connection; message 100. False for
    // any other port.
    bool removeAlias(PPort* port);
    // Disconnects and drops every alias port whose identifier names the device.
    void removeDeviceAliases(const char* deviceName);
    // Posts "CheckAliasPort" with the port (retained by the message) to the registry, which
    // drops the alias port when it still has no connection as the message arrives.
    void postCheckAlias(PAliasPort* port);
    // The connected alias ports (of the type, ignoring case, when one is given) go to present
    // ports. With showDialog the visible ones are offered in the modal dialog of the skin
    // template "MissingPortsDialog", where the user chooses; without it each one's connections
    // move to the first present port its descriptor matches.
    void checkMissingPorts(bool showDialog, const char* type);
    int32_t countAliases() const { return static_cast<int32_t>(aliases_.size()); }
    // The registered port with the identifier, else what findOrCreateAlias gives.
    PPort* findAlias(const char* identifier);
    // The present replacement the identifier is mapped to; else, for an identifier the restored
    // descriptors describe, the best present port for a "system" port, else a new alias port
    // built on the descriptor. Null without such a descriptor. Not counted for the caller.
    PPort* findOrCreateAlias(const char* identifier);

    // Records the permanent replacement of the source identifier by the destination; a source
    // already mapped gets the new destination in its first mapping, which is the one applied.
    // False when the source is mapped to that destination already.
    bool addMapping(const PPortID& source, const PPortID& destination);
    // The registered port the first mapping of the identifier names; null when there is no such
    // mapping or its port is not present (a later mapping of the same identifier is not tried).
    PPort* findMappedPort(const char* identifier) const;
    int32_t countMappings() const { return static_cast<int32_t>(mappings_.size()); }
    // The settings file "Port Setup" (root "PortSetup"): "Settings", the stored per-port
    // settings, and "Mappings", the permanent replacements. Loading replaces both with what the
    // file holds, leaving out a mapping entry that cannot be read; false, with nothing changed,
    // when the file is missing or unreadable. An unreadable file is set aside as
    // "Port Setup (unreadable)", so that no later save deletes it or writes over it.
    bool loadSetup();
    // Stores the settings of every registered "system" port first (storePortSettings), then
    // writes the settings file, or deletes it when there is nothing to keep: no mapping and no
    // stored settings beyond identifiers. False when it could not be written (the previous file
    // stays as it was).
    bool saveSetup();
    // Whether the last saveSetup failed; the settings file is saved before the user defaults.
    bool didSetupSaveFail() const { return setupSaveFailed_; }
    // The stored settings entry whose "ID" is exactly the identifier, else the first whose "ID"
    // names that port in the forms findPeer tries (the settings file gives a name outside UTF-8
    // back as its characters); null when none. Not counted for the caller.
    FAttributes* findStoredSettings(const char* identifier) const;
    // The port's settings replace those stored under its identifier (a new entry when there are
    // none); nothing for a port without an identifier. Only "system" ports keep settings: they
    // are stored when such a port is unregistered and when the settings file is saved, and
    // restored when it is registered.
    void storePortSettings(PPort& port);
    // Appends to "PortDescriptors" a detached description of every registered port with
    // connections that is not "merged"; an alias port gives the description it stands for.
    void storeDescriptors(FAttributes& attributes);
    // The descriptors of "PortDescriptors" replace the restored ones, up to the first entry
    // that cannot be read.
    void restoreDescriptors(FAttributes& attributes);
    // Drops the restored descriptors.
    void clearDescriptors();
    // "CheckAliasPort".
    int64_t notify(FMessage* message) override;

private:
    PPortRegistry() = default;
    ~PPortRegistry() override = default;

    // A port (not counted: it forgets its wishes before it dies) waiting for a peer.
    struct Wish
    {
        PPort* own;
        std::string device;
        std::string port;
    };
    void wish(PPort& own, const char* device, const char* port);

    std::vector<PPort*> ports_;
    std::vector<IPtr<PAliasPort>> aliases_;
    std::vector<IPtr<PPortDescriptor>> descriptors_;
    std::vector<IPtr<PPortIDMapping>> mappings_;
    // One attribute set per port identifier, kept as the file held them.
    std::vector<IPtr<FAttributes>> storedSettings_;
    std::vector<Wish> wishes_;
    // The change messages a ChangeHold keeps back, and how many holds last.
    struct HeldChange
    {
        IPtr<PPort> port;
        int32_t message;
    };
    std::vector<HeldChange> held_;
    int32_t holds_ = 0;
    bool setupSaveFailed_ = false;
};

} // namespace vorn
