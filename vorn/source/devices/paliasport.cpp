// PAliasPort: a missing port's identity, names and direction taken from its descriptor.
#include "devices/paliasport.h"

#include "devices/pportdescriptor.h"
#include "devices/pportid.h"
#include "devices/pportregistry.h"

#include "base/classfactory.h"

#include <vector>

namespace vorn {

// Answers for a port with no device behind it from a counted, shared descriptor, falling back to
// PPort for the identifier and the system name when the descriptor has none. PPort keeps the
// connections; losing the last one makes this port ask the registry for a check. A hand-over moves
// the connections to another port and takes back those it did not keep.
MetaClass PAliasPort::metaClass("PAliasPort", nullptr, nullptr, &PPort::metaClass);

PAliasPort::PAliasPort(PPortDescriptor* descriptor)
    : PPort(nullptr, nullptr), descriptor_(descriptor ? descriptor : new PPortDescriptor())
{
    // Only a descriptor passed in needs an extra reference; one made here brings its own, and the
    // destructor releases once in either case.
    if (descriptor)
        descriptor_->addRef();
    std::string name;
    if (descriptor_->id.getPortPart(name))
        setName(name.c_str());
    PPort::setUserName(descriptor_->userName.c_str());
    setFlags(kSeveralConnections | (descriptor_->id.isInput() ? 0u : uint32_t(kSink)));
}

PAliasPort::PAliasPort(const PAliasPort& other) : PPort(other), IAudioPort(), descriptor_(other.descriptor_)
{
    descriptor_->addRef();
}

PAliasPort::~PAliasPort()
{
    descriptor_->release();
}

tresult PAliasPort::queryInterface(const uint8_t* iid, void** obj)
{
    if (obj && answerInterface<IAudioPort>(this, iid, obj))
        return kResultOk;
    return PPort::queryInterface(iid, obj);
}

const char* PAliasPort::getType() const
{
    return descriptor_->type.c_str();
}

bool PAliasPort::getPortID(PPortID& id) const
{
    if (!descriptor_->id.isValid())
        return PPort::getPortID(id);
    id = descriptor_->id;
    return true;
}

bool PAliasPort::getDeviceName(std::string& name) const
{
    return descriptor_->id.getDevicePart(name);
}

const char* PAliasPort::getSystemName() const
{
    return descriptor_->sysName.empty() ? getName() : descriptor_->sysName.c_str();
}

std::string PAliasPort::getDisplayName() const
{
    return "Missing: " + PPort::getDisplayName();
}

bool PAliasPort::removeConnection(PPort* other)
{
    if (!PPort::removeConnection(other))
        return false;
    if (countConnections() == 0)
        PPortRegistry::instance().postCheckAlias(this);
    return true;
}

bool PAliasPort::handOverTo(PPort& port)
{
    // Noted first, since the take-over changes the list these indexes run over.
    std::vector<PPort*> users;
    for (int32_t i = 0; i < countConnections(); ++i)
        users.push_back(getConnection(i));
    port.connectAllFrom(this);
    bool movedAll = true;
    // With users A and B and a port that keeps only B, A is connected here again and the result is
    // false.
    for (PPort* user : users)
        if (!user->isConnectedTo(&port)) {
            connect(user);
            movedAll = false;
        }
    return movedAll;
}

const char* PAliasPort::getAliasedSubType() const
{
    return descriptor_->subType.c_str();
}

const char16_t* PAliasPort::getSpeakerName()
{
    if (descriptor_->role.empty())
        return nullptr;
    roleName_.clear();
    // Through unsigned char, so that byte 0xE9 becomes 0x00E9 and is not sign-extended to 0xFFE9.
    for (const char c : descriptor_->role)
        roleName_ += static_cast<char16_t>(static_cast<unsigned char>(c));
    return roleName_.c_str();
}

} // namespace vorn
