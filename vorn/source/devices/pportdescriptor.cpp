// PPortDescriptor: describing a present port and matching ports against a description.
#include "devices/pportdescriptor.h"

#include "devices/paliasport.h"
#include "devices/pport.h"
#include "engine/mtrackconnection.h"
#include "velkor/iaudioport.h"

#include "base/classfactory.h"
#include "collect/fattributes.h"

namespace vorn {

namespace {

// Describes a port by its identifier and a few texts, so that it can be stored and recognised
// again later. fillFromPort or setFromConnection fills the description, store and restore move it
// through attributes, and matches tests a port against it. Matching first requires the same
// direction, type and subtype, then accepts any one agreeing name, and last, if asked, the same
// speaker role.
FUnknown* createDescriptor()
{
    return new PPortDescriptor();
}

// The subtype a port stands for: an alias port's is the one of the missing port.
const char* standingSubType(const PPort& port)
{
    // The type test is what makes the static_cast below it valid.
    if (port.isTypeOf("PAliasPort"))
        return static_cast<const PAliasPort&>(port).getAliasedSubType();
    return port.getSubType();
}

} // namespace

MetaClass PPortDescriptor::metaClass("PPortDescriptor", &createDescriptor, nullptr, &CmObject::metaClass);

PPortDescriptor::PPortDescriptor(const PPortDescriptor& other)
    : CmObject(),
      id(other.id),
      type(other.type),
      subType(other.subType),
      sysName(other.sysName),
      userName(other.userName),
      role(other.role)
{
}

namespace {

// The stored texts besides the identifier, in their order.
struct StoredText
{
    const char* key;
    std::string PPortDescriptor::*field;
};
// store and restore both walk this table, so a text added here is written and read under the same
// key. The keys are part of the stored format: renaming one makes existing settings lose that
// text.
constexpr StoredText kStoredTexts[] = {
    {"Type", &PPortDescriptor::type},         {"Subtype", &PPortDescriptor::subType},
    {"SysName", &PPortDescriptor::sysName},   {"UserName", &PPortDescriptor::userName},
    {"Role", &PPortDescriptor::role},
};

} // namespace

bool PPortDescriptor::store(FAttributes& attributes) const
{
    // Without a valid identifier nothing is written, not even the texts, because matches would
    // reject such a description anyway.
    if (!id.isValid())
        return false;
    attributes.setString8("ID", id.text().c_str(), true);
    for (const StoredText& text : kStoredTexts)
        if (!(this->*text.field).empty())
            attributes.setString8(text.key, (this->*text.field).c_str(), true);
    return true;
}

bool PPortDescriptor::restore(const FAttributes& attributes)
{
    // The texts are the system's names in UTF-8, also as a project document gives them back.
    std::string stored;
    // Returns before any field is touched, so a failed restore leaves the description as it was.
    // The other texts may be absent without failing it, as store leaves out empty ones.
    if (!attributes.getStringUtf8("ID", stored))
        return false;
    id = PPortID(stored.c_str());
    for (const StoredText& text : kStoredTexts)
        attributes.getStringUtf8(text.key, this->*text.field);
    return true;
}

std::string PPortDescriptor::roleOf(PPort& port)
{
    IPtr<IAudioPort> audio = vorn::queryInterface<IAudioPort>(&port);
    std::string text;
    // A port without the audio interface or without a speaker name gives an empty role. Each
    // UTF-16 unit outside ASCII becomes '?', so "Höhe" turns into "H?he"; matches converts the
    // port's name in the same way before comparing.
    for (const char16_t* c = audio ? audio->getSpeakerName() : nullptr; c && *c; ++c)
        text += *c < 0x80 ? static_cast<char>(*c) : '?';
    return text;
}

void PPortDescriptor::fillFromPort(PPort& port)
{
    port.getPortID(id);
    const std::string name = port.getName();
    const std::string system = port.getSystemName();
    // Kept only when it differs from the name.
    sysName = system != name ? system : std::string();
    userName = port.getUserName();
    type = port.getType() ? port.getType() : "";
    const char* sub = standingSubType(port);
    subType = sub ? sub : "";
    role = roleOf(port);
}

bool PPortDescriptor::setFromConnection(const MTrackConnection& connection, const char* typeText, bool isInput)
{
    if (connection.type != MTrackConnection::kPort)
        return false;
    id.fromConnection(connection, isInput);
    type = typeText ? typeText : "";
    subType.clear();
    sysName.clear();
    userName.clear();
    return true;
}

bool PPortDescriptor::matches(PPort& port, bool useRole) const
{
    if (!id.isValid() || port.isInput() != id.isInput() || !port.isType(type.c_str()))
        return false;
    if (!subType.empty()) {
        // An alias port is judged by the subtype of the port it stands for, which is also what
        // fillFromPort records for it.
        if (port.isTypeOf("PAliasPort")) {
            const char* aliased = standingSubType(port);
            if (!aliased || subType != aliased)
                return false;
        } else if (!port.isSubType(subType.c_str())) {
            return false;
        }
    }
    std::string portPart;
    // One agreeing name is enough, tried in the order identifier, user name, system name. The
    // device is not compared, so a port of the same name on another device matches too.
    if (id.getPortPart(portPart) && (portPart == port.getName() || portPart == port.getSystemName()))
        return true;
    if (!userName.empty() && userName == port.getUserName())
        return true;
    if (!sysName.empty() && sysName == port.getSystemName())
        return true;
    // The role is a last resort for audio ports whose names all differ. An empty role is refused,
    // since it would otherwise match every port without a speaker name.
    if (!useRole || type != "audio" || role.empty())
        return false;
    std::string device;
    std::string ownDevice;
    // On the same device a different name means a different port, so the role counts only across
    // devices or when a device name is unknown. A description with role "Left" from device A can
    // match a "Left" port on device B, but not a differently named one on A.
    if (id.getDevicePart(device) && port.getDeviceName(ownDevice) && device == ownDevice)
        return false;
    return roleOf(port) == role;
}

} // namespace vorn
