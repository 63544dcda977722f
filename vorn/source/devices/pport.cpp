// PPort and its four basic kinds: names, flags and two-sided connections.
#include "devices/pport.h"

#include "devices/pportid.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"
#include "collect/fnode.h"

#include <algorithm>
#include <strings.h>

namespace vorn {

namespace {

// Links ports to each other and carries events and messages across the links. connect and
// disconnect are built from the one-sided halves addConnection and removeConnection, so each port
// edits its own list and announces its own change through the registry. The order of the list
// matters, because deliver walks it from the front and stops at a port that takes the event. The
// concrete kinds at the end differ in the flags their constructors set, and those flags steer
// addConnection.
FUnknown* createInput() { return new PInput(); }
FUnknown* createOutput() { return new POutput(); }
FUnknown* createMultiInput() { return new PMultiInput(); }
FUnknown* createMultiOutput() { return new PMultiOutput(); }

bool sameTextIgnoringCase(const char* a, const char* b)
{
    // A missing text equals nothing, not even another missing one, so isType(nullptr) is false
    // even for a port without a type.
    return a && b && strcasecmp(a, b) == 0;
}

} // namespace

MetaClass PPort::metaClass("PPort", nullptr, nullptr, &CmObject::metaClass);
MetaClass PInput::metaClass("PInput", &createInput, nullptr, &PPort::metaClass);
MetaClass POutput::metaClass("POutput", &createOutput, nullptr, &PPort::metaClass);
MetaClass PMultiInput::metaClass("PMultiInput", &createMultiInput, nullptr, &PInput::metaClass);
MetaClass PMultiOutput::metaClass("PMultiOutput", &createMultiOutput, nullptr, &POutput::metaClass);

PPort::PPort(FNode* owner, const char* name) : owner_(owner), name_(name ? name : "") {}

PPort::PPort(const PPort& other)
    : CmObject(),
      owner_(other.owner_),
      connections_(other.connections_),
      flags_(other.flags_),
      name_(other.name_),
      userName_(other.userName_),
      number_(other.number_)
{
}

void PPort::assignNumber()
{
    // GUI thread, as every registration.
    static int32_t lastNumber = 0;
    // Only a port still at -1 draws a number, so registering it again does not use up another one.
    if (number_ == -1)
        number_ = ++lastNumber;
}

bool PPort::getPortID(PPortID& id) const
{
    return id.fromPort(*this);
}

bool PPort::getDeviceName(std::string& name) const
{
    if (!owner_)
        return false;
    name = owner_->getName();
    return !name.empty();
}

void PPort::setUserName(const char* name)
{
    const std::string text = name ? name : "";
    if (text == userName_)
        return;
    userName_ = text;
    PPortRegistry::instance().notifyChange(this, PPortRegistry::kMsgUserNameChanged);
}

std::string PPort::getDisplayName() const
{
    return userName_.empty() ? std::string(getSystemName()) : userName_;
}

void PPort::setEnabled(bool enabled)
{
    setFlag(kDisabled, !enabled);
    // Walks a copy, so a peer may connect or disconnect ports in its reaction without breaking the
    // loop.
    for (PPort* port : std::vector<PPort*>(connections_))
        port->peerEnabledChanged(this);
}

bool PPort::connect(PPort* other)
{
    if (!other || !addConnection(other))
        return false;
    // The other port now makes its own entry. If it refuses, the entry made above is taken back,
    // so no link is left known to one side only.
    if (other->addConnection(this))
        return true;
    removeConnection(other);
    return false;
}

bool PPort::disconnect(PPort* other)
{
    if (!other || !removeConnection(other))
        return false;
    other->removeConnection(this);
    return true;
}

bool PPort::disconnectAll()
{
    // A copy: every step unlinks the current entry.
    for (PPort* port : std::vector<PPort*>(connections_)) {
        // Uses the one-sided halves directly: this side drops its entry first, then the peer drops
        // the matching one.
        removeConnection(port);
        port->removeConnection(this);
    }
    return true;
}

PPort* PPort::getConnection(int32_t index) const
{
    if (index < 0 || index >= countConnections())
        return nullptr;
    return connections_[static_cast<size_t>(index)];
}

int64_t PPort::notifyConnections(FMessage* message)
{
    int64_t result = 0;
    for (PPort* port : std::vector<PPort*>(connections_))
        result = port->notify(message);
    return result;
}

bool PPort::addConnection(PPort* other)
{
    // A port already in the list is refused, so a peer has at most one entry and removeConnection
    // needs to erase only one.
    if (!other || isConnectedTo(other))
        return false;
    // A port limited to one connection gives up its old one, an exclusive newcomer displaces
    // everything, and an exclusive peer gives way to any newcomer. Looking at the first entry is
    // enough for the last case: an exclusive peer is added to an emptied list and so stands at the
    // front.
    if (!hasFlag(kSeveralConnections) || other->hasFlag(kExclusive) || firstConnectionIsExclusive())
        disconnectAll();
    // Placing the peer at the front lets it see events before the others and take them with an
    // answer of 2. Of two such peers, the one connected later comes first.
    if (other->hasFlag(kConnectFirst))
        connections_.insert(connections_.begin(), other);
    else
        connections_.push_back(other);
    deferUpdate(kMsgChanged);
    PPortRegistry::instance().notifyChange(this, PPortRegistry::kMsgConnectionsChanged);
    return true;
}

bool PPort::removeConnection(PPort* other)
{
    const auto found = std::find(connections_.begin(), connections_.end(), other);
    if (found == connections_.end())
        return false;
    connections_.erase(found);
    deferUpdate(kMsgChanged);
    PPortRegistry::instance().notifyChange(this, PPortRegistry::kMsgConnectionsChanged);
    return true;
}

int32_t PPort::deliver(PEvent* event)
{
    int32_t result = 0;
    // Walks the live list because a copy would allocate. A receive called from here must therefore
    // not change this port's connections.
    for (PPort* port : connections_) {
        result = port->receive(event);
        if (result == 2)
            break;
    }
    return result;
}

void PPort::cancelEventsOf(const void* sender)
{
    for (PPort* port : connections_)
        port->dropEventsOf(sender);
}

bool PPort::storeSettings(FAttributes& attributes) const
{
    // A user name equal to the port's name is not written. After a restore it is empty, and
    // getDisplayName falls back to the system name.
    if (!userName_.empty() && userName_ != name_)
        attributes.setString8("UserName", userName_.c_str(), true);
    if (!isVisible())
        attributes.setInt("Hidden", 1);
    return true;
}

bool PPort::restoreSettings(const FAttributes& attributes)
{
    // Cleared first, so that settings without "UserName" do not leave the previous name standing.
    // In the same way hidden starts at 0, which makes the port visible when "Hidden" is absent.
    userName_.clear();
    attributes.getStringUtf8("UserName", userName_);
    int64_t hidden = 0;
    attributes.getInt64("Hidden", hidden);
    setFlag(kHidden, hidden >= 1);
    return true;
}

bool PPort::isType(const char* type) const
{
    return sameTextIgnoringCase(type, getType());
}

bool PPort::isSubType(const char* type) const
{
    return sameTextIgnoringCase(type, getSubType());
}

void PPort::setVisible(bool visible)
{
    if (visible == isVisible())
        return;
    setFlag(kHidden, !visible);
    PPortRegistry::instance().notifyChange(this, PPortRegistry::kMsgVisibilityChanged);
}

void PPort::connectAllFrom(PPort* other)
{
    if (!other || other == this)
        return;
    // The peers are noted before disconnectAll empties the list. If this port keeps only one
    // connection, each connect replaces the one before: of peers A and B, B remains.
    const std::vector<PPort*> peers(other->connections_);
    other->disconnectAll();
    for (PPort* peer : peers)
        connect(peer);
}

bool PPort::isConnectedTo(const PPort* other) const
{
    return std::find(connections_.begin(), connections_.end(), other) != connections_.end();
}

bool PPort::firstConnectionIsExclusive() const
{
    return !connections_.empty() && connections_.front()->hasFlag(kExclusive);
}

PPort* PPort::getRegisteredConnection() const
{
    for (PPort* port : connections_)
        if (port->hasFlag(kRegistered))
            return port;
    return nullptr;
}

PInput::PInput(FNode* owner, const char* name) : PPort(owner, name)
{
    // This flag makes isInput() answer false for a PInput: isInput() is about bringing events into
    // the system, while a PInput receives them.
    setFlag(kSink, true);
}

POutput::POutput(FNode* owner, const char* name) : PPort(owner, name) {}

PMultiInput::PMultiInput(FNode* owner, const char* name) : PInput(owner, name)
{
    setFlag(kSeveralConnections, true);
}

PMultiOutput::PMultiOutput(FNode* owner, const char* name) : POutput(owner, name)
{
    setFlag(kSeveralConnections, true);
}

} // namespace vorn
